#pragma once
// Text in DejaVu Sans, built into the program, baked with stb_truetype into a
// single-channel atlas covering Latin with accents, Turkish, Greek and
// Cyrillic; UTF-8 text is laid out into textured quads.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fk::render {

enum class TextAlign { Left, Center, Right };

struct GlyphQuad {
    float x0, y0, x1, y1;  // pixels from the text block's top left, y down
    float u0, v0, u1, v1;  // atlas coordinates 0..1, v down
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    float width = 0;   // of the widest line
    float height = 0;  // of all lines
    int lines = 0;
    struct Line {
        uint32_t firstQuad = 0;
        float width = 0;
    };
    std::vector<Line> lineSpans;  // where each line's quads start
};

class FontAtlas {
public:
    // Bakes the atlas with glyphs `bakePixelHeight` tall; nothing if the
    // built-in font cannot be read.
    static std::optional<FontAtlas> bake(float bakePixelHeight = 48);

    // Lays out UTF-8 text at an em size of `pixelHeight` (a font size; lines
    // are about 1.16 of it apart), breaking lines at spaces to fit
    // `maxWidth` (0: no limit) and at '\n'. Characters the atlas lacks are drawn
    // as '?', malformed UTF-8 as U+FFFD. Reuses out's storage,
    // so a kept layout allocates nothing once it is big enough.
    void layout(std::string_view utf8, float pixelHeight, float maxWidth, TextAlign align, TextLayout& out) const;
    bool covers(char32_t codepoint) const;

    // The atlas: one byte of coverage per pixel, rows from the top.
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    float bakedPixelHeight() const { return bakeHeight_; }

    struct Glyph {
        char32_t codepoint = 0;
        float advance = 0;             // at the baked height
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box from the pen on the baseline, y down
        uint16_t ax = 0, ay = 0, aw = 0, ah = 0;  // place in the atlas
    };

private:
    const Glyph* glyph(char32_t c) const;
    float kerning(char32_t a, char32_t b) const;

    int width_ = 0, height_ = 0;
    float bakeHeight_ = 0;
    float ascent_ = 0, lineGap_ = 0;  // at the baked height
    std::vector<uint8_t> pixels_;
    std::vector<Glyph> glyphs_;  // sorted by codepoint
    struct Kern {
        char32_t a, b;
        float amount;
    };
    std::vector<Kern> kerns_;  // sorted by (a, b)
};

// Decodes one UTF-8 character at text[i], moving i past it; malformed bytes
// give U+FFFD and move by one.
char32_t nextCodepoint(std::string_view text, std::size_t& i);

}  // namespace fk::render
