// The pictures of the hardening probe: hostile files that cost far more than their size
// unless the decoders keep to the rule (a picture may cost at most 64 MiB plus 16 times its
// size in memory, and 100 ms plus 50 ms a megabyte in time), and the large photographs that
// must stay well inside it. `imagegen --probe DIR` writes them; bench_probe measures the game
// with each as its only picture.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "encoders.h"

namespace encoders {

struct ProbeFile {
  std::string name;  // the file's name, its extension its format's
  std::string what;
  bool photograph;  // a legitimate photograph, which must decode; the others are hostile
  // Writes the file (some are hundreds of megabytes, so they are written as they are made);
  // false when it cannot be written.
  std::function<bool(FILE*)> write;
};

std::vector<ProbeFile> ProbeFiles();

// Flat pictures of any size, made a row at a time: a PNG of one colour type and depth
// (its rows unfiltered, deflated at the best compression), and a GIF of one colour.
Bytes FlatPng(int width, int height, int colourType, int depth);
Bytes FlatGif(int width, int height);
// A compressed text chunk's data (zTXt, or iTXt when international): a keyword, then for
// iTXt the compression flag, method, language and translated keyword, then `inflated`
// letters deflated. libpng inflates at most its chunk limit (8 MB by default), so the
// probe's chunks stay just under it.
Bytes CompressedText(bool international, size_t inflated);

}  // namespace encoders
