// Pictures of every asset for a person to look at, under build/screens/assets:
// the sprite sheet, the backdrops, the font atlas with a page of text, and
// each mesh flat-shaded from three quarters (and the animated ones posed).
// The tests here measure the pictures too, so a broken one fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/render/assets/assets.hpp"
#include "platform/render/assets/mesh_builder.hpp"
#include "preview.hpp"

namespace fk::render {

namespace {

const std::string kDir = FIVEKEYS_SCREENS_DIR;

// Lays src over dst by its alpha with the top left corner at (ox, oy). Pixels that fall outside
// dst are dropped, so an offset may be negative or run past the edge.
void blit(Image& dst, const Image& src, int ox, int oy) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const int dx = ox + x, dy = oy + y;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            const uint8_t* s = &src.rgba[(static_cast<std::size_t>(y) * src.width + x) * 4];
            uint8_t* d = &dst.rgba[(static_cast<std::size_t>(dy) * dst.width + dx) * 4];
            // For example a source value of 200 at alpha 128 over a ground of 22 gives 111. The
            // result is always opaque, whatever alpha the source had.
            const float a = s[3] / 255.f;
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(s[k] * a + d[k] * (1 - a));
            d[3] = 255;
        }
}

Image filled(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // The cast comes first so that the whole product is worked out in size_t and not in int.
    Image img{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = r, img.rgba[i + 1] = g, img.rgba[i + 2] = b, img.rgba[i + 3] = 255;
    return img;
}

}  // namespace

// ---- a tiny CPU renderer for meshes ----------------------------------------

Image renderMesh(const MeshData& mesh, Vec3 colour, int size, float yawDeg, float pitchDeg, const Pose* pose) {
    // The picture is made in three steps: pose the vertices, project them without perspective,
    // then fill the triangles against a depth buffer. One colour serves the whole mesh.
    Image img = filled(size, size, 14, 15, 18);
    // Smaller depth is nearer, so the buffer starts at a value farther than any mesh here reaches.
    std::vector<float> depth(static_cast<std::size_t>(size) * size, 1e30f);
    // Posed positions and normals.
    std::vector<Vec3> pos(mesh.vertices.size()), nrm(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) pos[i] = mesh.vertices[i].position, nrm[i] = mesh.vertices[i].normal;
    if (pose) {
        // Parts are ranges of indices, while the pose moves vertices, so each vertex is first told
        // its part. A vertex used by two parts follows the later one; a vertex in none keeps -1
        // and moves with the root alone.
        std::vector<int> partOf(mesh.vertices.size(), -1);
        for (std::size_t p = 0; p < mesh.parts.size(); ++p)
            for (uint32_t k = 0; k < mesh.parts[p].indexCount; ++k) partOf[mesh.indices[mesh.parts[p].firstIndex + k]] = static_cast<int>(p);
        const Mat3 root = Mat3::axisAngle(pose->rootAxis, pose->root.angle);
        for (std::size_t i = 0; i < pos.size(); ++i) {
            if (partOf[i] >= 0) {
                const MeshPart& part = mesh.parts[static_cast<std::size_t>(partOf[i])];
                // The pose must hold an entry for each part of the mesh, in the same order.
                const PartPose& pp = pose->parts[static_cast<std::size_t>(partOf[i])];
                const Mat3 r = Mat3::axisAngle(part.axis, pp.angle);
                // Turned about the part's pivot: move the pivot to the origin, rotate, move back,
                // then add the offset. Normals are directions, so they take the rotation and
                // nothing else.
                pos[i] = r * (pos[i] - part.pivot) + part.pivot + pp.offset;
                nrm[i] = r * nrm[i];
            }
            // The root comes after the parts, so it carries them along already bent.
            pos[i] = root * (pos[i] - pose->rootPivot) + pose->rootPivot + pose->root.offset;
            nrm[i] = root * nrm[i];
        }
    }
    // The camera looks at the bounds' centre from the front (-z... +z is the model's front, so from +z).
    const Mat3 view = Mat3::rotX(pitchDeg) * Mat3::rotY(yawDeg);
    // Framing uses the mesh's stored bounds, not the posed positions, so a pose doesn't change the
    // scale; a limb that swings out of the frame is cut at the picture's edge.
    const Vec3 centre = (mesh.boundsMin + mesh.boundsMax) * 0.5f;
    // The minimum keeps the scale finite for a mesh whose bounds have no extent.
    const float radius = std::max(0.01f, length(mesh.boundsMax - mesh.boundsMin) * 0.5f);
    // The sphere round the bounds takes 92 hundredths of the width: at 300 pixels the radius is
    // 138, which leaves 12 on each side at any yaw or pitch.
    const float scale = size * 0.46f / radius;
    auto project = [&](Vec3 p) {
        // Image rows run downwards, so y is negated; z is negated so that what lies nearer the
        // camera gets the smaller depth.
        Vec3 v = view * (p - centre);
        // Seen from +z looking back towards -z: x flips so the model's right is on the left, as when facing it.
        return Vec3{size * 0.5f - v.x * scale, size * 0.5f - v.y * scale, -v.z};
    };
    const Vec3 light = normalized(Vec3{-0.4f, 0.6f, 1.0f});
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
        const Vec3 a = project(pos[ia]), b = project(pos[ib]), c = project(pos[ic]);
        // One normal for the whole triangle gives the flat shading.
        const Vec3 n = normalized(nrm[ia] + nrm[ib] + nrm[ic]);
        const Vec3 vn = view * n;
        // Facing is judged by the vertex normals, not by the order of the corners, so a mesh with
        // its normals turned inwards would show its far side.
        if (vn.z <= 0) continue;  // facing away (the camera sits on +z)
        // The light is turned back by the yaw into the model's space, where n lives. It therefore
        // follows the camera round the model, but not its pitch.
        const float lambert = std::max(0.f, dot(n, Mat3::rotY(-yawDeg) * light));
        // A floor of 0.12 keeps faces turned from the light visible against the dark ground; full
        // light gives 1.
        const float shade = 0.12f + 0.88f * lambert;
        // The triangle's box is cut to the picture, which keeps the pixel and depth indices below
        // in range.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x})))), x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y})))), y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        // Twice the signed area. Dividing by it makes the weights positive inside the triangle for
        // either winding.
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // A triangle seen edge on covers nothing, and its area would be a divisor near zero.
        if (std::fabs(area) < 1e-9f) continue;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Sampled at the pixel's centre. A centre exactly on a shared edge has a zero
                // weight and passes for both triangles, so no gap opens between them.
                const float px = x + 0.5f, py = y + 0.5f;
                const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // Without perspective, depth is linear across the picture, so the plain weighted
                // sum is exact. At equal depth the triangle drawn first stays.
                const float z = w0 * a.z + w1 * b.z + w2 * c.z;
                float& d = depth[static_cast<std::size_t>(y) * size + x];
                if (z >= d) continue;
                d = z;
                uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
                const float gamma[3] = {colour.x, colour.y, colour.z};
                // From linear light to display values: 0.5 becomes about 0.73, stored as 186. The
                // clamp matters because preview colours are brightened and may pass 1.
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(std::pow(gamma[k] * shade, 1 / 2.2f), 0.f, 1.f) * 255);
            }
    }
    return img;
}

// The colour a mesh wears in the houses, for its picture.
Vec3 previewColour(std::string_view mesh) {
    static const std::pair<const char*, const char*> wears[] = {
        {"monster", "grey hide"}, {"ghost", "translucent white"}, {"boy", "pale skin"}, {"hand", "skin"}, {"flashlight", "torch metal"}, {"hammer handle", "ash handle"}, {"screwdriver shank", "hammer steel"},
        {"key", "old brass"},     {"hammer", "hammer steel"},      {"screwdriver", "red handle"}, {"padlock", "rusty iron"}, {"shackle", "rusty iron"},
        {"screw plate", "brass"}, {"chest", "black oak"},         {"door", "painted pine"},    {"bed", "moth-eaten linen"}, {"bulb", "dusty glass"},
        {"letter", "yellowed paper"}, {"battery", "red and black"}, {"room walls", "faded roses"}, {"cube", "old plaster"}, {"cylinder", "tyre"},
    };
    // A mesh that isn't listed, or whose material isn't found, falls through to dark walnut, and
    // to plain grey if that is missing too. The factors brighten the base colours for the picture.
    for (const auto& [m, material] : wears)
        if (mesh == m)
            if (auto p = materialFor(material)) return p->baseColor * 1.6f;
    if (auto p = materialFor("dark walnut")) return p->baseColor * 2.5f;
    return {0.5f, 0.5f, 0.5f};
}

TEST(AssetPictures, WritesTheSpriteSheetBackdropsFontAndMeshes) {
    // Makes missing parent folders as well, and is content when the folder already exists; the PNG
    // files below are written into it.
    std::filesystem::create_directories(kDir);

    // Every sprite at 128 pixels on a dark ground, and again small, as a phone shows them.
    const auto& sprites = knownSpriteNames();
    const int cell = 140, cols = 10;
    // Rounded up, so a last row that is only part full still gets its space: 23 sprites in 10
    // columns need 3 rows.
    const int rows = static_cast<int>((sprites.size() + cols - 1) / cols);
    Image sheet = filled(cols * cell, rows * cell, 22, 20, 24);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const int size = 128;
        // Matches names that begin with "ui/battery"; these are drawn twice as wide as high, 128 x
        // 64.
        const bool wideSprite = sprites[i].rfind("ui/battery", 0) == 0;
        auto img = drawSprite(sprites[i], size, wideSprite ? size / 2 : size);
        ASSERT_TRUE(img) << sprites[i];
        // A margin of 6 on each side of 128 pixels fills the cell of 140 exactly.
        blit(sheet, *img, static_cast<int>(i % cols) * cell + 6, static_cast<int>(i / cols) * cell + 6);
    }
    EXPECT_TRUE(writePng(kDir + "/sprites.png", sheet));

    for (const char* name : {"house at night", "stairs", "dark hallway", "cellar door", "garage-backdrop"}) {
        auto img = drawSprite(name, 960, 540);
        ASSERT_TRUE(img);
        std::string file = name;
        // Spaces would be awkward in a file name: "house at night" is written as
        // backdrop-house-at-night.png.
        std::replace(file.begin(), file.end(), ' ', '-');
        EXPECT_TRUE(writePng(kDir + "/backdrop-" + file + ".png", *img));
    }
    // Buttons and panels at the sizes the menus show them.
    Image menus = filled(1000, 560, 10, 10, 12);
    // The panel goes down first, since each later piece is blended over what is already there.
    blit(menus, *drawSprite("panel", 960, 520), 20, 20);
    blit(menus, *drawSprite("button-play", 320, 140), 60, 60);
    blit(menus, *drawSprite("button-wide", 420, 130), 420, 60);
    blit(menus, *drawSprite("ui/button", 420, 110), 60, 240);
    blit(menus, *drawSprite("button-ok", 260, 110), 520, 240);
    blit(menus, *drawSprite("ui/small button", 110, 60), 60, 400);
    blit(menus, *drawSprite("bar-fill", 420, 30), 220, 420);
    blit(menus, *drawSprite("ui/slot", 110, 110), 700, 380);
    blit(menus, *drawSprite("drive-locked", 160, 120), 820, 380);
    EXPECT_TRUE(writePng(kDir + "/menu-pieces.png", menus));

    // The font atlas, and a page of the game's languages set with it.
    auto font = FontAtlas::bake(48);
    ASSERT_TRUE(font);
    Image atlas{font->width(), font->height(), std::vector<uint8_t>(static_cast<std::size_t>(font->width()) * font->height() * 4)};
    // The atlas has one coverage byte per pixel; it is copied to red, green and blue to make an
    // opaque grey picture.
    for (std::size_t i = 0; i < font->pixels().size(); ++i) {
        atlas.rgba[i * 4] = atlas.rgba[i * 4 + 1] = atlas.rgba[i * 4 + 2] = font->pixels()[i];
        atlas.rgba[i * 4 + 3] = 255;
    }
    EXPECT_TRUE(writePng(kDir + "/font-atlas.png", atlas));
    Image page = filled(1200, 700, 12, 12, 14);
    const char* lines[] = {"Five Keys — find the keys, free the boy.", "Español: ¿Dónde está la llave? Señor, ¡corre!",
                           "Français : où est la clé ? Déjà trop tard.", "Deutsch: Schlüssel für die Tür, größer, Straße.",
                           "Português: não há saída, coração.", "Русский: Найди ключи, беги из дома!",
                           "Türkçe: Anahtarı bul, kapıyı aç; ığdır, şişli, İstanbul.", "A long line that wraps: the monster is coming down the corridor and the flashlight is dying."};
    float y = 20;
    TextLayout layout;
    for (const char* text : lines) {
        // Wrapped at 1100, which with the left margin of 40 stays inside the page of 1200. The
        // quads are placed from the text's own corner, so the margin and y are added when the
        // pixels are written.
        font->layout(text, 34, 1100, TextAlign::Left, layout);
        for (const GlyphQuad& q : layout.quads) {
            // Nearest-pixel copy of the glyph's coverage (enough to judge the layout).
            for (int py = static_cast<int>(q.y0); py < static_cast<int>(q.y1); ++py)
                for (int px = static_cast<int>(q.x0); px < static_cast<int>(q.x1); ++px) {
                    // The pixel's centre is carried from the quad to the atlas in proportion. A
                    // quad without width or height never gets into these loops, so neither divisor
                    // is zero.
                    const float u = q.u0 + (q.u1 - q.u0) * (px + 0.5f - q.x0) / (q.x1 - q.x0);
                    const float v = q.v0 + (q.v1 - q.v0) * (py + 0.5f - q.y0) / (q.y1 - q.y0);
                    const int ax = std::clamp(static_cast<int>(u * font->width()), 0, font->width() - 1);
                    const int ay = std::clamp(static_cast<int>(v * font->height()), 0, font->height() - 1);
                    const uint8_t cov = font->pixels()[static_cast<std::size_t>(ay) * font->width() + ax];
                    const int X = 40 + px, Y = static_cast<int>(y) + py;
                    if (X < 0 || Y < 0 || X >= page.width || Y >= page.height) continue;
                    uint8_t* d = &page.rgba[(static_cast<std::size_t>(Y) * page.width + X) * 4];
                    // The brighter value wins, so where glyph boxes overlap an empty corner of one
                    // doesn't wipe out its neighbour, and uncovered pixels keep the page's ground.
                    // Full coverage gives 232, 224 and 204, a warm white.
                    d[0] = std::max(d[0], static_cast<uint8_t>(cov * 0.91f));
                    d[1] = std::max(d[1], static_cast<uint8_t>(cov * 0.88f));
                    d[2] = std::max(d[2], static_cast<uint8_t>(cov * 0.8f));
                }
        }
        y += layout.height + 16;
    }
    EXPECT_TRUE(writePng(kDir + "/font-page.png", page));

    // Every mesh, three-quarter view, in the colour it wears.
    const auto& meshes = knownMeshNames();
    const int msize = 220, mcols = 7;
    const int mrows = static_cast<int>((meshes.size() + mcols - 1) / mcols);
    Image grid = filled(mcols * msize, mrows * msize, 8, 8, 10);
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        auto m = buildMesh(meshes[i]);
        ASSERT_TRUE(m);
        // The quad faces -z, the others are seen from their fronts (+z).
        const Image img = renderMesh(*m, previewColour(meshes[i]), msize - 4, meshes[i] == "quad" ? 200.f : 30.f, 15, nullptr);
        blit(grid, img, static_cast<int>(i % mcols) * msize + 2, static_cast<int>(i / mcols) * msize + 2);
    }
    EXPECT_TRUE(writePng(kDir + "/meshes.png", grid));

    // The monster from the front, the side and posed; the chest opening.
    auto monster = buildMesh("monster");
    // Six tiles of 300 side by side; each picture's x offset below is its tile number times 300.
    Image poses = filled(6 * 300, 300, 8, 8, 10);
    const Vec3 hide = previewColour("monster");
    blit(poses, renderMesh(*monster, hide, 300, 0, 5, nullptr), 0, 0);
    blit(poses, renderMesh(*monster, hide, 300, 90, 5, nullptr), 300, 0);
    // Poses are kept in named variables because renderMesh takes a pointer. Each must be made from
    // the mesh it is drawn with, since its parts are matched by index.
    Pose walk = poseAt("monster", *monster, "Walk", 0.28f);
    blit(poses, renderMesh(*monster, hide, 300, 90, 5, &walk), 600, 0);
    Pose attack = poseAt("monster", *monster, "Attack", 1.0f);
    blit(poses, renderMesh(*monster, hide, 300, 60, 5, &attack), 900, 0);
    auto chest = buildMesh("chest");
    Pose open = poseAt("chest", *chest, "open", 3.0f);
    blit(poses, renderMesh(*chest, previewColour("chest"), 300, 30, 20, &open), 1200, 0);
    auto wardrobeDoor = buildMesh("wardrobe door");
    Pose swing = poseAt("wardrobe door", *wardrobeDoor, "almarianim", 2.0f);
    blit(poses, renderMesh(*wardrobeDoor, previewColour("wardrobe door"), 300, 20, 30, &swing), 1500, 0);
    EXPECT_TRUE(writePng(kDir + "/poses.png", poses));

    // The flashlight in its hand, seen from behind and above as the player holds it.
    MeshData held = *buildMesh("flashlight");
    const MeshData handMesh = *buildMesh("hand");
    // Taken before the hand is added: the hand's indices count from its own first vertex and must
    // be shifted past the flashlight's vertices.
    const uint32_t base = static_cast<uint32_t>(held.vertices.size());
    for (Vertex v : handMesh.vertices) {
        v.position = v.position + Vec3{0, -0.05f, -0.1f};
        held.vertices.push_back(v);
    }
    for (uint32_t i : handMesh.indices) held.indices.push_back(base + i);
    // The bounds still cover the flashlight alone, and renderMesh frames by them, so they are set
    // for both pieces. Their centre, (0, -0.05, -0.1), is the same as the hand's offset, which
    // puts the hand's origin in the middle of the picture.
    held.boundsMin = {-0.2f, -0.25f, -0.4f}, held.boundsMax = {0.2f, 0.15f, 0.2f};
    Image heldView = filled(800, 400, 8, 8, 10);
    blit(heldView, renderMesh(held, previewColour("hand"), 400, 160, 20, nullptr), 0, 0);
    blit(heldView, renderMesh(held, previewColour("hand"), 400, 90, 0, nullptr), 400, 0);
    EXPECT_TRUE(writePng(kDir + "/held-flashlight.png", heldView));

    // The monster large, as the caught view shows it.
    Image close = filled(800, 400, 8, 8, 10);
    blit(close, renderMesh(*monster, hide, 400, 0, 0, nullptr), 0, 0);
    blit(close, renderMesh(*monster, hide, 400, 70, 0, nullptr), 400, 0);
    EXPECT_TRUE(writePng(kDir + "/monster.png", close));
}

}  // namespace fk::render
