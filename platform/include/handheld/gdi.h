// Graphics: device contexts, bitmaps, brushes, fonts, block transfers, pixels and text.
#pragma once

#include "handheld/types.h"

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_PALETTE 15

// Object types reported by GetObjectType.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

// Raster operations.
#define SRCCOPY 0x00CC0020
// Unlike SRCCOPY, this and WHITENESS do not depend on the source's pixels.
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// GetDeviceCaps indices.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// DrawTextW formats.
#define DT_TOP 0x00000000
// DT_TOP and DT_LEFT are zero and cannot be tested as bits; they hold when the other alignment
// flags are absent.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// In Win32 this and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Measures instead of drawing: the result comes back in the rectangle given to DrawTextW.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

// Font weights and qualities.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define LF_FACESIZE 32

struct LOGFONTW {
  // In Win32 a negative height asks for the character height and a positive one for the cell
  // height, which includes the internal leading.
  LONG lfHeight;
  LONG lfWidth;
  // Angles are in tenths of a degree, so 900 is a quarter turn.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The terminating null takes one place, which leaves 31 characters for the name.
  WCHAR lfFaceName[LF_FACESIZE];
};

// The BITMAP record that GetObjectW fills for a bitmap: 24 bytes on the handheld.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  // With 4-byte LONGs the fields before this take 20 bytes, so a 4-byte pointer gives the 24; an
  // 8-byte one is aligned to offset 24 and makes the record 32.
  LPVOID bmBits;
};

// The records that GetObjectW fills for a brush and a pen.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define PS_SOLID 0
#define PS_NULL 5
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
struct LOGPEN {
  UINT lopnStyle;
  // Win32 takes the width from x alone and ignores y.
  POINT lopnWidth;
  COLORREF lopnColor;
};

// Device contexts.
HDC GetDC(HWND window);  // null window: the whole screen
// Pairs with GetDC; a context from CreateCompatibleDC goes to DeleteDC instead.
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);  // null dc: compatible with the screen
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// Returns the object that was selected before. Callers keep it and select it back before they
// delete their own object or the context.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// Objects.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A COLORREF has red in its low byte, so 0x000000FF is pure red and 0x00FF0000 pure blue.
HBRUSH CreateSolidBrush(COLORREF colour);
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectW(HGDIOBJ object, int bytes, LPVOID out);
DWORD GetObjectType(HGDIOBJ object);

// Drawing.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

// Text.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Decides whether the background colour is painted behind text: OPAQUE fills with it, TRANSPARENT
// leaves what is there.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);

// Rectangles.
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL IsRectEmpty(const RECT* rect);
BOOL OffsetRect(RECT* rect, int dx, int dy);
// Each side moves outwards by the amount, and negative amounts shrink: {10, 10, 20, 20} by -2
// becomes {12, 12, 18, 18}.
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
// The right and bottom edges lie outside: in {0, 0, 10, 10} the point (9, 9) is in and (10, 9) is
// not.
BOOL PtInRect(const RECT* rect, POINT point);
BOOL EqualRect(const RECT* a, const RECT* b);
