/*
 * Draws a line of UTF-8 text into a coverage mask in two passes. The first decodes the text, has
 * FreeType rasterise the glyphs and copies their bitmaps together with the pen positions; the
 * second measures the ink box of those copies and adds them into a mask of that size plus padding.
 * Font faces are opened on first use and kept until the renderer is destroyed, so calls share them
 * and set the pixel size afresh.
 */
#include "tools/content/font_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

std::string fontPath(FontFace face) {
    const std::string folder = "/usr/share/fonts/truetype/dejavu/";
    switch (face) {
    case FontFace::Sans: return folder + "DejaVuSans.ttf";
    case FontFace::SansBold: return folder + "DejaVuSans-Bold.ttf";
    case FontFace::Serif: return folder + "DejaVuSerif.ttf";
    case FontFace::SerifBold: return folder + "DejaVuSerif-Bold.ttf";
    case FontFace::Mono: return folder + "DejaVuSansMono.ttf";
    case FontFace::MonoBold: return folder + "DejaVuSansMono-Bold.ttf";
    }
    return folder + "DejaVuSans.ttf";
}

struct FontRenderer::Library {
    FT_Library library = nullptr;
    std::map<FontFace, FT_Face> faces;
    // Faces go first, because FT_Done_FreeType also destroys the faces still open and would leave
    // these handles dangling. library is null when FT_Init_FreeType failed in the constructor.
    ~Library() {
        for (auto& entry : faces) FT_Done_Face(entry.second);
        if (library) FT_Done_FreeType(library);
    }
    FT_Face face(FontFace which) {
        auto found = faces.find(which);
        if (found != faces.end()) return found->second;
        FT_Face f = nullptr;
        std::string path = fontPath(which);
        if (FT_New_Face(library, path.c_str(), 0, &f) != 0)
            throw std::runtime_error("cannot load font " + path + " (Debian package fonts-dejavu-core)");
        // Stored only after a successful load, so a failed font is tried again on the next
        // request.
        faces[which] = f;
        return f;
    }
};

FontRenderer::FontRenderer() : library_(std::make_unique<Library>()) {
    if (FT_Init_FreeType(&library_->library) != 0) throw std::runtime_error("FreeType failed to start");
}

// Defined here because unique_ptr needs the complete Library type to delete it.
FontRenderer::~FontRenderer() = default;

namespace {

// The lead byte's high bits tell how many continuation bytes follow, each adding six bits: 0xC3
// 0xA9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
        char32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
        out.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

struct PlacedGlyph {
    std::vector<unsigned char> bitmap;
    int width, rows, left, top;  // top: pixels above the baseline
    float penX;
};

}  // namespace

Mask FontRenderer::renderLine(const std::string& text, FontFace which, int pixelSize, float tracking, int pad) {
    FT_Face face = library_->face(which);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    std::vector<PlacedGlyph> glyphs;
    float pen = 0;
    FT_UInt previous = 0;
    for (char32_t code : decodeUtf8(text)) {
        FT_UInt index = FT_Get_Char_Index(face, code);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kerning;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning);
            // FreeType measures in 1/64 pixel, so a kerning of -64 moves the pen back one pixel.
            pen += kerning.x / 64.0f;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        PlacedGlyph g{{}, static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows), slot->bitmap_left,
                      slot->bitmap_top, pen};
        // The next FT_Load_Glyph overwrites the slot, so the pixels are copied now, row by row
        // because pitch can differ from width.
        for (int r = 0; r < g.rows; ++r) {
            const unsigned char* row = slot->bitmap.buffer + r * slot->bitmap.pitch;
            g.bitmap.insert(g.bitmap.end(), row, row + g.width);
        }
        glyphs.push_back(std::move(g));
        pen += slot->advance.x / 64.0f + tracking;
        previous = index;
    }
    int minX = INT_MAX, maxX = INT_MIN, maxTop = INT_MIN, minBottom = INT_MAX;
    for (const PlacedGlyph& g : glyphs) {
        if (g.width == 0 || g.rows == 0) continue;
        int x0 = static_cast<int>(std::floor(g.penX)) + g.left;
        minX = std::min(minX, x0);
        maxX = std::max(maxX, x0 + g.width);
        maxTop = std::max(maxTop, g.top);
        minBottom = std::min(minBottom, g.top - g.rows);
    }
    // Text without ink, such as spaces alone, still gets a mask of at least 1 × 1, even when pad
    // is 0.
    if (minX == INT_MAX) return Mask(2 * pad + 1, 2 * pad + 1);
    Mask mask(maxX - minX + 2 * pad, maxTop - minBottom + 2 * pad);
    for (const PlacedGlyph& g : glyphs) {
        int x0 = static_cast<int>(std::floor(g.penX)) + g.left - minX + pad;
        // Glyph tops count upwards from the baseline but mask rows count downwards: maxTop 12, top
        // 9 and pad 2 give row 5.
        int y0 = maxTop - g.top + pad;
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.width; ++c) {
                float& v = mask.at(x0 + c, y0 + r);
                // Where neighbouring glyphs overlap their coverage adds up, capped at full.
                v = std::min(1.0f, v + g.bitmap[static_cast<std::size_t>(r) * g.width + c] / 255.0f);
            }
    }
    return mask;
}
