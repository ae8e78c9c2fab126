// resgen: paints the game's binary resources and standard pictures.
//
//   resgen --assets DIR --res OUTDIR --pictures OUTDIR [--picture-list FILE] [--font FILE]
//          [--bold-font FILE] [--preview DIR]
//
// --picture-list paints the pictures another list names instead of assets/pictures.txt (the
// web site carries a lighter set). --preview also writes PNGs for looking at the results: the
// small bitmaps zoomed, and each standard picture as a dealt board.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "resgen.h"
#include "text.h"

namespace resgen {
namespace {

// Reads the file whole and in binary, so CRLF line ends survive and callers must trim them. An
// empty file still counts as read and gives an empty string. If the file can't be opened, the
// message is printed here and out keeps its old value, so callers only need to stop.
bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "resgen: cannot read %s\n", path.c_str());
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  // When no other character is found, a is npos and the result is empty, so b is used only when
  // both ends exist. For " ab " a is 1 and b is 2, which gives substr(1, 2).
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Splits at the first '=', so a value may itself contain '='. Lines without one are passed over
// silently, '#' marks a comment only in the first column, and a repeated key keeps its last value.
std::map<std::string, std::string> ParseKeyValues(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq != std::string::npos) out[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  return out;
}

struct Options {
  std::string assets, res, pictures, preview;
  std::string pictureList;  // empty: assets/pictures.txt
};

// Expands palette indices to three bytes a pixel, so that indexed results can go through the same
// preview path as true-colour ones. Each index must lie inside the palette, and index must not
// hold more than width * height entries, since neither is checked.
Image8 IndexedToRgb(const Indexed& in) {
  Image8 img;
  img.width = in.width;
  img.height = in.height;
  img.data.resize(static_cast<size_t>(in.width) * in.height * 3);
  for (size_t i = 0; i < in.index.size(); ++i) {
    const PaletteEntry& e = in.palette[in.index[i]];
    img.data[i * 3] = e.r;
    img.data[i * 3 + 1] = e.g;
    img.data[i * 3 + 2] = e.b;
  }
  return img;
}

// Bad input ends the run at once with 1, while a failed write only clears ok, so the remaining
// files are still attempted.
int Run(const Options& o) {
  std::string captionText, iconText, pictureList, web;
  const std::string pictureListFile = o.pictureList.empty() ? o.assets + "/pictures.txt" : o.pictureList;
  if (!ReadText(o.assets + "/captions.txt", captionText) || !ReadText(o.assets + "/treeicons.txt", iconText) ||
      !ReadText(pictureListFile, pictureList) || !ReadText(o.assets + "/web_address.txt", web))
    return 1;
  // The About screen draws exactly 20 characters of the address.
  if (Trim(web).size() != 20) {
    // Trim has dropped the final line break before the count. size() counts bytes, so a character
    // outside ASCII would count more than once in UTF-8.
    std::fprintf(stderr, "resgen: the web address must be 20 characters, not %zu\n", Trim(web).size());
    return 1;
  }
  auto texts = ParseKeyValues(captionText);
  // Every caption is checked before anything is written, because texts[...] further down would
  // quietly insert an empty string for a missing key.
  for (const char* key :
       {"standard", "custom", "about_title", "about_version", "about_rights", "about_maker", "about_credit", "logo"})
    if (!texts.count(key)) {
      std::fprintf(stderr, "resgen: captions.txt has no '%s'\n", key);
      return 1;
    }
  const std::string& R = o.res;
  bool ok = true;
  auto preview = [&](const std::string& name, const Image8& img, int zoom) {
    // The write stands to the left of && so that it runs even when ok is already false; the other
    // way round, one failure would skip every later write. The same order is kept throughout this
    // function.
    if (!o.preview.empty()) ok = WritePng(o.preview + "/" + name + ".png", zoom > 1 ? Zoom(img, zoom) : img) && ok;
  };

  ok = WriteWav(R + "/click.wav", MakeClick(1888, 22000), 22000) && ok;

  std::vector<Image8> icons;
  for (int size : {16, 24, 32, 48, 64, 256}) icons.push_back(MakeAppIcon(size));
  ok = WriteIco(R + "/tessarine.ico", icons) && ok;
  for (const Image8& icon : icons) preview("icon" + std::to_string(icon.width), icon, icon.width < 64 ? 8 : 2);
  // The same icon as PNGs, for the desktop entry's icon theme (share/icons/hicolor), at the
  // theme's usual sizes: 128 is the one software centres show. 192 and 512 are the sizes a
  // web app's manifest names, for the page installed as an app.
  for (int size : {16, 32, 48, 64, 128, 192, 256, 512})
    ok = WritePng(R + "/icon-" + std::to_string(size) + ".png", MakeAppIcon(size)) && ok;

  Indexed tree;
  std::string error;
  // A fault in the icon text stops the run here, with the sound and the application icons already
  // on disk.
  if (!MakeTreeIcons(iconText, tree, error)) {
    std::fprintf(stderr, "resgen: treeicons.txt: %s\n", error.c_str());
    return 1;
  }
  ok = WriteBmpIndexed(R + "/treeicons.bmp", tree, 4) && ok;
  preview("treeicons", IndexedToRgb(tree), 8);

  Indexed standard = MakeChooserCaption(texts["standard"]), custom = MakeChooserCaption(texts["custom"]);
  ok = WriteBmpIndexed(R + "/standard.bmp", standard, 8) && ok;
  ok = WriteBmpIndexed(R + "/custom.bmp", custom, 8) && ok;
  preview("standard", IndexedToRgb(standard), 4);
  preview("custom", IndexedToRgb(custom), 4);

  const std::pair<const char*, const char*> about[] = {{"about_title", "about_title.bmp"},
                                                       {"about_version", "about_version.bmp"},
                                                       {"about_rights", "about_rights.bmp"},
                                                       {"about_maker", "about_maker.bmp"},
                                                       {"about_credit", "about_credit.bmp"}};
  for (const auto& [key, file] : about) {
    // key is a plain char pointer, so it is turned into a std::string to compare the text and not
    // the addresses.
    Image8 img = MakeAboutCaption(texts[key], std::string(key) == "about_title");
    ok = WriteBmp24(R + "/" + file, img) && ok;
    preview(key, img, 4);
  }
  Image8 logo = MakeLogo(texts["logo"]);
  ok = WriteBmp24(R + "/logo.bmp", logo) && ok;
  preview("logo", logo, 4);

  Image8 promo = ToImage8(MakePromo());
  ok = WriteJpeg(R + "/promo.jpg", promo, 92) && ok;
  preview("promo", promo, 2);

  std::istringstream list(pictureList);
  std::string line;
  while (std::getline(list, line)) {
    // The '#' must be in the first column. An indented one is read as an entry, gets a width of 0
    // and ends the run as a bad entry.
    if (Trim(line).empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, painter;
    int width = 0, height = 0, bits = 24;
    fields >> name >> width >> height >> painter;
    // The fifth field is optional. A failed extraction can store 0 in bits, so the default has to
    // be set again.
    if (!(fields >> bits)) bits = 24;
    Canvas canvas(width, height);
    // The painting itself happens inside this condition: PaintPicture fills the canvas, or returns
    // false when its table has no painter of that name.
    if (width <= 0 || height <= 0 || !PaintPicture(painter, canvas)) {
      std::fprintf(stderr, "resgen: pictures.txt: bad entry '%s'\n", line.c_str());
      return 1;
    }
    // For "reef.jpg" ext is "jpg". Without a dot, npos + 1 wraps to 0 and ext is the whole name,
    // so "reef" ends up as an unknown format. The match is case-sensitive.
    std::string path = o.pictures + "/" + name, ext = name.substr(name.rfind('.') + 1);
    Image8 img = ToImage8(canvas);
    if (ext == "jpg") {
      ok = WriteJpeg(path, img, 90) && ok;
    } else if (ext == "gif") {
      Indexed q = Quantize(img, 256, true);
      ok = WriteGif(path, q) && ok;
      // img is replaced by the reduced-colour version, so that the dealt preview shows the colours
      // the file really holds.
      img = IndexedToRgb(q);
    } else if (ext == "bmp" && bits == 8) {
      Indexed q = Quantize(img, 256, true);
      ok = WriteBmpIndexed(path, q, 8) && ok;
      img = IndexedToRgb(q);
    } else if (ext == "bmp") {
      ok = WriteBmp24(path, img) && ok;
    } else {
      std::fprintf(stderr, "resgen: %s: unknown format\n", name.c_str());
      return 1;
    }
    std::string stem = name.substr(0, name.rfind('.'));
    if (!o.preview.empty()) {
      // Large pictures are previewed at a size that fits the screen.
      int pw = std::min(width, 800), ph = height * pw / width;
      // A 1600 by 1200 picture gives pw 800 and ph 1200 * 800 / 1600 = 600. Scaling starts from
      // the canvas, so a scaled preview doesn't show the palette reduction; at 800 wide or less
      // img is used as it is.
      preview("pic_" + stem, pw == width ? img : ToImage8(canvas.Resized(pw, ph)), 1);
    }
    // The number passed with the picture depends only on its width, so it is the same on every
    // run.
    preview("dealt_" + stem, DealtBoard(img, 0xDEA1 + width), 2);
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace resgen

// Options are read strictly in pairs, so each one takes a value. An unknown option is skipped
// along with its value, and a last argument without a partner is not looked at.
int main(int argc, char** argv) {
  resgen::Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i];
    if (key == "--assets")
      o.assets = argv[i + 1];
    else if (key == "--res")
      o.res = argv[i + 1];
    else if (key == "--pictures")
      o.pictures = argv[i + 1];
    else if (key == "--preview")
      o.preview = argv[i + 1];
    else if (key == "--picture-list")
      o.pictureList = argv[i + 1];
    else if (key == "--font")
      resgen::SetFontFiles(argv[i + 1], "");
    else if (key == "--bold-font")
      resgen::SetFontFiles("", argv[i + 1]);
  }
  if (o.assets.empty() || o.res.empty() || o.pictures.empty()) {
    std::fprintf(stderr,
                 "usage: resgen --assets DIR --res OUTDIR --pictures OUTDIR [--picture-list FILE] "
                 "[--font FILE] [--bold-font FILE] [--preview DIR]\n");
    return 2;
  }
  // The exit code is Run's 0 or 1; 2 is kept for a missing required directory.
  return resgen::Run(o);
}
