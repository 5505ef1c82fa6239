// The models: each a few lines of primitives, at the size and origin the
// houses give their objects (see mesh.hpp). Front is +z.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/render/assets/mesh_builder.hpp"
#include "platform/render/assets/outdoor_meshes.hpp"

namespace fk::render {

namespace {

constexpr float kPi = 3.14159265358979f;
using Kind = MeshPart::Kind;

// ---- primitives ------------------------------------------------------------

void cube(MeshBuilder& b, MeshData& m) {
    b.box({}, {1, 1, 1}, {}, true);
    m.fitToCollider = m.uvFromScale = true;
}

void cylinder(MeshBuilder& b, MeshData& m) {
    b.tube({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, 0.5f, 24);
    m.uvFromScale = true;
}

void sphere(MeshBuilder& b, MeshData& m) {
    b.ellipsoid({}, {0.5f, 0.5f, 0.5f}, 24, 12);
    m.uvFromScale = true;
}

// A unit square in the x-y plane facing a camera on -z.
void quad(MeshBuilder& b, MeshData& m) {
    const uint32_t a = b.vertex({-0.5f, -0.5f, 0}, {0, 0, -1}, {0, 0}), c = b.vertex({0.5f, -0.5f, 0}, {0, 0, -1}, {1, 0}),
                   d = b.vertex({0.5f, 0.5f, 0}, {0, 0, -1}, {1, 1}), e = b.vertex({-0.5f, 0.5f, 0}, {0, 0, -1}, {0, 1});
    b.triangle(a, c, d);
    b.triangle(a, d, e);
    m.uvFromScale = true;
}

// The paper on a room's four walls, seen from inside: a unit box without
// floor or ceiling, its faces turned in.
void roomWalls(MeshBuilder& b, MeshData& m) {
    b.box({}, {1, 1, 1}, {}, true, (1u << 2) | (1u << 3), true);
    m.uvFromScale = true;
}

// ---- small things ----------------------------------------------------------

void bulb(MeshBuilder& b, MeshData&) {
    // The glass pear, its brass cap, and the flex up to the ceiling.
    b.lathe({0, -0.07f, 0}, {0, 1, 0},
            {{0, 0}, {0.025f, 0.004f}, {0.042f, 0.02f}, {0.048f, 0.045f}, {0.04f, 0.075f}, {0.022f, 0.1f}, {0.017f, 0.115f}, {0, 0.115f}}, 16);
    b.tube({0, 0.04f, 0}, {0, 0.075f, 0}, 0.018f, 0.016f, 12);
    b.tube({0, 0.075f, 0}, {0, 0.35f, 0}, 0.004f, 0.004f, 6);
    b.tube({0, 0.33f, 0}, {0, 0.35f, 0}, 0.03f, 0.03f, 12);  // the ceiling rose
}

// An old warded key in the x-y plane, the bow at `bow` and the shank along x
// for `length`; `size` scales its girth.
void wardedKey(MeshBuilder& b, Vec3 bow, float length, float size, const Mat3& rot) {
    const uint32_t first = b.vertexCount();
    std::vector<Vec3> ring;
    for (int i = 0; i < 20; ++i) {
        const float t = 2 * kPi * i / 20;
        ring.push_back({0.038f * size * std::cos(t), 0.045f * size * std::sin(t), 0});
    }
    b.sweep(ring, 0.009f * size, 8, true);
    b.ellipsoid({0, 0, 0}, Vec3{0.013f, 0.013f, 0.008f} * size, 8, 6);  // a boss in the bow
    const float start = 0.038f * size;
    b.tube({start, 0, 0}, {length, 0, 0}, 0.0095f * size, 0.0085f * size, 10);
    b.tube({start + 0.006f * size, 0, 0}, {start + 0.022f * size, 0, 0}, 0.015f * size, 0.015f * size, 10);  // the collars
    b.tube({start + 0.028f * size, 0, 0}, {start + 0.036f * size, 0, 0}, 0.013f * size, 0.013f * size, 10);
    // The bit: a flag of brass hanging from the tip, cut by its wards.
    b.box({length - 0.025f * size, -0.028f * size, 0}, Vec3{0.04f, 0.05f, 0.008f} * size);
    b.box({length - 0.032f * size, -0.054f * size, 0}, Vec3{0.016f, 0.012f, 0.008f} * size);
    b.box({length - 0.01f * size, -0.054f * size, 0}, Vec3{0.01f, 0.012f, 0.008f} * size);
    b.transformSince(first, rot, {}, bow);
}

void key(MeshBuilder& b, MeshData&) {
    // The level's key: a big old key on an iron ring with a smaller one
    // turned across it, so some of it faces the beam from any side.
    wardedKey(b, {-0.085f, 0, 0}, 0.225f, 1.0f, {});
    std::vector<Vec3> ring;
    for (int i = 0; i < 16; ++i) {
        const float t = 2 * kPi * i / 16;
        ring.push_back({-0.125f + 0.03f * std::cos(t), 0.028f * std::sin(t), 0.03f * std::sin(t)});
    }
    b.sweep(ring, 0.004f, 6, true);
    wardedKey(b, {-0.13f, -0.05f, 0.01f}, 0.12f, 0.6f, Mat3::rotY(80) * Mat3::rotZ(-70));
}

void hammer(MeshBuilder& b, MeshData&) {
    // Lying flat: the head across the handle's end along z, its striking
    // face forward and the claw behind (the handle is "hammer handle").
    b.bevelBox({0.16f, 0, 0.02f}, {0.036f, 0.036f, 0.1f}, 0.004f);
    b.tube({0.16f, 0, 0.07f}, {0.16f, 0, 0.09f}, 0.021f, 0.02f, 12);  // the striking face
    b.tube({0.16f, 0, 0.055f}, {0.16f, 0, 0.07f}, 0.017f, 0.021f, 12);  // its neck
    b.box({0.16f, 0, 0}, {0.05f, 0.03f, 0.03f});                        // the eye round the handle
    // The claw: two curved prongs behind the head.
    for (float side : {-0.007f, 0.007f}) {
        std::vector<Vec3> prong;
        for (int i = 0; i <= 6; ++i) {
            const float t = i / 6.f;
            prong.push_back({0.16f - 0.025f * t * t + side, -0.018f * std::sin(t * kPi * 0.5f), -0.03f - 0.07f * t});
        }
        b.sweep(prong, 0.0065f, 6);
    }
}

void hammerHandle(MeshBuilder& b, MeshData&) {
    // A wooden handle, swelling to the grip and thinning to the head.
    b.lathe({-0.2f, 0, 0}, {1, 0, 0},
            {{0, 0}, {0.015f, 0.002f}, {0.018f, 0.012f}, {0.018f, 0.1f}, {0.015f, 0.22f}, {0.012f, 0.33f}, {0.013f, 0.375f}, {0, 0.376f}}, 12);
}

void screwdriver(MeshBuilder& b, MeshData&) {
    // Lying flat along x: the fluted handle (the steel is "screwdriver shank").
    b.lathe({-0.18f, 0, 0}, {1, 0, 0},
            {{0, 0}, {0.017f, 0.003f}, {0.021f, 0.02f}, {0.022f, 0.06f}, {0.02f, 0.1f}, {0.013f, 0.115f}, {0.008f, 0.128f}, {0, 0.128f}}, 12);
    for (int f = 0; f < 6; ++f) {  // flutes for the grip
        const float a = 2 * kPi * f / 6;
        const Vec3 at{0, 0.0215f * std::cos(a), 0.0215f * std::sin(a)};
        b.tube(Vec3{-0.16f, 0, 0} + at, Vec3{-0.085f, 0, 0} + at * 0.97f, 0.004f, 0.004f, 5);
    }
}

void screwdriverShank(MeshBuilder& b, MeshData&) {
    // The steel: a ferrule, the shank, and the flat blade at its tip.
    b.tube({-0.055f, 0, 0}, {-0.045f, 0, 0}, 0.009f, 0.008f, 10);
    b.tube({-0.05f, 0, 0}, {0.12f, 0, 0}, 0.005f, 0.005f, 8);
    b.box({0.132f, 0, 0}, {0.026f, 0.0035f, 0.011f});
}

void letter(MeshBuilder& b, MeshData&) {
    // A sheet folded once and opened, lying on its stand.
    b.box({-0.07f, 0.006f, 0}, {0.14f, 0.002f, 0.2f}, Mat3::rotZ(5));
    b.box({0.07f, 0.006f, 0}, {0.14f, 0.002f, 0.2f}, Mat3::rotZ(-5));
}

void battery(MeshBuilder& b, MeshData&) {
    // A big cell standing upright, with its contact on top.
    b.lathe({0, -0.065f, 0}, {0, 1, 0}, {{0, 0}, {0.032f, 0.002f}, {0.035f, 0.008f}, {0.035f, 0.12f}, {0.031f, 0.125f}, {0.012f, 0.125f}, {0, 0.126f}}, 16);
    b.tube({0, 0.06f, 0}, {0, 0.072f, 0}, 0.01f, 0.009f, 10);
}

void flashlight(MeshBuilder& b, MeshData&) {
    // Pointing along +z: the tail cap, the grip, the flared head and its lens.
    b.lathe({0, 0, -0.13f}, {0, 0, 1},
            {{0, 0}, {0.02f, 0.002f}, {0.022f, 0.01f}, {0.022f, 0.19f}, {0.026f, 0.205f}, {0.034f, 0.24f}, {0.036f, 0.262f}, {0.03f, 0.265f}, {0, 0.264f}}, 16);
    // Grip rings and the switch on top.
    for (float z : {-0.09f, -0.06f, -0.03f}) b.tube({0, 0, z}, {0, 0, z + 0.008f}, 0.0235f, 0.0235f, 16);
    b.box({0, 0.024f, 0.02f}, {0.012f, 0.008f, 0.022f});
}

// ---- hands and people -------------------------------------------------------

// The right hand gripping the flashlight, whose axis runs along z at y = 0.05,
// z = 0.1 from the hand's origin; the thumb rests on the switch.
void hand(MeshBuilder& b, MeshData&) {
    const Vec3 axis{0, 0.05f, 0.1f};
    // Palm and the back of the hand, under and to the right of the grip.
    b.ellipsoid(axis + Vec3{0.028f, -0.018f, -0.005f}, {0.028f, 0.04f, 0.05f}, 12, 8, Mat3::rotZ(-25));
    // Four fingers curled round the grip from the right, under it, to the left side.
    for (int f = 0; f < 4; ++f) {
        const float z = 0.035f - f * 0.022f;
        const float len = f == 0 || f == 3 ? 0.8f : 1.f;
        std::vector<Vec3> finger;
        for (int i = 0; i <= 8; ++i) {
            const float t = (-20 - 220 * len * i / 8.f) * kPi / 180;  // round the grip, under it
            finger.push_back(axis + Vec3{0.032f * std::cos(t), 0.032f * std::sin(t), z - 0.003f * i});
        }
        // Each finger its own girth, the little one slimmest, and a knuckle
        // standing up where it leaves the back of the hand.
        const float girth = f == 3 ? 0.0082f : f == 0 ? 0.0092f : 0.0098f;
        b.sweep(finger, girth, 8);
        b.ellipsoid(finger[0] + Vec3{0.004f, 0.002f, 0}, {0.0105f, 0.0105f, 0.011f}, 6, 4);
    }
    // The tendons over the back of the hand, from the wrist to the knuckles.
    for (int f = 0; f < 4; ++f)
        b.tube(axis + Vec3{0.042f, -0.006f, -0.045f}, axis + Vec3{0.03f, 0.012f, 0.035f - f * 0.022f}, 0.0045f, 0.0035f, 5);
    // The wrist and forearm, going back and down out of view.
    b.tube(axis + Vec3{0.035f, -0.03f, -0.05f}, axis + Vec3{0.09f, -0.16f, -0.32f}, 0.03f, 0.038f, 12);
}

void handThumb(MeshBuilder& b, MeshData& m) {
    const Vec3 axis{0, 0.05f, 0.1f};
    const Vec3 root = axis + Vec3{0.03f, 0.01f, -0.03f};
    b.beginPart("thumb", Kind::Limb, root, {0, 0, 1});
    b.sweep({root, axis + Vec3{0.022f, 0.028f, -0.005f}, axis + Vec3{0.008f, 0.034f, 0.015f}, axis + Vec3{0.0f, 0.034f, 0.03f}}, 0.01f, 8);
    b.endPart();
    (void)m;
}

void handModel(MeshBuilder& b, MeshData& m) {
    hand(b, m);
    handThumb(b, m);
}

// A limb part: a tube through joints, each a little ball so bends look whole.
void limb(MeshBuilder& b, const std::vector<Vec3>& joints, const std::vector<float>& radii, int segments) {
    for (std::size_t i = 0; i + 1 < joints.size(); ++i) {
        b.tube(joints[i], joints[i + 1], radii[i], radii[i + 1], segments, false, false);
        b.ellipsoid(joints[i + 1], {radii[i + 1], radii[i + 1], radii[i + 1]}, segments, segments / 2 + 1);
    }
    b.ellipsoid(joints[0], {radii[0], radii[0], radii[0]}, segments, segments / 2 + 1);
}

// A muscle or a tendon standing out under the hide along a bone from a to c:
// a spindle whose middle lies `out` off the line between them.
void muscle(MeshBuilder& b, Vec3 a, Vec3 c, Vec3 out, float r, int segments = 6) {
    const Vec3 along = normalized(c - a);
    Vec3 u, v;
    basisAcross(along, u, v);
    Mat3 rot;  // its columns: across, along, across
    rot.row[0] = {u.x, along.x, v.x};
    rot.row[1] = {u.y, along.y, v.y};
    rot.row[2] = {u.z, along.z, v.z};
    b.ellipsoid((a + c) * 0.5f + out, {r, length(c - a) * 0.5f, r * 0.8f}, segments, 4, rot);
}

// A strip of cloth hanging from `top`, turned `yaw` degrees about y and
// tipped `tilt` about x, narrowing in three pieces to a torn end and swaying
// as it falls.
void tatter(MeshBuilder& b, Vec3 top, float width, float length, float yaw, float tilt, float sway) {
    Vec3 at = top;
    for (int i = 0; i < 3; ++i) {
        const Mat3 rot = Mat3::rotY(yaw) * Mat3::rotX(tilt + sway * i) * Mat3::rotZ(sway * (i - 1) * 0.7f);
        const float piece = length / 3, w = width * (i == 2 ? 0.35f : 1 - 0.25f * i);  // torn to a point
        const Vec3 down = rot * Vec3{0, -piece, 0};
        b.box(at + down * 0.5f + rot * Vec3{0.1f * width * (i % 2 ? 1 : -1), 0, 0}, {w, piece * 1.05f, 0.006f}, rot);
        at = at + down;
    }
}

// The monster: nearly two and a half metres of it, stooped, all bone and
// sinew under a grey hide, with arms that hang past its knees, fingers like
// hooks and a long skull whose jaw hangs open on needle teeth. Standing on
// y = 0, facing +z. Its eyes and its rags are models of their own drawn with
// it ("monster eyes", "monster rags"): parts named as the monster's are
// listed in the same order, so they move with its pose.
constexpr Vec3 kMonsterNeck{0, 1.86f, 0.2f};  // where the head turns
constexpr Vec3 kMonsterShoulder{0.2f, 1.8f, 0.1f};
constexpr Vec3 kMonsterHip{0.1f, 1.2f, 0};
constexpr Vec3 kMonsterHead{0, 1.97f, 0.34f};  // the middle of the skull

// The long skull thrust out ahead of the hunch, chin down: the cranium swept
// back, the brow, the cheekbones, and the snout the eyes sit above.
void monsterSkull(MeshBuilder& b) {
    const Vec3 c = kMonsterHead;
    b.ellipsoid(c + Vec3{0, 0.05f, -0.06f}, {0.085f, 0.11f, 0.16f}, 12, 8, Mat3::rotX(-30));  // the cranium
    b.ellipsoid(c + Vec3{0, -0.01f, 0.06f}, {0.072f, 0.06f, 0.08f}, 10, 6);                  // cheekbones
    b.ellipsoid(c + Vec3{0, -0.05f, 0.14f}, {0.048f, 0.04f, 0.075f}, 10, 6, Mat3::rotX(18)); // the snout
    b.ellipsoid(c + Vec3{0, 0.045f, 0.11f}, {0.075f, 0.02f, 0.03f}, 10, 4, Mat3::rotX(-10)); // the brow ridge, over deep sockets
    for (float x : {-1.f, 1.f})  // ears laid back like a bat's
        b.tube(c + Vec3{x * 0.07f, 0.04f, -0.04f}, c + Vec3{x * 0.11f, 0.14f, -0.16f}, 0.022f, 0.003f, 6, true, false);
}

void monster(MeshBuilder& b, MeshData& m) {
    const int s = 10;
    // Pelvis and hip bones, and a spine bowed into a hunch that carries the
    // shoulders forward, a knuckle of bone at each vertebra.
    b.ellipsoid({0, 1.2f, 0}, {0.12f, 0.07f, 0.08f}, s, 6);
    for (float x : {-1.f, 1.f}) b.ellipsoid({x * 0.12f, 1.25f, 0.02f}, {0.045f, 0.05f, 0.06f}, 8, 5);
    const std::vector<Vec3> spine{{0, 1.22f, -0.03f}, {0, 1.45f, -0.09f}, {0, 1.66f, -0.05f}, {0, 1.8f, 0.08f}, kMonsterNeck};
    limb(b, spine, {0.045f, 0.045f, 0.055f, 0.06f, 0.045f}, s);
    for (int v = 0; v < 9; ++v) {
        const float t = v / 8.f;
        const Vec3 at = spine[1] * (1 - t) + spine[3] * t + Vec3{0, 0, -0.05f - 0.05f * std::sin(t * kPi)};
        b.ellipsoid(at, {0.02f, 0.016f, 0.024f}, 6, 4);
    }
    // A narrow ribcage tipped forward, every rib standing out, over a belly
    // sunk to nothing.
    const Mat3 tip = Mat3::rotX(28);
    const Vec3 chest{0, 1.62f, 0.02f};
    b.ellipsoid(chest, {0.13f, 0.19f, 0.1f}, s, 8, tip);
    // Each rib sweeps round from the spine and falls towards the breastbone,
    // stopping short of it, so the cage reads as ribs and not as hoops.
    for (int r = 0; r < 6; ++r) {
        const float y = -0.13f + r * 0.05f, w = 0.14f - std::fabs(r - 2.5f) * 0.008f;
        for (float side : {-1.f, 1.f}) {
            std::vector<Vec3> rib;
            for (int i = 0; i <= 6; ++i) {
                const float t = i / 6.f, a = kPi * (0.02f + 0.42f * t);
                rib.push_back(chest + tip * Vec3{side * w * std::cos(a), y - 0.055f * t * t, 0.11f * std::sin(a)});
            }
            b.sweep(rib, 0.0095f, 5);
        }
    }
    b.tube(chest + tip * Vec3{0, 0.12f, 0.1f}, chest + tip * Vec3{0, -0.15f, 0.095f}, 0.014f, 0.009f, 6);  // the breastbone
    limb(b, {{0, 1.26f, 0.0f}, {0, 1.46f, 0.02f}}, {0.05f, 0.06f}, s);  // the hollow belly
    for (float x : {-1.f, 1.f}) {
        muscle(b, {x * 0.03f, 1.28f, 0.035f}, {x * 0.05f, 1.47f, 0.07f}, {0, 0, 0.008f}, 0.016f, 5);  // cords down the belly
        muscle(b, {x * 0.04f, 1.84f, 0.16f}, {x * 0.025f, 1.93f, 0.27f}, {x * 0.012f, 0, -0.01f}, 0.016f, 5);  // the neck's cords
    }
    for (float x : {-1.f, 1.f}) {
        const Vec3 shoulder{kMonsterShoulder.x * x, kMonsterShoulder.y, kMonsterShoulder.z};
        b.tube({0, 1.82f, 0.14f}, shoulder, 0.032f, 0.04f, s);                            // collarbones
        b.ellipsoid(shoulder + Vec3{0, 0.02f, 0}, {0.055f, 0.05f, 0.06f}, 8, 5);          // bony shoulders
        b.ellipsoid({x * 0.12f, 1.7f, -0.08f}, {0.065f, 0.09f, 0.03f}, 8, 5, Mat3::rotZ(x * 15) * Mat3::rotX(30));  // shoulder blades
    }

    b.beginPart("head", Kind::Limb, kMonsterNeck, {1, 0, 0});
    limb(b, {kMonsterNeck, kMonsterHead + Vec3{0, -0.02f, -0.08f}}, {0.042f, 0.05f}, s);
    monsterSkull(b);
    // The jaw hanging open, a row of needles above and below.
    const Vec3 c = kMonsterHead;
    b.ellipsoid(c + Vec3{0, -0.13f, 0.08f}, {0.045f, 0.022f, 0.085f}, 10, 5, Mat3::rotX(40));
    for (int t = 0; t < 7; ++t) {
        const float x = (t - 3) * 0.012f, z = 0.2f - std::fabs(x) * 1.5f;
        b.tube(c + Vec3{x, -0.075f, z}, c + Vec3{x * 1.1f, -0.125f, z + 0.005f}, 0.0045f, 0.0008f, 5, true, false);  // upper teeth
        b.tube(c + Vec3{x * 0.9f, -0.17f, z - 0.07f}, c + Vec3{x, -0.125f, z - 0.055f}, 0.004f, 0.0008f, 5, true, false);  // lower
    }
    b.endPart();

    const char* arms[2] = {"left arm", "right arm"};
    const char* legs[2] = {"left leg", "right leg"};
    for (int k = 0; k < 2; ++k) {
        const float x = k ? 1.f : -1.f;
        // Arms far too long, hanging forward of the body: the elbow at the
        // hip, the fingertips under the knee.
        const Vec3 shoulder{kMonsterShoulder.x * x, kMonsterShoulder.y, kMonsterShoulder.z};
        b.beginPart(arms[k], Kind::Limb, shoulder, {1, 0, 0});
        const Vec3 elbow{0.3f * x, 1.22f, 0.02f}, wrist{0.29f * x, 0.66f, 0.24f};
        limb(b, {shoulder, elbow, wrist}, {0.04f, 0.028f, 0.021f}, 8);
        b.ellipsoid(elbow + Vec3{0.01f * x, 0, -0.028f}, {0.022f, 0.03f, 0.026f}, 6, 4);  // the point of the elbow
        // Stringy muscle on the bone: a wasted biceps, and the forearm's
        // cords standing out down to the wrist.
        muscle(b, shoulder + Vec3{0, -0.08f, 0}, elbow + Vec3{0, 0.06f, 0}, {0.008f * x, 0, 0.022f}, 0.03f);
        muscle(b, shoulder + Vec3{0, -0.05f, 0}, elbow + Vec3{0, 0.1f, 0}, {0.018f * x, 0, -0.012f}, 0.026f);
        for (float side : {-1.f, 1.f})
            muscle(b, elbow + Vec3{0, -0.04f, 0.01f}, wrist + Vec3{0, 0.05f, 0}, {side * 0.014f * x, 0, 0.012f * side}, 0.012f, 5);
        b.ellipsoid(wrist + Vec3{0, -0.06f, 0.01f}, {0.02f, 0.06f, 0.035f}, 8, 5);     // a narrow palm
        for (int f = 0; f < 4; ++f) {  // long jointed fingers ending in hooks
            const float spread = (f - 1.5f) * 0.017f;
            const Vec3 f0 = wrist + Vec3{spread * x * 0.4f, -0.11f, 0.01f + spread};
            const Vec3 f1 = f0 + Vec3{spread * x * 0.5f, -0.12f, 0.025f};
            const Vec3 f2 = f1 + Vec3{spread * x * 0.3f, -0.09f, 0.055f};
            b.sweep({f0, f1, f2, f2 + Vec3{0, -0.01f, 0.04f}}, 0.0075f, 6);
            b.tube(f2 + Vec3{0, -0.01f, 0.04f}, f2 + Vec3{0, -0.04f, 0.065f}, 0.006f, 0.0008f, 5, true, false);  // the claw
        }
        b.sweep({wrist + Vec3{-0.02f * x, -0.05f, 0.03f}, wrist + Vec3{-0.04f * x, -0.12f, 0.07f}, wrist + Vec3{-0.03f * x, -0.17f, 0.1f}},
                0.007f, 6);  // the thumb
        b.endPart();
        // Legs: thin thighs, knees bent forward, long shins, feet with claws.
        const Vec3 hip{kMonsterHip.x * x, kMonsterHip.y, kMonsterHip.z};
        b.beginPart(legs[k], Kind::Limb, hip, {1, 0, 0});
        const Vec3 knee{0.14f * x, 0.62f, 0.12f}, ankle{0.13f * x, 0.1f, -0.06f};
        limb(b, {hip, knee, ankle}, {0.055f, 0.034f, 0.026f}, 8);
        b.ellipsoid(knee + Vec3{0, 0.01f, 0.028f}, {0.03f, 0.04f, 0.024f}, 6, 4);  // the kneecap
        // Thighs wasted to cords of muscle, a hamstring behind, the calf
        // high and hard on the back of the shin.
        muscle(b, hip + Vec3{0, -0.06f, 0}, knee + Vec3{0, 0.08f, 0}, {0.01f * x, 0, 0.03f}, 0.045f);
        muscle(b, hip + Vec3{0, -0.1f, 0}, knee + Vec3{0, 0.04f, 0}, {0.012f * x, 0, -0.028f}, 0.032f);
        muscle(b, knee + Vec3{0, -0.05f, -0.01f}, knee * 0.45f + ankle * 0.55f, {0, 0, -0.03f}, 0.034f);
        muscle(b, knee + Vec3{0, -0.03f, 0.01f}, ankle + Vec3{0, 0.08f, 0}, {-0.012f * x, 0, 0.014f}, 0.014f, 5);  // the shin's tendon
        b.ellipsoid({0.13f * x, 0.04f, 0.04f}, {0.04f, 0.035f, 0.12f}, 8, 5);
        for (int t = 0; t < 3; ++t)
            b.tube({(0.13f + (t - 1) * 0.025f) * x, 0.03f, 0.14f}, {(0.13f + (t - 1) * 0.032f) * x, 0.004f, 0.24f}, 0.011f, 0.002f, 5);
        b.endPart();
    }
    m.overlays = {{"monster eyes", "eyeshine"}, {"monster rags", "grave rags"}};
}

// The monster's eyes, small and set deep under its brow: they throw the
// beam back as an animal's do. With the head, as the monster's first part.
void monsterEyes(MeshBuilder& b, MeshData&) {
    b.beginPart("head", Kind::Limb, kMonsterNeck, {1, 0, 0});
    for (float x : {-0.034f, 0.034f})
        b.ellipsoid(kMonsterHead + Vec3{x, 0.02f, 0.125f}, {0.019f, 0.014f, 0.01f}, 8, 5, Mat3::rotY(x * 300));
    b.endPart();
}

// What is left of a shroud and the hair on its skull, dark cloth that hangs
// and swings: a mantle torn to strips over the shoulders and down the back,
// rags round the hips, shreds on the upper arms and a rag knotted round the
// left thigh; and lank hair falling from the crown past the jaw. Parts as the
// monster's, in its order, so the hair turns with its head and the shreds go
// with its arms.
void monsterRags(MeshBuilder& b, MeshData&) {
    uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) & 0xffff) / 65535.f;
    };
    b.beginPart("head", Kind::Limb, kMonsterNeck, {1, 0, 0});
    const Vec3 crown = kMonsterHead + Vec3{0, 0.13f, -0.08f};
    for (int i = 0; i < 18; ++i) {
        const float a = kPi * (-0.15f + 1.3f * i / 17);  // from over one ear round the back to the other
        const Vec3 root = crown + Vec3{0.075f * std::cos(a), -0.02f * std::sin(a), -0.06f * std::sin(a) + 0.02f};
        const Vec3 out{std::cos(a), 0, -std::sin(a) * 0.6f};
        const float len = 0.2f + 0.14f * next();
        b.sweep({root, root + out * 0.05f + Vec3{0, -0.08f, 0}, root + out * 0.07f + Vec3{0.01f * next(), -len * 0.6f, 0.02f},
                 root + out * 0.06f + Vec3{0, -len, 0.03f + 0.03f * next()}},
                0.0085f - 0.003f * next(), 3);
    }
    b.endPart();
    const char* arms[2] = {"left arm", "right arm"};
    for (int k = 0; k < 2; ++k) {
        const float x = k ? 1.f : -1.f;
        const Vec3 shoulder{kMonsterShoulder.x * x, kMonsterShoulder.y, kMonsterShoulder.z};
        b.beginPart(arms[k], Kind::Limb, shoulder, {1, 0, 0});
        for (int i = 0; i < 3; ++i)  // shreds of a sleeve hanging off the upper arm
            tatter(b, shoulder + Vec3{0.045f * x, -0.04f - 0.05f * i, -0.02f + 0.03f * i}, 0.05f, 0.22f + 0.12f * next(), 90 * x, -5,
                   8 * (next() - 0.5f));
        b.endPart();
        if (k == 0) {  // a rag knotted round the left thigh, its end hanging
            b.beginPart("left leg", Kind::Limb, Vec3{kMonsterHip.x * x, kMonsterHip.y, kMonsterHip.z}, {1, 0, 0});
            const Vec3 knot{0.125f * x, 0.86f, 0.075f};
            b.sweep({knot + Vec3{0, 0.01f, -0.15f}, knot + Vec3{0.07f * x, 0, -0.075f}, knot + Vec3{0.065f * x, -0.01f, 0.02f}, knot,
                     knot + Vec3{-0.07f * x, 0, -0.02f}, knot + Vec3{-0.065f * x, 0.01f, -0.11f}, knot + Vec3{0, 0.01f, -0.15f}},
                    0.012f, 4);
            tatter(b, knot + Vec3{0.03f * x, -0.01f, 0.02f}, 0.035f, 0.2f, 200, 8, 6);
            b.endPart();
        }
    }
    for (int i = 0; i < 14; ++i) {  // round the hips
        const float a = 2 * kPi * i / 14;
        const Vec3 out{std::cos(a), 0, std::sin(a)};
        const Vec3 top = Vec3{0.15f * std::cos(a), 1.25f, 0.1f * std::sin(a)} + out * 0.02f;
        tatter(b, top, 0.075f, 0.25f + 0.4f * next(), -90 - a * 180 / kPi, 3 + 8 * next(), 10 * (next() - 0.5f));
    }
    for (int i = 0; i < 9; ++i) {  // the mantle down the back from the shoulders, past the knees in places
        const float x = (i - 4) * 0.038f;
        tatter(b, {x, 1.83f - 0.1f * std::fabs(x) * 5, -0.12f - 0.12f * std::fabs(x)}, 0.065f, 0.45f + 0.6f * next(), x * 60,
               10 + 6 * next(), 8 * (next() - 0.5f));
    }
    for (float x : {-1.f, 1.f})  // and over the front of the shoulders, the ribs bare between
        for (int i = 0; i < 4; ++i)
            tatter(b, {x * (0.11f + 0.03f * i), 1.84f - 0.02f * i, 0.08f + 0.015f * i}, 0.032f, 0.25f + 0.35f * next(), 180 + x * 25,
                   12 + 6 * next(), 14 * (next() - 0.5f));
}

// The boy: a child of about seven standing with his face in his hands. On y = 0, facing +z.
void boy(MeshBuilder& b, MeshData&) {
    const int s = 10;
    b.ellipsoid({0, 0.68f, 0}, {0.12f, 0.07f, 0.085f}, s, 6);                  // shorts
    b.tube({0, 0.68f, 0}, {0, 0.98f, 0.01f}, 0.11f, 0.125f, s, false, false);  // jumper
    b.ellipsoid({0, 0.98f, 0.01f}, {0.135f, 0.06f, 0.09f}, s, 6);              // shoulders
    b.tube({0, 1.0f, 0.01f}, {0, 1.06f, 0.02f}, 0.04f, 0.04f, 8);              // neck
    for (float x : {-1.f, 1.f}) {
        limb(b, {{0.06f * x, 0.66f, 0}, {0.065f * x, 0.36f, 0.01f}, {0.065f * x, 0.05f, -0.01f}}, {0.05f, 0.04f, 0.035f}, 8);
        b.ellipsoid({0.065f * x, 0.03f, 0.03f}, {0.04f, 0.03f, 0.08f}, 8, 5);  // shoes
    }
    b.beginPart("head", Kind::Limb, {0, 1.04f, 0.02f}, {1, 0, 0});
    b.ellipsoid({0, 1.15f, 0.04f}, {0.09f, 0.105f, 0.095f}, 12, 8, Mat3::rotX(20));   // the head, bowed
    b.ellipsoid({0, 1.19f, 0.02f}, {0.095f, 0.08f, 0.095f}, 12, 6, Mat3::rotX(20));   // hair
    b.endPart();
    const char* arms[2] = {"left arm", "right arm"};
    for (int k = 0; k < 2; ++k) {
        const float x = k ? 1.f : -1.f;
        const Vec3 shoulder{0.13f * x, 0.96f, 0.01f};
        b.beginPart(arms[k], Kind::Limb, shoulder, {1, 0, 0});
        const Vec3 elbow{0.16f * x, 0.78f, 0.1f}, wrist{0.05f * x, 1.06f, 0.15f};
        limb(b, {shoulder, elbow, wrist}, {0.035f, 0.03f, 0.025f}, 8);
        b.ellipsoid(wrist + Vec3{-0.01f * x, 0.04f, 0.005f}, {0.022f, 0.045f, 0.018f}, 8, 5);  // hands over the face
        b.endPart();
    }
}

// The ghost: a tall shrouded woman drifting a hand's breadth off the floor,
// arms reaching, her hem in tatters. On y = 0, facing +z.
void ghost(MeshBuilder& b, MeshData&) {
    b.lathe({0, 0.12f, 0}, {0, 1, 0},
            {{0.0f, 0.0f}, {0.3f, 0.0f}, {0.27f, 0.25f}, {0.22f, 0.6f}, {0.17f, 0.95f}, {0.16f, 1.2f}, {0.19f, 1.33f}, {0.07f, 1.42f}, {0, 1.44f}}, 16);
    // Tatters: strips hanging below the hem.
    for (int i = 0; i < 9; ++i) {
        const float t = 2 * kPi * i / 9 + 0.3f;
        const float r = 0.26f;
        const Vec3 top{r * std::cos(t), 0.16f, r * std::sin(t)};
        b.tube(top, top + Vec3{0.05f * std::cos(t), -0.14f - 0.05f * (i % 3), 0.05f * std::sin(t)}, 0.035f, 0.004f, 5);
    }
    b.beginPart("head", Kind::Limb, {0, 1.52f, 0}, {1, 0, 0});
    b.ellipsoid({0, 1.66f, 0.02f}, {0.1f, 0.13f, 0.11f}, 12, 8);
    b.ellipsoid({0, 1.62f, -0.04f}, {0.14f, 0.2f, 0.12f}, 12, 8);  // the hood of hair falling behind
    b.endPart();
    const char* arms[2] = {"left arm", "right arm"};
    for (int k = 0; k < 2; ++k) {
        const float x = k ? 1.f : -1.f;
        const Vec3 shoulder{0.17f * x, 1.42f, 0};
        b.beginPart(arms[k], Kind::Limb, shoulder, {1, 0, 0});
        const Vec3 elbow{0.22f * x, 1.3f, 0.22f}, wrist{0.18f * x, 1.32f, 0.46f};
        limb(b, {shoulder, elbow, wrist}, {0.06f, 0.04f, 0.025f}, 8);  // sleeves thin to the wrist
        for (int f = 0; f < 3; ++f)
            b.tube(wrist, wrist + Vec3{(f - 1) * 0.02f, -0.02f, 0.09f}, 0.01f, 0.004f, 5);
        b.endPart();
    }
}

// ---- furniture -------------------------------------------------------------

void legsUnder(MeshBuilder& b, float w, float d, float h, float top, float inset) {
    for (float x : {-1.f, 1.f})
        for (float z : {-1.f, 1.f}) {
            const Vec3 at{x * (w / 2 - inset), 0, z * (d / 2 - inset)};
            b.tube(at + Vec3{0, h, 0}, at, top, top * 0.65f, 8);
        }
}

void table(MeshBuilder& b, MeshData&) {
    const float w = 1.4f, d = 0.8f, h = 0.75f;
    b.bevelBox({0, h - 0.02f, 0}, {w, 0.04f, d}, 0.008f);
    b.box({0, h - 0.09f, d / 2 - 0.07f}, {w - 0.2f, 0.1f, 0.025f});  // aprons
    b.box({0, h - 0.09f, -d / 2 + 0.07f}, {w - 0.2f, 0.1f, 0.025f});
    b.box({w / 2 - 0.07f, h - 0.09f, 0}, {0.025f, 0.1f, d - 0.2f});
    b.box({-w / 2 + 0.07f, h - 0.09f, 0}, {0.025f, 0.1f, d - 0.2f});
    legsUnder(b, w, d, h - 0.04f, 0.032f, 0.07f);
}

void sideTable(MeshBuilder& b, MeshData&) {
    const float w = 0.6f, d = 0.6f, h = 0.9f;
    b.bevelBox({0, h - 0.02f, 0}, {w, 0.04f, d}, 0.008f);
    b.box({0, h - 0.12f, 0}, {w - 0.1f, 0.16f, d - 0.1f});          // the drawer box
    b.box({0, h - 0.12f, d / 2 - 0.045f}, {w - 0.16f, 0.12f, 0.015f});  // its front
    b.lathe({0, h - 0.12f, d / 2 - 0.04f}, {0, 0, 1}, {{0, 0}, {0.012f, 0.002f}, {0.014f, 0.02f}, {0, 0.025f}}, 8);
    b.box({0, 0.22f, 0}, {w - 0.12f, 0.025f, d - 0.12f});           // the low shelf
    legsUnder(b, w, d, h - 0.04f, 0.025f, 0.05f);
}

void bed(MeshBuilder& b, MeshData&) {
    const float w = 1.4f, d = 2.0f;
    b.box({0, 0.25f, 0}, {w - 0.04f, 0.1f, d - 0.1f});                 // the frame
    b.bevelBox({0, 0.39f, 0.02f}, {w - 0.1f, 0.18f, d - 0.18f}, 0.04f);  // a sagging mattress
    b.bevelBox({0, 0.5f, 0.28f}, {w - 0.06f, 0.05f, 1.3f}, 0.02f);     // the blanket, folded down
    for (float x : {-0.33f, 0.33f}) b.ellipsoid({x, 0.51f, -d / 2 + 0.3f}, {0.26f, 0.06f, 0.16f}, 12, 6);  // pillows
    // Head and foot boards between iron posts.
    for (float z : {-d / 2 + 0.03f, d / 2 - 0.03f}) {
        const bool head = z < 0;
        const float top = head ? 1.05f : 0.6f;
        for (float x : {-w / 2 + 0.03f, w / 2 - 0.03f}) {
            b.tube({x, 0, z}, {x, top, z}, 0.03f, 0.03f, 8);
            b.ellipsoid({x, top + 0.02f, z}, {0.04f, 0.04f, 0.04f}, 8, 5);
        }
        b.tube({-w / 2 + 0.03f, top - 0.04f, z}, {w / 2 - 0.03f, top - 0.04f, z}, 0.02f, 0.02f, 8, false, false);
        for (int k = 1; k < 8; ++k) {
            const float x = -w / 2 + w * k / 8;
            b.tube({x, 0.32f, z}, {x, top - 0.04f, z}, 0.01f, 0.01f, 6, false, false);
        }
    }
}

void wardrobe(MeshBuilder& b, MeshData&) {
    const float w = 1.2f, d = 0.6f;
    b.box({0, 1.0f, 0}, {w, 1.86f, d});
    b.bevelBox({0, 1.96f, 0}, {w + 0.06f, 0.08f, d + 0.05f}, 0.015f);  // the cornice
    b.box({0, 0.05f, 0}, {w + 0.02f, 0.1f, d + 0.02f});                 // the plinth
    for (float x : {-w / 2 + 0.1f, w / 2 - 0.1f}) b.ellipsoid({x, 0.0f, d / 2 - 0.1f}, {0.04f, 0.03f, 0.04f}, 8, 4);
}

void wardrobeDoor(MeshBuilder& b, MeshData&) {
    // Two panelled doors with a gap between, each a part hung on its outer edge.
    const float w = 0.545f, h = 1.8f, t = 0.03f;
    const char* names[2] = {"left door", "right door"};
    for (int k = 0; k < 2; ++k) {
        const float x = k ? 1.f : -1.f;
        const float cx = x * (w / 2 + 0.005f);
        b.beginPart(names[k], Kind::Hinge, {x * 0.55f, 0, 0}, {0, 1, 0});
        b.box({cx, 0, 0}, {w, h, t});
        b.bevelBox({cx, 0.38f, 0}, {w - 0.14f, 0.8f, t + 0.02f}, 0.01f);   // raised panels
        b.bevelBox({cx, -0.5f, 0}, {w - 0.14f, 0.6f, t + 0.02f}, 0.01f);
        b.lathe({x * 0.03f, 0.0f, t / 2}, {0, 0, 1}, {{0, 0}, {0.012f, 0.003f}, {0.015f, 0.03f}, {0, 0.034f}}, 8);
        b.endPart();
    }
}

void drawers(MeshBuilder& b, MeshData&) {
    const float w = 1.0f, d = 0.5f;
    b.box({0, 0.47f, -0.01f}, {w - 0.04f, 0.8f, d - 0.02f});
    b.bevelBox({0, 0.885f, 0}, {w, 0.03f, d}, 0.008f);  // the top
    b.box({0, 0.035f, 0}, {w, 0.07f, d});               // the plinth
    // The fronts that stay put (the middle drawer is its own object).
    for (float y : {0.2f, 0.8f}) {
        const float hgt = y < 0.5f ? 0.24f : 0.1f;
        b.box({0, y, d / 2 - 0.01f}, {w - 0.1f, hgt, 0.025f});
        for (float x : {-0.25f, 0.25f}) b.lathe({x, y, d / 2}, {0, 0, 1}, {{0, 0}, {0.012f, 0.003f}, {0.013f, 0.02f}, {0, 0.024f}}, 8);
    }
}

void drawer(MeshBuilder& b, MeshData&) {
    b.bevelBox({0, 0, 0}, {0.9f, 0.25f, 0.05f}, 0.008f);
    // The box behind, open at the top: a floor and four sides.
    b.box({0, -0.1f, -0.22f}, {0.84f, 0.02f, 0.39f});
    b.box({-0.41f, -0.01f, -0.22f}, {0.02f, 0.2f, 0.39f});
    b.box({0.41f, -0.01f, -0.22f}, {0.02f, 0.2f, 0.39f});
    b.box({0, -0.01f, -0.405f}, {0.8f, 0.2f, 0.02f});
    for (float x : {-0.25f, 0.25f}) b.lathe({x, 0, 0.025f}, {0, 0, 1}, {{0, 0}, {0.014f, 0.003f}, {0.015f, 0.022f}, {0, 0.026f}}, 8);
}

void chest(MeshBuilder& b, MeshData&) {
    const float w = 0.92f, d = 0.55f, h = 0.42f;
    b.box({0, 0.03f + h / 2, 0}, {w, h, d});
    for (float x : {-w / 2 + 0.04f, w / 2 - 0.04f})
        for (float z : {-d / 2 + 0.04f, d / 2 - 0.04f}) b.box({x, 0.015f, z}, {0.06f, 0.03f, 0.06f});  // feet
    for (float x : {-0.3f, 0.3f}) b.box({x, 0.03f + h / 2, 0}, {0.05f, h + 0.01f, d + 0.012f});  // iron bands
    b.box({0, 0.03f + h - 0.09f, d / 2 + 0.008f}, {0.1f, 0.12f, 0.016f});                  // the hasp plate
    // The lid: a shallow vault, hinged along the back edge.
    const float top = 0.03f + h;
    b.beginPart("lid", Kind::Hinge, {0, top, -d / 2}, {1, 0, 0});
    b.box({0, top + 0.03f, 0}, {w + 0.02f, 0.06f, d + 0.02f});
    const int n = 10;
    const float r = (d + 0.02f) / 2, rise = 0.13f;
    for (int i = 0; i < n; ++i) {
        const float a0 = kPi * i / n, a1 = kPi * (i + 1) / n;
        const Vec3 p0{0, top + 0.06f + rise * std::sin(a0), -r * std::cos(a0)};
        const Vec3 p1{0, top + 0.06f + rise * std::sin(a1), -r * std::cos(a1)};
        const Vec3 nrm = normalized(Vec3{0, -(p1.z - p0.z), p1.y - p0.y} * -1.f);
        const float hw = (w + 0.02f) / 2;
        b.quad({-hw, p0.y, p0.z}, {hw, p0.y, p0.z}, {hw, p1.y, p1.z}, {-hw, p1.y, p1.z}, nrm);
        for (float x : {-0.3f, 0.3f}) {  // the bands go over the lid
            const Vec3 q0 = p0 + Vec3{0, nrm.y, nrm.z} * 0.008f, q1 = p1 + Vec3{0, nrm.y, nrm.z} * 0.008f;
            b.quad({x - 0.025f, q0.y, q0.z}, {x + 0.025f, q0.y, q0.z}, {x + 0.025f, q1.y, q1.z}, {x - 0.025f, q1.y, q1.z}, nrm);
        }
    }
    // The vault's two gable ends.
    for (float x : {-(w + 0.02f) / 2, (w + 0.02f) / 2}) {
        const Vec3 nrm{x < 0 ? -1.f : 1.f, 0, 0};
        const uint32_t c = b.vertex({x, top + 0.06f, 0}, nrm, {0, 0});
        uint32_t prev = 0;
        for (int i = 0; i <= n; ++i) {
            const float a = kPi * i / n;
            const uint32_t v = b.vertex({x, top + 0.06f + rise * std::sin(a), -r * std::cos(a)}, nrm, {-r * std::cos(a), rise * std::sin(a)});
            if (i > 0) b.triangle(c, prev, v);
            prev = v;
        }
    }
    b.box({0, top + 0.03f, d / 2 + 0.015f}, {0.08f, 0.1f, 0.012f});  // the hasp's tongue
    b.endPart();
}

// What the chest holds: gold coins heaped to the brim, on the chest's top
// (y = 0.45, inside its closed lid), a little cup among them, and jewels
// ("treasure jewels", drawn with it) lying on the heap.
constexpr float kChestTop = 0.45f;
float treasureHeap(float x, float z) {
    const float u = x / 0.44f, v = z / 0.26f;
    return 0.09f * std::max(0.f, 1 - u * u) * std::max(0.f, 1 - v * v);
}

void treasure(MeshBuilder& b, MeshData& m) {
    uint32_t seed = 23;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) & 0xffff) / 65535.f;
    };
    // The heap under the coins, so nothing shows through between them.
    b.ellipsoid({0, kChestTop, 0}, {0.43f, 0.085f, 0.25f}, 14, 6);
    for (int i = 0; i < 140; ++i) {
        const float x = (next() * 2 - 1) * 0.42f, z = (next() * 2 - 1) * 0.24f;
        const float y = kChestTop + treasureHeap(x, z) - 0.004f + next() * 0.006f;
        const uint32_t first = b.vertexCount();
        b.lathe({0, 0, 0}, {0, 1, 0}, {{0, 0}, {0.026f, 0}, {0.026f, 0.005f}, {0, 0.005f}}, 10);
        b.transformSince(first, Mat3::rotY(next() * 360) * Mat3::rotX((next() - 0.5f) * 50), {}, {x, y, z});
    }
    // A cup of the same gold, leaning in the coins.
    const uint32_t first = b.vertexCount();
    b.lathe({0, 0, 0}, {0, 1, 0}, {{0, 0}, {0.035f, 0}, {0.012f, 0.02f}, {0.01f, 0.06f}, {0.04f, 0.08f}, {0.045f, 0.12f}, {0.04f, 0.121f}, {0, 0.09f}}, 14);
    b.transformSince(first, Mat3::rotZ(-12) * Mat3::rotX(8), {}, {0.22f, kChestTop + treasureHeap(0.22f, 0.02f) - 0.02f, 0.02f});
    m.overlays = {{"treasure jewels", "ruby"}};
}

void treasureJewels(MeshBuilder& b, MeshData&) {
    const Vec3 at[] = {{-0.25f, 0, 0.08f}, {-0.08f, 0, -0.05f}, {0.06f, 0, 0.12f}, {0.3f, 0, -0.1f}, {-0.32f, 0, -0.12f}, {0.12f, 0, -0.14f}, {-0.15f, 0, 0.15f}};
    for (const Vec3& p : at)
        b.ellipsoid({p.x, kChestTop + treasureHeap(p.x, p.z) + 0.012f, p.z}, {0.026f, 0.018f, 0.022f}, 8, 5, Mat3::rotY(p.x * 400));
}

void door(MeshBuilder& b, MeshData& m) {
    // A four-panel door, panel face 6 cm thick, knobs near the free (+x) edge.
    const float w = 1.48f, h = 2.08f, t = 0.06f, rail = 0.12f;
    b.box({0, 0, 0}, {w - 2 * rail, h - 2 * rail, t - 0.02f});  // the sunken panels' core
    b.box({-w / 2 + rail / 2, 0, 0}, {rail, h, t});             // stiles
    b.box({w / 2 - rail / 2, 0, 0}, {rail, h, t});
    for (float y : {-h / 2 + 0.1f, -0.05f, h / 2 - rail / 2}) b.box({0, y, 0}, {w - 2 * rail, y < -0.5f ? 0.2f : rail, t});  // rails
    b.box({0, 0, 0}, {0.1f, h - 0.2f, t});                      // the muntin
    // Raised fields inside the panels.
    for (float x : {-0.33f, 0.33f}) {
        b.bevelBox({x, 0.5f, 0}, {0.44f, 0.8f, t - 0.008f}, 0.02f);
        b.bevelBox({x, -0.6f, 0}, {0.44f, 0.6f, t - 0.008f}, 0.02f);
    }
    for (float side : {-1.f, 1.f}) {
        const Vec3 at{w / 2 - 0.09f, -0.1f, side * t / 2};
        b.box(at + Vec3{0, 0.04f, 0}, {0.05f, 0.18f, 0.008f});  // the escutcheon
        b.lathe(at, {0, 0, side}, {{0, 0}, {0.008f, 0.001f}, {0.008f, 0.04f}, {0.026f, 0.05f}, {0.028f, 0.065f}, {0.02f, 0.075f}, {0, 0.077f}}, 10);
    }
    m.fitToCollider = true;
}

void padlock(MeshBuilder& b, MeshData&) {
    // The body hangs below the padlock's origin; its shackle is its own object.
    b.bevelBox({0, -0.05f, 0}, {0.16f, 0.13f, 0.06f}, 0.012f);
    for (float z : {-0.031f, 0.031f}) {
        b.ellipsoid({0, -0.06f, z}, {0.02f, 0.02f, 0.004f}, 10, 4);  // keyhole plates
        b.box({0, -0.08f, z}, {0.008f, 0.03f, 0.004f});
    }
}

void shackle(MeshBuilder& b, MeshData& m) {
    // The U standing from the body's top (0.14 below the shackle's origin) into its arc.
    std::vector<Vec3> path;
    path.push_back({-0.05f, -0.14f, 0});
    path.push_back({-0.05f, -0.07f, 0});
    for (int i = 1; i < 12; ++i) {
        const float a = kPi - kPi * i / 12;
        path.push_back({0.05f * std::cos(a), -0.07f + 0.05f * std::sin(a), 0});
    }
    path.push_back({0.05f, -0.07f, 0});
    path.push_back({0.05f, -0.14f, 0});
    b.sweep(path, 0.011f, 8);
    (void)m;
}

void screwPlate(MeshBuilder& b, MeshData&) {
    // A brass rim lock: a box on the door with a screw at each corner and a keyhole, alike from both sides.
    b.bevelBox({0, 0, 0}, {0.2f, 0.26f, 0.09f}, 0.01f);
    for (float z : {-1.f, 1.f}) {
        for (float x : {-0.075f, 0.075f})
            for (float y : {-0.1f, 0.1f}) {
                b.lathe({x, y, z * 0.045f}, {0, 0, z}, {{0, 0}, {0.011f, 0.0f}, {0.011f, 0.003f}, {0.008f, 0.006f}, {0, 0.007f}}, 10);
                b.box({x, y, z * 0.0515f}, {0.018f, 0.003f, 0.002f}, Mat3::rotZ(x * y > 0 ? 35 : -50));  // the slot
            }
        b.ellipsoid({0, 0.02f, z * 0.046f}, {0.018f, 0.018f, 0.004f}, 10, 4);
        b.box({0, -0.005f, z * 0.046f}, {0.01f, 0.03f, 0.006f});
    }
}

// ---- set dressing ----------------------------------------------------------

// The architraves round a doorway 1.5 m wide and 2.1 m high, on both faces
// of a wall half a metre thick; origin at the middle of the threshold, the
// wall's faces at z = +-0.25.
void doorFrame(MeshBuilder& b, MeshData&) {
    const float half = 0.75f, high = 2.1f, face = 0.25f + 0.004f, t = 0.022f, wide = 0.09f;
    for (float side : {-1.f, 1.f}) {
        const float z = side * (face + t / 2);
        for (float x : {-1.f, 1.f}) b.bevelBox({x * (half + wide / 2), high / 2 + 0.02f, z}, {wide, high + 0.04f, t}, 0.006f);
        b.bevelBox({0, high + 0.02f + wide / 2, z}, {2 * (half + wide) + 0.02f, wide, t + 0.006f}, 0.006f);  // the head
        for (float x : {-1.f, 1.f}) b.box({x * (half + wide / 2), 0.08f, z + side * 0.006f}, {wide + 0.015f, 0.16f, t}, {});  // plinth blocks
    }
}

// A sash window of four panes seen from inside: its frame stands on the
// wall's face (z = 0, the room towards +z), the sill at 0.9 m; origin on the
// floor under its middle. The moonlit glass is its overlay.
constexpr float kWindowWidth = 1.0f, kWindowSill = 0.9f, kWindowHeight = 1.2f;
void window(MeshBuilder& b, MeshData& m) {
    const float w = kWindowWidth, h = kWindowHeight, y0 = kWindowSill, bar = 0.06f, t = 0.05f;
    const float zc = 0.004f + t / 2;
    for (float x : {-1.f, 1.f}) b.box({x * (w / 2 + bar / 2), y0 + h / 2, zc}, {bar, h + 2 * bar, t});
    b.box({0, y0 + h + bar / 2, zc}, {w + 2 * bar, bar, t});
    b.bevelBox({0, y0 - 0.03f, 0.06f}, {w + 0.2f, 0.04f, 0.12f}, 0.008f);  // the sill
    b.box({0, y0 + h / 2, zc - 0.01f}, {0.035f, h, t * 0.6f});             // the glazing bars
    b.box({0, y0 + h / 2, zc - 0.01f}, {w, 0.035f, t * 0.6f});
    b.box({0, y0 - 0.12f, 0.008f}, {w + 0.1f, 0.18f, 0.012f});             // the apron under the sill
    m.overlays = {{"window panes", "moonlit glass"}, {"moon shaft", "moonlight"}};
}

void windowPanes(MeshBuilder& b, MeshData&) {
    const float w = kWindowWidth, h = kWindowHeight, y0 = kWindowSill;
    b.box({0, y0 + h / 2, 0.012f}, {w, h, 0.004f});
}

// The moonlight that falls through the window: the glass swept down and
// into the room to the floor, and the patch it throws there. Its uv are
// the haze pattern's: u across, v from the glass (0) to the floor (1), past
// 1 across the patch. Drawn from both sides, lit by nothing.
void moonShaft(MeshBuilder& b, MeshData&) {
    const float w = kWindowWidth, h = kWindowHeight, y0 = kWindowSill, floorY = 0.012f;
    const Vec3 fall{0.22f, -0.85f, 1.0f};  // the moon's way in, per unit of z
    const auto down = [&](Vec3 p) { return p + fall * ((p.y - floorY) / -fall.y); };
    const Vec3 glass[4] = {{-w / 2, y0 + h, 0.02f}, {w / 2, y0 + h, 0.02f}, {w / 2, y0, 0.02f}, {-w / 2, y0, 0.02f}};
    // Each side of the shaft: an edge of the glass and where it lands, u across the edge.
    const auto face = [&](Vec3 a, Vec3 c, float ua, float uc) {
        const Vec3 fa = down(a), fc = down(c);
        const Vec3 n = normalized(cross(c - a, fa - a));
        const uint32_t i0 = b.vertex(a, n, {ua, 0}), i1 = b.vertex(c, n, {uc, 0}), i2 = b.vertex(fc, n, {uc, 1}),
                       i3 = b.vertex(fa, n, {ua, 1});
        b.triangle(i0, i1, i2);
        b.triangle(i0, i2, i3);
    };
    face(glass[0], glass[1], 0, 1);  // from the head of the window
    face(glass[3], glass[2], 0, 1);  // from the sill
    face(glass[0], glass[3], 0, 1);  // the two sides
    face(glass[1], glass[2], 0, 1);
    // The patch on the floor: the window's outline where the light lands.
    const Vec3 far0 = down(glass[0]), far1 = down(glass[1]), near1 = down(glass[2]), near0 = down(glass[3]);
    const Vec3 up{0, 1, 0};
    const uint32_t p0 = b.vertex(near0, up, {0, 1}), p1 = b.vertex(near1, up, {1, 1}), p2 = b.vertex(far1, up, {1, 2}),
                   p3 = b.vertex(far0, up, {0, 2});
    b.triangle(p0, p1, p2);
    b.triangle(p0, p2, p3);
}

// A plain kitchen chair, standing: seat at 0.45 m, a back of two rails;
// origin on the floor under the seat's middle, facing +z. The houses lay it
// on its side.
void chair(MeshBuilder& b, MeshData&) {
    const float w = 0.42f, d = 0.4f, seat = 0.45f;
    b.bevelBox({0, seat - 0.02f, 0}, {w, 0.04f, d}, 0.006f);
    legsUnder(b, w, d, seat - 0.04f, 0.018f, 0.03f);
    for (float x : {-1.f, 1.f}) b.tube({x * (w / 2 - 0.03f), seat, -d / 2 + 0.03f}, {x * (w / 2 - 0.03f), seat + 0.48f, -d / 2 + 0.01f}, 0.016f, 0.014f, 6);
    b.bevelBox({0, seat + 0.42f, -d / 2 + 0.015f}, {w - 0.02f, 0.08f, 0.02f}, 0.005f);
    b.bevelBox({0, seat + 0.24f, -d / 2 + 0.022f}, {w - 0.06f, 0.04f, 0.018f}, 0.004f);
    for (float z : {-1.f, 1.f}) b.box({0, 0.14f, z * (d / 2 - 0.03f)}, {w - 0.08f, 0.018f, 0.018f});  // stretchers
}

// A picture in a heavy frame hung on a wall (the wall's face at z = 0, the
// room towards +z); origin at the picture's middle. The canvas is its overlay.
void pictureFrame(MeshBuilder& b, MeshData& m) {
    const float w = 0.5f, h = 0.62f, bar = 0.06f, t = 0.035f;
    const float zc = 0.006f + t / 2;
    for (float x : {-1.f, 1.f}) b.bevelBox({x * (w / 2 + bar / 2), 0, zc}, {bar, h + 2 * bar, t}, 0.01f);
    for (float y : {-1.f, 1.f}) b.bevelBox({0, y * (h / 2 + bar / 2), zc}, {w + 2 * bar, bar, t}, 0.01f);
    // The cord it hangs by, up to a nail.
    b.tube({-w * 0.3f, h / 2 + bar, 0.008f}, {0, h / 2 + bar + 0.12f, 0.008f}, 0.003f, 0.003f, 4);
    b.tube({w * 0.3f, h / 2 + bar, 0.008f}, {0, h / 2 + bar + 0.12f, 0.008f}, 0.003f, 0.003f, 4);
    m.overlays = {{"canvas", "dark oil painting"}};
}

// The painting: its material paints the sitter on the face's own uv, which
// run in metres from the lower left corner.
void canvas(MeshBuilder& b, MeshData&) {
    b.box({0, 0, 0.012f}, {0.5f, 0.62f, 0.004f});
}

// Cobwebs in a corner under the ceiling: threads fanning out from the
// corner along both walls and the ceiling, with sagging rings across them.
// Origin at the corner; the room lies towards +x and +z, below.
void cobweb(MeshBuilder& b, MeshData&) {
    const int spokes = 6, rings = 4;
    std::vector<Vec3> tips;
    for (int i = 0; i < spokes; ++i) {
        const float a = 0.5f * kPi * i / (spokes - 1);
        tips.push_back(Vec3{0.6f * std::cos(a), -0.12f - 0.3f * std::sin(a * 2), 0.6f * std::sin(a)} * (0.8f + 0.2f * (i % 2)));
    }
    for (const Vec3& tip : tips) b.tube({0, 0, 0}, tip, 0.002f, 0.0015f, 3, false, false);
    for (int r = 1; r <= rings; ++r) {
        const float f = static_cast<float>(r) / (rings + 0.5f);
        std::vector<Vec3> ring;
        for (std::size_t i = 0; i < tips.size(); ++i) {
            ring.push_back(tips[i] * f + Vec3{0, -0.03f * f, 0});
            if (i + 1 < tips.size()) ring.push_back((tips[i] + tips[i + 1]) * (0.5f * f) + Vec3{0, -0.06f * f, 0});
        }
        b.sweep(ring, 0.0018f, 3, false, false);
    }
}

// A heap of old books on the floor, one fallen open against it.
void books(MeshBuilder& b, MeshData&) {
    const float sizes[4][3] = {{0.24f, 0.05f, 0.17f}, {0.21f, 0.04f, 0.15f}, {0.26f, 0.06f, 0.19f}, {0.18f, 0.035f, 0.13f}};
    float y = 0;
    for (int i = 0; i < 4; ++i) {
        b.bevelBox({0.01f * (i % 2 ? 1 : -1), y + sizes[i][1] / 2, 0}, {sizes[i][0], sizes[i][1], sizes[i][2]}, 0.005f, Mat3::rotY(i * 23.f - 20));
        y += sizes[i][1];
    }
    b.bevelBox({0.2f, 0.09f, 0.05f}, {0.03f, 0.24f, 0.17f}, 0.005f, Mat3::rotY(15) * Mat3::rotZ(-20));
}

// Two bottles, one standing and one on its side.
void bottles(MeshBuilder& b, MeshData&) {
    const auto bottle = [&](Vec3 base, Vec3 axis) {
        b.lathe(base, axis, {{0, 0}, {0.035f, 0.002f}, {0.037f, 0.02f}, {0.036f, 0.17f}, {0.03f, 0.2f}, {0.013f, 0.23f}, {0.012f, 0.28f}, {0.014f, 0.285f}, {0, 0.286f}}, 10);
    };
    bottle({0, 0, 0}, {0, 1, 0});
    bottle({0.12f, 0.036f, 0.1f}, normalized(Vec3{1, 0, 0.4f}));
}

struct Entry {
    const char* name;
    void (*build)(MeshBuilder&, MeshData&);
};

const Entry kMeshes[] = {
    {"cube", cube},
    {"cylinder", cylinder},
    {"sphere", sphere},
    {"quad", quad},
    {"room walls", roomWalls},
    {"bulb", bulb},
    {"key", key},
    {"hammer", hammer},
    {"hammer handle", hammerHandle},
    {"screwdriver", screwdriver},
    {"screwdriver shank", screwdriverShank},
    {"letter", letter},
    {"battery", battery},
    {"flashlight", flashlight},
    {"hand", handModel},
    {"monster", monster},
    {"monster eyes", monsterEyes},
    {"monster rags", monsterRags},
    {"boy", boy},
    {"ghost", ghost},
    {"table", table},
    {"side table", sideTable},
    {"bed", bed},
    {"wardrobe", wardrobe},
    {"wardrobe door", wardrobeDoor},
    {"drawers", drawers},
    {"drawer", drawer},
    {"chest", chest},
    {"treasure", treasure},
    {"treasure jewels", treasureJewels},
    {"door", door},
    {"padlock", padlock},
    {"shackle", shackle},
    {"screw plate", screwPlate},
    {"door frame", doorFrame},
    {"window", window},
    {"window panes", windowPanes},
    {"moon shaft", moonShaft},
    {"chair", chair},
    {"picture frame", pictureFrame},
    {"canvas", canvas},
    {"cobweb", cobweb},
    {"books", books},
    {"bottles", bottles},
    // Out of doors: the houses, round them, the sky, the vehicles.
    {"farmhouse", outdoor::farmhouse},
    {"farmhouse roof", outdoor::farmhouseRoof},
    {"farmhouse trim", outdoor::farmhouseTrim},
    {"farmhouse glass", outdoor::farmhouseGlass},
    {"farmhouse brick", outdoor::farmhouseBrick},
    {"school", outdoor::school},
    {"school roof", outdoor::schoolRoof},
    {"school trim", outdoor::schoolTrim},
    {"school glass", outdoor::schoolGlass},
    {"picket fence", outdoor::picketFence},
    {"dead tree", outdoor::deadTree},
    {"night sky", outdoor::nightSky},
    {"farm truck", outdoor::farmTruck},
    {"buggy", outdoor::buggy},
    {"pickup", outdoor::pickup},
    {"sports car", outdoor::sportsCar},
#define FK_VEHICLE_PARTS(name, index)                                                                              \
    {name " glass", [](MeshBuilder& b, MeshData&) { outdoor::vehiclePart(b, index, outdoor::VehiclePart::Glass); }}, \
    {name " lamps", [](MeshBuilder& b, MeshData&) { outdoor::vehiclePart(b, index, outdoor::VehiclePart::Lamps); }}, \
    {name " tail lamps", [](MeshBuilder& b, MeshData&) { outdoor::vehiclePart(b, index, outdoor::VehiclePart::TailLamps); }}, \
    {name " tyres", [](MeshBuilder& b, MeshData&) { outdoor::vehiclePart(b, index, outdoor::VehiclePart::Tyres); }}, \
    {name " chrome", [](MeshBuilder& b, MeshData&) { outdoor::vehiclePart(b, index, outdoor::VehiclePart::Chrome); }},
    FK_VEHICLE_PARTS("farm truck", 0)
    FK_VEHICLE_PARTS("buggy", 1)
    FK_VEHICLE_PARTS("pickup", 2)
    FK_VEHICLE_PARTS("sports car", 3)
#undef FK_VEHICLE_PARTS
};

const Entry* findEntry(std::string_view name) {
    for (const Entry& e : kMeshes)
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace

MeshData roomWallsOver(const std::vector<Box3>& solid, Vec3 inset) {
    constexpr float touch = 1e-3f;  // how near the face a box counts as behind it
    MeshData m;
    MeshBuilder b(m);
    for (const int axis : {0, 2}) {
        const int along = 2 - axis;  // the face's horizontal direction
        for (const float side : {-1.0f, 1.0f}) {
            const float plane = side * 0.5f;
            // Where boxes stand behind the face: rectangles of (along, up).
            struct Span {
                float u0, u1, y0, y1;
            };
            std::vector<Span> behind;
            for (const Box3& box : solid) {
                const float middle = (box.min[axis] + box.max[axis]) * 0.5f;
                if (box.min[axis] > plane + touch || box.max[axis] < plane - touch || side * (middle - plane) <= 0) continue;
                const Span s{std::max(box.min[along], -0.5f), std::min(box.max[along], 0.5f), std::max(box.min.y, -0.5f),
                             std::min(box.max.y, 0.5f)};
                if (s.u1 > s.u0 + 1e-6f && s.y1 > s.y0 + 1e-6f) behind.push_back(s);
            }
            if (behind.empty()) behind.push_back({-0.5f, 0.5f, -0.5f, 0.5f});
            // The face cut at every edge of those rectangles; a cell is papered
            // where a box stands behind its middle, and a row's papered cells
            // side by side make one quad.
            std::vector<float> us{-0.5f, 0.5f}, ys{-0.5f, 0.5f};
            for (const Span& s : behind) {
                us.insert(us.end(), {s.u0, s.u1});
                ys.insert(ys.end(), {s.y0, s.y1});
            }
            for (auto* cuts : {&us, &ys}) {
                std::sort(cuts->begin(), cuts->end());
                cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
            }
            Vec3 inward{};
            inward[axis] = -side;
            const auto corner = [&](float u, float y) {
                Vec3 p{};
                p[axis] = plane - side * inset[axis];
                p[along] = u;
                p.y = y;
                return p;
            };
            for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
                const float ym = (ys[j] + ys[j + 1]) * 0.5f;
                std::size_t i = 0;
                while (i + 1 < us.size()) {
                    const auto covered = [&](std::size_t k) {
                        const float um = (us[k] + us[k + 1]) * 0.5f;
                        return std::any_of(behind.begin(), behind.end(), [&](const Span& s) {
                            return um > s.u0 && um < s.u1 && ym > s.y0 && ym < s.y1;
                        });
                    };
                    if (!covered(i)) {
                        ++i;
                        continue;
                    }
                    std::size_t end = i + 1;
                    while (end + 1 < us.size() && covered(end)) ++end;
                    b.quad(corner(us[i], ys[j]), corner(us[end], ys[j]), corner(us[end], ys[j + 1]), corner(us[i], ys[j + 1]),
                           inward);
                    i = end;
                }
            }
        }
    }
    b.finish();
    m.uvFromScale = true;
    return m;
}

std::optional<MeshData> buildMesh(std::string_view name) {
    const Entry* e = findEntry(name);
    if (!e) return std::nullopt;
    MeshData m;
    MeshBuilder b(m);
    e->build(b, m);
    b.finish();
    return m;
}

bool meshKnown(std::string_view name) { return findEntry(name) != nullptr; }

const std::vector<std::string>& knownMeshNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : kMeshes) out.emplace_back(e.name);
        return out;
    }();
    return names;
}

}  // namespace fk::render
