#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/render/assets/assets.hpp"
#include "preview.hpp"

namespace fk::render {

namespace {

float areaOf(const MeshData& m, std::size_t t, Vec3* normal = nullptr) {
    const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position, c = m.vertices[m.indices[t + 2]].position;
    const Vec3 n = cross(b - a, c - a);
    if (normal) *normal = normalized(n);
    return length(n) * 0.5f;
}

}  // namespace

// ---- meshes ------------------------------------------------------------------

TEST(Meshes, EveryModelIsWellFormed) {
    ASSERT_GE(knownMeshNames().size(), 26u);
    for (const std::string& name : knownMeshNames()) {
        SCOPED_TRACE(name);
        auto m = buildMesh(name);
        ASSERT_TRUE(m);
        ASSERT_FALSE(m->indices.empty());
        ASSERT_EQ(m->indices.size() % 3, 0u);
        for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size());
        for (const Vertex& v : m->vertices) {
            ASSERT_NEAR(length(v.normal), 1.f, 1e-3f);
            ASSERT_TRUE(std::isfinite(v.uv.x) && std::isfinite(v.uv.y));
            for (int a = 0; a < 3; ++a) {
                ASSERT_GE(v.position[a], m->boundsMin[a] - 1e-5f);
                ASSERT_LE(v.position[a], m->boundsMax[a] + 1e-5f);
            }
        }
        // The bounds span something on at least two axes (a quad is flat), all finite.
        int spanned = 0;
        for (int a = 0; a < 3; ++a) spanned += m->boundsMax[a] - m->boundsMin[a] > 1e-3f;
        EXPECT_GE(spanned, name == "quad" ? 2 : 3);
        // Each triangle winds as its normals say: its face normal leans the same way.
        float agree = 0, total = 0;
        for (std::size_t t = 0; t < m->indices.size(); t += 3) {
            Vec3 face;
            const float area = areaOf(*m, t, &face);
            const Vec3 n = m->vertices[m->indices[t]].normal + m->vertices[m->indices[t + 1]].normal + m->vertices[m->indices[t + 2]].normal;
            total += area;
            if (dot(face, n) > 0) agree += area;
        }
        EXPECT_GT(agree / total, 0.999f);
        // Parts cover whole triangles inside the index list, without overlapping.
        uint32_t lastEnd = 0;
        for (const MeshPart& p : m->parts) {
            EXPECT_EQ(p.firstIndex % 3, 0u) << p.name;
            EXPECT_EQ(p.indexCount % 3, 0u) << p.name;
            EXPECT_GT(p.indexCount, 0u) << p.name;
            EXPECT_GE(p.firstIndex, lastEnd) << p.name;
            EXPECT_LE(p.firstIndex + p.indexCount, m->indices.size()) << p.name;
            EXPECT_NEAR(length(p.axis), 1.f, 1e-4f) << p.name;
            lastEnd = p.firstIndex + p.indexCount;
        }
        EXPECT_LE(m->parts.size(), static_cast<std::size_t>(kMaxMeshParts));
    }
    EXPECT_FALSE(buildMesh("no such mesh"));
    EXPECT_FALSE(meshKnown(""));
}

namespace {
// Looking at a mesh along an axis (orthographic, 64 x 64 rays across its
// bounds), the share of the nearest surfaces that face the eye.
float facingShare(const MeshData& m, int axis, float sign) {
    const int n = 64;
    std::vector<float> depth(n * n, 1e30f);
    std::vector<char> facing(n * n, 0);
    const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
    const float u0 = m.boundsMin[ua], v0 = m.boundsMin[va];
    const float du = std::max(1e-4f, m.boundsMax[ua] - u0), dv = std::max(1e-4f, m.boundsMax[va] - v0);
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const Vec3 q = m.vertices[m.indices[t + k]].position;
            p[k] = {(q[ua] - u0) / du * n, (q[va] - v0) / dv * n, -sign * q[axis]};  // smaller is nearer the eye
        }
        Vec3 face;
        areaOf(m, t, &face);
        const bool towards = face[axis] * sign > 0;
        const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        if (std::fabs(area) < 1e-12f) continue;
        const int x0 = std::max(0, static_cast<int>(std::min({p[0].x, p[1].x, p[2].x}))), x1 = std::min(n - 1, static_cast<int>(std::max({p[0].x, p[1].x, p[2].x})));
        const int y0 = std::max(0, static_cast<int>(std::min({p[0].y, p[1].y, p[2].y}))), y1 = std::min(n - 1, static_cast<int>(std::max({p[0].y, p[1].y, p[2].y})));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float w0 = ((p[1].x - px) * (p[2].y - py) - (p[1].y - py) * (p[2].x - px)) / area;
                const float w1 = ((p[2].x - px) * (p[0].y - py) - (p[2].y - py) * (p[0].x - px)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const float z = w0 * p[0].z + w1 * p[1].z + w2 * p[2].z;
                if (z < depth[y * n + x]) depth[y * n + x] = z, facing[y * n + x] = towards;
            }
    }
    int hit = 0, towards = 0;
    for (int i = 0; i < n * n; ++i)
        if (depth[i] < 1e29f) ++hit, towards += facing[i];
    return hit ? static_cast<float>(towards) / hit : 1.f;
}
}  // namespace

// Normals point out of a model: seen from far away along each axis, the
// surface nearest the eye faces it. Room walls and the sky are seen from
// inside instead.
TEST(Meshes, NormalsFaceOutwards) {
    for (const std::string& name : knownMeshNames()) {
        SCOPED_TRACE(name);
        auto m = buildMesh(name);
        ASSERT_TRUE(m);
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {-1.f, 1.f}) {
                if (name == "quad" && !(axis == 2 && sign < 0)) continue;  // one-sided, facing -z
                if (name == "moon shaft") continue;                          // light in the air, seen from both sides
                if (name == "room walls" && axis == 1) continue;            // open at top and bottom
                const float share = facingShare(*m, axis, sign);
                if (name == "room walls" || name == "night sky") EXPECT_LT(share, 0.05f) << "axis " << axis << sign;
                else EXPECT_GT(share, 0.95f) << "axis " << axis << sign;
            }
    }
}

TEST(Meshes, PosesMoveThePartsTheStatesName) {
    auto monster = buildMesh("monster");
    ASSERT_TRUE(monster);
    auto index = [&](const MeshData& m, const char* part) {
        for (std::size_t i = 0; i < m.parts.size(); ++i)
            if (m.parts[i].name == part) return static_cast<int>(i);
        return -1;
    };
    const int left = index(*monster, "left leg"), right = index(*monster, "right leg"), arm = index(*monster, "right arm");
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    ASSERT_GE(arm, 0);
    // Walking: the legs swing against each other, and keep swinging.
    const Pose a = poseAt("monster", *monster, "Walk", 0.25f), b = poseAt("monster", *monster, "Walk", 0.8f);
    EXPECT_GT(std::fabs(a.parts[left].angle), 5.f);
    EXPECT_NEAR(a.parts[left].angle, -a.parts[right].angle, 1e-4f);
    EXPECT_LT(a.parts[left].angle * b.parts[left].angle, 0.f);
    // Attacking: the arm is raised well forward.
    EXPECT_LT(poseAt("monster", *monster, "Attack", 1.f).parts[arm].angle, -60.f);
    // An unknown state stands still.
    const Pose rest = poseAt("monster", *monster, "Dance", 1.f);
    for (const PartPose& p : rest.parts) EXPECT_EQ(p.angle, 0.f);
    EXPECT_EQ(rest.root.angle, 0.f);
    // The chest's lid rises about its back edge and stays open.
    auto chest = buildMesh("chest");
    const int lid = index(*chest, "lid");
    ASSERT_GE(lid, 0);
    EXPECT_EQ(poseAt("chest", *chest, "open", 0).parts[lid].angle, 0.f);
    EXPECT_LT(poseAt("chest", *chest, "open", 3).parts[lid].angle, -90.f);
    EXPECT_EQ(poseAt("chest", *chest, "open", 3).parts[lid].angle, poseAt("chest", *chest, "open", 9).parts[lid].angle);
    auto drawer = buildMesh("drawer");
    EXPECT_GT(poseAt("drawer", *drawer, "daraz", 2).root.offset.z, 0.2f);
}

// A model's overlays (the monster's eyes and rags) are drawn with its pose:
// each overlay's parts stand at the same places in its list as the model's
// parts of those names, turning about the same pivots, and its material is known.
TEST(Meshes, OverlaysMoveWithTheirModelsParts) {
    int overlays = 0;
    for (const std::string& name : knownMeshNames()) {
        auto model = buildMesh(name);
        ASSERT_TRUE(model) << name;
        for (const auto& [meshName, material] : model->overlays) {
            SCOPED_TRACE(name + " with " + meshName);
            ++overlays;
            EXPECT_TRUE(materialKnown(material)) << material;
            auto overlay = buildMesh(meshName);
            ASSERT_TRUE(overlay);
            EXPECT_FALSE(overlay->indices.empty());
            EXPECT_TRUE(overlay->overlays.empty()) << "an overlay of an overlay is never drawn";
            for (std::size_t i = 0; i < overlay->parts.size(); ++i) {
                ASSERT_LT(i, model->parts.size()) << overlay->parts[i].name;
                EXPECT_EQ(overlay->parts[i].name, model->parts[i].name);
                EXPECT_LT(length(overlay->parts[i].pivot - model->parts[i].pivot), 1e-5f);
                EXPECT_LT(length(overlay->parts[i].axis - model->parts[i].axis), 1e-5f);
            }
        }
    }
    EXPECT_GE(overlays, 2);
    // The monster's eyes sit on the front of its head, above its shoulders.
    auto eyes = buildMesh("monster eyes");
    auto monster = buildMesh("monster");
    ASSERT_TRUE(eyes && monster);
    EXPECT_GT(eyes->boundsMin.y, 1.8f);
    EXPECT_GT(eyes->boundsMax.z, monster->boundsMax.z - 0.25f);
}

// The monster must read as tall and thin in a beam: its silhouette from the
// front is far taller than wide and fills little of its box.
TEST(Meshes, TheMonsterIsTallAndGaunt) {
    auto m = buildMesh("monster");
    ASSERT_TRUE(m);
    const Vec3 size = m->boundsMax - m->boundsMin;
    EXPECT_GT(size.y, 2.0f);
    EXPECT_GT(size.y, 2.5f * size.x);
    const Image img = renderMesh(*m, {1, 1, 1}, 200, 0, 0, nullptr);
    int lit = 0;
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) lit += img.rgba[i] > 40;
    const float fill = static_cast<float>(lit) / (200 * 200);
    EXPECT_GT(fill, 0.03f);
    EXPECT_LT(fill, 0.2f);
}

// ---- materials ---------------------------------------------------------------

// Whether a triangle of the mesh covers a point of its plane, and which way
// that triangle faces.
bool covers(const MeshData& m, Vec3 p, Vec3* facing = nullptr) {
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                   c = m.vertices[m.indices[t + 2]].position;
        const Vec3 n = cross(b - a, c - a);
        if (std::abs(dot(normalized(n), p - a)) > 1e-4f) continue;
        if (dot(cross(b - a, p - a), n) >= 0 && dot(cross(c - b, p - b), n) >= 0 && dot(cross(a - c, p - c), n) >= 0) {
            if (facing) *facing = m.vertices[m.indices[t]].normal;
            return true;
        }
    }
    return false;
}

TEST(Meshes, RoomPaperLinesTheWallsAndLeavesTheDoorwaysOpen) {
    // A room 6 m wide seen in its unit box: the wall at x = -0.5 stands in two
    // pieces with a doorway between them (z from -0.1 to 0.15, under a lintel
    // from y = 0.25 up); the wall at x = +0.5 is one box; a table stands in
    // the room and a box stands beyond the wall at z = +0.5 without touching it.
    const float t = 0.5f / 6;  // walls half a metre thick
    const std::vector<Box3> solid = {
        {{-0.5f - t, -0.5f, -0.6f}, {-0.5f, 0.5f, -0.1f}},  {{-0.5f - t, -0.5f, 0.15f}, {-0.5f, 0.5f, 0.6f}},
        {{-0.5f - t, 0.25f, -0.1f}, {-0.5f, 0.5f, 0.15f}},  {{0.5f, -0.5f, -0.6f}, {0.5f + t, 0.5f, 0.6f}},
        {{-0.1f, -0.5f, -0.1f}, {0.1f, -0.35f, 0.1f}},      {{-0.2f, -0.5f, 0.6f}, {0.2f, 0.5f, 0.7f}},
    };
    const MeshData paper = roomWallsOver(solid);
    Vec3 facing;
    EXPECT_FALSE(covers(paper, {-0.5f, 0.0f, 0.0f})) << "the doorway is papered over";
    EXPECT_TRUE(covers(paper, {-0.5f, 0.4f, 0.0f})) << "the lintel over the doorway is bare";
    EXPECT_TRUE(covers(paper, {-0.5f, 0.0f, -0.3f}, &facing)) << "the wall beside the doorway is bare";
    EXPECT_GT(facing.x, 0.9f) << "the paper faces into the room";
    EXPECT_TRUE(covers(paper, {0.5f, 0.0f, 0.0f}, &facing));
    EXPECT_LT(facing.x, -0.9f);
    // The walls with nothing behind them keep their paper whole: the box
    // beyond z = +0.5 does not touch it, and the table stands inside.
    EXPECT_TRUE(covers(paper, {0.0f, 0.0f, 0.5f}));
    EXPECT_TRUE(covers(paper, {0.3f, -0.45f, -0.5f}));
    EXPECT_FALSE(covers(paper, {0.0f, -0.5f, 0.0f})) << "no floor";
    // Without any boxes it is the whole paper of four walls.
    const MeshData whole = roomWallsOver({});
    EXPECT_EQ(whole.indices.size(), 4u * 6);
    EXPECT_TRUE(covers(whole, {-0.5f, 0.0f, 0.0f}));
    // Set in from the walls it lines, so the two never share a depth.
    const MeshData setIn = roomWallsOver(solid, {0.01f, 0.0f, 0.02f});
    EXPECT_FALSE(covers(setIn, {-0.5f, 0.0f, -0.3f}));
    EXPECT_TRUE(covers(setIn, {-0.49f, 0.0f, -0.3f}));
    EXPECT_TRUE(covers(setIn, {0.0f, 0.0f, 0.48f}));
    EXPECT_FALSE(covers(setIn, {-0.49f, 0.0f, 0.0f})) << "the doorway is papered over";
}

TEST(Materials, EveryMaterialIsSaneAndDistinct) {
    const auto& names = knownMaterialNames();
    ASSERT_GE(names.size(), 75u);
    std::set<std::vector<float>> seen;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto p = materialFor(name);
        ASSERT_TRUE(p);
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(p->baseColor[k], 0.f);
            EXPECT_LE(p->baseColor[k], 1.f);
            EXPECT_GE(p->secondColor[k], 0.f);
            EXPECT_LE(p->secondColor[k], 1.f);
        }
        EXPECT_GT(p->alpha, 0.f);
        EXPECT_LE(p->alpha, 1.f);
        EXPECT_GT(p->patternScale, 0.f);
        EXPECT_GE(p->roughness, 0.f);
        EXPECT_LE(p->roughness, 1.f);
        const std::vector<float> key{p->baseColor.x, p->baseColor.y, p->baseColor.z, p->secondColor.x, p->secondColor.y, p->secondColor.z,
                                     static_cast<float>(p->pattern), static_cast<float>(p->variant)};
        EXPECT_TRUE(seen.insert(key).second) << "looks the same as another material";
    }
    EXPECT_FALSE(materialFor("no such material"));
}

// What the names promise: plaster is pale and patterned as plaster, dark
// walnut is dark wood, glass lets light through, brass is a metal.
TEST(Materials, NamesLookLikeWhatTheySay) {
    auto lum = [](Vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; };
    const auto plaster = *materialFor("old plaster"), walnut = *materialFor("dark walnut"), glass = *materialFor("dusty glass"), brass = *materialFor("brass");
    EXPECT_EQ(plaster.pattern, Pattern::Plaster);
    EXPECT_EQ(walnut.pattern, Pattern::Wood);
    EXPECT_GT(lum(plaster.baseColor), 3 * lum(walnut.baseColor));
    EXPECT_LT(lum(walnut.baseColor), 0.05f);
    EXPECT_GT(walnut.baseColor.x, walnut.baseColor.z);  // brown, not grey
    EXPECT_LT(glass.alpha, 1.f);
    EXPECT_GT(brass.metallic, 0.5f);
    EXPECT_EQ(materialFor("bare brick")->pattern, Pattern::Brick);
    EXPECT_EQ(materialFor("faded roses")->pattern, Pattern::Wallpaper);
}

#ifdef FIVEKEYS_GLSLANG
// The pattern code compiles as GLSL ES 3.00 inside a fragment shader.
TEST(Materials, PatternShaderCompilesAsGlslEs300) {
    const std::string dir = std::string(FIVEKEYS_SCREENS_DIR) + "/../../test-tmp";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/material_patterns.frag";
    {
        std::ofstream out(file);
        out << "#version 300 es\nprecision highp float;\nprecision highp int;\n" << hashGlsl() << materialPatternGlsl()
            << "\nin vec2 vUv;\nin vec3 vWorld;\nin vec3 vNormal;\nuniform int uPattern;\nuniform int uVariant;\nuniform vec3 uBase;\nuniform vec3 uSecond;\n"
               "uniform float uScale;\nout vec4 fragColor;\nvoid main() {\n  float r; float a;\n"
               "  vec2 uv = vUv + boxProjectedUv(vWorld, vNormal);\n"
               "  vec3 c = materialPattern(uPattern, uVariant, uBase, uSecond, uScale, uv, vWorld, r, a);\n"
               "  fragColor = vec4(c * r, a);\n}\n";
    }
    const std::string log = dir + "/material_patterns.log";
    const int status = std::system((std::string(FIVEKEYS_GLSLANG) + " " + file + " > " + log + " 2>&1").c_str());
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << output;
}
#endif

// ---- sprites -----------------------------------------------------------------

namespace {
struct Coverage {
    int opaque = 0, partial = 0, clear = 0;
};
Coverage coverage(const Image& img) {
    Coverage c;
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) {
        const uint8_t a = img.rgba[i];
        if (a == 0) ++c.clear;
        else if (a == 255) ++c.opaque;
        else ++c.partial;
    }
    return c;
}
int differingPixels(const Image& a, const Image& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 4; ++k) d += std::abs(a.rgba[i + k] - b.rgba[i + k]);
        n += d > 24;
    }
    return n;
}
}  // namespace

TEST(Sprites, EverySpriteDrawsSomethingAtAnySize) {
    ASSERT_GE(knownSpriteNames().size(), 80u);
    for (const std::string& name : knownSpriteNames()) {
        SCOPED_TRACE(name);
        for (auto [w, h] : {std::pair{96, 96}, std::pair{300, 60}, std::pair{7, 5}}) {
            const bool square = w == h;
            auto img = drawSprite(name, w, h);
            ASSERT_TRUE(img);
            ASSERT_EQ(img->width, w);
            ASSERT_EQ(img->height, h);
            ASSERT_EQ(img->rgba.size(), static_cast<std::size_t>(w) * h * 4);
            if (!square) continue;
            const Coverage c = coverage(*img);
            // Something is drawn (the touch area is meant to be all but invisible).
            EXPECT_GT(c.opaque + c.partial, w * h / (name == "wheel-touch-area" || name == "ui/empty" ? 200 : 40));
        }
    }
    EXPECT_FALSE(drawSprite("no such sprite", 64, 64));
    EXPECT_FALSE(drawSprite("ui/hand", 0, 64));
    EXPECT_FALSE(drawSprite("ui/hand", 64, -1));
    EXPECT_FALSE(drawSprite("ui/hand", 5000, 64));
}

// Icons have soft edges: many pixels part-covered along their outlines, and
// no hard stair-steps from nothing to full.
TEST(Sprites, EdgesAreAntialiased) {
    for (const char* name : {"ui/pickup", "ui/pause", "arrow-left", "padlock", "ui/key icon", "ui/dot"}) {
        SCOPED_TRACE(name);
        auto img = drawSprite(name, 128, 128);
        ASSERT_TRUE(img);
        const Coverage c = coverage(*img);
        EXPECT_GT(c.partial, 100);
        // Along a row through the middle, alpha never jumps from 0 to 255 between neighbours.
        int jumps = 0;
        for (int y = 20; y < 108; y += 8)
            for (int x = 1; x < 128; ++x) {
                const int a0 = img->rgba[(static_cast<std::size_t>(y) * 128 + x - 1) * 4 + 3], a1 = img->rgba[(static_cast<std::size_t>(y) * 128 + x) * 4 + 3];
                jumps += std::abs(a1 - a0) > 250;
            }
        EXPECT_EQ(jumps, 0);
    }
}

// What any player reads as pause: two tall bars of light ink side by side
// with a clear gap between them, in the middle of the button.
bool looksLikePause(const Image& img) {
    const int x0 = img.width / 5, x1 = img.width - img.width / 5, y0 = img.height / 5, y1 = img.height - img.height / 5;
    auto ink = [&](int x, int y) {
        const uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
        return p[3] > 128 && 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] > 150;
    };
    std::vector<int> column(img.width, 0);
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) column[x] += ink(x, y);
    const int tall = (y1 - y0) * 3 / 10;
    struct Run {
        int from, to;
    };
    std::vector<Run> runs;
    for (int x = x0; x < x1; ++x) {
        if (column[x] < tall) continue;
        if (!runs.empty() && runs.back().to == x - 1) runs.back().to = x;
        else runs.push_back({x, x});
    }
    if (runs.size() != 2) return false;
    for (const Run& r : runs)
        if (r.to - r.from + 1 > img.width / 4) return false;  // a block, not a bar
    const int gap = runs[1].from - runs[0].to - 1;
    if (gap < img.width / 12) return false;
    for (int x = runs[0].to + 1; x < runs[1].from; ++x)
        if (column[x] > (y1 - y0) / 10) return false;  // something stands between them
    return true;
}

// The kit's key to hold still is no pause: the game goes on while the player
// stands, and one who took it for a pause would be caught. It must not look
// like the drive's pause button, which is one.
TEST(Sprites, TheKitsHoldStillKeyDoesNotLookLikeAPause) {
    for (int size : {64, 100, 150}) {
        SCOPED_TRACE(size);
        auto pause = drawSprite("button-pause", size, size);
        auto still = drawSprite("ui/pause", size, size);
        ASSERT_TRUE(pause && still);
        EXPECT_TRUE(looksLikePause(*pause)) << "the drive's pause lost its two bars: the test no longer sees a pause";
        EXPECT_FALSE(looksLikePause(*still)) << "the kit's hold-still key looks like a pause";
        EXPECT_GT(differingPixels(*pause, *still), size * size / 10) << "the two keys look alike";
    }
}

TEST(Sprites, TheBatteryGaugeShowsFiveDistinctStates) {
    std::vector<Image> states;
    for (int i = 0; i <= 4; ++i) {
        auto img = drawSprite("ui/battery " + std::to_string(i), 120, 60);
        ASSERT_TRUE(img);
        states.push_back(*img);
    }
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) EXPECT_GT(differingPixels(states[i], states[j]), 150) << i << " vs " << j;
    // Fuller is greener: count the green bar pixels.
    auto green = [](const Image& img) {
        int n = 0;
        for (std::size_t i = 0; i < img.rgba.size(); i += 4) n += img.rgba[i + 1] > img.rgba[i] + 30 && img.rgba[i + 3] > 128;
        return n;
    };
    EXPECT_EQ(green(states[0]), 0);
    EXPECT_LT(green(states[3]), green(states[4]));
}

TEST(Sprites, BackdropsAreDarkOpaqueScenesWithALight) {
    for (const char* name : {"house at night", "stairs", "dark hallway", "cellar door", "garage-backdrop"}) {
        SCOPED_TRACE(name);
        auto img = drawSprite(name, 320, 180);
        ASSERT_TRUE(img);
        double sum = 0;
        int bright = 0;
        for (std::size_t i = 0; i < img->rgba.size(); i += 4) {
            ASSERT_EQ(img->rgba[i + 3], 255);
            const int l = (img->rgba[i] * 3 + img->rgba[i + 1] * 6 + img->rgba[i + 2]) / 10;
            sum += l;
            bright += l > 140;
        }
        const double mean = sum / (320 * 180);
        EXPECT_LT(mean, 60);  // dark and moody
        EXPECT_GT(mean, 3);   // but not a black frame
        EXPECT_GT(bright, 20);  // something glows: a moon, a window, a door ajar
    }
}

// ---- text --------------------------------------------------------------------

TEST(Font, DecodesUtf8AndRefusesMalformedBytes) {
    struct Case {
        std::string bytes;
        std::vector<char32_t> expect;
    };
    const Case cases[] = {
        {"Az", {U'A', U'z'}},
        {"\xC3\xA9", {0xE9}},                    // é
        {"\xD0\x96", {0x416}},                   // Ж
        {"\xE2\x80\x94", {0x2014}},              // an em dash
        {"\xF0\x9F\x94\x91", {0x1F511}},         // four bytes
        {"\xC3", {0xFFFD}},                      // cut short
        {"\xE2\x80", {0xFFFD, 0xFFFD}},          // cut short, then a stray continuation
        {"\x80z", {0xFFFD, U'z'}},               // a lone continuation byte
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},          // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
        {"\xFF", {0xFFFD}},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> got;
        for (std::size_t i = 0; i < c.bytes.size();) got.push_back(nextCodepoint(c.bytes, i));
        EXPECT_EQ(got, c.expect) << c.bytes;
    }
}

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { font_ = new FontAtlas(*FontAtlas::bake(48)); }
    static void TearDownTestSuite() { delete font_; }
    static FontAtlas* font_;
};
FontAtlas* FontTest::font_ = nullptr;

TEST_F(FontTest, CoversTheGamesAlphabets) {
    for (char32_t c : {U'a', U'Z', U'é', U'ñ', U'ü', U'ß', U'ç', U'ã', U'Ğ', U'ğ', U'İ', U'ı', U'Ş', U'ş', U'Ж', U'я', U'Ё', U'Ω', U'—', U'…', U'«', U'€'})
        EXPECT_TRUE(font_->covers(c)) << static_cast<uint32_t>(c);
    EXPECT_FALSE(font_->covers(0x4E00));  // no CJK: Japanese is switched off
    // The atlas holds real glyphs.
    int inked = 0;
    for (uint8_t p : font_->pixels()) inked += p > 128;
    EXPECT_GT(inked, 20000);
}

TEST_F(FontTest, LaysOutLinesWrappedAndAligned) {
    TextLayout l;
    font_->layout("Hello", 40, 0, TextAlign::Left, l);
    ASSERT_EQ(l.quads.size(), 5u);
    EXPECT_EQ(l.lines, 1);
    for (std::size_t i = 1; i < l.quads.size(); ++i) EXPECT_GT(l.quads[i].x0, l.quads[i - 1].x0);
    EXPECT_NEAR(l.height, 40 * 1.164f, 4);  // DejaVu's line is about 1.16 of its size
    const float oneLine = l.width;
    // Twice as tall, twice as wide.
    font_->layout("Hello", 80, 0, TextAlign::Left, l);
    EXPECT_NEAR(l.width, 2 * oneLine, 1);
    // Wrapping at spaces keeps every glyph inside the width.
    const std::string text = "the monster is coming down the corridor and the flashlight is dying";
    font_->layout(text, 30, 300, TextAlign::Left, l);
    EXPECT_GT(l.lines, 2);
    for (const GlyphQuad& q : l.quads) EXPECT_LE(q.x1, 300.5f);
    EXPECT_LE(l.width, 300.5f);
    // Centred lines sit in the middle of the box.
    font_->layout("a\nwider line", 30, 400, TextAlign::Center, l);
    ASSERT_EQ(l.lines, 2);
    const GlyphQuad& a = l.quads.front();
    EXPECT_NEAR((a.x0 + a.x1) / 2, 200, 4);
    float lo = 1e9f, hi = -1e9f;
    for (std::size_t i = 1; i < l.quads.size(); ++i) lo = std::min(lo, l.quads[i].x0), hi = std::max(hi, l.quads[i].x1);
    EXPECT_NEAR((lo + hi) / 2, 200, 4);
    EXPECT_GT(l.quads.back().y0, a.y1 - 5);
    // Right-aligned text ends at the box's edge.
    font_->layout("end", 30, 400, TextAlign::Right, l);
    EXPECT_NEAR(l.quads.back().x1, 400, 4);
    // Characters the font lacks and broken bytes still take a place.
    font_->layout("\xE4\xB8\x80\xFF", 30, 0, TextAlign::Left, l);
    EXPECT_EQ(l.quads.size(), 2u);
    font_->layout("", 30, 0, TextAlign::Left, l);
    EXPECT_TRUE(l.quads.empty());
}

TEST_F(FontTest, AKeptLayoutAllocatesNothingOnceGrown) {
    TextLayout l;
    font_->layout("Battery 100%", 36, 0, TextAlign::Center, l);
    const auto* quads = l.quads.data();
    const auto* lines = l.lineSpans.data();
    for (int i = 0; i < 100; ++i) font_->layout("Battery " + std::to_string(i) + "%", 36, 0, TextAlign::Center, l);
    EXPECT_EQ(l.quads.data(), quads);
    EXPECT_EQ(l.lineSpans.data(), lines);
}

TEST(Png, WritesAPictureAndRefusesABrokenOne) {
    const std::string dir = std::string(FIVEKEYS_SCREENS_DIR) + "/../../test-tmp";
    std::filesystem::create_directories(dir);
    Image img{4, 2, std::vector<uint8_t>(32, 200)};
    EXPECT_TRUE(writePng(dir + "/tiny.png", img));
    EXPECT_GT(std::filesystem::file_size(dir + "/tiny.png"), 20u);
    img.rgba.resize(10);
    EXPECT_FALSE(writePng(dir + "/broken.png", img));
    EXPECT_FALSE(std::filesystem::exists(dir + "/broken.png"));
    EXPECT_FALSE(writePng(dir + "/no/such/folder/x.png", Image{1, 1, {0, 0, 0, 0}}));
}

}  // namespace fk::render
