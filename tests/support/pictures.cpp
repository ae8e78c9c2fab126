#include "pictures.h"

#include <cstdio>

#include "encoders.h"

namespace testsupport {

std::vector<uint8_t> MakeBmp(int width, int height, const std::function<COLORREF(int x, int y)>& pixel) {
  encoders::BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixels.resize(size_t(width) * size_t(height));
  // Asked for in file order, bottom row first, as callers that draw as they go expect.
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) recipe.pixels[size_t(y) * size_t(width) + size_t(x)] = pixel(x, y);
  recipe.storeImageSize = true;
  return encoders::EncodeBmp(recipe);
}

std::string Rgb(COLORREF c) {
  char text[32];
  snprintf(text, sizeof text, "RGB(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

}  // namespace testsupport
