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

// Renders UTF-8 `text` at `pixelSize` (the em height in pixels). `hinted` snaps outlines to
// the pixel grid, which small captions want; `levels` > 0 rounds coverage to that many
// steps so that indexed images keep few colours. Exits the tool when no font can be opened.
TextMask RenderText(const std::string& text, Face face, float pixelSize, bool hinted = true, int levels = 0,
                    float extraSpacing = 0);

}  // namespace resgen
