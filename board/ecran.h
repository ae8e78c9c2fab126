// The board: the record `Ecran` with its rules (the cell array, neighbours, the deal and
// moves), its window and tile images, and stylus dragging with move commit.
#pragma once

#include <cstdint>

#include "app/look.h"
#include "handheld/handheld.h"

// Board geometry: 4 x 4 cells of 60 x 67 pixels.
constexpr int kColumns = 4;
constexpr int kRows = 4;
constexpr int kCellCount = 16;
constexpr int kCellWidth = 60;
constexpr int kCellHeight = 67;
constexpr int kBlankTile = 15;
static_assert(kColumns * kCellWidth == kBoardWidth && kRows * kCellHeight == kBoardHeight);

constexpr WORD kClickSound = 105;

// The four neighbour cells of a cell, -1 at an edge of the board.
struct Neighbours {
  int32_t right;
  int32_t up;
  int32_t left;
  int32_t down;
};

// A side of a cell, in the order the rules test them.
enum class Side { None = -1, Right = 0, Up = 1, Left = 2, Down = 3 };

// What one stylus movement does to a stroke: nothing, a snap back, or a step of the
// selected tile (which may be 0) that leaves it drawn at (dragX, dragY) from its cell, with
// the tracking point moved to (trackX, trackY).
enum class DragAction { Nothing, SnapBack, Step };
struct DragDecision {
  DragAction action;
  int stepX;
  int stepY;
  int dragX;
  int dragY;
  int trackX;
  int trackY;
};

// What lifting the stylus does: nothing, a snap back, or a commit of the move to `side`.
enum class ReleaseAction { Nothing, SnapBack, Commit };
struct ReleaseDecision {
  ReleaseAction action;
  Side side;
};

struct Ecran {
  HBITMAP tiles[kCellCount];
  int32_t cells[kCellCount];
  HDC tileDC;
  HDC backDC;
  HBITMAP backBitmap;
  HBITMAP savedBitmap;
  HWND window;
  int32_t width;
  int32_t height;
  int32_t selected;
  int32_t dragX;
  int32_t dragY;
  int32_t trackX;
  int32_t trackY;
  BYTE ready;

  // The window, its images and contexts. Create returns 1 on success, 0 on failure; Destroy
  // releases whatever Create made. Neither frees the record.
  static int Create(Ecran* ecran);
  static void Destroy(Ecran* ecran);
  // Stretches the picture file over the back buffer, cuts and shades the tiles and deals,
  // ending any stroke in progress. Always returns 1, whether or not the picture loaded.
  static int BeginGame(Ecran* ecran, LPCWSTR path);
  // Shades the edges of the 60 x 67 image selected into dc.
  static void BevelTile(HDC dc);
  // Draws every cell's tile at its place into dc, or into the board window for a null dc.
  static void RedrawAll(Ecran* ecran, HDC dc);

  // The rules.
  static Neighbours GetNeighbours(const Ecran* ecran, int cell);
  static Side BlankSide(const Ecran* ecran, int cell);
  static void ApplyMove(Ecran* ecran, int cell, Side side);
  static void Deal(Ecran* ecran);

  // Stylus strokes: the decisions, which read the record only, and the operations that
  // carry them out.
  static DragDecision DecideDrag(const Ecran* ecran, int x, int y);
  static ReleaseDecision DecideRelease(const Ecran* ecran);
  static void Press(Ecran* ecran, int x, int y);
  static void Drag(Ecran* ecran, int x, int y);
  static void Release(Ecran* ecran);
  static void SnapBack(Ecran* ecran);
  static void DrawDragStrip(Ecran* ecran, int stepX, int stepY);
};

LRESULT CALLBACK EcranWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The bevel's two colour rules: 60 % of each channel, plus 60 in blue when tinted.
COLORREF TintColour(COLORREF colour);
COLORREF DarkenColour(COLORREF colour);

// The move counter in the navigation bar, and the game's sounds (1, the click, is the
// only one).
constexpr int kMoveTextLength = 18;
void FormatMoveCount(int32_t count, WCHAR* text);  // kMoveTextLength characters
void ShowMoveCount();
void PlayGameSound(int sound);
