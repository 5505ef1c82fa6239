// The menus' painted backdrops, drawn in a 1920 x 1080 design space that is
// fitted over the canvas (cropped, never stretched, so any window shape works).
#include <algorithm>
#include <cmath>

#include "platform/render/assets/sprite_art.hpp"

namespace fk::render::art {

namespace {

// All coordinates below are in this space, with y growing downwards; the transform set by
// coverDesign maps them to the canvas.
constexpr float W = 1920, H = 1080;
using Pts = std::vector<Vec2>;

void stroke(Canvas& c, Pts pts, float width, Rgba col) {
    Path p;
    p.stroke(pts, width);
    c.fill(p, col);
}

// Covers the canvas with the design space, cropping what does not fit.
void coverDesign(Canvas& c) {
    // Clearing comes before the transform is set.
    c.clear(rgb(0x000000));
    // The larger ratio makes both sides cover. A 1280 x 1024 canvas takes max(0.667, 0.948) =
    // 0.948, so the design is about 1820 wide and shifts left by 270, losing that much on either
    // side.
    const float s = std::max(c.width() / W, c.height() / H);
    c.setTransform(s, {(c.width() - W * s) / 2, (c.height() - H * s) / 2});
}

// A heavy vignette and film grain: every backdrop ends with these
// (darkening only, so the blacks stay black).
void finish(Canvas& c, float vignette = 0.75f) { c.vignette(vignette, 0.12f); }

// A dead tree: a trunk splitting into thinner, crooked branches, gathered
// into one path and filled once.
void branches(Path& p, Vec2 base, float angle, float length, float width, int depth, float seed) {
    // Angles are in radians and y grows downwards, so negative angles point up: the house's tree
    // starts at -1.75, slightly left of vertical.
    const Vec2 tip{base.x + std::cos(angle) * length, base.y + std::sin(angle) * length};
    // The middle point is pushed sideways in proportion to the length, which gives each branch its
    // crook.
    const Vec2 mid{(base.x + tip.x) / 2 + (hash(seed, 1) - 0.5f) * length * 0.2f, (base.y + tip.y) / 2};
    p.stroke({base, mid, tip}, width);
    // The stroke comes before this test, so the last generation is still drawn: a depth of 6 gives
    // seven generations.
    if (depth == 0) return;
    // Each tip splits into two branches, or three when the hash exceeds 0.6.
    const int n = 2 + (hash(seed, 2) > 0.6f ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        // Fans the children evenly about the parent's direction before adding jitter: -0.3 and 0.3
        // radians for two, -0.6, 0 and 0.6 for three.
        const float spread = (i - (n - 1) / 2.f) * 0.6f + (hash(seed, 3.f + i) - 0.5f) * 0.4f;
        // The width shrinks by a fixed factor, so a trunk of 26 ends in twigs of about 1.5. The
        // seed changes with the child's index, so siblings take different shapes.
        branches(p, tip, angle + spread, length * (0.62f + 0.2f * hash(seed, 5.f + i)), width * 0.62f, depth - 1, seed * 1.7f + i + 1);
    }
}

void tree(Canvas& c, Vec2 base, float angle, float length, float width, int depth, Rgba col, float seed) {
    Path p;
    branches(p, base, angle, length, width, depth, seed);
    c.fill(p, col);
}

void nightSky(Canvas& c, Vec2 moon) {
    c.fill(Path().rect(0, 0, W, H), Paint::function([=](float x, float y) {
               // The exponent keeps the upper sky dark for longer: halfway down, the blend towards
               // the lighter colour is only 0.33.
               Rgba sky = mix(rgb(0x04060c), rgb(0x1c2534), std::pow(y / H, 1.6f));
               // The noise runs slower along x than along y, which stretches the clouds sideways.
               const float cloud = fbm(x * 0.0022f + 3, y * 0.006f, 3);
               const float lit = std::max(0.f, 1 - std::hypot(x - moon.x, y - moon.y) / 900);
               // Only noise above 0.5 shows as cloud, so clear sky remains between. A value of 0.7
               // blends in 0.28 of the cloud colour, which brightens within 900 units of the moon.
               sky = mix(sky, mix(rgb(0x2a3444), rgb(0x8a96a8), lit * lit), std::max(0.f, cloud - 0.5f) * 1.4f);
               // A tighter halo on top: at 210 units from the moon, half its reach, the blend is
               // 0.5 squared times 0.5, or 0.125.
               const float glow = std::max(0.f, 1 - std::hypot(x - moon.x, y - moon.y) / 420);
               sky = mix(sky, rgb(0x9aa8c0), glow * glow * 0.5f);
               return sky;
           }, 8));
    Path stars;
    for (int i = 0; i < 160; ++i) {
        const float x = hash(i, 1) * W, y = hash(i, 2) * H * 0.6f;
        // Multiplying two hashes makes large stars much rarer than small ones.
        stars.circle(x, y, 0.8f + 1.4f * hash(i, 3) * hash(i, 4));
    }
    c.fill(stars, rgb(0xdde4f0, 0.8f));
    // The disc is painted after the stars, so none shine through it. Noise above 0.4 darkens it
    // into blotches.
    c.fill(Path().circle(moon.x, moon.y, 62), Paint::function([=](float x, float y) {
               const float n = fbm(x * 0.03f, y * 0.03f, 3);
               return mix(rgb(0xe8eadc), rgb(0xa8ae9e), std::max(0.f, n - 0.4f) * 1.6f);
           }));
}

void houseAtNight(Canvas& c) {
    coverDesign(c);
    nightSky(c, {1480, 230});
    // Far hills, then the house's hill.
    Path far;
    far.moveTo(0, H);
    // The outline runs from the bottom left corner along the ridge to the bottom right. The step
    // of 24 divides 1920 exactly, so the ridge reaches the right edge; keep that if the step
    // changes.
    for (float x = 0; x <= W; x += 24) far.lineTo(x, 700 - 90 * fbm(x * 0.0015f, 1.f, 3) - 40 * std::sin(x * 0.002f));
    far.lineTo(W, H);
    c.fill(far, rgb(0x0e131c));
    Path hill;
    hill.moveTo(0, H);
    // The bell curve lifts the hilltop by 120 at x = 820, to about 640. The house walls end at
    // 670, so they overlap the hill and show no gap beneath.
    for (float x = 0; x <= W; x += 16) hill.lineTo(x, 760 - 120 * std::exp(-std::pow((x - 820) / 520, 2.f)) - 20 * fbm(x * 0.01f, 4.f, 2));
    hill.lineTo(W, H);
    c.fill(hill, rgb(0x07090d));
    // The farmhouse: two storeys, a steep gable, a chimney, a lean-to porch.
    const Rgba house = rgb(0x05060a);
    c.fill(Path().rect(600, 470, 420, 200), house);
    c.fill(Path().polygon({{580, 475}, {810, 300}, {1040, 475}}), house);
    c.fill(Path().rect(900, 320, 34, 110), house);
    c.fill(Path().polygon({{1020, 560}, {1160, 580}, {1160, 672}, {1020, 672}}), house);
    c.fill(Path().polygon({{560, 600}, {700, 585}, {700, 672}, {560, 672}}), house);
    // Dark windows, and one lit upstairs where someone is waiting.
    for (float x : {650.f, 760.f, 930.f}) c.fill(Path().rect(x, 590, 46, 58), rgb(0x0c1016));
    c.fill(Path().rect(650, 495, 46, 56), rgb(0x0c1016));
    // The glow goes down before the pane, and its alpha reaches 0 exactly at the circle's radius,
    // so no rim is visible.
    c.fill(Path().circle(873, 520, 140), Paint::radial({873, 520}, 140, rgb(0xffb050, 0.22f), rgb(0xffb050, 0)));
    c.fill(Path().rect(850, 492, 46, 58), Paint::radial({873, 520}, 40, rgb(0xffd890), rgb(0xc06a20)));
    // The glazing bars cross at the pane's centre: 850 + 23 and 492 + 29.
    stroke(c, {{873, 492}, {873, 550}}, 4, house);
    stroke(c, {{850, 521}, {896, 521}}, 4, house);
    c.fill(Path().ellipse(866, 532, 9, 14), rgb(0x140a04, 0.9f));  // a shape behind the glass
    // The dead tree leaning over the house, a fence running down the hill.
    tree(c, {1240, 700}, -1.75f, 170, 26, 6, rgb(0x040507), 3.3f);
    Path fence;
    // Sixteen posts stand 70 apart from x = 120 to 1170, each set 4 lower than the last plus a
    // slow wave. The rails overhang the end posts by 10.
    for (int i = 0; i < 16; ++i) {
        const float x = 120 + i * 70.f, y = 840 + 10 * std::sin(i * 0.7f) + i * 4;
        fence.stroke({{x, y}, {x + 4, y - 70 - 12 * hash(i, 2)}}, 9);
    }
    fence.stroke({{110, 812}, {1180, 860}}, 5);
    fence.stroke({{110, 842}, {1180, 890}}, 5);
    c.fill(fence, rgb(0x030305));
    // Ground mist catching the moon.
    c.fill(Path().rect(0, 640, W, 440), Paint::function([](float x, float y) {
               // Only the alpha varies. The mist is thickest at y = 780 and drops to 37 % of that
               // 140 units above or below.
               const float band = std::exp(-std::pow((y - 780) / 140, 2.f));
               return Rgba{0.55f, 0.6f, 0.7f, band * 0.28f * fbm(x * 0.002f, y * 0.01f, 3)};
           }, 8));
    // Grass in the foreground.
    Path grass;
    grass.moveTo(0, H);
    // A separate hash every 6 units makes the jagged blades, while the slow noise makes the turf
    // roll beneath them.
    for (float x = 0; x <= W; x += 6) grass.lineTo(x, 990 - 50 * hash(x, 9) - 30 * fbm(x * 0.01f, 2.f, 2));
    grass.lineTo(W, H);
    c.fill(grass, rgb(0x020203));
    finish(c);
}

// Looking up a narrow staircase to a landing with a door ajar.
void stairs(Canvas& c) {
    coverDesign(c);
    c.fill(Path().rect(0, 0, W, H), rgb(0x07070a));
    const Vec2 v{960, 300};  // where the stair's lines meet
    // Walls either side: faded stripes of old paper.
    auto wall = [&](float x0, float x1, float dir) {
        c.fill(Path().polygon({{x0, 0}, {x1, 180}, {x1, 760}, {x0, H}}), Paint::function([=](float x, float y) {
                   // t runs from 0 at the picture's edge to 1 at the landing for both walls,
                   // because the right one passes x1 below x0: x = 1540 gives -380 / -760 = 0.5.
                   const float t = (x - x0) / (x1 - x0);
                   // Nine pairs of stripes span each wall: t = 0.05 gives a fraction of 0.45 and
                   // stays bright, t = 0.1 gives 0.9 and is dimmed.
                   const float stripe = std::fmod(std::fabs(t * 9 + 20), 1.f) < 0.5f ? 1.f : 0.85f;
                   const float stain = fbm(x * 0.004f, y * 0.004f, 3);
                   Rgba col = mix(rgb(0x2a2620), rgb(0x3e3426), stain) ;
                   col.r *= stripe, col.g *= stripe, col.b *= stripe;
                   // Light falls off towards the landing, down to 0.35. The left wall gets less of
                   // the added light, so the two sides differ.
                   const float shade = 0.35f + 0.65f * std::pow(1 - t, 1.5f) * (dir > 0 ? 0.7f : 1.f);
                   return Rgba{col.r * shade, col.g * shade, col.b * shade, 1};
               }));
    };
    wall(0, 760, 1);
    wall(W, 1160, -1);
    // The steps, narrowing towards the top, each tread catching a little light.
    const int steps = 13;
    for (int i = steps - 1; i >= 0; --i) {
        const float t0 = static_cast<float>(i) / steps, t1 = static_cast<float>(i + 1) / steps;
        // The exponent below 1 makes steps shorter with distance: the lowest is about 72 units
        // high, the topmost about 35.
        const float y0 = H - (H - 520) * std::pow(t0, 0.8f), y1 = H - (H - 520) * std::pow(t1, 0.8f);
        // Half the width shrinks from 620 to 200, so the top step spans 760 to 1160, exactly where
        // the two walls end.
        const float half0 = 620 - 420 * t0, half1 = 620 - 420 * t1;
        // The dark riser takes the upper 55 % of a step and the tread the rest: about 40 and 32
        // units on the lowest step.
        const float riser = (y0 - y1) * 0.55f;
        // Higher steps are brighter, being nearer to the light from the door.
        const float bright = 0.25f + 0.6f * t1;
        c.fill(Path().polygon({{v.x - half0, y0}, {v.x + half0, y0}, {v.x + half1, y1 + riser}, {v.x - half1, y1 + riser}}),
               Paint::linear({0, y0}, {0, y1}, mix(rgb(0x120c08), rgb(0x3a2818), bright * 0.5f), mix(rgb(0x1a120a), rgb(0x5a3e24), bright)));
        c.fill(Path().polygon({{v.x - half1, y1 + riser}, {v.x + half1, y1 + riser}, {v.x + half1, y1}, {v.x - half1, y1}}), rgb(0x0a0705));
        stroke(c, {{v.x - half1, y1 + riser}, {v.x + half1, y1 + riser}}, 3, rgb(0x8a6a44, 0.35f * bright));
    }
    // The landing's door, ajar, a blade of warm light falling down the stairs.
    c.fill(Path().rect(860, 210, 200, 310), rgb(0x040303));
    c.fill(Path().polygon({{935, 216}, {968, 216}, {968, 520}, {935, 520}}), Paint::linear({0, 216}, {0, 520}, rgb(0xfff0c8), rgb(0xe09040)));
    // The beam starts as wide as the gap, 33 units, and spreads to 280. It is translucent and
    // painted after the steps, so they show through.
    c.fill(Path().polygon({{935, 520}, {968, 520}, {1100, H}, {820, H}}), Paint::linear({0, 520}, {0, H}, rgb(0xffb050, 0.28f), rgb(0xffb050, 0.0f)));
    // The banister and its balusters on the left.
    for (int i = 0; i < 12; ++i) {
        const float t = i / 12.f;
        // The same curve as the steps, so the feet follow their heights; x keeps them 10 to 20
        // units outside the treads.
        const float y = H - (H - 520) * std::pow(t, 0.8f);
        const float x = v.x - (640 - 430 * t);
        stroke(c, {{x, y}, {x + 6 * (1 - t), y - 260 * (1 - t) - 60}}, 14 * (1 - t) + 3, rgb(0x0c0806));
    }
    stroke(c, {{v.x - 700, 700}, {v.x - 230, 250}}, 22, rgb(0x140c08));
    // Warm light spilling round the door onto the landing's walls.
    c.fill(Path().rect(760, 150, 400, 420), Paint::radial({952, 380}, 260, rgb(0xffa040, 0.16f), rgb(0xffa040, 0)));
    // A portrait on the right-hand wall, its face gone to shadow.
    const Vec2 f0{1330, 330}, f1{1480, 290}, f2{1480, 520}, f3{1330, 540};
    c.fill(Path().polygon({f0, f1, f2, f3}), rgb(0x1a120a));
    c.fill(Path().polygon({{1346, 348}, {1464, 316}, {1464, 500}, {1346, 522}}), Paint::linear({1346, 348}, {1464, 500}, rgb(0x2a2418), rgb(0x0e0c08)));
    c.fill(Path().ellipse(1404, 400, 30, 40), rgb(0x0a0806, 0.85f));
    c.fill(Path().polygon({{1360, 500}, {1450, 484}, {1440, 450}, {1370, 460}}), rgb(0x0a0806, 0.85f));
    finish(c, 0.8f);
}

// A corridor running away into the dark, a window at its end and someone standing in it.
void darkHallway(Canvas& c) {
    coverDesign(c);
    c.fill(Path().rect(0, 0, W, H), rgb(0x050507));
    const Vec2 v{980, 500};
    const float fx0 = 850, fx1 = 1110, fy0 = 380, fy1 = 640;  // the far end
    // Floorboards converging.
    c.fill(Path().polygon({{0, H}, {W, H}, {fx1, fy1}, {fx0, fy1}}), Paint::function([=](float x, float y) {
               const float t = (y - fy1) / (H - fy1);
               // Dividing by a width that grows towards the viewer makes the boards converge. A
               // board is 1/8 of u, so it is about 138 units wide at the bottom edge and 69
               // halfway up the floor.
               const float u = (x - v.x) / std::max(1.f, t * 1100 + 1) ;
               // The offset keeps the value positive on all but the farthest strip of floor; fabs
               // alone would mirror the boards about the centre line.
               const float board = std::fmod(std::fabs(u * 8 + 40), 1.f);
               const float seam = board < 0.06f ? 0.4f : 1.f;
               const float g = fbm(u * 30, y * 0.01f, 2);
               Rgba col = mix(rgb(0x1a120c), rgb(0x3a2818), g);
               // Light lies in a strip down the middle, strongest at the far end, with 0.25 left
               // everywhere.
               const float light = 0.25f + 0.75f * (1 - t) * std::exp(-u * u * 6);
               return Rgba{col.r * seam * light, col.g * seam * light, col.b * seam * light, 1};
           }, 2));
    auto wall = [&](std::initializer_list<Vec2> poly, float side) {
        c.fill(Path().polygon(poly), Paint::function([=](float x, float y) {
                   // Nearness rather than distance: about 0.13 at the far end and 1 at the
                   // picture's left edge.
                   const float depth = std::fabs(x - v.x) / 980;
                   const float stain = fbm(x * 0.006f, y * 0.003f, 3);
                   Rgba col = mix(rgb(0x20261e), rgb(0x35382a), stain);
                   // The quotient is constant along lines through v, so the stripes converge
                   // there. Where depth is 1 a pair takes 50 units of height.
                   const float stripe = std::fmod(std::fabs((y - v.y) / std::max(0.05f, depth)) * 0.02f, 1.f) < 0.5f ? 1.f : 0.9f;
                   const float shade = 0.2f + 0.6f * (1 - depth) * (side > 0 ? 0.8f : 1.f);
                   return Rgba{col.r * shade * stripe, col.g * shade * stripe, col.b * shade * stripe, 1};
               }));
    };
    wall({{0, 0}, {fx0, fy0}, {fx0, fy1}, {0, H}}, -1);
    wall({{W, 0}, {fx1, fy0}, {fx1, fy1}, {W, H}}, 1);
    c.fill(Path().polygon({{0, 0}, {W, 0}, {fx1, fy0}, {fx0, fy0}}), rgb(0x0a0a0c));
    // Doors along the walls, one standing open on black.
    // A door stands on the floor line and reaches 70 % of the way up its wall.
    auto sideDoor = [&](float xNear, float xFar, bool left, bool open) {
        auto corners = [&](float x) {
            // t is 0 at the picture's edge and 1 at the far end, measured from the right for the
            // right wall.
            const float t = left ? x / fx0 : (W - x) / (W - fx1);
            // The ceiling and floor lines at this x. For x = 230, t is 0.27, the wall runs from
            // 103 to 961, and the door's top comes to 360.
            const float top = fy0 * t, bottom = H - (H - fy1) * t;
            return std::pair{bottom - 0.7f * (bottom - top), bottom};
        };
        const auto [nTop, nBottom] = corners(xNear);
        const auto [fTop, fBottom] = corners(xFar);
        const Vec2 a{xNear, nTop}, b{xFar, fTop}, cc{xFar, fBottom}, d{xNear, nBottom};
        c.fill(Path().polygon({a, b, cc, d}), open ? Paint::solid(rgb(0x010101)) : Paint::linear(a, b, rgb(0x24160c), rgb(0x0e0904)));
        stroke(c, {a, b, cc, d, a}, 12, rgb(0x0a0604));
        // The knob sits 15 % in from the far edge. The signed width makes this work on both walls:
        // from 1690 to 1500 it lands at 1528.5.
        if (!open) c.fill(Path().circle(xFar - (xFar - xNear) * 0.15f, (fTop + fBottom) / 2 + 20, 7), rgb(0x6a5430));
    };
    sideDoor(230, 420, true, false);
    sideDoor(600, 700, true, true);
    sideDoor(W - 230, W - 420, false, false);
    // The window at the end, moonlight through it, and a tall thin shape against it.
    c.fill(Path().rect(fx0, fy0, fx1 - fx0, fy1 - fy0), rgb(0x08090c));
    c.fill(Path().rect(920, 420, 120, 150), Paint::linear({0, 420}, {0, 570}, rgb(0xc8d4e8), rgb(0x5a6678)));
    stroke(c, {{980, 420}, {980, 570}}, 6, rgb(0x050507));
    stroke(c, {{920, 495}, {1040, 495}}, 6, rgb(0x050507));
    // The window's glow is painted before the figure, which therefore stays black against it.
    c.fill(Path().circle(980, 495, 260), Paint::radial({980, 495}, 260, rgb(0x8a9ab8, 0.15f), rgb(0x8a9ab8, 0)));
    const Rgba shape = rgb(0x020203);
    c.fill(Path().ellipse(975, 462, 12, 17), shape);                            // head
    c.fill(Path().polygon({{958, 478}, {994, 478}, {990, 560}, {962, 560}}), shape);  // body
    stroke(c, {{960, 484}, {948, 560}, {944, 610}}, 6, shape);                  // arms past the knees
    stroke(c, {{992, 484}, {1004, 560}, {1010, 612}}, 6, shape);
    // The legs end at 640, the floor line of the far wall, so the figure stands at the corridor's
    // end.
    stroke(c, {{968, 556}, {964, 640}}, 7, shape);
    stroke(c, {{984, 556}, {988, 640}}, 7, shape);
    finish(c, 0.85f);
}

// Steps down to a heavy cellar door under a bare bulb.
void cellarDoor(Canvas& c) {
    coverDesign(c);
    c.fill(Path().rect(0, 0, W, H), Paint::function([](float x, float y) {
               // Rough stone blocks.
               const float row = std::floor(y / 90);
               // Odd rows shift by 80, half a block, as in laid stone: x = 100 falls in block 0 of
               // row 0 but block 1 of row 1.
               const float bx = std::floor((x + std::fmod(row, 2.f) * 80) / 160);
               // Position within the block; the first 6 units from its left and top edges are the
               // dark joint.
               const float fxm = std::fmod(x + std::fmod(row, 2.f) * 80, 160.f), fym = std::fmod(y, 90.f);
               const float joint = (fxm < 6 || fym < 6) ? 0.35f : 1.f;
               // Hashing the block's column and row gives the whole stone one tone, over which the
               // noise adds grain.
               const float g = fbm(x * 0.02f, y * 0.02f, 3) * 0.6f + 0.4f * hash(bx, row);
               Rgba col = mix(rgb(0x1a1916), rgb(0x3a3630), g);
               // Stretching the vertical distance flattens the pool of light round the bulb, and
               // the lower bound keeps the corners faintly visible.
               const float light = std::max(0.08f, 1 - std::hypot(x - 960, (y - 260) * 1.2f) / 900);
               return Rgba{col.r * joint * light, col.g * joint * light, col.b * joint * light, 1};
           }, 2));
    // The door: planks, iron straps, a ring handle.
    c.fill(Path().rect(730, 300, 460, 640), rgb(0x050403));
    c.fill(Path().rect(750, 320, 420, 620), Paint::function([](float x, float y) {
               // The door's 420 units make six planks of 70.
               const float plank = std::floor((x - 750) / 70);
               const float seam = std::fmod(x - 750, 70.f) < 4 ? 0.3f : 1.f;
               // Offsetting the noise by plank stops the grain from running on across a seam. It
               // varies quickly along x and slowly along y, giving upright streaks.
               const float g = fbm(x * 0.05f + plank * 5, y * 0.004f, 3);
               Rgba col = mix(rgb(0x2a1a0e), rgb(0x5a3a1e), g * 0.8f + 0.2f * hash(plank, 2));
               const float light = std::max(0.15f, 1 - std::hypot(x - 960, y - 260) / 800);
               return Rgba{col.r * seam * light, col.g * seam * light, col.b * seam * light, 1};
           }));
    for (float y : {400.f, 820.f}) {
        c.fill(Path().rect(750, y, 420, 34), rgb(0x1a1816));
        // One stud per plank, from x = 780 to 1130.
        for (float x = 780; x < 1170; x += 70) c.fill(Path().circle(x, y + 17, 6), rgb(0x3a3630));
    }
    stroke(c, Path::arc(1100, 640, 28, 0, 360, 30), 8, rgb(0x2a2622));
    // Steps down towards the viewer.
    for (int i = 0; i < 4; ++i) {
        // Each step is 90 wider on both sides than the one above. The last reaches y = 1100, past
        // the bottom edge, so no gap shows under it.
        const float y = 940 + i * 40.f, half = 260 + i * 90.f;
        c.fill(Path().rect(960 - half, y, 2 * half, 40), Paint::linear({0, y}, {0, y + 40}, rgb(0x2a2824), rgb(0x0e0d0c)));
    }
    // The bulb and its light.
    c.fill(Path().circle(960, 250, 420), Paint::radial({960, 250}, 420, rgb(0xffd080, 0.22f), rgb(0xffd080, 0)));
    stroke(c, {{960, 0}, {960, 226}}, 3, rgb(0x0a0a0a));
    c.fill(Path().rect(950, 222, 20, 16), rgb(0x3a3020));
    c.fill(Path().ellipse(960, 254, 22, 28), Paint::radial({960, 250}, 28, rgb(0xfffcf0), rgb(0xffc060)));
    finish(c, 0.8f);
}

void garage(Canvas& c) {
    coverDesign(c);
    c.fill(Path().rect(0, 0, W, 700), Paint::function([](float x, float y) {
               // Brightness swings between 0.5 and 1, with a rib about every 79 units.
               const float rib = 0.75f + 0.25f * std::sin(x * 0.08f);  // corrugated sheet
               const float rust = fbm(x * 0.004f, y * 0.01f, 3);
               // Rust appears only where the noise passes 0.45, and a value of 0.7 blends in half
               // of its colour.
               Rgba col = mix(rgb(0x2a2e32), rgb(0x4a3424), std::max(0.f, rust - 0.45f) * 2);
               const float light = std::max(0.12f, 1 - std::hypot(x - 960, y - 120) / 1100);
               return Rgba{col.r * rib * light, col.g * rib * light, col.b * rib * light, 1};
           }));
    c.fill(Path().rect(0, 700, W, 380), Paint::function([](float x, float y) {
               const float g = fbm(x * 0.01f, y * 0.03f, 3);
               // A hard threshold gives the oil stains sharp edges, and the offset moves them away
               // from the concrete's own pattern.
               const float oil = fbm(x * 0.003f + 5, y * 0.008f, 2) > 0.62f ? 0.6f : 1.f;
               Rgba col = mix(rgb(0x222222), rgb(0x3a3836), g);
               // Doubling the vertical distance turns the lamp's pool on the floor into a flat
               // ellipse, twice as wide as it is deep.
               const float light = std::max(0.15f, 1 - std::hypot(x - 960, (y - 700) * 2) / 1000);
               return Rgba{col.r * oil * light, col.g * oil * light, col.b * oil * light, 1};
           }));
    // The beam widens from 120 units under the lamp to 1080 at the bottom edge while its alpha
    // fades.
    c.fill(Path().polygon({{900, 200}, {1020, 200}, {1500, 1080}, {420, 1080}}), Paint::linear({0, 200}, {0, 1080}, rgb(0xfff0c8, 0.2f), rgb(0xfff0c8, 0.03f)));
    stroke(c, {{960, 0}, {960, 170}}, 4, rgb(0x0a0a0a));
    // The shade starts at 165 and the cord ends at 170, so painting it afterwards hides the join.
    c.fill(Path().polygon({{880, 200}, {1040, 200}, {1000, 165}, {920, 165}}), rgb(0x1a1a1a));
    c.fill(Path().circle(960, 205, 220), Paint::radial({960, 205}, 220, rgb(0xfff0c8, 0.3f), rgb(0xfff0c8, 0)));
    c.fill(Path().ellipse(960, 204, 62, 12), rgb(0xfffcf0));
    finish(c, 0.7f);
}

void loading(Canvas& c) {
    coverDesign(c);
    c.fill(Path().rect(0, 0, W, H), Paint::function([](float x, float y) {
               // Equal frequencies along x and y give soft, undirected blotches.
               const float g = fbm(x * 0.003f, y * 0.003f, 3);
               return mix(rgb(0x101014), rgb(0x2a2a30), g);
           }));
    finish(c, 0.6f);
}

struct Backdrop {
    const char* name;
    void (*draw)(Canvas&);
};
// The one table behind all three functions below, so a new backdrop needs only a painter and a
// row. Several names may share a painter; lookup needs an exact match.
constexpr Backdrop kBackdrops[] = {
    {"house at night", houseAtNight}, {"the house", houseAtNight}, {"stairs", stairs},     {"dark hallway", darkHallway},
    {"cellar door", cellarDoor},      {"the cellar", cellarDoor},  {"garage-backdrop", garage}, {"loading-backdrop", loading},
};

}  // namespace

bool isBackdrop(std::string_view name) {
    for (const Backdrop& b : kBackdrops)
        if (name == b.name) return true;
    return false;
}

// Lists names in table order, with shared painters repeated: eight names for six paintings.
std::vector<std::string> backdropNames() {
    std::vector<std::string> out;
    for (const Backdrop& b : kBackdrops) out.emplace_back(b.name);
    return out;
}

// An unknown name returns false and leaves the canvas untouched, so the caller can draw something
// else.
bool drawBackdrop(std::string_view name, Canvas& c) {
    for (const Backdrop& b : kBackdrops)
        if (name == b.name) {
            b.draw(c);
            return true;
        }
    return false;
}

}  // namespace fk::render::art
