// Caption text through FreeType: a string becomes a coverage mask that the canvas blends.
#pragma once

#include <string>
#include <vector>

namespace resgen {

struct TextMask {
  int width = 0, height = 0;
  int baseline = 0;  // rows from the mask's top to the baseline
  std::vector<float> cover;
};

enum class Face { Regular, Bold };

// The regular and the bold font file (Tahoma, from Debian's fonts-wine, unless set). An
// empty name keeps the file already set.
void SetFontFiles(const std::string& regular, const std::string& bold);

// Renders UTF-8 `text` at `pixelSize` (the em height in pixels). `hinted` snaps outlines to
// the pixel grid, which small captions want; `levels` > 0 rounds coverage to that many
// steps so that indexed images keep few colours. Exits the tool when the font file cannot be opened.
TextMask RenderText(const std::string& text, Face face, float pixelSize, bool hinted = true, int levels = 0,
                    float extraSpacing = 0);

}  // namespace resgen
