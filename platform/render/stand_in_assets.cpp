// Stand-ins for the game's own assets, built only while the assets room is
// not in the tree: every mesh a box, every material plain grey, every sprite
// a flat panel, and no font. It keeps the renderer buildable and testable on
// its own; the real assets replace it as soon as they are there.
#include "platform/render/assets/assets.hpp"

namespace fk::render {

std::optional<MeshData> buildMesh(std::string_view) {
    MeshData m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        const Vec3 u = n.y != 0 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 v = cross(n, u);
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (int i = 0; i < 4; ++i) {
            const float a = (i & 1) ? 0.5f : -0.5f, b = (i & 2) ? 0.5f : -0.5f;
            m.vertices.push_back({n * 0.5f + u * a + v * b, n, {a + 0.5f, b + 0.5f}});
        }
        for (uint32_t i : {0u, 1u, 3u, 0u, 3u, 2u}) m.indices.push_back(base + i);
    }
    m.boundsMin = {-0.5f, -0.5f, -0.5f};
    m.boundsMax = {0.5f, 0.5f, 0.5f};
    return m;
}

std::optional<MaterialParams> materialFor(std::string_view) { return MaterialParams{}; }

const char* materialPatternGlsl() {
    return "vec3 materialPattern(int pattern, int variant, vec3 baseColor, vec3 secondColor, float patternScale, vec2 uv,\n"
           "                     vec3 worldPos, out float roughnessScale, out float alphaScale) {\n"
           "    roughnessScale = 1.0; alphaScale = 1.0; return baseColor;\n"
           "}\n";
}

std::optional<Image> drawSprite(std::string_view, int width, int height) {
    Image image{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 60;
        image.rgba[i + 1] = 52;
        image.rgba[i + 2] = 46;
        image.rgba[i + 3] = 230;
    }
    return image;
}

std::optional<FontAtlas> FontAtlas::bake(float) { return std::nullopt; }
void FontAtlas::layout(std::string_view, float, float, TextAlign, TextLayout& out) const { out.quads.clear(); }

Pose poseAt(std::string_view, const MeshData&, std::string_view, float) { return {}; }

}  // namespace fk::render

#if __has_include(<stb/stb_image_write.h>)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
namespace fk::render {
bool writePng(const std::string& path, const Image& image) {
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}
}  // namespace fk::render
#else
namespace fk::render {
bool writePng(const std::string&, const Image&) { return false; }
}  // namespace fk::render
#endif
