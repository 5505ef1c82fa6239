/*
 * Bakes the embedded TrueType font into a one-channel atlas and lays UTF-8 text out as quads that
 * sample it. bake() chooses the codepoints, packs their bitmaps and fills two tables, glyphs and
 * kerning pairs, sorted because glyph() and kerning() search them by halves. layout() decodes text
 * with nextCodepoint(), looks each character up in those tables and scales their baked-height
 * measures to the size asked for. After baking, the lookups and layout() only read the atlas; what
 * layout() produces goes into the caller's TextLayout.
 */
#include "platform/render/assets/font.hpp"

#include <algorithm>
#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

extern const unsigned char fk_embedded_font[];
extern const unsigned long fk_embedded_font_size;

namespace fk::render {

namespace {

// What the game's languages write: Latin with its accents (Turkish and
// Romanian too), Greek, Cyrillic, and the typographer's punctuation.
constexpr std::pair<char32_t, char32_t> kRanges[] = {
    {0x20, 0x7E},     {0xA0, 0x17F},    {0x18F, 0x192},   {0x1A0, 0x1B0}, {0x218, 0x21B}, {0x259, 0x259},
    {0x2C6, 0x2DD},   {0x370, 0x3FF},   {0x400, 0x52F},   {0x1E9E, 0x1E9E}, {0x1EA0, 0x1EF9},
    {0x2010, 0x2027}, {0x2030, 0x203A}, {0x20AC, 0x20AC}, {0x2116, 0x2116}, {0x2122, 0x2122},
    {0x2190, 0x2193}, {0x2212, 0x2212}, {0x25B2, 0x25BC}, {0x2605, 0x2606}, {0xFFFD, 0xFFFD},
};

}  // namespace

// Needs i < s.size(), as the first byte is read without a check. Each path moves i by at least
// one, so a loop over text ends. For the bytes C3 A9 the lead gives one extra byte and the payload
// 3, and (3 << 6) | 0x29 is 0xE9, an e with an acute accent.
char32_t nextCodepoint(std::string_view s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte's top bits tell the length: 110 means one more byte, 1110 two, 11110 three. A
    // continuation byte with no lead before it, such as 0x80, matches none and gives -1.
    const int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // The negative case is tested first, before extra is added to the unsigned i. The second test
    // catches a sequence cut off by the end of the text, so the loop below cannot read past it.
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // extra bytes.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) {
            // Moves past the lead byte alone, so a good character after it is not swallowed: C3 41
            // gives U+FFFD and then "A".
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are malformed too.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // The bytes C0 80 decode to 0, below the 0x80 that a two-byte form must reach, so they are
    // refused.
    if (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

std::optional<FontAtlas> FontAtlas::bake(float bakePixelHeight) {
    stbtt_fontinfo info;
    // The size is tested before the font is touched; sizes outside 6 to 256 give nothing.
    if (bakePixelHeight < 6 || bakePixelHeight > 256 || !stbtt_InitFont(&info, fk_embedded_font, stbtt_GetFontOffsetForIndex(fk_embedded_font, 0)))
        return std::nullopt;
    // Only characters the font has a glyph for are packed. The others stay out of the table, which
    // is how glyph() and covers() know they are absent.
    std::vector<int> codepoints;
    for (const auto& [lo, hi] : kRanges)
        for (char32_t c = lo; c <= hi; ++c)
            if (stbtt_FindGlyphIndex(&info, static_cast<int>(c)) != 0) codepoints.push_back(static_cast<int>(c));

    FontAtlas atlas;
    atlas.bakeHeight_ = bakePixelHeight;
    // Sizes are em sizes, as a text's font size is; a line is about 1.16 em.
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, bakePixelHeight);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    atlas.ascent_ = ascent * scale;
    // descent is negative for a font reaching below the baseline, so subtracting it adds that
    // depth to the line.
    atlas.lineGap_ = (ascent - descent + gap) * scale;

    std::vector<stbtt_packedchar> packed(codepoints.size());
    stbtt_pack_range range{};
    // STBTT_POINT_SIZE makes the packer scale by the em, as scale above does. With a plain size it
    // would scale by ascent to descent, and the glyphs would not match the ascent and kerning
    // computed here.
    range.font_size = STBTT_POINT_SIZE(bakePixelHeight);
    range.array_of_unicode_codepoints = codepoints.data();
    range.num_chars = static_cast<int>(codepoints.size());
    // The packer fills packed in the order of codepoints, so entry i of one belongs to entry i of
    // the other.
    range.chardata_for_range = packed.data();
    // The smallest power-of-two height that holds every glyph.
    const int width = bakePixelHeight > 40 ? 2048 : 1024;
    // Tries 256, 512 and so on up to 8192. Each try has its own zeroed pixels and packing context,
    // so nothing of a failed attempt is left in the next.
    for (int height = 256; height <= 8192; height *= 2) {
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, pixels.data(), width, height, 0, 2, nullptr)) return std::nullopt;  // 2 px apart: no bleeding when scaled
        const int ok = stbtt_PackFontRanges(&pc, fk_embedded_font, 0, &range, 1);
        stbtt_PackEnd(&pc);
        // Comes after stbtt_PackEnd, so the context is released when the glyphs did not fit as
        // well.
        if (!ok) continue;
        atlas.width_ = width;
        atlas.height_ = height;
        atlas.pixels_ = std::move(pixels);
        break;
    }
    // Still empty only if no height was enough.
    if (atlas.pixels_.empty()) return std::nullopt;
    atlas.glyphs_.reserve(codepoints.size());
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        const stbtt_packedchar& p = packed[i];
        Glyph g;
        g.codepoint = static_cast<char32_t>(codepoints[i]);
        g.advance = p.xadvance;
        g.x0 = p.xoff, g.y0 = p.yoff, g.x1 = p.xoff2, g.y1 = p.yoff2;
        g.ax = p.x0, g.ay = p.y0, g.aw = static_cast<uint16_t>(p.x1 - p.x0), g.ah = static_cast<uint16_t>(p.y1 - p.y0);
        atlas.glyphs_.push_back(g);
    }
    // glyph() searches by this order. Sorting waits until the loop is done, because the loop pairs
    // the two arrays by index.
    std::sort(atlas.glyphs_.begin(), atlas.glyphs_.end(), [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });

    // Kerning from the font's kern table, for the pairs of glyphs we hold.
    const int count = stbtt_GetKerningTableLength(&info);
    // With no kern table the list stays empty and kerning() answers 0 for each pair.
    if (count > 0) {
        std::vector<stbtt_kerningentry> table(static_cast<std::size_t>(count));
        stbtt_GetKerningTable(&info, table.data(), count);
        // The kern table names glyph indices while layout works in codepoints, so this list maps
        // back from one to the other.
        std::vector<std::pair<int, char32_t>> byGlyph;
        for (int c : codepoints) byGlyph.push_back({stbtt_FindGlyphIndex(&info, c), static_cast<char32_t>(c)});
        std::sort(byGlyph.begin(), byGlyph.end());
        // If several codepoints share a glyph, searching from {glyph, 0} finds the lowest of them.
        // 0 can mean "not held" because U+0000 is in none of the baked ranges.
        auto codepointOf = [&](int glyph) -> char32_t {
            auto it = std::lower_bound(byGlyph.begin(), byGlyph.end(), std::pair<int, char32_t>{glyph, 0});
            return it != byGlyph.end() && it->first == glyph ? it->second : 0;
        };
        for (const auto& k : table) {
            const char32_t a = codepointOf(k.glyph1), b = codepointOf(k.glyph2);
            // Pairs with no adjustment are dropped, as a missing pair reads as 0 anyway.
            if (a && b && k.advance) atlas.kerns_.push_back({a, b, k.advance * scale});
        }
        // The comparison in kerning() must follow this same order, first a and then b.
        std::sort(atlas.kerns_.begin(), atlas.kerns_.end(), [](const Kern& x, const Kern& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    }
    return atlas;
}

const FontAtlas::Glyph* FontAtlas::glyph(char32_t c) const {
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), c, [](const Glyph& g, char32_t v) { return g.codepoint < v; });
    return it != glyphs_.end() && it->codepoint == c ? &*it : nullptr;
}

bool FontAtlas::covers(char32_t c) const { return glyph(c) != nullptr; }

// The order of the pair matters, and the amount is in pixels at the baked height, so the caller
// has to scale it.
float FontAtlas::kerning(char32_t a, char32_t b) const {
    auto it = std::lower_bound(kerns_.begin(), kerns_.end(), std::pair{a, b},
                               [](const Kern& k, const std::pair<char32_t, char32_t>& v) { return k.a != v.first ? k.a < v.first : k.b < v.second; });
    return it != kerns_.end() && it->a == a && it->b == b ? it->amount : 0;
}

// Places each glyph on the current line at the pen, and when one would pass maxWidth, moves the
// word begun since the last space down a line. Alignment is a second pass, since it needs the
// finished line widths.
void FontAtlas::layout(std::string_view text, float pixelHeight, float maxWidth, TextAlign align, TextLayout& out) const {
    out.quads.clear();
    out.lineSpans.clear();
    out.width = out.height = 0;
    out.lines = 0;
    // Also keeps an atlas that was never baked from dividing by zero below. The result here has no
    // lines, whereas empty text at a valid size has one line and its height.
    if (bakeHeight_ <= 0 || pixelHeight <= 0) return;
    // Text at 24 from an atlas baked at 48 gives 0.5, by which the baked measures below are
    // multiplied.
    const float s = pixelHeight / bakeHeight_;
    const float lineHeight = lineGap_ * s;
    const Glyph* fallback = glyph(U'?');
    const float iw = 1.f / width_, ih = 1.f / height_;

    float pen = 0;
    std::size_t breakQuad = 0;  // first quad after the last space on this line
    float breakPen = -1;        // the pen there, or -1 for no space yet
    char32_t prev = 0;
    // The first line is opened before any text is read, so lineSpans.back() is valid throughout.
    out.lineSpans.push_back({0, 0});
    // Clearing prev stops kerning across the break, and clearing breakPen stops a later wrap from
    // using a space on the line before.
    auto newLine = [&]() {
        out.lineSpans.push_back({static_cast<uint32_t>(out.quads.size()), 0});
        pen = 0;
        breakPen = -1;
        prev = 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = nextCodepoint(text, i);
        if (c == U'\n') {
            out.lineSpans.back().width = pen;
            newLine();
            continue;
        }
        // Dropping the carriage return makes "\r\n" a single break.
        if (c == U'\r') continue;
        const Glyph* g = glyph(c);
        if (!g) g = fallback;
        // Reached only when the font lacks "?" as well; the character then takes no room.
        if (!g) continue;
        // prev is the codepoint of the glyph used, not of the text, so a character replaced by "?"
        // is kerned as "?".
        if (prev) pen += kerning(prev, g->codepoint) * s;
        // A space adds no quad and never wraps by itself; it only marks where the line may be
        // broken.
        if (c == U' ') {
            pen += g->advance * s;
            breakQuad = out.quads.size();
            breakPen = pen;
            prev = c;
            continue;
        }
        const float advance = g->advance * s;
        // Without a space on the line there is nowhere to break, so a word longer than maxWidth
        // runs over. With maxWidth 100, a word starting at 60 and letters 15 wide, the third
        // letter would end at 105: the two letters before it move left by 60 and down a line, and
        // the third is placed at 30.
        if (maxWidth > 0 && pen + advance > maxWidth && breakPen > 0) {
            // Carry the word begun after the last space onto a new line.
            const float shift = breakPen;
            float lineWidth = 0;
            // Measured from the quads rather than the pen, so that the space at the break does not
            // count and push centred or right-aligned text aside.
            for (std::size_t q = out.lineSpans.back().firstQuad; q < breakQuad; ++q) lineWidth = std::max(lineWidth, out.quads[q].x1);
            out.lineSpans.back().width = lineWidth;
            out.lineSpans.push_back({static_cast<uint32_t>(breakQuad), 0});
            // Empty when the glyph that does not fit is the first of its word; then only the pen
            // moves back.
            for (std::size_t q = breakQuad; q < out.quads.size(); ++q) {
                out.quads[q].x0 -= shift, out.quads[q].x1 -= shift;
                out.quads[q].y0 += lineHeight, out.quads[q].y1 += lineHeight;
            }
            pen -= shift;
            breakPen = -1;
        }
        // Worked out after the wrap above, so a glyph that caused a new line already lands on it.
        const float baseline = ascent_ * s + (out.lineSpans.size() - 1) * lineHeight;
        // A glyph without ink moves the pen but needs no quad.
        if (g->aw > 0 && g->ah > 0)
            out.quads.push_back({pen + g->x0 * s, baseline + g->y0 * s, pen + g->x1 * s, baseline + g->y1 * s, g->ax * iw, g->ay * ih,
                                 (g->ax + g->aw) * iw, (g->ay + g->ah) * ih});
        pen += advance;
        prev = g->codepoint;
    }
    // The last line has no break to close it. Its width is the pen, trailing spaces included.
    out.lineSpans.back().width = pen;
    out.lines = static_cast<int>(out.lineSpans.size());
    for (const auto& l : out.lineSpans) out.width = std::max(out.width, l.width);
    out.height = out.lines * lineHeight;
    // Without a limit, lines are aligned within the widest of them.
    const float box = maxWidth > 0 ? maxWidth : out.width;
    if (align == TextAlign::Left) return;
    for (std::size_t l = 0; l < out.lineSpans.size(); ++l) {
        // A line's quads run up to the start of the next line's; an empty line has the same start
        // as its successor, so nothing is moved for it.
        const std::size_t end = l + 1 < out.lineSpans.size() ? out.lineSpans[l + 1].firstQuad : out.quads.size();
        const float dx = (box - out.lineSpans[l].width) * (align == TextAlign::Center ? 0.5f : 1.f);
        for (std::size_t q = out.lineSpans[l].firstQuad; q < end; ++q) out.quads[q].x0 += dx, out.quads[q].x1 += dx;
    }
}

}  // namespace fk::render
