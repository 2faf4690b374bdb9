#pragma once
// Text rendered with FreeType from the DejaVu fonts into coverage masks, which the
// pictures then paint, blur into glows or use as heights.

#include "tools/content/canvas.h"

#include <map>
#include <memory>
#include <string>

enum class FontFace { Sans, SansBold, Serif, SerifBold, Mono, MonoBold };

class FontRenderer {
public:
    // Throws when FreeType or a font cannot be loaded; fonts come from fonts-dejavu-core.
    FontRenderer();
    ~FontRenderer();
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    // One line of text, `pad` empty pixels on every side; tracking adds that many pixels
    // between letters. The text's ink box starts at (pad, pad).
    Mask renderLine(const std::string& text, FontFace face, int pixelSize, float tracking = 0, int pad = 0);

private:
    struct Library;
    std::unique_ptr<Library> library_;
};

std::string fontPath(FontFace face);
