// The interface's sprites: icons drawn in a 100 x 100 design box fitted to
// the requested size, panels and buttons stretched to it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/render/assets/sprite_art.hpp"

namespace fk::render {

namespace art {

// Returns a value in 0..1, 1 excluded, that depends on x and y alone, so a drawing that leans on
// it comes out the same each time. It works on bit patterns: two floats that differ in the last
// place give unrelated results, so pass exact values such as whole lattice points or loop
// counters.
float hash(float x, float y) {
    // The bits of the two floats, mixed: any value, whole or not, gets its own.
    uint32_t a, b;
    // Copying the bytes reads the bits without breaking the aliasing rules. The arithmetic below
    // is unsigned, so its overflow wraps by definition.
    std::memcpy(&a, &x, 4);
    std::memcpy(&b, &y, 4);
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12, h *= 0x297A2D39u, h ^= h >> 15;
    // The top 24 bits are kept because a float holds that many exactly. The largest, 16777215,
    // divided by 16777216 stays just under 1 instead of rounding up to it.
    return static_cast<float>(h >> 8) * (1.f / 16777216.f);
}

// Blends the hashes of the four lattice corners around the point. Neighbouring cells share corners
// and so meet without a seam.
float noise(float x, float y) {
    const float ix = std::floor(x), iy = std::floor(y), fx = x - ix, fy = y - iy;
    // The smoothstep weight has zero slope at 0 and 1, which hides the lattice lines a straight
    // blend would show. A quarter of the way across a cell, 0.25 becomes 0.0625 * 2.5 = 0.156.
    const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    const float a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
    return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
}

// Adds layers of noise, each about twice as fine and half as strong as the one before. octaves
// must be at least 1: with none, total stays 0 and the division has no meaningful result.
float fbm(float x, float y, int octaves) {
    float v = 0, amp = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        v += amp * noise(x, y);
        total += amp;
        // The factor is a little over 2 and the offsets are uneven so that the lattices of
        // successive layers do not line up and show as a grid.
        x = x * 2.03f + 17.1f, y = y * 2.03f + 9.2f;
        amp *= 0.5f;
    }
    // Dividing by the summed weights keeps the result in 0..1 for any octave count. Three octaves
    // weigh 0.5 + 0.25 + 0.125 = 0.875.
    return v / total;
}

}  // namespace art

namespace {

using namespace art;
using Pts = std::vector<Vec2>;

// ---- pieces ------------------------------------------------------------------

// The round touch button every in-game control sits on: smoked glass, a worn rim.
void hudDisc(Canvas& c) {
    // The gradient is centred at y 42, above the disc's own centre, so the lighter glass sits
    // towards the top as if lit from there.
    c.fill(Path().circle(50, 50, 48), Paint::radial({50, 42}, 52, rgb(0x2a2c30, 0.62), rgb(0x08090b, 0.72)));
    Path rim;
    // A stroke 2.6 wide centred on radius 46.5 covers 45.2 to 47.8, just inside the disc's 48, so
    // the rim never overhangs the glass.
    rim.stroke(Path::arc(50, 50, 46.5f, 0, 360, 72), 2.6f, true);
    c.fill(rim, rgb(0xd8d0bc, 0.55));
    Path shine;
    // Angles grow clockwise because y runs down, with 270 at the top. 200 to 300 therefore runs
    // from the left, over the top and a little to the right.
    shine.stroke(Path::arc(50, 50, 42, 200, 300, 20), 1.6f);
    c.fill(shine, rgb(0xffffff, 0.12));
}

// Turns a polyline into the outline of its stroke and fills that. With closed set, the last point
// is joined back to the first.
void line(Canvas& c, Pts pts, float width, Rgba col, bool closed = false) {
    Path p;
    p.stroke(pts, width, closed);
    c.fill(p, col);
}

// A hand reaching to take something: palm, four fingers, a thumb.
void handGlyph(Canvas& c, Rgba col, float cx = 50, float cy = 52, float s = 1) {
    // Maps offsets from the hand's centre to canvas units, so position and scale are applied in
    // one place. The widths passed to line need their own factor of s.
    auto P = [&](float x, float y) { return Vec2{cx + x * s, cy + y * s}; };
    Path p;
    p.roundRect(cx - 15 * s, cy - 6 * s, 30 * s, 28 * s, 9 * s);
    c.fill(p, col);
    const float fx[4] = {-11.5f, -4, 3.5f, 11};
    const float top[4] = {-22, -28, -27, -20};
    // The fingers start at offset 0, inside a palm whose top edge is at -6, so no gap opens at the
    // knuckles. Palm, fingers and thumb are separate fills that overlap, so a translucent colour
    // would show darker joints.
    for (int i = 0; i < 4; ++i) line(c, {P(fx[i], 0), P(fx[i], top[i])}, 6.4f * s, col);
    line(c, {P(-13, 12), P(-21, 2), P(-25, -6)}, 6.8f * s, col);
}

void doorGlyph(Canvas& c, Rgba col, bool open) {
    // A door frame and its leaf, ajar when open, with a sliver of light.
    line(c, {{32, 82}, {32, 18}, {68, 18}, {68, 82}}, 4, col);
    if (open) {
        c.fill(Path().polygon({{34, 20}, {50, 26}, {50, 86}, {34, 80}}), rgb(0xf4d48a, 0.75));
        // The leaf hangs on the right post and its free edge, at x 50, sits 6 units lower than the
        // hinge edge, which makes it seem to swing towards the viewer. The light fills the opening
        // it leaves, 34 to 50.
        c.fill(Path().polygon({{50, 26}, {66, 20}, {66, 80}, {50, 86}}), col);
        c.fill(Path().circle(54, 52, 2.6f), rgb(0x101010));
    } else {
        // The frame's 4-wide posts end at x 34 and 66, and the leaf spans 35 to 65. The one-unit
        // gap on either side keeps the door from merging with its frame, which has the same
        // colour.
        c.fill(Path().rect(35, 21, 30, 59), col);
        c.fill(Path().circle(60, 52, 2.8f), rgb(0x101010));
    }
    // The threshold comes last, over the feet of both posts.
    line(c, {{24, 82}, {76, 82}}, 4, col);
}

// Scale and turn are applied to every point by T, so the shape can be edited as if it lay flat. A
// negative angle lifts the toothed end, since y runs down: at -35 degrees the tip (26, 0) lands at
// about (21.3, -14.9) from the centre, times s.
void keyGlyph(Canvas& c, Rgba col, float cx, float cy, float s, float angleDeg = -35) {
    // Drawn along +x from the bow, then turned.
    const float a = angleDeg * 3.14159265f / 180, ca = std::cos(a), sa = std::sin(a);
    auto T = [&](float x, float y) { return Vec2{cx + (x * ca - y * sa) * s, cy + (x * sa + y * ca) * s}; };
    Pts ring;
    for (int i = 0; i <= 40; ++i) {
        const float t = 6.2831853f * i / 40;
        // The bow is centred at x -22 with radius 11, so its right side is at -11, exactly where
        // the shaft below begins. Change one and the other must follow.
        ring.push_back(T(-22 + 11 * std::cos(t), 11 * std::sin(t)));
    }
    line(c, ring, 5.5f * s, col, true);
    line(c, {T(-11, 0), T(26, 0)}, 5.5f * s, col);
    Path bit;
    // The outline of two teeth hanging from the shaft, 14 to 17 and 21 to 26, both 12 deep, with a
    // notch between them that rises to 7.
    const Vec2 q[] = {T(14, 0), T(26, 0), T(26, 12), T(21, 12), T(21, 7), T(17, 7), T(17, 12), T(14, 12)};
    bit.moveTo(q[0].x, q[0].y);
    for (int i = 1; i < 8; ++i) bit.lineTo(q[i].x, q[i].y);
    c.fill(bit, col);
}

void padlockGlyph(Canvas& c, Rgba body, Rgba dark, float cx, float cy, float s, bool open) {
    Path shackle;
    const float lift = open ? 10 * s : 0;
    Pts arc = Path::arc(cx, cy - 8 * s - lift, 14 * s, 180, 360, 24);
    // Gives the half circle a straight left leg by putting a point in front of the arc's first
    // one. The arc runs left to right over the top, so the order of the points matters to the
    // stroke.
    arc.insert(arc.begin(), {cx - 14 * s, cy + 2 * s - lift});
    // The right leg is added just for a shut lock. Without it the shackle ends at the arc, free of
    // the body.
    if (!open) arc.push_back({cx + 14 * s, cy + 2 * s});
    shackle.stroke(arc, 6.5f * s);
    c.fill(shackle, mix(body, rgb(0xffffff), 0.15f));
    // Painted after the shackle so that it hides the feet: when shut they reach 2 * s below cy,
    // while the body starts 2 * s above it.
    c.fill(Path().roundRect(cx - 22 * s, cy - 2 * s, 44 * s, 34 * s, 6 * s), Paint::linear({cx, cy - 2 * s}, {cx, cy + 32 * s}, body, mix(body, rgb(0), 0.45f)));
    c.fill(Path().circle(cx, cy + 11 * s, 4.5f * s), dark);
    c.fill(Path().polygon({{cx - 2.5f * s, cy + 12 * s}, {cx + 2.5f * s, cy + 12 * s}, {cx + 3.5f * s, cy + 23 * s}, {cx - 3.5f * s, cy + 23 * s}}), dark);
}

// bars must be 0 to 4, as the cell has room for four. The colours follow the count: three or more
// green, two amber, fewer red. The frame takes nine tenths of w and the terminal the rest, so the
// whole glyph stays within w by h.
void batteryGlyph(Canvas& c, float x, float y, float w, float h, int bars, Rgba frame) {
    // A cell lying on its side, terminal to the right, its charge in bars.
    const float t = h * 0.1f;
    Path body;
    body.roundRect(x, y, w * 0.9f, h, h * 0.18f);
    body.roundRect(x + t, y + t, w * 0.9f - 2 * t, h - 2 * t, h * 0.1f);
    // The inner outline as a hole: reverse it.
    Path outline;
    // Rebuilds the two contours in one path with the second wound the other way, so that a single
    // fill leaves the middle open. This counts on the outer rectangle having been added first:
    // index 1 must be the inner one.
    for (std::size_t k = 0; k < body.contours().size(); ++k) {
        auto contour = body.contours()[k];
        if (k == 1) std::reverse(contour.begin(), contour.end());
        outline.moveTo(contour[0].x, contour[0].y);
        for (std::size_t i = 1; i < contour.size(); ++i) outline.lineTo(contour[i].x, contour[i].y);
    }
    c.fill(outline, frame);
    c.fill(Path().roundRect(x + w * 0.9f, y + h * 0.3f, w * 0.1f, h * 0.4f, h * 0.06f), frame);
    // A dark translucent bed exactly the size of the hole, so the unfilled part of the charge
    // reads as empty on any background.
    c.fill(Path().roundRect(x + t, y + t, w * 0.9f - 2 * t, h - 2 * t, h * 0.1f), rgb(0x050505, 0.55));
    const Rgba level = bars >= 3 ? rgb(0x8fc46a) : bars == 2 ? rgb(0xd8b040) : rgb(0xd2402c);
    const float gap = h * 0.07f, inner = w * 0.9f - 2 * t - 2 * gap;
    // Four bars and the three gaps between them fill the inner width exactly. For the 92 x 38
    // battery t is 3.8 and gap 2.66, so inner is 82.8 - 7.6 - 5.32 = 69.88 and a bar is (69.88 -
    // 7.98) / 4, about 15.5 wide. A fifth bar would lie on the frame.
    const float bw = (inner - 3 * gap) / 4;
    for (int i = 0; i < bars; ++i)
        c.fill(Path().roundRect(x + t + gap + i * (bw + gap), y + t + gap, bw, h - 2 * t - 2 * gap, h * 0.05f),
               Paint::linear({0, y}, {0, y + h}, mix(level, rgb(0xffffff), 0.3f), mix(level, rgb(0), 0.25f)));
    if (bars == 0) {  // empty: a red slash says so at a glance
        line(c, {{x + w * 0.3f, y + h * 0.78f}, {x + w * 0.6f, y + h * 0.22f}}, h * 0.1f, rgb(0xd2402c));
    }
}

// Declared ahead of its definition because button, just below, already calls it.
Path ring(float x, float y, float w, float h, float r, float b);

// Stretched pieces, drawn in pixels.
void button(Canvas& c, Rgba top, Rgba bottom, Rgba border, float w = 0, float h = 0) {
    // Only w is tested, so give both sizes or neither. The default is the canvas size in pixels,
    // which suits stretched sprites. A drawing fitted to a design box has to pass that box
    // instead.
    if (w <= 0) w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // Both measures follow the shorter side, so a long button keeps the corners of a short one. At
    // 200 x 60 the radius is 13.2 and the border 2.7. The floor of 1.5 keeps the border visible on
    // small buttons.
    const float r = std::min(w, h) * 0.22f, b = std::max(1.5f, std::min(w, h) * 0.045f);
    c.fill(ring(0, 0, w, h, r, b), border);
    // Insetting the face by b and taking b off the radius keeps its corners concentric with the
    // border's.
    c.fill(Path().roundRect(b, b, w - 2 * b, h - 2 * b, r - b), Paint::linear({0, b}, {0, h - b}, top, bottom));
    // A faint white band over the upper part of the face gives the gloss. It goes on last, over
    // the gradient.
    c.fill(Path().roundRect(b * 2, b * 1.6f, w - 4 * b, (h - 2 * b) * 0.42f, r - 2 * b), rgb(0xffffff, 0.08f));
}

// A rounded ring: the outline of a panel or button, drawn alone so the
// inside is painted once.
Path ring(float x, float y, float w, float h, float r, float b) {
    Path outer, inner, out;
    outer.roundRect(x, y, w, h, r);
    // The inner radius is held at 0 when the border is thicker than the corner is round. The
    // corners inside are then square.
    inner.roundRect(x + b, y + b, w - 2 * b, h - 2 * b, std::max(0.f, r - b));
    auto in = inner.contours()[0];
    // The inner contour has to wind against the outer one to cut a hole. It is reversed in a copy,
    // and both are then written into one path for a single fill.
    std::reverse(in.begin(), in.end());
    const std::vector<Vec2>* both[] = {&outer.contours()[0], &in};
    for (const auto* c : both) {
        out.moveTo((*c)[0].x, (*c)[0].y);
        for (std::size_t i = 1; i < c->size(); ++i) out.lineTo((*c)[i].x, (*c)[i].y);
    }
    return out;
}

// Stretched over the canvas, or over w x h design units when given: a
// gradient darkened by grime gathered in the corners, inside a border.
void panel(Canvas& c, Rgba top, Rgba bottom, Rgba border, float radiusShare = 0.06f, float w = 0, float h = 0) {
    if (w <= 0) w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const float r = std::min(w, h) * radiusShare, b = std::max(1.5f, std::min(w, h) * 0.012f);
    c.fill(ring(0, 0, w, h, r, b), border);
    c.fill(Path().roundRect(b, b, w - 2 * b, h - 2 * b, r - b), Paint::function(
               [=](float x, float y) {
                   const float dx = std::fabs(x / w - 0.5f) * 2, dy = std::fabs(y / h - 0.5f) * 2;
                   // The larger of the two distances from the middle: 0 at the centre, 1 along the
                   // whole edge. The sixth power keeps the darkening near the border: halfway out
                   // it adds 0.5 * 0.0156, under one hundredth, while at the edge it adds 0.5.
                   const float e = std::max(dx, dy), e2 = e * e;
                   // The noise adds at most 0.08 to break up the smooth falloff. The cap of 0.45
                   // means that at least 55 percent of the gradient's brightness is left.
                   const float grime = std::min(0.45f, e2 * e2 * e2 * 0.5f + 0.08f * fbm(x * 0.02f, y * 0.02f, 2));
                   const Rgba g = mix(top, bottom, y / h);
                   // Colour is darkened but alpha is passed through, so a translucent panel is
                   // equally translucent at its edges.
                   return Rgba{g.r * (1 - grime), g.g * (1 - grime), g.b * (1 - grime), g.a};
               },
               8));
}

void paper(Canvas& c, bool lined) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    c.fill(Path().rect(0, 0, w, h), Paint::function([=](float x, float y) {
               // Coordinates are divided by the size before the noise, so a sheet shows the same
               // blotches at any resolution instead of more of them when larger.
               const float n = fbm(x * 6 / w, y * 6 / h, 3), stain = fbm(x * 2.2f / w + 3, y * 2.2f / h, 2);
               Rgba p = mix(rgb(0xd9cba4), rgb(0xb59a66), n * 0.6f);
               // Stains appear where the second noise passes 0.62 and deepen from there, which
               // gives them soft borders. At 0.72 the mix is 0.1 * 5 * 0.5 = 0.25, and from 0.82
               // it stays at 0.5.
               if (stain > 0.62f) p = mix(p, rgb(0x8a6a3a), std::min(1.f, (stain - 0.62f) * 5) * 0.5f);
               const float dx = std::fabs(x / w - 0.5f) * 2, dy = std::fabs(y / h - 0.5f) * 2;
               // The eighth power browns a narrow margin along the edges and leaves the middle
               // almost untouched.
               return mix(p, rgb(0x6a5030), std::pow(std::max(dx, dy), 8.f) * 0.7f);
           }));
    if (!lined) return;
    for (int i = 0; i < 14; ++i) {
        // Fourteen lines from 14 percent of the height in steps of 5.5, so the last sits at 85.5
        // percent, above the darkened margin.
        const float y = h * (0.14f + i * 0.055f);
        Pts ink;
        // The last line stops short at 45 percent, as a paragraph does. The others end between 76
        // and 86 percent, and hashing the line number gives each its own fixed ragged end.
        const float end = w * (i == 13 ? 0.45f : 0.86f - 0.1f * hash(i, 3));
        for (float x = w * 0.12f; x < end; x += w * 0.012f)
            ink.push_back({x, y + h * 0.006f * std::sin(x * 0.21f + i) + h * 0.004f * (noise(x * 0.05f, i * 3.f) - 0.5f)});
        // Words: the line broken at random gaps.
        Pts word;
        for (std::size_t k = 0; k < ink.size(); ++k) {
            // The integer division gives four neighbouring points one verdict, so a gap is at
            // least four points wide, and about one group in five is a gap. If points 0 to 3 are
            // kept and 4 to 7 are not, the word collects four points and is drawn when k reaches
            // 4.
            const bool gap = hash(static_cast<float>(k / 4), i + 0.5f) > 0.8f;
            if (!gap) word.push_back(ink[k]);
            // A word is drawn when a gap begins or when the ink runs out, otherwise the last word
            // of a line would be lost. A single point has no length to stroke and is skipped.
            if ((gap || k + 1 == ink.size()) && word.size() > 1) {
                line(c, word, std::max(1.2f, h * 0.004f), rgb(0x2a2036, 0.85f));
                word.clear();
            } else if (gap) {
                word.clear();
            }
        }
    }
}

// ---- the table ----------------------------------------------------------------

struct Entry {
    // Not owned, so it must outlive the table. The entries pass string literals.
    const char* name;
    bool stretch;  // false: drawn in a design box of aspect w:h fitted to the canvas
    // Read only when stretch is false. Stretched entries carry 1 and 1 as fillers.
    float aspectW, aspectH;
    // Expects a canvas already fitted to the design box for unstretched entries. Stretched ones
    // work in pixels and read the canvas size themselves.
    std::function<void(Canvas&)> draw;
};

// Built once, on the first call, and not changed afterwards. That is why find can hand out
// pointers into it. Adding a sprite takes one line here, and lookup and the name list follow from
// it.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> table = [] {
        std::vector<Entry> t;
        auto icon = [&](const char* name, std::function<void(Canvas&)> f) { t.push_back({name, false, 100, 100, std::move(f)}); };
        auto hud = [&](const char* name, std::function<void(Canvas&)> f) {
            // Wraps the drawing so that the disc is laid down first and the glyph lands on top. f
            // is moved into the new lambda because the helper's parameter is gone by the time the
            // sprite is drawn.
            t.push_back({name, false, 100, 100, [f = std::move(f)](Canvas& c) {
                             hudDisc(c);
                             f(c);
                         }});
        };
        auto stretch = [&](const char* name, std::function<void(Canvas&)> f) { t.push_back({name, true, 1, 1, std::move(f)}); };
        auto wide = [&](const char* name, float w, float h, std::function<void(Canvas&)> f) { t.push_back({name, false, w, h, std::move(f)}); };

        // In-game controls on their round buttons.
        hud("ui/pickup", [](Canvas& c) { handGlyph(c, kInk); });
        hud("ui/opendoor", [](Canvas& c) { doorGlyph(c, kInk, true); });
        hud("ui/Opendoor1", [](Canvas& c) {
            doorGlyph(c, kInk, false);
            line(c, {{18, 50}, {28, 50}}, 4, kAmber);
            line(c, {{23, 44}, {29, 50}, {23, 56}}, 4, kAmber);
        });
        // The arrow of ui/Opendoor1 mirrored about x 50: every x becomes 100 - x, so the tip at 29
        // moves to 71. Both point at the door, one from either side, and should be edited
        // together.
        hud("ui/Opendoor2", [](Canvas& c) {
            doorGlyph(c, kInk, false);
            line(c, {{82, 50}, {72, 50}}, 4, kAmber);
            line(c, {{77, 44}, {71, 50}, {77, 56}}, 4, kAmber);
        });
        hud("ui/openbox", [](Canvas& c) {
            // The treasure box with its lid thrown back.
            c.fill(Path().roundRect(26, 50, 48, 26, 3), Paint::linear({0, 50}, {0, 76}, rgb(0x9a6a3a), rgb(0x4a2e16)));
            // The lid narrows from 48 units at the hinge to 40 at the top, so it seems to lean
            // away from the viewer.
            c.fill(Path().polygon({{26, 50}, {74, 50}, {70, 30}, {30, 30}}), rgb(0x6a4422));
            line(c, {{26, 50}, {74, 50}}, 3, kAmber);
            line(c, {{50, 50}, {50, 76}}, 3, kAmber);
            c.fill(Path().circle(50, 60, 3.5f), kAmber);
            c.fill(Path().polygon({{32, 49}, {68, 49}, {62, 38}, {38, 38}}), rgb(0xf6d680, 0.45f));  // the glow inside
        });
        hud("ui/slide", [](Canvas& c) {
            // A drawer pulled out of its chest.
            c.fill(Path().rect(24, 28, 52, 46), rgb(0x8a857a, 0.9f));
            c.fill(Path().rect(28, 32, 44, 16), rgb(0x1a1a1a, 0.8f));
            // The drawer is wider than its chest, 60 units against 52, which makes it look nearer.
            // The arrow below shows the way it is pulled.
            c.fill(Path().rect(20, 52, 60, 20), kInk);
            c.fill(Path().roundRect(42, 59, 16, 5, 2), rgb(0x2a2a2a));
            line(c, {{50, 80}, {50, 90}}, 3, kAmber);
            line(c, {{45, 85}, {50, 90}, {55, 85}}, 3, kAmber);
        });
        hud("ui/hide", [](Canvas& c) {
            // A wardrobe, its doors ajar on the dark inside, where two eyes look out.
            c.fill(Path().roundRect(28, 14, 44, 72, 3), kInk);
            c.fill(Path().rect(46, 20, 8, 60), rgb(0x101010));
            c.fill(Path().circle(48.5f, 40, 1.8f), kAmber);
            c.fill(Path().circle(52.5f, 40, 1.8f), kAmber);
            c.fill(Path().rect(40, 46, 3, 8), rgb(0x2a2a2a));
            c.fill(Path().rect(57, 46, 3, 8), rgb(0x2a2a2a));
            c.fill(Path().rect(31, 84, 5, 4), kInk);
            c.fill(Path().rect(64, 84, 5, 4), kInk);
        });
        hud("ui/flashlight", [](Canvas& c) {
            // The torch, pointing up and right, throwing its cone.
            c.fill(Path().polygon({{60, 40}, {90, 12}, {94, 30}, {66, 48}}), Paint::linear({62, 44}, {92, 20}, rgb(0xfff0c0, 0.7f), rgb(0xfff0c0, 0.0f)));
            Path body;
            body.stroke({{24, 76}, {52, 52}}, 13);
            c.fill(body, kInk);
            c.fill(Path().polygon({{48, 46}, {58, 58}, {68, 48}, {60, 38}}), kInk);
            c.fill(Path().circle(36, 66, 3), rgb(0x202020));
        });
        hud("ui/useBattery", [](Canvas& c) {
            batteryGlyph(c, 22, 38, 50, 24, 4, kInk);
            line(c, {{78, 26}, {78, 42}}, 4, rgb(0x8fc46a));
            line(c, {{70, 34}, {86, 34}}, 4, rgb(0x8fc46a));
        });
        hud("ui/U", [](Canvas& c) {
            // An eye: look closer.
            Path eye;
            // A quadratic curve reaches half way to its control point: controls at y 18 and 82 put
            // the lids at 34 and 66. The iris, 12 in radius, spans 38 to 62 and so fits between
            // them.
            eye.moveTo(18, 50).quadTo(50, 18, 82, 50).quadTo(50, 82, 18, 50);
            c.fill(eye, kInk);
            c.fill(Path().circle(50, 50, 12), rgb(0x20242a));
            c.fill(Path().circle(50, 50, 5), rgb(0x000000));
            c.fill(Path().circle(54, 46, 2.5f), rgb(0xffffff, 0.8f));
        });
        hud("ui/pause", [](Canvas& c) {
            // The kit's key to hold still: a figure standing fast on the
            // floor, arms at its sides. Not the two bars of a pause, since
            // the game goes on meanwhile and the monster with it.
            c.fill(Path().circle(50, 24, 9.5f), kInk);
            Path body;
            // The shoulders peak at y 36.5, three units under the head, which ends at 33.5. That
            // gap keeps the head readable at small sizes.
            body.moveTo(37, 40).quadTo(50, 33, 63, 40).lineTo(60, 62).quadTo(58, 66, 56, 66).lineTo(56, 78)
                .lineTo(44, 78).lineTo(44, 66).quadTo(42, 66, 40, 62).close();
            c.fill(body, kInk);
            line(c, {{26, 83}, {74, 83}}, 4.5f, kInk);
        });
        hud("ui/menu", [](Canvas& c) {
            // The game's menu (restart, main menu, sound): three bars, unlike the pause's two.
            for (int i = 0; i < 3; ++i) c.fill(Path().roundRect(28, 30 + i * 16.f, 44, 8, 4), kInk);
        });
        hud("ui/inventorySprite", [](Canvas& c) {
            // A satchel.
            line(c, Path::arc(50, 40, 13, 180, 360, 16), 4, kInk);
            c.fill(Path().roundRect(26, 38, 48, 38, 7), kInk);
            c.fill(Path().roundRect(26, 38, 48, 14, 6), rgb(0xb8ae98));
            c.fill(Path().roundRect(45, 48, 10, 9, 2), rgb(0x3a3630));
        });
        hud("ui/inventoryList", [](Canvas& c) {
            for (int i = 0; i < 3; ++i) {
                c.fill(Path().circle(30, 33 + i * 17.f, 4), kInk);
                c.fill(Path().roundRect(40, 30 + i * 17.f, 34, 6, 3), kInk);
            }
        });
        hud("ui/dialogs", [](Canvas& c) {
            // A speech bubble: read what is written.
            Path bubble;
            bubble.roundRect(20, 24, 60, 40, 12);
            bubble.polygon({{34, 60}, {48, 62}, {30, 78}});
            c.fill(bubble, kInk);
            for (int i = 0; i < 3; ++i) c.fill(Path().circle(36 + i * 14.f, 44, 4), rgb(0x20242a));
        });
        hud("ui/stairmenu", [](Canvas& c) {
            Path steps;
            steps.polygon({{20, 80}, {20, 68}, {36, 68}, {36, 54}, {52, 54}, {52, 40}, {68, 40}, {68, 26}, {82, 26}, {82, 80}});
            c.fill(steps, kInk);
            line(c, {{28, 48}, {50, 26}}, 4, kAmber);
            line(c, {{40, 25}, {51, 25}, {51, 36}}, 4, kAmber);
        });

        // Markers over the view.
        icon("ui/dot", [](Canvas& c) {
            // The dark halo keeps the pale dot visible over a bright part of the view.
            c.fill(Path().circle(50, 50, 22), rgb(0x000000, 0.5f));
            c.fill(Path().circle(50, 50, 14), kInk);
        });
        icon("ui/hand", [](Canvas& c) {
            c.fill(Path().circle(50, 50, 46), rgb(0x000000, 0.35f));
            handGlyph(c, kInk, 50, 54, 1.35f);
        });
        icon("ui/key marker", [](Canvas& c) {
            line(c, Path::arc(50, 50, 40, 0, 360, 60), 6, rgb(0xf2cf72, 0.85f), true);
            for (int k = 0; k < 4; ++k) {
                const float a = k * 1.5707963f;
                // The ticks run from radius 28 to 46, crossing the ring, which is drawn at 40.
                line(c, {{50 + 28 * std::cos(a), 50 + 28 * std::sin(a)}, {50 + 46 * std::cos(a), 50 + 46 * std::sin(a)}}, 5, rgb(0xf2cf72, 0.85f));
            }
        });
        icon("ui/joystick", [](Canvas& c) {
            c.fill(Path().circle(50, 50, 48), Paint::radial({50, 50}, 48, rgb(0x1a1c20, 0.2f), rgb(0x0a0b0d, 0.55f)));
            line(c, Path::arc(50, 50, 46, 0, 360, 72), 2.2f, rgb(0xd8d0bc, 0.5f), true);
            for (int k = 0; k < 4; ++k) {  // arrowheads at the four points
                const float a = k * 1.5707963f, ca = std::cos(a), sa = std::sin(a);
                // Turns a distance outwards and an offset sideways into a point, so one arrowhead
                // serves four directions. For k 0 the tip P(42, 0) is (92, 50). For k 1, a quarter
                // turn clockwise, it is (50, 92).
                auto P = [&](float r, float side) { return Vec2{50 + ca * r - sa * side, 50 + sa * r + ca * side}; };
                c.fill(Path().polygon({P(42, 0), P(34, -6), P(34, 6)}), rgb(0xd8d0bc, 0.55f));
            }
            c.fill(Path().circle(50, 50, 20), Paint::radial({46, 45}, 22, rgb(0x5a5c62, 0.9f), rgb(0x1e2024, 0.9f)));
            line(c, Path::arc(50, 50, 20, 0, 360, 40), 1.5f, rgb(0xd8d0bc, 0.6f), true);
        });
        icon("ui/key icon", [](Canvas& c) { keyGlyph(c, rgb(0xd8b25a), 52, 52, 1.3f); });
        icon("ui/spare battery", [](Canvas& c) { batteryGlyph(c, 12, 32, 76, 36, 4, kInk); });
        for (int bars = 0; bars <= 4; ++bars) {
            // The array is static and holds literals because the table keeps the bare pointers. It
            // needs a name for each value the loop takes.
            static const char* names[5] = {"ui/battery 0", "ui/battery 1", "ui/battery 2", "ui/battery 3", "ui/battery 4"};
            // bars is captured by value, since the loop variable no longer exists when the sprite
            // is drawn. The cell leaves a margin of 4 at the sides and 6 above and below in its
            // 100 x 50 box.
            wide(names[bars], 100, 50, [bars](Canvas& c) { batteryGlyph(c, 4, 6, 92, 38, bars, kInk); });
        }

        // Inventory.
        stretch("ui/slot", [](Canvas& c) { panel(c, rgb(0x23201c, 0.9f), rgb(0x121110, 0.9f), rgb(0x8a7a5a), 0.14f); });
        icon("ui/empty", [](Canvas& c) { line(c, Path::arc(50, 50, 30, 0, 360, 48), 2, rgb(0xd8d0bc, 0.18f), true); });
        stretch("ui/inventory", [](Canvas& c) { panel(c, rgb(0x1c1a18, 0.94f), rgb(0x0c0b0a, 0.94f), rgb(0x6a5a40)); });
        stretch("ui/panel", [](Canvas& c) { panel(c, rgb(0x1e1b19), rgb(0x0d0c0b), rgb(0x6a2a20)); });
        stretch("ui/paper", [](Canvas& c) { paper(c, false); });
        stretch("ui/button", [](Canvas& c) { button(c, rgb(0x6e1c16), rgb(0x34100c), rgb(0x1a0806)); });
        stretch("ui/small button", [](Canvas& c) { button(c, rgb(0x4a4440), rgb(0x24201e), rgb(0x0e0c0b)); });
        icon("items/picture 1", [](Canvas& c) { keyGlyph(c, rgb(0xc89a48), 52, 52, 1.35f, -30); });
        icon("items/picture 2", [](Canvas& c) {
            Path handle;
            handle.stroke({{30, 80}, {60, 38}}, 9);
            c.fill(handle, rgb(0x8a5a30));
            Path head;
            head.polygon({{46, 26}, {72, 44}, {66, 52}, {40, 34}});
            c.fill(head, rgb(0xa8a8a8));
            line(c, {{42, 30}, {34, 20}, {28, 18}}, 5, rgb(0x8a8a8a));
        });
        icon("items/picture 3", [](Canvas& c) {
            Path grip;
            // Grip, shaft and tip lie on one diagonal where x + y is 102. Keep that sum when
            // moving a point, or the tool bends.
            grip.stroke({{24, 78}, {40, 62}}, 14);
            c.fill(grip, rgb(0xb0241a));
            line(c, {{40, 62}, {74, 28}}, 4, rgb(0xb8b8b8));
            line(c, {{74, 28}, {80, 22}}, 6, rgb(0xd0d0d0));
        });
        // The angle is positive here, so this grey key points down to the right while the brass
        // one of picture 1 points up. The two differ in slant as well as in colour.
        icon("items/picture 4", [](Canvas& c) { keyGlyph(c, rgb(0x9aa0a8), 52, 52, 1.35f, 30); });
        icon("items/picture 5", [](Canvas& c) {
            // The last key, gilt, glowing.
            c.fill(Path().circle(50, 50, 40), Paint::radial({50, 50}, 40, rgb(0xf6d680, 0.35f), rgb(0xf6d680, 0)));
            keyGlyph(c, rgb(0xf0c860), 52, 52, 1.35f, -35);
        });
        // The notes and registers share one drawing whose irregularities depend on position alone,
        // so at equal sizes they come out identical.
        stretch("notes/letter 1", [](Canvas& c) { paper(c, true); });
        stretch("notes/letter 2", [](Canvas& c) { paper(c, true); });
        stretch("notes/register 1", [](Canvas& c) { paper(c, true); });
        stretch("notes/register 2", [](Canvas& c) { paper(c, true); });

        // Menus.
        stretch("button", [](Canvas& c) { button(c, rgb(0x6e1c16), rgb(0x34100c), rgb(0x1a0806)); });
        stretch("button-wide", [](Canvas& c) { button(c, rgb(0x6e1c16), rgb(0x34100c), rgb(0x1a0806)); });
        stretch("button-play", [](Canvas& c) { button(c, rgb(0x8e2018), rgb(0x3e0e0a), rgb(0xd8b070)); });
        stretch("button-ok", [](Canvas& c) { button(c, rgb(0x2e5a2a), rgb(0x142a12), rgb(0x0a1408)); });
        stretch("button-unlock", [](Canvas& c) { button(c, rgb(0x8a6a20), rgb(0x4a3410), rgb(0x1a1206)); });
        icon("button-back", [](Canvas& c) {
            hudDisc(c);
            line(c, {{62, 30}, {38, 50}, {62, 70}}, 9, kInk);
        });
        // The two bars of a real pause, in contrast to ui/pause, which shows the figure standing
        // still.
        icon("button-pause", [](Canvas& c) {
            hudDisc(c);
            c.fill(Path().roundRect(34, 28, 11, 44, 3), kInk);
            c.fill(Path().roundRect(55, 28, 11, 44, 3), kInk);
        });
        stretch("panel", [](Canvas& c) { panel(c, rgb(0x1e1b19), rgb(0x0d0c0b), rgb(0x6a2a20)); });
        stretch("panel-dark", [](Canvas& c) { panel(c, rgb(0x202020), rgb(0x101010), rgb(0x3a3a3a), 0.12f); });
        stretch("panel-dialog", [](Canvas& c) { panel(c, rgb(0x24201c), rgb(0x100e0c), rgb(0xa08050)); });
        stretch("dim", [](Canvas& c) { c.clear(rgb(0xffffff)); });
        stretch("bar-fill", [](Canvas& c) {
            const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
            // A radius of half the height rounds the ends into half circles.
            c.fill(Path().roundRect(0, 0, w, h, h / 2), Paint::linear({0, 0}, {0, h}, rgb(0xf0c060), rgb(0xa05a18)));
            c.fill(Path().roundRect(h * 0.2f, h * 0.12f, w - h * 0.4f, h * 0.32f, h * 0.16f), rgb(0xffffff, 0.25f));
        });
        stretch("card", [](Canvas& c) {
            panel(c, rgb(0x1a1816), rgb(0x0a0908), rgb(0x8a6a40), 0.04f);
            const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
            Path frame;
            // The inner frame sits 4 percent in from each side. Its line is 0.6 percent of the
            // width, 1.8 for a card 300 wide, and the floor of 1 takes over below about 167.
            frame.stroke({{w * 0.04f, h * 0.04f}, {w * 0.96f, h * 0.04f}, {w * 0.96f, h * 0.96f}, {w * 0.04f, h * 0.96f}}, std::max(1.f, w * 0.006f), true);
            c.fill(frame, rgb(0xd8b070, 0.35f));
        });
        icon("arrow-left", [](Canvas& c) {
            hudDisc(c);
            c.fill(Path().polygon({{30, 50}, {62, 26}, {62, 74}}), kInk);
        });
        icon("arrow-right", [](Canvas& c) {
            hudDisc(c);
            c.fill(Path().polygon({{70, 50}, {38, 26}, {38, 74}}), kInk);
        });
        icon("gear icon", [](Canvas& c) {
            hudDisc(c);
            Path g;
            for (int k = 0; k < 8; ++k) {
                const float a = k * 0.785398f;
                const float ca = std::cos(a), sa = std::sin(a);
                // A tooth runs from radius 20 to 31 and tapers from 12 units wide to 10. Its root
                // lies inside the circle of radius 23 added below, so the teeth join the wheel
                // without gaps.
                g.polygon({{50 + ca * 20 - sa * 6, 50 + sa * 20 + ca * 6}, {50 + ca * 31 - sa * 5, 50 + sa * 31 + ca * 5},
                           {50 + ca * 31 + sa * 5, 50 + sa * 31 - ca * 5}, {50 + ca * 20 + sa * 6, 50 + sa * 20 - ca * 6}});
            }
            g.circle(50, 50, 23);
            c.fill(g, kInk);
            c.fill(Path().circle(50, 50, 9), rgb(0x141518));
        });
        icon("globe icon", [](Canvas& c) {
            hudDisc(c);
            line(c, Path::arc(50, 50, 27, 0, 360, 48), 4, kInk, true);
            Path merid;
            merid.stroke(Path::arc(50, 50, 27, 0, 360, 48), 1, true);
            line(c, {{23, 50}, {77, 50}}, 3, kInk);
            line(c, {{27, 37}, {73, 37}}, 2.5f, kInk);
            line(c, {{27, 63}, {73, 63}}, 2.5f, kInk);
            Pts lon;
            for (int i = 0; i <= 24; ++i) {
                const float t = -1.5707963f + 3.14159265f * i / 24;
                // Half an ellipse from pole to pole. Its height of 27 matches the globe's radius,
                // so the meridian ends on the outline.
                lon.push_back({50 + 12 * std::cos(t), 50 + 27 * std::sin(t)});
            }
            line(c, lon, 3, kInk);
            // Reflects the points about x 50 in place, which turns the right meridian into the
            // left one. The right one has to be drawn before this.
            for (Vec2& p : lon) p.x = 100 - p.x;
            line(c, lon, 3, kInk);
            line(c, {{50, 23}, {50, 77}}, 3, kInk);
        });
        icon("battery icon", [](Canvas& c) {
            hudDisc(c);
            batteryGlyph(c, 22, 38, 58, 26, 3, kInk);
        });
        icon("star icon", [](Canvas& c) {
            hudDisc(c);
            Path s;
            s.moveTo(50, 20);
            for (int k = 1; k < 10; ++k) {
                // Alternates between inner and outer radius in steps of 36 degrees, starting from
                // the top. The top point is already set, so k begins at 1: that is an inner corner
                // at -54 degrees, about (57.1, 42.3).
                const float a = -1.5707963f + k * 0.6283185f, r = k % 2 ? 12.f : 30.f;
                s.lineTo(50 + r * std::cos(a), 52 + r * std::sin(a) + (k % 2 ? 0 : 0));
            }
            c.fill(s, rgb(0xf0c860));
        });
        icon("more games icon", [](Canvas& c) {
            hudDisc(c);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) c.fill(Path().roundRect(29 + i * 23.f, 29 + j * 23.f, 19, 19, 4), kInk);
        });
        // At scale 1.4 the lock reaches from about y 10.7, the top of the shackle, to 90.8. Little
        // room is left for a larger scale.
        icon("lock", [](Canvas& c) { padlockGlyph(c, rgb(0xb89048), rgb(0x1a1410), 50, 46, 1.4f, false); });
        icon("padlock", [](Canvas& c) {
            c.fill(Path().circle(50, 50, 44), rgb(0x000000, 0.55f));
            padlockGlyph(c, rgb(0x9a8a70), rgb(0x141210), 50, 44, 1.15f, false);
        });
        icon("level door", [](Canvas& c) {
            // A heavy old door in its arch, a line of light beneath.
            Path arch;
            arch.moveTo(22, 94).lineTo(22, 36);
            // The arc starts at (22, 36), where the left post ends, and finishes at (78, 36) above
            // the right one, so post and curve meet without a step. The leaf below repeats this
            // with a radius of 22.
            for (const Vec2& p : Path::arc(50, 36, 28, 180, 360, 20)) arch.lineTo(p.x, p.y);
            arch.lineTo(78, 94);
            c.fill(arch, rgb(0x2a2420));
            Path leaf;
            leaf.moveTo(28, 92).lineTo(28, 38);
            for (const Vec2& p : Path::arc(50, 38, 22, 180, 360, 20)) leaf.lineTo(p.x, p.y);
            leaf.lineTo(72, 92);
            c.fill(leaf, Paint::function([](float x, float y) {
                       // Numbers the planks from the left edge of the leaf, each 7.3 wide. The
                       // number shifts the grain and picks a tone, so neighbouring planks differ.
                       const float plank = std::floor((x - 28) / 7.3f);
                       // The noise moves five times faster across than down, which draws it out
                       // into upright wood grain.
                       const float g = fbm(x * 0.1f + plank * 7, y * 0.02f, 2);
                       return mix(rgb(0x5a3a20), rgb(0x2a1a0e), g * 0.8f + 0.3f * hash(plank, 1));
                   }));
            // The seams must fall where the plank number changes: the first is 28 + 7.3 = 35.3. A
            // new plank width has to be set in both places.
            for (float x = 35.3f; x < 72; x += 7.3f) line(c, {{x, 32}, {x, 92}}, 0.8f, rgb(0x120a04, 0.8f));
            line(c, {{28, 52}, {72, 52}}, 3, rgb(0x2a2a2a));
            line(c, {{28, 78}, {72, 78}}, 3, rgb(0x2a2a2a));
            c.fill(Path().circle(64, 66, 2.6f), rgb(0xb89048));
            c.fill(Path().rect(28, 92, 44, 3), rgb(0xf0c870, 0.9f));
        });
        wide("drive-locked", 320, 240, [](Canvas& c) {
            // The size is given because the canvas is already fitted to this 320 x 240 box.
            // Without it panel would take the pixel size for design units.
            panel(c, rgb(0x1a1a1c), rgb(0x0a0a0b), rgb(0x3a3a3e), 0.06f, 320, 240);
            // A truck in silhouette, greyed, behind a padlock.
            c.fill(Path().roundRect(60, 110, 150, 60, 8).roundRect(200, 90, 62, 80, 10), rgb(0x3a3a3e));
            c.fill(Path().circle(100, 172, 20).circle(226, 172, 20), rgb(0x222224));
            padlockGlyph(c, rgb(0xb0a48a), rgb(0x141210), 160, 110, 1.4f, false);
        });
        wide("drive-open", 320, 240, [](Canvas& c) {
            panel(c, rgb(0x2a2018), rgb(0x100c08), rgb(0xa08050), 0.06f, 320, 240);
            // The truck has the same outline as in drive-locked, so swapping the two pictures does
            // not make it jump. Cargo box and cab are filled separately here because each has its
            // own gradient.
            c.fill(Path().roundRect(60, 110, 150, 60, 8), Paint::linear({0, 110}, {0, 170}, rgb(0xb02a1a), rgb(0x5a140c)));
            c.fill(Path().roundRect(200, 90, 62, 80, 10), Paint::linear({0, 90}, {0, 170}, rgb(0xc03020), rgb(0x5a140c)));
            c.fill(Path().roundRect(214, 100, 36, 26, 4), rgb(0x8ab0c8, 0.8f));
            c.fill(Path().circle(100, 172, 20).circle(226, 172, 20), rgb(0x101010));
            c.fill(Path().circle(100, 172, 8).circle(226, 172, 8), rgb(0x8a8a8a));
        });
        icon("spinner", [](Canvas& c) {
            for (int k = 0; k < 12; ++k) {
                const float a = k * 0.5235988f;
                // Twelve spokes 30 degrees apart, brightening clockwise from 0.15 at k 0 to full
                // at k 11. Spoke 6 gets 0.15 + 0.85 * 6 / 11, about 0.61.
                line(c, {{50 + 22 * std::cos(a), 50 + 22 * std::sin(a)}, {50 + 40 * std::cos(a), 50 + 40 * std::sin(a)}}, 7,
                     rgb(0xe8e0cc, 0.15f + 0.85f * k / 11));
            }
        });
        icon("loading-spinner", [](Canvas& c) {
            line(c, Path::arc(50, 50, 38, 0, 360, 60), 8, rgb(0xe8e0cc, 0.15f), true);
            // The bright part covers 240 degrees, two thirds of the faint track under it, starting
            // at the top.
            line(c, Path::arc(50, 50, 38, -90, 150, 40), 8, kInk);
        });
        wide("loading-truck", 360, 180, [](Canvas& c) {
            c.fill(Path().roundRect(30, 50, 200, 80, 8), rgb(0xd0c8b4));
            c.fill(Path().roundRect(222, 70, 100, 60, 12), rgb(0xd0c8b4));
            c.fill(Path().roundRect(248, 78, 54, 26, 4), rgb(0x30343a));
            c.fill(Path().circle(90, 138, 24).circle(272, 138, 24), rgb(0x161616));
            c.fill(Path().circle(90, 138, 10).circle(272, 138, 10), rgb(0x9a9a9a));
            // Speed marks behind the truck, each 18 lower and 6 further right than the last. The
            // third runs 4 units onto the cargo box but has the same colour, so its end does not
            // show.
            for (int i = 0; i < 3; ++i) line(c, {{4.f + i * 6, 70.f + i * 18}, {22.f + i * 6, 70.f + i * 18}}, 4, rgb(0xd0c8b4, 0.5f));
        });
        icon("steering-wheel", [](Canvas& c) {
            line(c, Path::arc(50, 50, 40, 0, 360, 72), 10, rgb(0x202022), true);
            line(c, Path::arc(50, 50, 40, 0, 360, 72), 2, rgb(0x5a5a5e), true);
            c.fill(Path().circle(50, 50, 12), rgb(0x2a2a2e));
            // The spokes begin under the rim, whose inner edge is at x 15, and stop at the hub's
            // edge, 38, so no background shows between the parts.
            line(c, {{12, 50}, {38, 50}}, 9, rgb(0x202022));
            line(c, {{62, 50}, {88, 50}}, 9, rgb(0x202022));
            line(c, {{50, 62}, {50, 88}}, 9, rgb(0x202022));
            c.fill(Path().circle(50, 50, 6), rgb(0xb02a1a));
            // A red mark across the top of the rim makes the turn of an otherwise nearly even
            // wheel visible.
            line(c, Path::arc(50, 50, 40, 260, 280, 6), 10, rgb(0xb02a1a));
        });
        wide("pedal-brake", 180, 220, [](Canvas& c) {
            c.fill(Path().roundRect(20, 30, 140, 160, 20), Paint::linear({0, 30}, {0, 190}, rgb(0x4a4a4e), rgb(0x1e1e20)));
            for (int i = 0; i < 5; ++i) c.fill(Path().roundRect(40, 52.f + i * 26, 100, 10, 5), rgb(0x121214));
            // The coloured top edge tells the pedals apart: red for the brake, green for the
            // throttle.
            line(c, {{20, 30}, {160, 30}}, 3, rgb(0xd2402c));
        });
        wide("pedal-throttle", 200, 300, [](Canvas& c) {
            c.fill(Path().roundRect(40, 20, 120, 260, 18), Paint::linear({0, 20}, {0, 280}, rgb(0x4a4a4e), rgb(0x1e1e20)));
            for (int i = 0; i < 8; ++i) c.fill(Path().roundRect(58, 40.f + i * 29, 84, 10, 5), rgb(0x121214));
            line(c, {{40, 20}, {160, 20}}, 3, rgb(0x8fc46a));
        });
        icon("wheel-touch-area", [](Canvas& c) { line(c, Path::arc(50, 50, 46, 0, 360, 72), 2, rgb(0xffffff, 0.25f), true); });
        icon("scheme-tilt", [](Canvas& c) {
            // A phone held sideways, tipped, with the arc of its tilt.
            c.fill(Path().roundRect(24, 34, 52, 32, 5), kInk);
            c.fill(Path().roundRect(28, 38, 44, 24, 2), rgb(0x20242a));
            // The two arcs mirror each other about the top, at 270 degrees: 200 to 240 on the
            // left, 300 to 340 on the right.
            line(c, Path::arc(50, 50, 40, 200, 240, 10), 3.5f, kAmber);
            line(c, Path::arc(50, 50, 40, 300, 340, 10), 3.5f, kAmber);
        });
        icon("scheme-buttons", [](Canvas& c) {
            c.fill(Path().polygon({{14, 50}, {34, 36}, {34, 64}}), kInk);
            c.fill(Path().polygon({{86, 50}, {66, 36}, {66, 64}}), kInk);
            c.fill(Path().roundRect(42, 30, 16, 40, 4), rgb(0x8fc46a));
        });
        icon("scheme-wheel", [](Canvas& c) {
            line(c, Path::arc(50, 50, 32, 0, 360, 60), 7, kInk, true);
            c.fill(Path().circle(50, 50, 8), kInk);
            line(c, {{18, 50}, {42, 50}}, 6, kInk);
            line(c, {{58, 50}, {82, 50}}, 6, kInk);
            line(c, {{50, 58}, {50, 82}}, 6, kInk);
        });
        // For the renderer's own use: particles, glows and the torch's beam.
        icon("fx/sparkle", [](Canvas& c) {
            c.fill(Path().circle(50, 50, 48), Paint::radial({50, 50}, 48, rgb(0xfff0c0, 0.6f), rgb(0xffd070, 0)));
            // Long rays across and up, short ones on the diagonals.
            for (int k = 0; k < 4; ++k) {
                // Each diamond passes through the centre and makes two opposite rays, so four of
                // them give eight. Even k are the long ones, along the axes, with 46, and odd k
                // the diagonals with 24.
                const float a = k * 0.785398f, len = k % 2 ? 24.f : 46.f;
                const float ca = std::cos(a), sa = std::sin(a);
                c.fill(Path().polygon({{50 + ca * len, 50 + sa * len}, {50 - sa * 4, 50 + ca * 4}, {50 - ca * len, 50 - sa * len}, {50 + sa * 4, 50 - ca * 4}}),
                       rgb(0xfffbe8, 0.9f));
            }
            c.fill(Path().circle(50, 50, 9), rgb(0xffffff));
        });
        icon("fx/dust", [](Canvas& c) { c.fill(Path().circle(50, 50, 48), Paint::radial({50, 50}, 48, rgb(0xd8d0c0, 0.7f), rgb(0xd8d0c0, 0))); });
        icon("fx/glow", [](Canvas& c) {
            c.fill(Path().circle(50, 50, 49), Paint::function([](float x, float y) {
                       const float d = std::min(1.f, std::hypot(x - 50, y - 50) / 49);
                       // The colour is constant and alpha carries the light. The cube makes it
                       // drop quickly, to 0.125 half way out, and reach zero at the circle's edge.
                       return Rgba{1, 0.92f, 0.75f, (1 - d) * (1 - d) * (1 - d)};
                   }, 1));
        });
        icon("fx/flashlight cookie", [](Canvas& c) {
            // A cheap torch's beam: a hot centre, a darker ring, a bright rim from
            // the reflector, smudges from a dirty lens, nothing past the edge.
            c.fill(Path().circle(50, 50, 50), Paint::function([](float x, float y) {
                       const float r = std::hypot(x - 50, y - 50) / 50;
                       // r is 0 at the centre and 1 at the edge. Before the smudges, brightness is
                       // 1 in the middle, about 0.44 in the dark ring at 0.45, and about 0.53 on
                       // the rim at 0.82, counting the edge falloff below.
                       float v = 0.55f + 0.45f * std::exp(-r * r * 9);
                       v -= 0.18f * std::exp(-std::pow((r - 0.45f) / 0.1f, 2.f));
                       v += 0.12f * std::exp(-std::pow((r - 0.82f) / 0.06f, 2.f));
                       v *= 0.9f + 0.1f * fbm(x * 0.08f, y * 0.08f, 3);
                       // Brings the beam smoothly to black at the edge. The clamp keeps points at
                       // or beyond it from going negative. Alpha stays 1, so the beam's shape is
                       // in the colour and not in transparency.
                       v *= 1 - std::pow(std::min(1.f, r), 8.f);
                       return Rgba{v, v, v, 1};
                   }, 1));
        });

        // The little pictures that move in the opening's window.
        wide("lit window", 120, 160, [](Canvas& c) {
            c.fill(Path().rect(8, 8, 104, 144), Paint::radial({60, 80}, 90, rgb(0xffd88a), rgb(0xb06a20)));
            line(c, {{60, 8}, {60, 152}}, 6, rgb(0x1a1008));
            line(c, {{8, 80}, {112, 80}}, 6, rgb(0x1a1008));
            line(c, {{8, 8}, {112, 8}, {112, 152}, {8, 152}}, 10, rgb(0x1a1008), true);
        });
        // Shares its box, glow and outer frame with lit window, so one can replace the other in
        // place. Change those parts in both.
        wide("face in the window", 120, 160, [](Canvas& c) {
            c.fill(Path().rect(8, 8, 104, 144), Paint::radial({60, 80}, 90, rgb(0xffd88a), rgb(0xb06a20)));
            // A pale face with black eyes, pressed to the glass.
            c.fill(Path().ellipse(60, 74, 26, 34), rgb(0xe8e4da));
            c.fill(Path().ellipse(49, 68, 6, 9).ellipse(71, 68, 6, 9), rgb(0x050505));
            c.fill(Path().ellipse(60, 94, 7, 10), rgb(0x1a0a08));
            c.fill(Path().rect(8, 100, 104, 52), rgb(0x3a1a08, 0.6f));
            // The bar stops at y 40, the top of the head, so that the face appears in front of it.
            line(c, {{60, 8}, {60, 40}}, 6, rgb(0x1a1008));
            // The frame is last: 10 units wide and centred on the pane's border, it covers the cut
            // edges of the glow and of the dark strip below the face.
            line(c, {{8, 8}, {112, 8}, {112, 152}, {8, 152}}, 10, rgb(0x1a1008), true);
        });
        return t;
    }();
    return table;
}

// Goes through the table in order and returns the first exact match, capitals included, or null.
// The pointer stays valid for the rest of the run.
const Entry* find(std::string_view name) {
    for (const Entry& e : entries())
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace

std::optional<Image> drawSprite(std::string_view name, int width, int height) {
    // Checked before the canvas is made, so a bad size never leads to an allocation, and the
    // drawings can count on at least one pixel each way when they divide by the size.
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return std::nullopt;
    Canvas c(width, height);
    // Backdrops are tried first, so a backdrop would win over a table entry of the same name.
    if (art::isBackdrop(name)) {
        art::drawBackdrop(name, c);
        return c.toImage();
    }
    const Entry* e = find(name);
    if (!e) return std::nullopt;
    // Must come before draw, since the icons give their coordinates in design units. Stretched
    // sprites skip it and keep working in pixels.
    if (!e->stretch) c.fitDesign(e->aspectW, e->aspectH);
    e->draw(c);
    return c.toImage();
}

// Makes the same two tests as drawSprite, so a name accepted here fails there only on its size.
// Nothing is drawn to find out.
bool spriteKnown(std::string_view name) { return art::isBackdrop(name) || find(name) != nullptr; }

// Collected once, on the first call: the table's names in table order, then the backdrops. The
// reference stays valid for the rest of the run.
const std::vector<std::string>& knownSpriteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : entries()) out.emplace_back(e.name);
        // The returned vector lives until the loop ends, so its strings can be moved out instead
        // of copied.
        for (std::string& b : art::backdropNames()) out.push_back(std::move(b));
        return out;
    }();
    return names;
}

}  // namespace fk::render
