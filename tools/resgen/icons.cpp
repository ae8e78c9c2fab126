// Icon 101 (a picture cut into a 4 x 4 grid with one blank tile) and bitmap 109 (the
// directory tree's icons, drawn from the ASCII patterns in assets/treeicons.txt).
#include <cmath>
#include <map>
#include <sstream>

#include "resgen.h"

namespace resgen {
namespace {

// The little landscape the icon's tiles are cut from, over the unit square.
Rgb IconPicture(float u, float v) {
  // The layers go from back to front, each overwriting the colour wherever v lies below its ridge
  // line. v grows downwards, so a smaller ridge value is a higher hill.
  Rgb c = Mix(Hex(0x3A64C8), Hex(0xFFA860), Smooth(0.0f, 0.55f, v));
  float sun = Length(Vec2{u - 0.64f, v - 0.40f});
  if (sun < 0.17f) c = Mix(Hex(0xFFF3A0), Hex(0xFFD040), sun / 0.17f);
  // The absolute sine has sharp corners where it touches zero, and as zero is the highest point
  // here, they become pointed summits.
  float far = 0.50f + 0.10f * std::fabs(std::sin(u * 4.2f + 0.5f)) - 0.05f * std::sin(u * 11.0f);
  if (v > far) c = Mix(Hex(0x8A5E9C), Hex(0x6A4C8C), Smooth(far, far + 0.15f, v));
  float ridge = 0.62f + 0.06f * std::sin(u * 6.0f + 2.2f);
  if (v > ridge) c = Mix(Hex(0x7ACC50), Hex(0x2E8A3A), Smooth(ridge, ridge + 0.22f, v));
  float front = 0.84f + 0.04f * std::sin(u * 9.0f + 1.0f);
  if (v > front) c = Mix(Hex(0xF0C060), Hex(0xC08A3A), Smooth(front, 1.0f, v));
  return c;
}

// c is not multiplied by a; MakeAppIcon does that when it sums the samples.
struct Rgba {
  Rgb c;
  float a;
};

// Classifies one point as outside, tray, blank tile or picture, with alpha 0 or 1 and no smoothing
// of its own; the soft edges come from MakeAppIcon averaging many points. edges holds a start and
// end for each of the four tiles and serves both axes, as the grid is square.
Rgba IconSample(float x, float y, int size, const float* edges) {
  float s = static_cast<float>(size);
  float radius = std::max(2.0f, s * 0.17f);
  float frame = SdBox({x, y}, {s / 2, s / 2}, {s / 2 - 0.25f, s / 2 - 0.25f}, radius);
  if (frame > 0) return {{}, 0};
  // The frame is a dark wooden tray, lit from above.
  Rgb tray = Mix(Hex(0x5A4634), Hex(0x2E231A), y / s);
  // The dark rim is one pixel wide up to size 28 and then grows with the icon, to about 9 pixels
  // at 256.
  if (frame > -std::max(1.0f, s / 28)) tray = Mix(tray, Hex(0x1A120C), 0.6f);
  int col = -1, row = -1;
  // The ranges are half-open, so a point belongs to at most one tile, and one in a gap or margin
  // leaves an index at -1 and shows the tray.
  for (int i = 0; i < 4; ++i) {
    if (x >= edges[2 * i] && x < edges[2 * i + 1]) col = i;
    if (y >= edges[2 * i] && y < edges[2 * i + 1]) row = i;
  }
  if (col < 0 || row < 0) return {tray, 1};
  if (col == 3 && row == 3) return {Hex(0x17120E), 1};
  // u and v run over the whole grid, gaps included, so the picture carries on behind the gaps as
  // if cut rather than being squeezed into each tile.
  float u = (x - edges[0]) / (edges[7] - edges[0]), v = (y - edges[0]) / (edges[7] - edges[0]);
  Rgb c = IconPicture(u, v);
  if (size >= 32) {
    // Sizes 16 and 24 get no bevel. It is one pixel wide at 32 and 64, and four at 256. Top and
    // left are tested first, so the top-right and bottom-left corners come out light.
    float bevel = std::max(1.0f, std::round(s / 64));
    float left = x - edges[2 * col], top = y - edges[2 * row];
    float right = edges[2 * col + 1] - x, bottom = edges[2 * row + 1] - y;
    if (top < bevel || left < bevel)
      c = Mix(c, Rgb{1, 1, 1}, 0.3f);
    else if (bottom < bevel || right < bevel)
      c = c * 0.7f;
  }
  return {c, 1};
}

}  // namespace

Image8 MakeAppIcon(int size) {
  float s = static_cast<float>(size);
  float pad = std::max(2.0f, std::round(s * 0.09f)), gap = std::max(1.0f, std::round(s / 40));
  // Whole-pixel tiles of one width, the grid centred in the tray.
  float tile = std::floor((s - 2 * pad - 3 * gap) / 4);
  // At size 32 the pad is 3 and the gap 1, so a tile is floor(23 / 4) = 5 wide and the grid starts
  // at floor(9 / 2) = 4. The tiles then cover 4-9, 10-15, 16-21 and 22-27, all on whole pixels.
  float left = std::floor((s - 4 * tile - 3 * gap) / 2);
  float edges[8];
  for (int i = 0; i < 4; ++i) {
    edges[2 * i] = left + i * (tile + gap);
    edges[2 * i + 1] = edges[2 * i] + tile;
  }
  Image8 img;
  img.width = img.height = size;
  img.channels = 4;
  img.data.resize(static_cast<size_t>(size) * size * 4);
  const int kSub = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb sum{};
      float alpha = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          // Sixteen points per pixel, at 1/8, 3/8, 5/8 and 7/8 along each axis.
          Rgba p = IconSample(x + (sx + 0.5f) / kSub, y + (sy + 0.5f) / kSub, size, edges);
          sum = sum + p.c * p.a;
          alpha += p.a;
        }
      uint8_t* o = img.Px(x, y);
      // Dividing by the summed alpha rather than by 16 keeps transparent samples from darkening
      // the edge. With 4 of 16 samples inside, the colour is their plain average and the alpha
      // byte is 64. A pixel with none inside skips the division.
      Rgb c = alpha > 0 ? sum * (1 / alpha) : Rgb{};
      o[0] = static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255));
      o[1] = static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255));
      o[2] = static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255));
      o[3] = static_cast<uint8_t>(std::lround(alpha / (kSub * kSub) * 255));
    }
  }
  return img;
}

// On false, error says why and out may be partly filled, so it must not be used.
bool MakeTreeIcons(const std::string& text, Indexed& out, std::string& error) {
  const int kIconW = 16, kIconH = 15, kIcons = 5;
  std::map<char, uint8_t> colours;
  std::vector<std::vector<std::string>> icons;
  out = Indexed{};
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines starting with '#' are dropped before they can count as rows, so '#' cannot be the
    // first character of a pattern row.
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("colour ", 0) == 0) {
      unsigned rgb = 0;
      char name = 0;
      // The shortest valid line is 15 characters: "colour ", the name, a space and six hex digits.
      // The limit of 16 colours keeps every index within the 4 bits per pixel that Run writes.
      if (line.size() < 15 || std::sscanf(line.c_str(), "colour %c %x", &name, &rgb) != 2 || colours.count(name) ||
          colours.size() == 16) {
        error = "line " + std::to_string(lineNo) + ": bad or extra colour";
        return false;
      }
      // The palette size before the push is the new entry's index, so the order of the colour
      // lines is the order of the palette.
      colours[name] = static_cast<uint8_t>(out.palette.size());
      out.palette.push_back(
          {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    } else if (line.rfind("icon ", 0) == 0) {
      icons.emplace_back();
    } else {
      // This catches a row before the first icon and a sixteenth row in one icon; an icon with too
      // few rows is only noticed in the final loop.
      if (icons.empty() || static_cast<int>(line.size()) != kIconW || static_cast<int>(icons.back().size()) == kIconH) {
        error = "line " + std::to_string(lineNo) + ": pattern row outside an icon or not 16 wide";
        return false;
      }
      icons.back().push_back(line);
    }
  }
  if (static_cast<int>(icons.size()) != kIcons) {
    error = "expected 5 icons, found " + std::to_string(icons.size());
    return false;
  }
  out.width = kIconW * kIcons;
  out.height = kIconH;
  out.index.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int i = 0; i < kIcons; ++i) {
    if (static_cast<int>(icons[i].size()) != kIconH) {
      error = "icon " + std::to_string(i) + " is not 15 rows high";
      return false;
    }
    for (int y = 0; y < kIconH; ++y)
      for (int x = 0; x < kIconW; ++x) {
        // Names are looked up only once the whole text has been read, so a colour line may follow
        // the icons that use it.
        auto it = colours.find(icons[i][y][x]);
        if (it == colours.end()) {
          error = std::string("icon ") + std::to_string(i) + ": unknown colour '" + icons[i][y][x] + "'";
          return false;
        }
        // The icons lie side by side in one 80-wide strip: icon 2, row 1, column 3 is index 80 +
        // 32 + 3 = 115.
        out.index[static_cast<size_t>(y) * out.width + i * kIconW + x] = it->second;
      }
  }
  return true;
}

}  // namespace resgen
