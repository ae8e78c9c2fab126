// Shrinking by whole factors: the scale that covers a need, and the block mean that the
// decoders take their rows through.
#include <algorithm>
#include <cstdint>

#include "handheld/check.h"
#include "imaging/reduce.h"

namespace handheld::imaging {

// Tries 8, 4 and 2 in turn and takes the first whose rounded-up sides both still cover the need.
// For 1000 x 600 and a need of 200 x 100, 8 gives 125 x 75, too narrow, and 4 gives 250 x 150, so
// the result is 4. When even half size falls short, the picture stays whole.
int ScaleDenominator(int width, int height, int needWidth, int needHeight) {
  for (int denominator = 8; denominator > 1; denominator /= 2) {
    // A scaled side is rounded up, as libjpeg rounds it.
    const int64_t w = (int64_t(width) + denominator - 1) / denominator;
    const int64_t h = (int64_t(height) + denominator - 1) / denominator;
    if (w >= needWidth && h >= needHeight) return denominator;
  }
  return 1;
}

int ReduceFactor(int width, int height, const DecodeOptions& options, bool palette) {
  // A need of 0 x 0 would be met by the first denominator tried, 8, so a request for the full size
  // has to leave before the search.
  if (!options.Reduces()) return 1;
  const int scale = palette ? 2 : 1;
  return ScaleDenominator(width, height, scale * options.atLeast.cx, scale * options.atLeast.cy);
}

BlockReducer::BlockReducer(int width, int height, int factor, PixelVector& out, Order order)
    : width_(width),
      height_(height),
      factor_(factor),
      outWidth_((width + factor - 1) / factor),
      outHeight_((height + factor - 1) / factor),
      order_(order),
      out_(out) {
  HANDHELD_CHECK(factor >= 1 && factor <= kMaxReduceFactor, "imaging: reduction by %d", factor);
}

uint64_t BlockReducer::MemoryBytes(int width, int height, int factor, Order order) {
  const uint64_t outWidth = (uint64_t(width) + uint64_t(factor) - 1) / uint64_t(factor);
  const uint64_t outHeight = (uint64_t(height) + uint64_t(factor) - 1) / uint64_t(factor);
  const uint64_t cells = order == Order::Any ? outWidth * outHeight : outWidth;
  return outWidth * outHeight * sizeof(uint32_t) + cells * sizeof(Cell);
}

void BlockReducer::Start() {
  // An empty out_ is the sign that nothing has been set up yet, so the caller must hand over an
  // empty vector and leave it alone until Finish; otherwise cells_ would never be sized.
  if (!out_.empty()) return;
  ReserveLarge(out_, size_t(outWidth_) * size_t(outHeight_));
  out_.assign(size_t(outWidth_) * size_t(outHeight_), kFillColour);
  cells_.assign(order_ == Order::Any ? size_t(outWidth_) * size_t(outHeight_) : size_t(outWidth_), Cell{});
}

BlockReducer::Cell* BlockReducer::CellsOf(int block) {
  Start();
  if (order_ == Order::Any) return cells_.data() + size_t(block) * size_t(outWidth_);
  // Rows come in order, so a block row once left is done.
  if (block != block_) {
    // Flush also zeroes the cells, so the one row of them serves the next block. Coming back to a
    // block already left would overwrite its output with a mean of the late pixels and fill.
    if (block_ >= 0) Flush(block_, cells_.data());
    block_ = block;
  }
  return cells_.data();
}

void BlockReducer::AddRow(int y, const uint32_t* row) {
  if (y < 0 || y >= height_) return;
  Cell* cell = CellsOf(y / factor_);
  for (int x = 0; x < width_; x += factor_, ++cell) {
    const int end = std::min(width_, x + factor_);
    uint32_t redBlue = 0, green = 0;
    for (int i = x; i < end; ++i) {
      // Blue adds up in the low half of the word and red in the high half. A full 16 x 16 block
      // reaches at most 255 x 256 = 65280, so blue never carries into red.
      redBlue += row[i] & 0x00FF00FFu;
      green += (row[i] >> 8) & 0xFFu;
    }
    cell->redBlue += redBlue;
    cell->green = uint16_t(cell->green + green);
    cell->count = uint16_t(cell->count + (end - x));
  }
}

void BlockReducer::AddPixels(int y, int firstX, int stepX, const uint32_t* pixels, int count) {
  if (y < 0 || y >= height_ || firstX < 0 || stepX < 1) return;
  Cell* cells = CellsOf(y / factor_);
  for (int i = 0, x = firstX; i < count && x < width_; ++i, x += stepX) {
    Cell& cell = cells[x / factor_];
    cell.redBlue += pixels[i] & 0x00FF00FFu;
    cell.green = uint16_t(cell.green + ((pixels[i] >> 8) & 0xFFu));
    ++cell.count;
  }
}

void BlockReducer::Finish() {
  // A picture whose rows carried no pixels (an RLE bitmap of nothing but line ends) is all
  // fill.
  Start();
  if (order_ == Order::Any) {
    for (int block = 0; block < outHeight_; ++block) Flush(block, cells_.data() + size_t(block) * size_t(outWidth_));
  } else if (block_ >= 0) {
    Flush(block_, cells_.data());
  }
  block_ = -1;
}

void BlockReducer::Flush(int block, Cell* cells) {
  // Blocks at the bottom and right edges may be smaller: with a width of 10 and a factor of 4, the
  // third block has 2 columns.
  const int rows = std::min(factor_, height_ - block * factor_);
  uint32_t* target = out_.data() + size_t(block) * size_t(outWidth_);
  for (int ox = 0; ox < outWidth_; ++ox) {
    const uint32_t columns = uint32_t(std::min(factor_, width_ - ox * factor_));
    Cell& cell = cells[ox];
    const uint32_t size = uint32_t(rows) * columns;
    // The pixels that never came count as fill.
    const uint32_t missing = size - std::min<uint32_t>(cell.count, size);
    const uint32_t sums[3] = {cell.redBlue & 0xFFFFu, cell.green, cell.redBlue >> 16};
    uint32_t pixel = 0;
    for (int c = 0; c < 3; ++c) {
      // Adding half the size before dividing rounds to nearest: a total of 10 over 4 pixels gives
      // (10 + 2) / 4 = 3.
      const uint32_t total = sums[c] + missing * ((kFillColour >> (8 * c)) & 0xFF);
      pixel |= ((total + size / 2) / size) << (8 * c);
    }
    target[ox] = pixel;
    cell = Cell{};
  }
}

}  // namespace handheld::imaging
