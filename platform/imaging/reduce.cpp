// Shrinking by whole factors: the scale that covers a need, and the block mean that the
// BMP decoder takes its rows through.
#include <algorithm>
#include <cstdint>

#include "imaging/reduce.h"

namespace handheld::imaging {

// Picks a power-of-two shrink factor of at most 8 for a needed size, and averages blocks of pixels
// into a smaller picture as rows come in. AddRow adds each channel into sums_, which holds a
// single block row, and Flush divides the sums and writes one output row, when a row of another
// block arrives or Finish is called. The rows of a block must therefore come together, and Finish
// must follow the last row, or the last block stays plain fill.
int ScaleDenominator(int width, int height, int needWidth, int needHeight) {
  for (int denominator = 8; denominator > 1; denominator /= 2) {
    // A scaled side is rounded up, as libjpeg rounds it.
    const int64_t w = (int64_t(width) + denominator - 1) / denominator;
    const int64_t h = (int64_t(height) + denominator - 1) / denominator;
    if (w >= needWidth && h >= needHeight) return denominator;
  }
  return 1;
}

BlockReducer::BlockReducer(int width, int height, int factor, PixelVector& out)
    : width_(width),
      height_(height),
      factor_(factor),
      outWidth_((width + factor - 1) / factor),
      outHeight_((height + factor - 1) / factor),
      out_(out) {}

void BlockReducer::AddRow(int y, const uint32_t* row) {
  if (y < 0 || y >= height_) return;
  if (out_.empty()) {
    ReserveLarge(out_, size_t(outWidth_) * size_t(outHeight_));
    out_.assign(size_t(outWidth_) * size_t(outHeight_), kFillColour);
    sums_.assign(size_t(outWidth_) * 3, 0);
  }
  // Only a change of block matters, so both row orders work: with factor 4, row 4 closes block 0
  // from the top, and row 3 closes block 1 from the bottom.
  if (y / factor_ != block_) {
    Flush();
    block_ = y / factor_;
  }
  uint32_t* sum = sums_.data();
  for (int x = 0; x < width_; x += factor_, sum += 3) {
    const int end = std::min(width_, x + factor_);
    for (int i = x; i < end; ++i) {
      sum[0] += row[i] & 0xFF;
      sum[1] += (row[i] >> 8) & 0xFF;
      sum[2] += (row[i] >> 16) & 0xFF;
    }
  }
  ++rowsInBlock_;
}

void BlockReducer::Finish() { Flush(); }

void BlockReducer::Flush() {
  if (block_ < 0) return;
  const int rows = std::min(factor_, height_ - block_ * factor_);
  uint32_t* target = out_.data() + size_t(block_) * size_t(outWidth_);
  for (int ox = 0; ox < outWidth_; ++ox) {
    const int columns = std::min(factor_, width_ - ox * factor_);
    uint32_t* sum = &sums_[size_t(ox) * 3];
    // The rows that never came count as fill.
    const uint32_t missing = uint32_t(rows - rowsInBlock_) * uint32_t(columns);
    const uint32_t count = uint32_t(rows) * uint32_t(columns);
    uint32_t pixel = 0;
    for (int c = 0; c < 3; ++c) {
      const uint32_t total = sum[c] + missing * ((kFillColour >> (8 * c)) & 0xFF);
      // Adding half the count rounds to nearest: a total of 10 over 4 pixels gives (10 + 2) / 4 =
      // 3.
      pixel |= ((total + count / 2) / count) << (8 * c);
      sum[c] = 0;
    }
    target[ox] = pixel;
  }
  block_ = -1;
  rowsInBlock_ = 0;
}

}  // namespace handheld::imaging
