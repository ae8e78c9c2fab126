// The block mean that the decoders take their rows through when the picture will be drawn
// small.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/decoder.h"

namespace handheld::imaging {

// The factor a picture of width x height is shrunk by as it arrives, for the options' least
// size (1 when they ask for the full size): ScaleDenominator's. A GIF or palette PNG keeps
// twice the least size: its neighbouring pixels step far apart (a photograph in 256
// colours), and block means taken at the least size would cost the board drawn from them
// some 4 dB of likeness to the board drawn from the full picture (the reduced-quality
// benchmark measures it).
int ReduceFactor(int width, int height, const DecodeOptions& options, bool palette);

// The largest factor a picture is shrunk by: the sums of a block's channels must fit in 16
// bits (255 x 16 x 16 does).
constexpr int kMaxReduceFactor = 16;

// Shrinks a picture by a whole factor as its pixels arrive: each output pixel is the rounded
// mean of its factor x factor block (fewer at the right and bottom edges, where the sides
// are rounded up). Pixels that never arrive count as kFillColour, as they are in the
// full-size picture of a truncated file. Every pixel is summed exactly once, so the result
// is the same whatever order they come in.
// In order (the default), rows come one after the other from the top or from the bottom,
// and only the sums of the block row under way are kept. In any order (interlaced pictures,
// whose passes each deliver distinct pixels), rows or parts of rows come as they will, and
// the sums of every block are kept until the end.
class BlockReducer {
 public:
  enum class Order { Sequential, Any };
  // out is sized and filled with kFillColour at the first pixel, or by Finish.
  BlockReducer(int width, int height, int factor, PixelVector& out, Order order = Order::Sequential);
  // The memory a reducer of these sides holds at most, its output included.
  static uint64_t MemoryBytes(int width, int height, int factor, Order order);

  int outWidth() const { return outWidth_; }
  int outHeight() const { return outHeight_; }
  // One row of width pixels, y counted from the top.
  void AddRow(int y, const uint32_t* row);
  // count pixels of row y at columns firstX, firstX + stepX, and so on (an interlace pass's
  // share of the row).
  void AddPixels(int y, int firstX, int stepX, const uint32_t* pixels, int count);
  // Writes the blocks still under way.
  void Finish();

 private:
  // One output pixel's sums: red and blue in the two halves of one word, green, and how
  // many pixels arrived.
  struct Cell {
    uint32_t redBlue = 0;
    uint16_t green = 0;
    uint16_t count = 0;
  };
  // Sizes out and the sums, unless they are.
  void Start();
  // The cells of block row `block`, made ready for it.
  Cell* CellsOf(int block);
  void Flush(int block, Cell* cells);

  int width_, height_, factor_, outWidth_, outHeight_;
  Order order_;
  PixelVector& out_;
  std::vector<Cell> cells_;  // one block row (in order) or every block (in any order)
  int block_ = -1;           // in order: the block row under way
};

}  // namespace handheld::imaging
