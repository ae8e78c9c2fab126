// The block mean that the BMP decoder takes its rows through when the picture will be drawn
// small.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/decoder.h"

namespace handheld::imaging {

// Shrinks a picture by a whole factor as its rows arrive, in order from the top or from the
// bottom: each output pixel is the rounded mean of its factor x factor block (fewer at the
// right and bottom edges, where the sides are rounded up). A block that the rows stopped
// short of is made up with kFillColour, as the full-size picture of a truncated file is.
class BlockReducer {
 public:
  // out is sized and filled with kFillColour at the first row.
  BlockReducer(int width, int height, int factor, PixelVector& out);
  int outWidth() const { return outWidth_; }
  int outHeight() const { return outHeight_; }
  // One row of width pixels, y counted from the top.
  void AddRow(int y, const uint32_t* row);
  // Writes the block under way, if any.
  void Finish();

 private:
  void Flush();

  int width_, height_, factor_, outWidth_, outHeight_;
  PixelVector& out_;
  std::vector<uint32_t> sums_;  // red, green, blue for each output pixel of the block row
  int block_ = -1;              // the block row under way
  int rowsInBlock_ = 0;
};

}  // namespace handheld::imaging
