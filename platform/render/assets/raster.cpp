/*
 * Turns outlines into antialiased pixels. A Path gathers contours in design units, with curves and
 * arcs already flattened into short straight pieces. Canvas::fill maps those points through the
 * scale and offset, walks the rows from top to bottom, sums how much of each pixel lies inside,
 * and blends the Paint's colour in by that share. Pixels stay premultiplied floats until toImage
 * turns them into straight 8-bit colour. A transform affects only the drawing done after it is
 * set, while clear, grain and vignette work on raw pixels and ignore it.
 */
#include "platform/render/assets/raster.hpp"

#include <algorithm>
#include <cmath>

namespace fk::render {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr int kSubRows = 8;

// Shoelace sum: the unit square (0,0), (1,0), (1,1), (0,1) has terms 0, 1, 1, 0 and gives +1.
// Positive means clockwise on screen, since y grows downwards.
float signedArea(const std::vector<Vec2>& c) {
    float a = 0;
    for (std::size_t i = 0, n = c.size(); i < n; ++i) {
        const Vec2 p = c[i], q = c[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a * 0.5f;
}

// Pieces wound alike add to the winding number where they overlap; wound oppositely they would
// cancel to zero there and leave a hole.
void orientPositive(std::vector<Vec2>& c) {
    if (signedArea(c) < 0) std::reverse(c.begin(), c.end());
}
}  // namespace

Rgba rgb(unsigned hex, float alpha) {
    return {((hex >> 16) & 255) / 255.f, ((hex >> 8) & 255) / 255.f, (hex & 255) / 255.f, alpha};
}

// t is not clamped here, so a value outside 0..1 extrapolates past a or b.
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Paint::at(float x, float y) const {
    switch (kind) {
        case Kind::Solid: return a;
        case Kind::Linear: {
            const float dx = p1.x - p0.x, dy = p1.y - p0.y;
            const float len2 = dx * dx + dy * dy;
            // Projects the point onto the line from p0 to p1: with p0 (0,0), p1 (0,100) and y =
            // 25, t is 2500 / 10000 = 0.25. A zero-length gradient gives plain a.
            const float t = len2 > 0 ? ((x - p0.x) * dx + (y - p0.y) * dy) / len2 : 0;
            return mix(a, b, std::clamp(t, 0.f, 1.f));
        }
        case Kind::Radial: {
            const float d = std::hypot(x - p0.x, y - p0.y);
            // A radius of zero or less counts as already outside, so it gives b.
            return mix(a, b, std::clamp(p1.x > 0 ? d / p1.x : 1.f, 0.f, 1.f));
        }
        case Kind::Function: return fn ? fn(x, y) : a;
    }
    return a;
}

// ---- paths -------------------------------------------------------------------

Path& Path::moveTo(float x, float y) {
    contours_.push_back({{x, y}});
    pen_ = {x, y};
    return *this;
}

Path& Path::lineTo(float x, float y) {
    // A lineTo with no contour yet starts from pen_, which is the origin until something moves it.
    if (contours_.empty()) contours_.push_back({pen_});
    contours_.back().push_back({x, y});
    pen_ = {x, y};
    return *this;
}

Path& Path::quadTo(float cx, float cy, float x, float y) {
    // Copied because each lineTo below moves pen_, while the curve needs its original start. The
    // last step has t = 1 and so ends at (x, y).
    const Vec2 p0 = pen_;
    for (int i = 1; i <= 12; ++i) {
        const float t = i / 12.f, u = 1 - t;
        lineTo(u * u * p0.x + 2 * u * t * cx + t * t * x, u * u * p0.y + 2 * u * t * cy + t * t * y);
    }
    return *this;
}

Path& Path::cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    const Vec2 p0 = pen_;
    for (int i = 1; i <= 16; ++i) {
        const float t = i / 16.f, u = 1 - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        lineTo(a * p0.x + b * c1x + c * c2x + d * x, a * p0.y + b * c1y + c * c2y + d * y);
    }
    return *this;
}

Path& Path::close() {
    // Adds no point and begins no contour: a lineTo after close still extends the same one.
    if (!contours_.empty() && !contours_.back().empty()) pen_ = contours_.back().front();
    return *this;  // every contour is closed when filled
}

Path& Path::rect(float x, float y, float w, float h) { return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}); }

Path& Path::roundRect(float x, float y, float w, float h, float r) {
    // A radius over half the shorter side is cut to it, so passing h / 2 gives a pill with round
    // ends.
    r = std::max(0.f, std::min(r, std::min(w, h) / 2));
    std::vector<Vec2> c;
    // Top right, bottom right, bottom left, top left, matching the start angles -90, 0, 90 and 180
    // below. Each corner adds 9 points, and the straight sides are simply the links between
    // corners.
    const Vec2 centres[4] = {{x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
    for (int k = 0; k < 4; ++k) {
        const float a0 = -90 + 90 * k;
        for (int i = 0; i <= 8; ++i) {
            const float a = (a0 + 90 * i / 8.f) * kPi / 180;
            c.push_back({centres[k].x + r * std::cos(a), centres[k].y + r * std::sin(a)});
        }
    }
    orientPositive(c);
    contours_.push_back(std::move(c));
    return *this;
}

Path& Path::ellipse(float cx, float cy, float rx, float ry) {
    std::vector<Vec2> c;
    const int n = 72;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * i / n;
        c.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    orientPositive(c);
    contours_.push_back(std::move(c));
    return *this;
}

Path& Path::polygon(std::initializer_list<Vec2> points) {
    // The caller's winding is kept, unlike in roundRect and ellipse, and pen_ stays where it was.
    // A polygon meant to merge with other shapes in the path must have a positive area.
    contours_.emplace_back(points);
    return *this;
}

std::vector<Vec2> Path::arc(float cx, float cy, float r, float fromDeg, float toDeg, int steps) {
    std::vector<Vec2> out;
    for (int i = 0; i <= steps; ++i) {
        // Both ends are included, so there are steps + 1 points, and steps must be at least 1
        // because it divides. From 180 to 360 degrees the arc passes over the top of the circle.
        const float a = (fromDeg + (toDeg - fromDeg) * i / steps) * kPi / 180;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

Path& Path::stroke(const std::vector<Vec2>& pts, float width, bool closed) {
    const float h = width / 2;
    const std::size_t n = pts.size();
    // For an empty list n - 1 wraps round to a huge number; the n >= 2 test in the loop keeps it
    // from being used. A single point has no segments but still gets its disc.
    const std::size_t segs = closed ? n : n - 1;
    for (std::size_t i = 0; n >= 2 && i < segs; ++i) {
        const Vec2 a = pts[i], b = pts[(i + 1) % n];
        const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (len < 1e-6f) continue;
        // The unit normal scaled to half the width. From (24,82) to (76,82) at width 4 it is
        // (0,2), so the quad spans y 80 to 84. The length check above keeps this from dividing by
        // zero.
        const float nx = -dy / len * h, ny = dx / len * h;
        std::vector<Vec2> q{{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
        orientPositive(q);
        contours_.push_back(std::move(q));
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Round joins and caps; a small polygon is plenty at stroke widths.
        std::vector<Vec2> c;
        for (int k = 0; k < 16; ++k) {
            const float t = 2 * kPi * k / 16;
            c.push_back({pts[i].x + h * std::cos(t), pts[i].y + h * std::sin(t)});
        }
        orientPositive(c);
        contours_.push_back(std::move(c));
    }
    return *this;
}

// ---- canvas ------------------------------------------------------------------

namespace {
// The pixels of the last canvas, kept for the next: drawing dozens of
// sprites in a row then touches fresh memory only once.
thread_local std::vector<float> spare;
}  // namespace

Canvas::Canvas(int width, int height)
    : w_(std::max(1, width)), h_(std::max(1, height)), cover_(static_cast<std::size_t>(w_) + 2, 0.f), run_(static_cast<std::size_t>(w_) + 2, 0.f) {
    // Takes over the storage kept in spare; assign then zeroes it, so a new canvas starts fully
    // transparent.
    px_.swap(spare);
    px_.assign(static_cast<std::size_t>(w_) * h_ * 4, 0.f);
}

Canvas::~Canvas() {
    // Only a larger buffer is handed back, so spare holds on to the biggest one seen on this
    // thread.
    if (px_.capacity() > spare.capacity()) px_.swap(spare);
}

void Canvas::fitDesign(float w, float h, float margin) {
    // The tighter side sets the scale: a 100 x 50 box in 64 x 64 pixels gets s = 0.64 and offset
    // (0, 16).
    const float s = std::min((w_ - 2 * margin) / w, (h_ - 2 * margin) / h);
    setTransform(s, {(w_ - w * s) / 2, (h_ - h * s) / 2});
}

void Canvas::clear(Rgba c) {
    for (std::size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = c.r * c.a, px_[i + 1] = c.g * c.a, px_[i + 2] = c.b * c.a, px_[i + 3] = c.a;
    }
}

void Canvas::wash(const Paint& paint) {
    // A rectangle over the whole canvas, in design units.
    const float x0 = -offset_.x / scale_, y0 = -offset_.y / scale_;
    fill(Path().rect(x0, y0, w_ / scale_, h_ / scale_), paint);
}

void Canvas::grain(float amount) {
    // The fixed seed makes the grain identical on each run. The top 24 bits of the state become a
    // fraction below 1, so k stays above 1 - amount; alpha is untouched.
    uint32_t state = 0x9E3779B9u;
    for (std::size_t i = 0; i < px_.size(); i += 4) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const float k = 1 - amount * (state >> 8) * (1.f / 16777216.f);
        px_[i] *= k, px_[i + 1] *= k, px_[i + 2] *= k;
    }
}

void Canvas::fill(const Path& path, const Paint& paint) {
    // Stored with y0 above y1; dir remembers which way the outline ran before the swap.
    struct Edge {
        float x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    float ymin = 1e30f, ymax = -1e30f, xmin = 1e30f, xmax = -1e30f;
    for (const auto& c : path.contours()) {
        const std::size_t n = c.size();
        if (n < 3) continue;
        for (std::size_t i = 0; i < n; ++i) {
            Vec2 a = c[i], b = c[(i + 1) % n];
            a = {a.x * scale_ + offset_.x, a.y * scale_ + offset_.y};
            b = {b.x * scale_ + offset_.x, b.y * scale_ + offset_.y};
            xmin = std::min({xmin, a.x, b.x}), xmax = std::max({xmax, a.x, b.x});
            // Horizontal edges cross no sample line, so they count only towards the box's width.
            if (a.y == b.y) continue;
            const int dir = a.y < b.y ? 1 : -1;
            if (dir < 0) std::swap(a, b);
            edges.push_back({a.x, a.y, b.x, b.y, dir});
            ymin = std::min(ymin, a.y), ymax = std::max(ymax, b.y);
        }
    }
    if (edges.empty()) return;
    // Sorted by top, so `next` below moves through the list just once.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    const int y0 = std::max(0, static_cast<int>(std::floor(ymin))), y1 = std::min(h_ - 1, static_cast<int>(std::ceil(ymax)));
    const int cx0 = std::max(0, static_cast<int>(std::floor(xmin))), cx1 = std::min(w_ - 1, static_cast<int>(std::ceil(xmax)));
    if (cx0 > cx1) return;
    // A slowly varying paint, sampled on a lattice over the filled box.
    const bool lattice = paint.kind == Paint::Kind::Function && paint.coarse > 1 && paint.fn;
    const int step = lattice ? static_cast<int>(paint.coarse) : 1;
    // One node beyond the box gives each pixel a right and lower neighbour: columns 0 to 63 at
    // step 8 get 9 nodes, the last at 64.
    const int lw = lattice ? (cx1 - cx0) / step + 2 : 0, lh = lattice ? (y1 - y0) / step + 2 : 0;
    std::vector<Rgba> samples(static_cast<std::size_t>(lw) * lh);
    for (int j = 0; j < lh; ++j)
        for (int i = 0; i < lw; ++i)
            samples[static_cast<std::size_t>(j) * lw + i] =
                paint.fn((cx0 + i * step + 0.5f - offset_.x) / scale_, (y0 + j * step + 0.5f - offset_.y) / scale_);
    std::vector<Rgba> latticeRow(static_cast<std::size_t>(lw));
    auto prepareRow = [&](int y) {  // the lattice blended down to this row
        const float fy = static_cast<float>(y - y0) / step;
        const int j = std::min(static_cast<int>(fy), lh - 2);
        const float ty = fy - j;
        for (int i = 0; i < lw; ++i)
            latticeRow[static_cast<std::size_t>(i)] = mix(samples[static_cast<std::size_t>(j) * lw + i], samples[static_cast<std::size_t>(j + 1) * lw + i], ty);
    };
    auto sampled = [&](int x) {
        const float fx = static_cast<float>(x - cx0) / step;
        const int i = std::min(static_cast<int>(fx), lw - 2);
        return mix(latticeRow[static_cast<std::size_t>(i)], latticeRow[static_cast<std::size_t>(i + 1)], fx - i);
    };
    // A linear gradient's parameter moves by a fixed step along a row.
    const bool linear = paint.kind == Paint::Kind::Linear;
    float ldx = 0, ldy = 0;
    if (linear) {
        const float dx = paint.p1.x - paint.p0.x, dy = paint.p1.y - paint.p0.y, len2 = dx * dx + dy * dy;
        if (len2 > 0) ldx = dx / len2, ldy = dy / len2;
    }
    // These point into edges, so that vector must not grow from here on.
    std::vector<const Edge*> active;
    std::vector<std::pair<float, int>> hits;
    std::size_t next = 0;
    for (int y = y0; y <= y1; ++y) {
        // Edges that reach into this row.
        while (next < edges.size() && edges[next].y0 < y + 1) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= y; }), active.end());
        if (active.empty()) continue;
        std::fill(cover_.begin() + cx0, cover_.begin() + cx1 + 2, 0.f);  // run_ is left all zero by each row
        for (int s = 0; s < kSubRows; ++s) {
            const float sy = y + (s + 0.5f) / kSubRows;
            hits.clear();
            // An edge includes its top and excludes its bottom, so where two meet end to end on a
            // sample line just one of them is hit.
            for (const Edge* e : active)
                if (e->y0 <= sy && sy < e->y1) hits.push_back({e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir});
            std::sort(hits.begin(), hits.end());
            // Spans where the winding is not zero.
            int winding = 0;
            float start = 0;
            for (const auto& [x, dir] : hits) {
                // Two overlapping shapes wound alike go 0, 1, 2, 1, 0 and make one span; a ring
                // with a reversed inner outline goes 0, 1, 0, 1, 0 and makes two.
                const int before = winding;
                winding += dir;
                if (before == 0 && winding != 0) start = x;
                else if (before != 0 && winding == 0) {
                    float xa = std::max(start, static_cast<float>(cx0)), xb = std::min(x, static_cast<float>(cx1 + 1));
                    if (xb <= xa) continue;
                    const float wgt = 1.f / kSubRows;
                    // For xa = 2.25 and xb = 5.5, pixel 2 gets 0.75 of a sub-row, pixels 3 and 4
                    // are full through run_, and pixel 5 gets 0.5: 3.25 in all, the span's width.
                    const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
                    if (ia == ib) {
                        cover_[ia] += (xb - xa) * wgt;
                    } else {
                        // The ends by their covered share; the whole pixels between
                        // as a run, summed once per row.
                        cover_[ia] += (ia + 1 - xa) * wgt;
                        run_[ia + 1] += wgt;
                        run_[ib] -= wgt;
                        cover_[ib] += (xb - ib) * wgt;
                    }
                }
            }
        }
        // Turns the steps into coverage and clears run_ on the way. The loop goes one past cx1
        // because a span may end there, and a leftover would leak into the next row.
        float running = 0;
        for (int x = cx0; x <= cx1 + 1; ++x) {
            running += run_[x];
            run_[x] = 0;
            cover_[x] += running;
        }
        float* row = &px_[static_cast<std::size_t>(y) * w_ * 4];
        if (lattice) prepareRow(y);
        const float designY = (y + 0.5f - offset_.y) / scale_;
        // The gradient's t at the centre of the first pixel; each pixel to the right then adds
        // stepT.
        const float rowT = linear ? ((cx0 + 0.5f - offset_.x) / scale_ - paint.p0.x) * ldx + (designY - paint.p0.y) * ldy : 0;
        const float stepT = ldx / scale_;
        // Source-over onto premultiplied pixels: white at half alpha over opaque black gives 0.5
        // in each colour and alpha 0.5 + 0.5 = 1.
        auto blend = [&](int x, const Rgba& p, float c) {
            const float a = p.a * c;
            float* d = row + x * 4;
            const float k = 1 - a;
            d[0] = p.r * a + d[0] * k, d[1] = p.g * a + d[1] * k, d[2] = p.b * a + d[2] * k, d[3] = a + d[3] * k;
        };
        // One loop per kind of paint, so the common ones run without a branch a pixel.
        if (paint.kind == Paint::Kind::Solid) {
            for (int x = cx0; x <= cx1; ++x)
                if (cover_[x] > 0) blend(x, paint.a, std::min(cover_[x], 1.f));
        } else if (lattice) {
            for (int x = cx0; x <= cx1; ++x)
                if (cover_[x] > 0) blend(x, sampled(x), std::min(cover_[x], 1.f));
        } else if (linear) {
            for (int x = cx0; x <= cx1; ++x)
                if (cover_[x] > 0) blend(x, mix(paint.a, paint.b, std::clamp(rowT + stepT * (x - cx0), 0.f, 1.f)), std::min(cover_[x], 1.f));
        } else {
            for (int x = cx0; x <= cx1; ++x)
                if (cover_[x] > 0) blend(x, paint.at((x + 0.5f - offset_.x) / scale_, designY), std::min(cover_[x], 1.f));
        }
    }
}

void Canvas::vignette(float strength, float grain) {
    uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < h_; ++y) {
        const float dy = (y + 0.5f) / h_ - 0.5f;
        for (int x = 0; x < w_; ++x) {
            const float dx = (x + 0.5f) / w_ - 0.5f;
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            // In a corner the sum nears 0.85 * 2 = 1.7 and is cut to 1 before strength applies;
            // the 0.96 cap keeps at least 4% of the colour before grain.
            const float v = std::min(0.96f, std::min(1.f, (dx * dx * 1.6f + dy * dy * 1.8f) * 2.f) * strength);
            const float k = (1 - v) * (1 - grain * (state >> 8) * (1.f / 16777216.f));
            float* d = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
            d[0] *= k, d[1] *= k, d[2] *= k;
        }
    }
}

Image Canvas::toImage() const {
    Image img{w_, h_, std::vector<uint8_t>(static_cast<std::size_t>(w_) * h_ * 4)};
    for (std::size_t i = 0; i < px_.size(); i += 4) {
        const float a = px_[i + 3];
        // Divides the alpha back out: 0.25 at alpha 0.5 becomes 127.5 and rounds to 128. Nearly
        // transparent pixels become black rather than dividing by zero.
        const float inv = a > 1e-6f ? 255.f / a : 0;
        for (int k = 0; k < 3; ++k) img.rgba[i + k] = static_cast<uint8_t>(std::clamp(px_[i + k] * inv, 0.f, 255.f) + 0.5f);
        img.rgba[i + 3] = static_cast<uint8_t>(std::clamp(a, 0.f, 1.f) * 255 + 0.5f);
    }
    return img;
}

}  // namespace fk::render
