#pragma once
// Materials as parameters of one fragment shader with procedural patterns, by
// the names scene content gives a MeshRenderer's "material" field. The
// parameters live in content/assets/materials.json (built into the program);
// the GLSL that draws the patterns lives beside them here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.hpp"

namespace fk::render {

// The pattern numbers the shader switches on (uniform int); keep in step with
// materialPatternGlsl().
enum class Pattern : int {
    Plain = 0,      // flat colour with faint mottling
    Plaster = 1,    // mottled plaster, damp stains and cracks in secondColor; variant 2 a darkened portrait on a canvas
    Wood = 2,       // planks along u with grain and dark seams
    Tiles = 3,      // square tiles with grout lines (secondColor), checker-alternating
    Wallpaper = 4,  // vertical stripes and a small motif, faded and peeling
    Brick = 5,      // running-bond bricks with mortar
    Fabric = 6,     // woven cloth, fine cross-hatch
    Metal = 7,      // brushed metal with rust patches in secondColor
    Glass = 8,      // smooth, see-through (alpha), smudges
    Stone = 9,      // flagstones, concrete, asphalt, gravel: noisy aggregate with cracks
    Checker = 10,   // hard-edged checkerboard (finish line, black and white tiles)
    Skin = 11,      // skin and hide: soft mottling, veins in secondColor
    Bands = 12,     // two colours in bands across v (a battery's wrapper)
    Haze = 13,      // light in the air (moonlight through a window): glows, lit by nothing, fading at its edges
    Sky = 14,       // the night seen from inside a sphere: baseColor at the horizon, secondColor overhead, the moon's glow; never lit nor fogged
};

struct MaterialParams {
    Vec3 baseColor{0.5f, 0.5f, 0.5f};   // linear RGB
    Vec3 secondColor{0.3f, 0.3f, 0.3f}; // the pattern's other colour (grout, stains, seams)
    Pattern pattern = Pattern::Plain;
    float patternScale = 1;  // pattern repeats per metre of uv
    float roughness = 0.8f;  // 0 mirror .. 1 chalk
    float metallic = 0;
    float emissive = 0;      // self-lit share of baseColor
    float alpha = 1;         // below 1: drawn blended
    int variant = 0;         // a pattern's kind (see content/assets/materials.json's "about")
};

std::optional<MaterialParams> materialFor(std::string_view name);
bool materialKnown(std::string_view name);
const std::vector<std::string>& knownMaterialNames();

// GLSL ES 3.00 source, without a #version line, defining
//   vec3 materialPattern(int pattern, int variant, vec3 baseColor, vec3 secondColor,
//                        float patternScale, vec2 uv, vec3 worldPos,
//                        out float roughnessScale, out float alphaScale);
// which gives the surface's albedo at uv (and a factor for roughness and
// alpha, 1 on plain surfaces). worldPos seeds the per-object variation. Also
//   vec2 boxProjectedUv(vec3 scaledObjectPos, vec3 objectNormal);
// the pattern coordinates, in metres, of a point on a scaled primitive.
// The patterns call fkHash: hashGlsl() goes first.
const char* materialPatternGlsl();
//   float fkHash(vec2 p);
// a value in [0, 1) for each point, without a pattern to the eye.
const char* hashGlsl();

}  // namespace fk::render
