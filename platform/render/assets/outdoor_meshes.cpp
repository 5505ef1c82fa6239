// The houses from outside, what stands round them, the sky, and the
// vehicles. Built at their real size in metres; see outdoor_meshes.hpp.
#include "platform/render/assets/outdoor_meshes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fk::render::outdoor {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Opening {
    float u0, u1, y0, y1;
};

// A wall slab `thick` through, its middle plane at `at` along `axis` (0: x,
// 2: z), running from u0 to u1 along the other level axis and y0 to y1 up,
// with rectangular holes: cut into boxes at every edge of the holes, a row's
// solid cells side by side one box.
void wall(MeshBuilder& b, int axis, float at, float thick, float u0, float u1, float y0, float y1, const std::vector<Opening>& holes) {
    const int along = 2 - axis;
    std::vector<float> us{u0, u1}, ys{y0, y1};
    for (const Opening& h : holes) {
        us.insert(us.end(), {h.u0, h.u1});
        ys.insert(ys.end(), {h.y0, h.y1});
    }
    for (auto* cuts : {&us, &ys}) {
        std::sort(cuts->begin(), cuts->end());
        cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
    }
    const auto solid = [&](std::size_t i, float ym) {
        const float um = (us[i] + us[i + 1]) * 0.5f;
        if (um < u0 || um > u1) return false;
        return std::none_of(holes.begin(), holes.end(), [&](const Opening& h) { return um > h.u0 && um < h.u1 && ym > h.y0 && ym < h.y1; });
    };
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
        const float ym = (ys[j] + ys[j + 1]) * 0.5f;
        std::size_t i = 0;
        while (i + 1 < us.size()) {
            if (!solid(i, ym)) {
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end + 1 < us.size() && solid(end, ym)) ++end;
            Vec3 centre{}, size{};
            centre[axis] = at;
            centre[along] = (us[i] + us[end]) * 0.5f;
            centre.y = (ys[j] + ys[j + 1]) * 0.5f;
            size[axis] = thick;
            size[along] = us[end] - us[i];
            size.y = ys[j + 1] - ys[j];
            b.box(centre, size);
            i = end;
        }
    }
}

// A convex polygon (u, v) in the plane through `origin` spanned by `u` and
// `v`, drawn out from w0 to w1 along `w`: a gable, a car's side.
void prism(MeshBuilder& b, const std::vector<Vec2>& poly, Vec3 origin, Vec3 u, Vec3 v, Vec3 w, float w0, float w1) {
    const auto at = [&](Vec2 p, float t) { return origin + u * p.x + v * p.y + w * t; };
    Vec2 mid{};
    for (const Vec2& p : poly) mid = {mid.x + p.x / poly.size(), mid.y + p.y / poly.size()};
    for (const float t : {w0, w1}) {
        const Vec3 n = t == w0 ? w * -1.f : w;
        const uint32_t c = b.vertex(at(mid, t), n, mid);
        std::vector<uint32_t> ring;
        for (const Vec2& p : poly) ring.push_back(b.vertex(at(p, t), n, p));
        for (std::size_t i = 0; i < ring.size(); ++i) b.triangle(c, ring[i], ring[(i + 1) % ring.size()]);
    }
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
        // The edge's outward normal in the plane, away from the middle.
        Vec2 n{q.y - p.y, p.x - q.x};
        if (n.x * (p.x - mid.x) + n.y * (p.y - mid.y) < 0) n = {-n.x, -n.y};
        const Vec3 normal = normalized(u * n.x + v * n.y);
        b.quad(at(p, w0), at(q, w0), at(q, w1), at(p, w1), normal);
    }
}

// A small repeatable sequence for the crooked pickets and branches.
struct Dice {
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    float between(float a, float c) { return a + (c - a) * next(); }
};

// ---- the farmhouse ---------------------------------------------------------
// Two storeys of weatherboards 16 m by 12 m, the ridge along x, a porch on
// the front with the door in its middle; the upstairs window at x = -4 is
// the one the opening lights. Floors at 0 and 3.2 m inside.
constexpr float kHalfW = 8, kHalfD = 6, kWall = 0.25f, kEave = 7.0f, kRidge = 10.6f;
constexpr float kUpFloor = 3.2f;

struct Window {
    int face;  // 0 front (-z), 1 back (+z), 2 left (-x), 3 right (+x)
    float u, y0, w, h;
};
const std::vector<Window>& farmWindows() {
    static const std::vector<Window> list = [] {
        std::vector<Window> w;
        for (float x : {-5.5f, -2.2f, 2.2f, 5.5f}) w.push_back({0, x, 1.0f, 1.1f, 1.6f});
        w.push_back({0, -4.0f, 4.7f, 1.2f, 1.6f});  // the lit one
        for (float x : {0.0f, 4.0f}) w.push_back({0, x, 4.7f, 1.1f, 1.6f});
        for (float x : {-4.0f, 4.0f})
            for (float y : {1.0f, 4.7f}) w.push_back({1, x, y, 1.1f, 1.6f});
        for (int face : {2, 3})
            for (float z : {-2.5f, 2.5f})
                for (float y : {1.0f, 4.7f}) w.push_back({face, z, y, 1.1f, 1.6f});
        return w;
    }();
    return list;
}
const Opening kFrontDoor{-0.6f, 0.6f, 0.4f, 2.6f};

// Where a window's face lies: the axis across it and the outside plane.
void faceOf(int face, float halfW, float halfD, int& axis, float& plane, float& out) {
    axis = face < 2 ? 2 : 0;
    out = face == 0 || face == 2 ? -1.f : 1.f;
    plane = out * (face < 2 ? halfD : halfW);
}

std::vector<Opening> holesIn(const std::vector<Window>& windows, int face) {
    std::vector<Opening> holes;
    for (const Window& w : windows)
        if (w.face == face) holes.push_back({w.u - w.w / 2, w.u + w.w / 2, w.y0, w.y0 + w.h});
    return holes;
}

// Frames, glazing bars and sills of windows set in a wall: `out` is the side
// the outside lies on, `plane` the outer face.
void windowTrim(MeshBuilder& b, const std::vector<Window>& windows, float halfW, float halfD, int rows, int columns) {
    for (const Window& w : windows) {
        int axis;
        float plane, out;
        faceOf(w.face, halfW, halfD, axis, plane, out);
        const int along = 2 - axis;
        const auto put = [&](float u, float y, float depth, Vec3 size3) {
            Vec3 c{}, s{};
            c[axis] = plane + out * depth;
            c[along] = u;
            c.y = y;
            s[axis] = size3.z;
            s[along] = size3.x;
            s.y = size3.y;
            b.box(c, s);
        };
        const float f = 0.1f, t = 0.05f;
        for (float side : {-1.f, 1.f}) put(w.u + side * (w.w / 2 + f / 2), w.y0 + w.h / 2, t / 2, {f, w.h + 2 * f, t});
        put(w.u, w.y0 + w.h + f * 0.75f, t * 0.75f, {w.w + 3 * f, f * 1.5f, t * 1.5f});  // the head
        put(w.u, w.y0 - 0.04f, 0.06f, {w.w + 2.5f * f, 0.06f, 0.14f});                   // the sill
        // Glazing bars, in the glass's plane a little inside the wall.
        const float bar = 0.04f, inset = -0.08f;
        for (int c = 1; c < columns; ++c) put(w.u - w.w / 2 + w.w * c / columns, w.y0 + w.h / 2, inset, {bar, w.h, bar});
        for (int r = 1; r < rows; ++r) put(w.u, w.y0 + w.h * r / rows, inset, {w.w, bar, bar});
    }
}

void windowGlass(MeshBuilder& b, const std::vector<Window>& windows, float halfW, float halfD) {
    for (const Window& w : windows) {
        int axis;
        float plane, out;
        faceOf(w.face, halfW, halfD, axis, plane, out);
        Vec3 c{}, s{};
        const int along = 2 - axis;
        c[axis] = plane - out * 0.09f;
        c[along] = w.u;
        c.y = w.y0 + w.h / 2;
        s[axis] = 0.01f;
        s[along] = w.w;
        s.y = w.h;
        b.box(c, s);
    }
}

// Two slopes of a gable roof over walls halfD from the ridge line, the
// ridge along x at `ridge`, the eaves at `eave`, with an overhang.
void gableRoof(MeshBuilder& b, float halfW, float halfD, float eave, float ridge, float overhang, float gableOverhang, float thick) {
    const float pitch = std::atan2(ridge - eave, halfD);
    const float degrees = pitch * 180 / kPi;
    const float length = std::hypot(halfD, ridge - eave) + overhang;
    for (float side : {-1.f, 1.f}) {
        // From the ridge down the slope, the underside on the line from the
        // ridge to the wall's top.
        const Vec3 down{0, -std::sin(pitch), side * std::cos(pitch)};
        const Vec3 up{0, std::cos(pitch), side * std::sin(pitch)};
        const Vec3 centre = Vec3{0, ridge, 0} + down * (length / 2) + up * (thick / 2);
        b.box(centre, {2 * (halfW + gableOverhang), thick, length}, Mat3::rotX(side * degrees));
    }
    b.box({0, ridge + thick * 0.9f, 0}, {2 * (halfW + gableOverhang) + 0.04f, thick * 1.2f, 0.32f});  // the ridge tiles
}

// The triangles of wall under a gable roof's ends.
void gableEnds(MeshBuilder& b, float halfW, float halfD, float eave, float ridge, float thick) {
    for (float side : {-1.f, 1.f}) {
        const float x = side * (halfW - thick / 2);
        prism(b, {{-halfD, eave}, {halfD, eave}, {0, ridge}}, {x, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, -thick / 2, thick / 2);
    }
}

// Boards along the eaves and up the gables' edges.
void roofEdges(MeshBuilder& b, float halfW, float halfD, float eave, float ridge, float overhang, float gableOverhang) {
    const float pitch = std::atan2(ridge - eave, halfD), degrees = pitch * 180 / kPi;
    const float run = (halfD + overhang * std::cos(pitch));
    const float drop = overhang * std::sin(pitch);
    for (float side : {-1.f, 1.f}) {
        b.box({0, eave - drop - 0.08f, side * run}, {2 * (halfW + gableOverhang), 0.22f, 0.05f});  // the fascia
        for (float end : {-1.f, 1.f}) {
            // Barge boards: from the ridge down to the eave on each end.
            const float len = std::hypot(run, ridge - eave + drop);
            const Vec3 mid{end * (halfW + gableOverhang + 0.03f), (ridge + eave - drop) / 2 - 0.06f, side * run / 2};
            b.box(mid, {0.05f, 0.24f, len}, Mat3::rotX(side * degrees));
        }
    }
}

}  // namespace

void farmhouse(MeshBuilder& b, MeshData& m) {
    const auto& windows = farmWindows();
    const float w = kHalfW, d = kHalfD, t = kWall;
    // The walls, the front's door among its windows.
    auto front = holesIn(windows, 0);
    front.push_back(kFrontDoor);
    wall(b, 2, -d + t / 2, t, -w, w, 0, kEave, front);
    wall(b, 2, d - t / 2, t, -w, w, 0, kEave, holesIn(windows, 1));
    wall(b, 0, -w + t / 2, t, -d + t, d - t, 0, kEave, holesIn(windows, 2));
    wall(b, 0, w - t / 2, t, -d + t, d - t, 0, kEave, holesIn(windows, 3));
    gableEnds(b, w, d, kEave, kRidge, t);
    // Inside: the floors and the ceiling under the roof.
    b.box({0, 0.025f, 0}, {2 * (w - t), 0.05f, 2 * (d - t)});
    b.box({0, kUpFloor - 0.1f, 0}, {2 * (w - t), 0.2f, 2 * (d - t)});
    b.box({0, kEave - 0.08f, 0}, {2 * (w - t), 0.16f, 2 * (d - t)});
    // The porch's deck, its steps down to the path, and the shutters of the
    // ground floor's front windows, one hanging from a hinge.
    b.box({0, 0.25f, -d - 1.1f}, {6.8f, 0.5f, 2.2f});
    b.box({0, 0.17f, -d - 2.45f}, {2.0f, 0.34f, 0.5f});
    b.box({0, 0.08f, -d - 2.85f}, {2.0f, 0.16f, 0.4f});
    int n = 0;
    for (const Window& win : windows) {
        if (win.face != 0) continue;
        for (float side : {-1.f, 1.f}) {
            const Vec3 at{win.u + side * (win.w / 2 + 0.42f), win.y0 + win.h / 2, -d - 0.04f};
            if (n++ == 3) b.box(at + Vec3{0.1f, -0.25f, -0.1f}, {0.55f, win.h + 0.1f, 0.04f}, Mat3::rotZ(-14) * Mat3::rotY(25));
            else b.box(at, {0.55f, win.h + 0.1f, 0.04f});
        }
    }
    m.overlays = {{"farmhouse roof", "slate"}, {"farmhouse trim", "painted pine"}, {"farmhouse glass", "night window glass"},
                  {"farmhouse brick", "bare brick"}};
}

void farmhouseRoof(MeshBuilder& b, MeshData&) {
    gableRoof(b, kHalfW, kHalfD, kEave, kRidge, 0.55f, 0.4f, 0.16f);
    // The porch's lean-to roof, from the wall under the upstairs windows.
    const float depth = 2.6f;
    b.box({0, 3.05f - 0.2f, -kHalfD - depth / 2}, {7.4f, 0.12f, depth + 0.1f}, Mat3::rotX(-9));
}

void farmhouseTrim(MeshBuilder& b, MeshData&) {
    const auto& windows = farmWindows();
    windowTrim(b, windows, kHalfW, kHalfD, 2, 2);
    roofEdges(b, kHalfW, kHalfD, kEave, kRidge, 0.55f, 0.4f);
    // Corner boards.
    for (float x : {-1.f, 1.f})
        for (float z : {-1.f, 1.f}) b.box({x * (kHalfW + 0.01f), kEave / 2, z * (kHalfD + 0.01f)}, {0.2f, kEave, 0.2f});
    // The door's frame.
    for (float side : {-1.f, 1.f}) b.box({side * 0.68f, 1.5f, -kHalfD - 0.03f}, {0.14f, 2.2f, 0.06f});
    b.box({0, 2.68f, -kHalfD - 0.04f}, {1.6f, 0.16f, 0.08f});
    // The porch: posts, a beam under its roof, and a railing either side of the steps.
    const float z = -kHalfD - 2.05f;
    for (float x : {-3.2f, -1.2f, 1.2f, 3.2f}) b.box({x, 1.6f, z}, {0.16f, 2.2f, 0.16f});
    b.box({0, 2.72f, z}, {6.9f, 0.18f, 0.2f});
    for (float side : {-1.f, 1.f}) {
        b.box({side * 2.2f, 1.45f, z}, {2.0f, 0.07f, 0.09f});
        b.box({side * 2.2f, 0.62f, z}, {2.0f, 0.06f, 0.07f});
        for (int i = 1; i < 8; ++i) b.box({side * (1.2f + i * 0.25f), 1.03f, z}, {0.04f, 0.8f, 0.04f});
        for (int i = 1; i < 8; ++i) b.box({side * (kHalfW - 0.02f) * 0 + side * 3.2f, 1.03f, -kHalfD - 2.05f + i * 0.25f}, {0.04f, 0.8f, 0.04f});
    }
    // A weathervane on the ridge.
    b.tube({3.0f, kRidge + 0.2f, 0}, {3.0f, kRidge + 1.6f, 0}, 0.025f, 0.02f, 5);
    b.box({3.0f, kRidge + 1.35f, 0}, {0.05f, 0.05f, 0.9f});
    b.box({3.0f, kRidge + 1.35f, 0.42f}, {0.03f, 0.22f, 0.2f}, Mat3::rotX(30));
}

void farmhouseGlass(MeshBuilder& b, MeshData&) { windowGlass(b, farmWindows(), kHalfW, kHalfD); }

void farmhouseBrick(MeshBuilder& b, MeshData&) {
    // A stack through the roof near the ridge, and a chimney up the right
    // gable end, each with its cap and pots.
    const auto pots = [&](Vec3 top, float spread) {
        b.box(top + Vec3{0, 0.08f, 0}, {spread + 0.5f, 0.16f, 0.85f});
        for (float s : {-1.f, 1.f}) b.tube(top + Vec3{s * spread / 3, 0.16f, 0}, top + Vec3{s * spread / 3, 0.6f, 0}, 0.14f, 0.11f, 8);
    };
    b.box({-4.8f, 9.4f, 1.0f}, {1.0f, 5.6f, 0.7f});
    pots({-4.8f, 12.2f, 1.0f}, 0.7f);
    const float x = kHalfW + 0.35f;
    b.box({x, 3.0f, 0}, {0.7f, 6.0f, 1.8f});
    prism(b, {{-0.9f, 6.0f}, {0.9f, 6.0f}, {0.45f, 6.9f}, {-0.45f, 6.9f}}, {x, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, -0.35f, 0.35f);
    b.box({x - 0.05f, 9.4f, 0}, {0.6f, 5.0f, 0.9f});
    pots({x - 0.05f, 11.9f, 0}, 0.6f);
}

// ---- the school ------------------------------------------------------------
// One tall storey of brick 20 m by 10 m, tall windows of six panes, an
// entrance porch with its own gable in the middle of the front, and a bell
// turret on the ridge; chimneys at both ends.
constexpr float kSchoolW = 10, kSchoolD = 5, kSchoolEave = 5.2f, kSchoolRidge = 8.6f;
const std::vector<Window>& schoolWindows() {
    static const std::vector<Window> list = [] {
        std::vector<Window> w;
        for (float x : {-8.0f, -5.2f, -2.6f, 2.6f, 5.2f, 8.0f}) w.push_back({0, x, 1.3f, 1.3f, 3.0f});
        for (float x : {-7.0f, -3.5f, 0.0f, 3.5f, 7.0f}) w.push_back({1, x, 1.3f, 1.3f, 3.0f});
        for (int face : {2, 3}) w.push_back({face, 0.0f, 5.6f, 0.8f, 1.1f});  // up in the gables
        return w;
    }();
    return list;
}

void school(MeshBuilder& b, MeshData& m) {
    const auto& windows = schoolWindows();
    const float w = kSchoolW, d = kSchoolD, t = 0.35f;
    wall(b, 2, -d + t / 2, t, -w, w, 0, kSchoolEave, holesIn(windows, 0));
    wall(b, 2, d - t / 2, t, -w, w, 0, kSchoolEave, holesIn(windows, 1));
    for (float side : {-1.f, 1.f}) {
        wall(b, 0, side * (w - t / 2), t, -d + t, d - t, 0, kSchoolEave, {});
        // The gable, with the round-headed window's hole left as a dark frame.
        const float x = side * (w - t / 2);
        prism(b, {{-d, kSchoolEave}, {d, kSchoolEave}, {0, kSchoolRidge}}, {x, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, -t / 2, t / 2);
        // A chimney breast up the end wall.
        b.box({side * (w + 0.3f), 4.6f, 2.0f}, {0.6f, 9.2f, 1.2f});
        b.box({side * (w + 0.3f), 9.3f, 2.0f}, {0.8f, 0.2f, 1.4f});
    }
    // The entrance porch: brick sides and a gable front with the doorway.
    const float pd = 2.2f, pw = 1.8f, pe = 3.4f, pr = 4.9f;
    wall(b, 2, -d - pd + 0.15f, 0.3f, -pw, pw, 0, pe, {{-0.75f, 0.75f, 0.0f, 2.7f}});
    prism(b, {{-pw, pe}, {pw, pe}, {0, pr}}, {0, 0, -d - pd + 0.15f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -0.15f, 0.15f);
    for (float side : {-1.f, 1.f}) b.box({side * (pw - 0.15f), pe / 2, -d - pd / 2}, {0.3f, pe, pd});
    // Steps to the door, and a dark doorway with its door ajar.
    b.box({0, 0.1f, -d - pd - 0.35f}, {2.0f, 0.2f, 0.7f});
    b.box({0.3f, 1.3f, -d - 0.6f}, {1.2f, 2.6f, 0.06f}, Mat3::rotY(-35));
    m.overlays = {{"school roof", "slate"}, {"school trim", "painted pine"}, {"school glass", "night window glass"}};
}

void schoolRoof(MeshBuilder& b, MeshData&) {
    gableRoof(b, kSchoolW, kSchoolD, kSchoolEave, kSchoolRidge, 0.5f, 0.35f, 0.16f);
    // The porch's roof, its ridge running out from the main roof.
    const float pd = 2.2f, pw = 1.8f, pe = 3.4f, pr = 4.9f;
    const float pitch = std::atan2(pr - pe, pw) * 180 / kPi, len = std::hypot(pw, pr - pe) + 0.3f;
    for (float side : {-1.f, 1.f}) {
        const float a = std::atan2(pr - pe, pw);
        const Vec3 centre{side * (len / 2) * std::cos(a), pr - (len / 2) * std::sin(a) + 0.08f, -kSchoolD - pd / 2 - 0.1f};
        b.box(centre, {len, 0.12f, pd + 0.5f}, Mat3::rotZ(-side * pitch));
    }
    // The bell turret: a pyramid of a roof on four posts.
    b.lathe({0, kSchoolRidge + 1.9f, 0}, {0, 1, 0}, {{1.05f, 0}, {0.02f, 1.7f}, {0, 1.7f}}, 4);
    b.tube({0, kSchoolRidge + 3.6f, 0}, {0, kSchoolRidge + 4.4f, 0}, 0.03f, 0.02f, 5);
}

void schoolTrim(MeshBuilder& b, MeshData&) {
    windowTrim(b, schoolWindows(), kSchoolW, kSchoolD, 3, 2);
    roofEdges(b, kSchoolW, kSchoolD, kSchoolEave, kSchoolRidge, 0.5f, 0.35f);
    // The turret's base, its corner posts and the bell hanging between them.
    b.box({0, kSchoolRidge + 0.2f, 0}, {1.5f, 0.6f, 1.5f});
    for (float x : {-0.6f, 0.6f})
        for (float z : {-0.6f, 0.6f}) b.box({x, kSchoolRidge + 1.2f, z}, {0.14f, 1.5f, 0.14f});
    b.box({0, kSchoolRidge + 1.9f, 0}, {1.55f, 0.14f, 1.55f});
    b.lathe({0, kSchoolRidge + 0.75f, 0}, {0, 1, 0}, {{0.36f, 0}, {0.3f, 0.1f}, {0.22f, 0.5f}, {0.12f, 0.72f}, {0, 0.76f}}, 10);
    // The door frame and a board over the porch's door.
    b.box({0, 2.85f, -kSchoolD - 2.25f}, {1.9f, 0.2f, 0.1f});
    b.box({0, 3.25f, -kSchoolD - 2.27f}, {2.6f, 0.4f, 0.06f});
}

void schoolGlass(MeshBuilder& b, MeshData&) { windowGlass(b, schoolWindows(), kSchoolW, kSchoolD); }

// ---- round the houses ------------------------------------------------------

void picketFence(MeshBuilder& b, MeshData&) {
    Dice dice{7};
    const float half = 20, gate0 = 7.0f, gate1 = 9.0f;
    // Posts and two rails, broken at the gate.
    for (float x = -half; x <= half + 0.01f; x += 2.5f) {
        if (x > gate0 + 0.1f && x < gate1 - 0.1f) continue;
        b.box({x, 0.6f, 0}, {0.12f, 1.3f, 0.12f}, Mat3::rotZ(dice.between(-4, 4)));
    }
    b.box({gate0, 0.6f, 0}, {0.14f, 1.35f, 0.14f});
    b.box({gate1, 0.6f, 0}, {0.14f, 1.35f, 0.14f});
    for (const float y : {0.3f, 0.85f}) {
        b.box({(-half + gate0) / 2, y, 0.08f}, {gate0 + half, 0.07f, 0.03f});
        b.box({(gate1 + half) / 2, y, 0.08f}, {half - gate1, 0.07f, 0.03f});
    }
    // The pickets, pointed, some leaning and some gone.
    for (float x = -half + 0.15f; x < half; x += 0.3f) {
        if (x > gate0 - 0.1f && x < gate1 + 0.1f) continue;
        if (dice.next() < 0.12f) continue;
        const float h = dice.between(0.95f, 1.12f), lean = dice.next() < 0.15f ? dice.between(-18, 18) : dice.between(-2, 2);
        const uint32_t first = b.vertexCount();
        b.box({0, h / 2, 0}, {0.09f, h, 0.025f});
        prism(b, {{-0.045f, h}, {0.045f, h}, {0, h + 0.09f}}, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -0.0125f, 0.0125f);
        b.transformSince(first, Mat3::rotZ(lean), {}, {x, 0.02f, 0.11f});
    }
    // The gate, standing open into the yard.
    const uint32_t first = b.vertexCount();
    for (float y : {0.3f, 0.85f}) b.box({0.95f, y, 0}, {1.8f, 0.07f, 0.03f});
    for (float x = 0.15f; x < 1.9f; x += 0.3f) b.box({x, 0.55f, 0.03f}, {0.09f, 1.0f, 0.025f});
    b.box({0.95f, 0.58f, 0.03f}, {2.0f, 0.06f, 0.025f}, Mat3::rotZ(-22));
    b.transformSince(first, Mat3::rotY(-70), {}, {gate0 + 0.08f, 0, 0.05f});
}

namespace {
void branch(MeshBuilder& b, Dice& dice, Vec3 from, Vec3 dir, float length, float radius, int depth) {
    const Vec3 to = from + dir * length;
    b.tube(from, to, radius, radius * 0.62f, depth > 1 ? 6 : 4, false, true);
    if (depth == 0) return;
    const int n = depth >= 3 ? 3 : 2;
    for (int i = 0; i < n; ++i) {
        Vec3 u, v;
        basisAcross(dir, u, v);
        const float turn = dice.between(0, 2 * kPi), bend = dice.between(0.45f, 0.95f);
        Vec3 d = normalized(dir * std::cos(bend) + (u * std::cos(turn) + v * std::sin(turn)) * std::sin(bend));
        d.y = std::max(d.y, -0.2f) + 0.1f;  // dead limbs reach up and out
        branch(b, dice, to - dir * (length * 0.08f * i), normalized(d), length * dice.between(0.55f, 0.75f), radius * 0.6f, depth - 1);
    }
}
}  // namespace

void deadTree(MeshBuilder& b, MeshData&) {
    Dice dice{11};
    // A trunk that flares at its foot and leans, then limbs forking thrice.
    b.tube({0, 0, 0}, {0, 0.5f, 0}, 0.5f, 0.3f, 8, true, false);
    const Vec3 top{0.35f, 3.6f, 0.15f};
    b.tube({0, 0.5f, 0}, top, 0.3f, 0.2f, 8, false, true);
    branch(b, dice, top, normalized(Vec3{-0.3f, 1, 0.1f}), 2.2f, 0.2f, 3);
    branch(b, dice, top - Vec3{0.1f, 1.2f, 0.05f}, normalized(Vec3{1, 0.6f, -0.3f}), 2.0f, 0.14f, 2);
    branch(b, dice, top - Vec3{0.2f, 1.8f, 0}, normalized(Vec3{-1, 0.45f, 0.5f}), 1.6f, 0.12f, 2);
}

void nightSky(MeshBuilder& b, MeshData&) {
    // Seen from inside: normals point in, so the faces turn to the middle.
    const int segments = 24, rings = 12;
    std::vector<uint32_t> grid;
    for (int r = 0; r <= rings; ++r) {
        const float a = kPi * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const float t = 2 * kPi * s / segments;
            const Vec3 p{std::sin(a) * std::cos(t), std::cos(a), std::sin(a) * std::sin(t)};
            grid.push_back(b.vertex(p, p * -1.f, {static_cast<float>(s) / segments, static_cast<float>(r) / rings}));
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t i = grid[r * (segments + 1) + s], j = grid[r * (segments + 1) + s + 1];
            const uint32_t k = grid[(r + 1) * (segments + 1) + s], l = grid[(r + 1) * (segments + 1) + s + 1];
            b.triangle(i, j, l);
            b.triangle(i, l, k);
        }
}

// ---- vehicles --------------------------------------------------------------
namespace {

// The builders of one vehicle's parts: the body, and one per overlay.
struct VehicleParts {
    MeshBuilder* body;
    MeshBuilder* glass;
    MeshBuilder* lamps;
    MeshBuilder* tail;
    MeshBuilder* tyres;
    MeshBuilder* chrome;
};

// A wheel on the axle line at `at` (its middle), the tyre of radius r and
// width w, the hub in bright metal on the outer face.
void wheel(const VehicleParts& p, Vec3 at, float r, float w, float side) {
    p.tyres->tube(at - Vec3{w / 2, 0, 0}, at + Vec3{w / 2, 0, 0}, r, r, 18);
    p.chrome->tube(at + Vec3{side * (w / 2 - 0.02f), 0, 0}, at + Vec3{side * (w / 2 + 0.02f), 0, 0}, r * 0.58f, r * 0.52f, 12);
    p.chrome->tube(at + Vec3{side * (w / 2 + 0.02f), 0, 0}, at + Vec3{side * (w / 2 + 0.06f), 0, 0}, r * 0.16f, r * 0.12f, 8);
}

void wheels(const VehicleParts& p, float front, float rear, float track, float r, float w) {
    for (float z : {front, rear})
        for (float side : {-1.f, 1.f}) wheel(p, {side * track / 2, r, z}, r, w, side);
}

// A side profile (z, y) drawn across the width from x0 to x1.
void across(MeshBuilder& b, const std::vector<Vec2>& profile, float x0, float x1) {
    prism(b, profile, {}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, x0, x1);
}

// Index 0, the free one: an old farm truck, tall and slow, a long bonnet
// between round wings, a cab with an upright windscreen and a flatbed with
// slatted sides.
void buildFarmTruck(const VehicleParts& p) {
    MeshBuilder& b = *p.body;
    const float r = 0.5f;
    wheels(p, 1.75f, -1.7f, 1.8f, r, 0.34f);
    b.box({0, 0.62f, 0}, {1.0f, 0.22f, 5.2f});                                                       // the chassis
    across(b, {{1.15f, 0.8f}, {2.85f, 0.8f}, {2.9f, 1.55f}, {2.7f, 1.7f}, {1.15f, 1.75f}}, -0.62f, 0.62f);  // the bonnet
    for (float s : {-1.f, 1.f}) {
        // Round front wings over the wheels, a running board back to the bed.
        const float x0 = s < 0 ? -1.08f : 0.64f;
        across(b, {{1.0f, 0.78f}, {1.25f, 1.12f}, {1.75f, 1.28f}, {2.25f, 1.12f}, {2.55f, 0.78f}}, x0, x0 + 0.44f);
        b.box({s * 0.88f, 0.74f, 0.3f}, {0.34f, 0.05f, 1.6f});
        across(b, {{-2.45f, 1.0f}, {-2.2f, 1.22f}, {-1.2f, 1.22f}, {-0.95f, 1.0f}}, x0, x0 + 0.44f);  // rear wings
    }
    // The cab: the lower box, the roof on its pillars, the back panel.
    b.box({0, 1.3f, 0.35f}, {1.9f, 1.1f, 1.6f});
    b.box({0, 2.48f, 0.3f}, {1.96f, 0.12f, 1.7f});
    for (float s : {-1.f, 1.f})
        for (float z : {-0.42f, 1.1f}) b.box({s * 0.9f, 2.12f, z}, {0.1f, 0.66f, 0.12f});
    b.box({0, 2.12f, -0.43f}, {1.9f, 0.66f, 0.08f});
    // The flatbed with slatted sides.
    b.box({0, 0.95f, -1.6f}, {2.1f, 0.12f, 2.8f});
    for (float y : {1.2f, 1.5f}) {
        for (float s : {-1.f, 1.f}) b.box({s * 1.02f, y, -1.6f}, {0.05f, 0.16f, 2.8f});
        b.box({0, y, -2.98f}, {2.1f, 0.16f, 0.05f});
    }
    for (float z : {-0.25f, -1.6f, -2.95f})
        for (float s : {-1.f, 1.f}) b.box({s * 1.02f, 1.3f, z}, {0.07f, 0.7f, 0.07f});
    // Glass: the windscreen, the side windows, the little back window.
    p.glass->box({0, 2.12f, 1.12f}, {1.72f, 0.62f, 0.03f});
    for (float s : {-1.f, 1.f}) p.glass->box({s * 0.93f, 2.12f, 0.34f}, {0.03f, 0.6f, 1.4f});
    p.glass->box({0, 2.12f, -0.48f}, {1.0f, 0.36f, 0.03f});
    // The grille, bumpers and round lamps standing on the wings.
    for (float x = -0.5f; x <= 0.51f; x += 0.1f) p.chrome->box({x, 1.2f, 2.89f}, {0.04f, 0.66f, 0.04f});
    p.chrome->box({0, 0.72f, 3.0f}, {2.0f, 0.14f, 0.12f});
    p.tyres->box({0, 0.72f, -3.05f}, {2.0f, 0.14f, 0.1f});
    for (float s : {-1.f, 1.f}) {
        p.chrome->tube({s * 0.86f, 1.45f, 2.1f}, {s * 0.86f, 1.45f, 2.4f}, 0.13f, 0.17f, 12);
        p.lamps->tube({s * 0.86f, 1.45f, 2.4f}, {s * 0.86f, 1.45f, 2.43f}, 0.15f, 0.14f, 12);
        p.tail->box({s * 0.95f, 1.05f, -3.0f}, {0.14f, 0.12f, 0.04f});
    }
    p.chrome->tube({0.9f, 2.0f, 1.15f}, {1.2f, 1.95f, 1.25f}, 0.015f, 0.015f, 4);  // the mirror's arm
    p.chrome->box({1.22f, 2.05f, 1.25f}, {0.04f, 0.22f, 0.14f});
}

// Index 1: a light buggy, quick off the mark and nimble but no great speed:
// a low open tub on fat wheels under a roll cage of tubes.
void buildBuggy(const VehicleParts& p) {
    MeshBuilder& b = *p.body;
    const float r = 0.42f;
    wheels(p, 1.25f, -1.2f, 1.8f, r, 0.4f);
    across(b, {{-1.6f, 0.4f}, {1.3f, 0.4f}, {1.85f, 0.6f}, {1.7f, 0.85f}, {0.6f, 0.95f}, {-1.35f, 0.95f}, {-1.75f, 0.7f}}, -0.66f, 0.66f);
    for (float s : {-1.f, 1.f}) {
        b.box({s * 0.9f, 0.92f, 1.25f}, {0.46f, 0.05f, 0.95f}, Mat3::rotX(-4));  // wings over the wheels
        b.box({s * 0.9f, 0.95f, -1.2f}, {0.46f, 0.05f, 0.95f});
        // Seats in the open.
        b.box({s * 0.32f, 1.04f, -0.3f}, {0.46f, 0.16f, 0.5f});
        b.box({s * 0.32f, 1.34f, -0.58f}, {0.46f, 0.6f, 0.12f}, Mat3::rotX(-10));
    }
    // The engine out at the back and the spare wheel on it.
    p.tyres->box({0, 1.08f, -1.35f}, {0.8f, 0.3f, 0.5f});
    p.tyres->tube({0, 1.3f, -1.82f}, {0, 1.3f, -1.6f}, 0.34f, 0.34f, 14);
    // The roll cage.
    const float cr = 0.04f;
    for (float s : {-1.f, 1.f}) {
        p.chrome->sweep({{s * 0.62f, 0.95f, 0.6f}, {s * 0.55f, 1.82f, 0.05f}, {s * 0.55f, 1.86f, -0.75f}, {s * 0.62f, 0.95f, -1.0f}}, cr, 6);
        p.chrome->tube({s * 0.55f, 1.86f, -0.75f}, {s * 0.45f, 0.95f, -1.55f}, cr, cr, 6);
    }
    p.chrome->tube({-0.55f, 1.82f, 0.05f}, {0.55f, 1.82f, 0.05f}, cr, cr, 6);
    p.chrome->tube({-0.55f, 1.86f, -0.75f}, {0.55f, 1.86f, -0.75f}, cr, cr, 6);
    p.chrome->tube({-0.75f, 1.0f, 1.82f}, {0.75f, 1.0f, 1.82f}, cr, cr, 6);  // the lamp bar
    p.glass->box({0, 1.15f, 0.64f}, {1.1f, 0.36f, 0.03f}, Mat3::rotX(-25));
    for (float s : {-1.f, 1.f}) {
        p.chrome->tube({s * 0.45f, 1.1f, 1.75f}, {s * 0.45f, 1.1f, 1.9f}, 0.12f, 0.13f, 12);
        p.lamps->tube({s * 0.45f, 1.1f, 1.9f}, {s * 0.45f, 1.1f, 1.92f}, 0.11f, 0.1f, 12);
        p.tail->box({s * 0.55f, 0.8f, -1.76f}, {0.12f, 0.1f, 0.04f});
    }
}

// Index 2: a pickup, quick and sure-footed: a raked windscreen, a cab and
// an open bed, bright bumpers and square lamps.
void buildPickup(const VehicleParts& p) {
    MeshBuilder& b = *p.body;
    const float r = 0.42f;
    wheels(p, 1.6f, -1.6f, 1.8f, r, 0.3f);
    // The lower body in three pieces round the open bed, and the cab.
    across(b, {{0.35f, 0.5f}, {2.55f, 0.5f}, {2.62f, 0.95f}, {2.45f, 1.2f}, {0.35f, 1.26f}}, -1.0f, 1.0f);
    b.box({0, 0.75f, -1.2f}, {2.0f, 0.5f, 3.1f});
    for (float s : {-1.f, 1.f}) b.box({s * 0.95f, 1.13f, -1.2f}, {0.1f, 0.27f, 3.1f});
    b.box({0, 1.13f, -2.7f}, {2.0f, 0.27f, 0.1f});  // the tailgate
    across(b, {{-0.45f, 1.26f}, {1.25f, 1.26f}, {0.5f, 1.95f}, {-0.35f, 1.95f}}, -0.92f, 0.92f);
    // Glass laid on the cab's faces.
    const float rake = std::atan2(0.69f, 0.75f) * 180 / kPi;
    p.glass->box({0, 1.615f, 0.885f}, {1.62f, 0.02f, 0.96f}, Mat3::rotX(rake));
    for (float s : {-1.f, 1.f})
        prism(*p.glass, {{-0.3f, 1.34f}, {1.0f, 1.34f}, {0.45f, 1.88f}, {-0.25f, 1.88f}}, {}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0},
              s * 0.925f - 0.005f, s * 0.925f + 0.005f);
    p.glass->box({0, 1.62f, -0.46f}, {1.5f, 0.45f, 0.02f});
    p.chrome->box({0, 0.58f, 2.65f}, {2.06f, 0.2f, 0.14f});
    p.chrome->box({0, 0.58f, -2.8f}, {2.06f, 0.2f, 0.14f});
    p.tyres->box({0, 0.92f, 2.6f}, {1.1f, 0.3f, 0.06f});  // the grille
    for (float s : {-1.f, 1.f}) {
        p.lamps->box({s * 0.76f, 0.95f, 2.6f}, {0.38f, 0.18f, 0.05f});
        p.tail->box({s * 0.93f, 1.0f, -2.76f}, {0.14f, 0.3f, 0.04f});
    }
}

// Index 3: the fastest and surest: a low, wide sports car, a long nose, a
// glass canopy swept back to a spoiler, wheels at its corners.
void buildSportsCar(const VehicleParts& p) {
    MeshBuilder& b = *p.body;
    const float r = 0.34f;
    wheels(p, 1.45f, -1.4f, 1.72f, r, 0.32f);
    across(b, {{-2.25f, 0.22f}, {2.1f, 0.22f}, {2.35f, 0.38f}, {2.2f, 0.58f}, {0.8f, 0.8f}, {-1.6f, 0.86f}, {-2.3f, 0.76f}}, -0.96f, 0.96f);
    // The canopy: a narrower glass house with a roof panel over it.
    across(*p.glass, {{-1.55f, 0.82f}, {0.7f, 0.8f}, {-0.15f, 1.2f}, {-0.75f, 1.2f}}, -0.72f, 0.72f);
    across(b, {{-1.3f, 1.06f}, {-0.1f, 1.18f}, {-0.7f, 1.23f}}, -0.6f, 0.6f);
    // Side sills, the spoiler on two stalks, and intakes behind the doors.
    for (float s : {-1.f, 1.f}) {
        b.box({s * 0.95f, 0.3f, 0}, {0.1f, 0.12f, 2.2f});
        b.box({s * 0.5f, 0.98f, -2.05f}, {0.06f, 0.2f, 0.12f});
        p.tyres->box({s * 0.97f, 0.6f, -0.8f}, {0.04f, 0.14f, 0.5f});
    }
    b.box({0, 1.1f, -2.1f}, {1.8f, 0.04f, 0.34f}, Mat3::rotX(6));
    p.tyres->box({0, 0.3f, 2.3f}, {1.4f, 0.1f, 0.1f});  // the splitter's mouth
    for (float s : {-1.f, 1.f}) {
        p.lamps->box({s * 0.66f, 0.5f, 2.26f}, {0.42f, 0.06f, 0.14f}, Mat3::rotX(-30) * Mat3::rotY(s * -10));
        p.tail->box({s * 0.62f, 0.66f, -2.28f}, {0.55f, 0.07f, 0.04f});
    }
    p.chrome->tube({-0.3f, 0.3f, -2.28f}, {-0.3f, 0.3f, -2.38f}, 0.05f, 0.05f, 8);  // the exhaust
    p.chrome->tube({0.3f, 0.3f, -2.28f}, {0.3f, 0.3f, -2.38f}, 0.05f, 0.05f, 8);
}

using VehicleBuild = void (*)(const VehicleParts&);
constexpr VehicleBuild kVehicles[] = {buildFarmTruck, buildBuggy, buildPickup, buildSportsCar};
const char* const kVehicleNames[] = {"farm truck", "buggy", "pickup", "sports car"};

// The vehicle's body, or one of its overlays: every part built, the one wanted kept.
void vehicle(MeshBuilder& out, int index, int part) {
    MeshData scratch[6];
    MeshBuilder builders[6] = {MeshBuilder(scratch[0]), MeshBuilder(scratch[1]), MeshBuilder(scratch[2]),
                               MeshBuilder(scratch[3]), MeshBuilder(scratch[4]), MeshBuilder(scratch[5])};
    const VehicleParts p{part == 0 ? &out : &builders[0], part == 1 ? &out : &builders[1], part == 2 ? &out : &builders[2],
                         part == 3 ? &out : &builders[3], part == 4 ? &out : &builders[4], part == 5 ? &out : &builders[5]};
    kVehicles[index](p);
}

void vehicleOverlays(MeshData& m, int index) {
    const std::string name = kVehicleNames[index];
    m.overlays = {{name + " glass", "windscreen glass"}, {name + " lamps", "headlamp"}, {name + " tail lamps", "tail lamp"},
                  {name + " tyres", "tyre"}, {name + " chrome", "brushed steel"}};
}

}  // namespace

void farmTruck(MeshBuilder& b, MeshData& m) {
    vehicle(b, 0, 0);
    vehicleOverlays(m, 0);
}
void buggy(MeshBuilder& b, MeshData& m) {
    vehicle(b, 1, 0);
    vehicleOverlays(m, 1);
}
void pickup(MeshBuilder& b, MeshData& m) {
    vehicle(b, 2, 0);
    vehicleOverlays(m, 2);
}
void sportsCar(MeshBuilder& b, MeshData& m) {
    vehicle(b, 3, 0);
    vehicleOverlays(m, 3);
}
void vehiclePart(MeshBuilder& b, int index, VehiclePart part) { vehicle(b, index, 1 + static_cast<int>(part)); }

}  // namespace fk::render::outdoor
