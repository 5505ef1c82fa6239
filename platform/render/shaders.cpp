/*
 * Builds the GLSL text of each drawing pass and turns it into linked GL programs. Each source
 * function starts both stages from the same header, appends the shared pieces its stages use
 * (instance inputs, the frame's uniform block, hash, material patterns, finish) and then its own
 * main. The order of the pieces matters, since GLSL needs a function declared before it is called.
 * A finished ShaderSource goes to startProgram, which issues the compile and link without asking
 * how they went, and then to finishProgram, which waits for the answer and returns a program or an
 * error text. Attribute locations, block layouts and uniform names are fixed in the text, so the
 * code that fills them must agree with it.
 */
#include "platform/render/shaders.hpp"

#include "platform/render/assets/material.hpp"

namespace fk::render {

namespace {

// GLSL ES accepts #version only at the very start of a shader, so every source begins with this
// string and whatever is added goes after it. A fragment shader has no default precision for
// floats, and a uniform block read by both stages needs the same precision in each, so highp is
// set once here for both.
const char* const header = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

// The shader text cannot see the C++ constant, so its literal 768 is held to it here: 256 parts of
// three vec4 rows, 12288 bytes in std140, which fits the 16384 bytes every OpenGL ES 3.0 device
// must allow a block. Changing maxPosedParts means changing the array in the text too. As an
// example of the indexing, aPose.x = 10 and aPart = 3 give (10 + 3 - 1) * 3 = 36, so the part's
// map is in rows 36 to 38.
static_assert(maxPosedParts * 3 == 768, "the size of uPartRows in the block Poses");

// Instances carry the rows of their world matrix (the translation in w), a
// tint, the bulbs that reach them and where their pose's parts lie in the
// block "Poses"; a vertex carries the part it moves with.
const char* const instanceInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aRow0;
layout(location = 4) in vec4 aRow1;
layout(location = 5) in vec4 aRow2;
layout(location = 6) in vec4 aTint;
layout(location = 7) in vec4 aBulbs;  // the bulbs that reach the instance, -1 past the last
layout(location = 8) in vec4 aPose;   // x: its first part's place in uPartRows, -1 standing at rest; y: 1 held in view
layout(location = 9) in float aPart;  // the vertex's part, 0 for the whole
// Each posed part: three rows of the map, in mesh space, from rest to its pose.
layout(std140) uniform Poses {
    vec4 uPartRows[768];
};
// The same depth in the depth-only pass and the shaded pass that follows it.
invariant gl_Position;
// The place of the vertex's part in uPartRows, -1 where it does not move.
int partRow() {
    return aPart > 0.5 && aPose.x >= 0.0 ? (int(aPose.x) + int(aPart) - 1) * 3 : -1;
}
vec3 inPose(vec3 p, int row) {
    if (row < 0) return p;
    vec4 q = vec4(p, 1.0);
    return vec3(dot(uPartRows[row], q), dot(uPartRows[row + 1], q), dot(uPartRows[row + 2], q));
}
vec3 turnedInPose(vec3 n, int row) {
    if (row < 0) return n;
    return vec3(dot(uPartRows[row].xyz, n), dot(uPartRows[row + 1].xyz, n), dot(uPartRows[row + 2].xyz, n));
}
vec3 toWorld(vec3 p) {
    vec4 q = vec4(p, 1.0);
    return vec3(dot(aRow0, q), dot(aRow1, q), dot(aRow2, q));
}
)";

// What every lit program shares in a frame: one uniform block, written once
// a frame and read by each material's program.
const char* const frameBlock = R"(
layout(std140) uniform Frame {
    mat4 uViewProjection;
    mat4 uShadowMatrix;
    vec4 uCameraPosition;  // w: the fog's density
    vec4 uAmbient;         // w: the exposure
    vec4 uFogColor;        // w: 1 where the beam casts shadows
    vec4 uSpotPosition;    // w: 1 while the beam is on
    vec4 uSpotDirection;
    vec4 uSpotColor;
    vec4 uSpotCone;        // cos of the outer edge, cos of the inner edge, range
    vec4 uSunDirection;
    vec4 uSunColor;
    vec4 uPointPositions[8];  // position, range
    vec4 uPointColors[8];
    vec4 uFinish;             // the picture's width and height in pixels, the grain's seed
    vec4 uMist;               // the floor mist: height, density at the floor, time; w: 1 when there is one
    vec4 uMistColor;
};
)";

// The film's finish, worked out where each surface is shaded rather than in
// a pass of its own over the whole picture: the edges darkened, and a fine
// grain that lifts some pixels and dims others, so the dark stays dark. A
// colour c comes out as lift + c * keep; blended over the finished picture
// it gives what finishing the blend would.
const char* const finishGlsl = R"(
// The film's finish at a pixel: `d` is its offset from the middle of the
// screen in screen heights.
float finishAt(vec2 d, vec4 finish, out vec3 lift) {
    const float vignette = 0.8, grainStrength = 0.03;
    float edge = smoothstep(0.35, 1.05, length(d)) * vignette;
    float grain = (fkHash(gl_FragCoord.xy + vec2(finish.z * 37.0, finish.z * 91.0)) - 0.5) * 2.0 * grainStrength;
    lift = vec3(max(grain, 0.0));
    return 1.0 - clamp(edge + max(-grain, 0.0) * 4.0, 0.0, 1.0);
}
float finishKeep(vec4 finish, out vec3 lift) {
    // A view drawn at a scale is finished when it is brought up to the screen.
    if (finish.w > 0.5) {
        lift = vec3(0.0);
        return 1.0;
    }
    return finishAt((gl_FragCoord.xy / finish.xy - 0.5) * vec2(finish.x / finish.y, 1.0), finish, lift);
}
)";

}  // namespace

// Gives one program's text for each combination of pattern, variant and octaves; the three numbers
// are compiled in and cannot be changed by a uniform afterwards. Everything else about a material
// (colours, roughness, scale, alpha) stays a uniform, so materials that share the three numbers
// can share the program.
ShaderSource litShader(int pattern, int variant, int octaves) {
    ShaderSource s{"lit surfaces", header, header};
    // The name is what finishProgram quotes when the build fails, so it carries the numbers that
    // tell one lit program from another: litShader(13, 0, 2) is called "lit surfaces (pattern 13,
    // variant 0) with 2 layers of noise". Four octaves add neither this suffix nor the define
    // further down.
    s.name += " (pattern " + std::to_string(pattern) + ", variant " + std::to_string(variant) + ")";
    if (octaves != 4) s.name += " with " + std::to_string(octaves) + " layers of noise";
    // Both stages declare the Frame block from the same string. The linker refuses a program whose
    // stages declare a block of one name differently, so a member must be added in frameBlock and
    // not in one stage.
    s.vertex += frameBlock;
    s.vertex += instanceInputs;
    // The rows' cross products keep normals upright on stretched instances: with scale (2, 1, 1)
    // they give (nx, 2ny, 2nz), which is (nx / 2, ny, nz) once normalised. The sign of the
    // determinant turns them back for mirrored instances. With uBoxUv, a wall 4 m long made from a
    // unit cube has uv running from -2 to 2, so its pattern keeps its size however it is
    // stretched. Bulb indices must be packed to the front: -1 becomes a range of 0, and the
    // fragment loop stops at the first such entry.
    s.vertex += R"(
uniform bool uBoxUv;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vTint;
out vec4 vShadow;
flat out vec3 vSeed;
flat out float vHeld;
// The bulbs that reach the instance, looked up once a vertex rather than at
// every pixel: position and range (0 past the last), and colour.
flat out vec4 vBulbPlace[4];
flat out vec3 vBulbColor[4];
void main() {
    int row = partRow();
    vec3 world = toWorld(inPose(aPosition, row));
    vec3 normal = turnedInPose(aNormal, row);
    vec3 r0 = aRow0.xyz, r1 = aRow1.xyz, r2 = aRow2.xyz;
    // The inverse transpose, up to scale: the rows' cross products.
    vec3 n = vec3(dot(cross(r1, r2), normal), dot(cross(r2, r0), normal), dot(cross(r0, r1), normal));
    vNormal = n * sign(dot(r0, cross(r1, r2)));
    if (uBoxUv) {
        // Primitives stretched over a wall or a floor: metres along the face.
        vec3 size = vec3(length(vec3(r0.x, r1.x, r2.x)), length(vec3(r0.y, r1.y, r2.y)), length(vec3(r0.z, r1.z, r2.z)));
        vec3 q = aPosition * size;
        vec3 a = abs(aNormal);
        vUv = a.x > a.y && a.x > a.z ? q.zy : (a.y > a.z ? q.xz : q.xy);
    } else {
        vUv = aUv;
    }
    vWorld = world;
    vTint = aTint;
    vSeed = vec3(aRow0.w, aRow1.w, aRow2.w);
    vHeld = aPose.y;
    for (int k = 0; k < 4; ++k) {
        int i = int(aBulbs[k]);
        vBulbPlace[k] = i < 0 ? vec4(0.0) : uPointPositions[i];
        vBulbColor[k] = i < 0 ? vec3(0.0) : uPointColors[i].rgb;
    }
    vShadow = uShadowMatrix * vec4(world, 1.0);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";
    // The pattern and its variant are the program's own constants: the
    // compiler keeps only their branch, so a pixel pays for one pattern and
    // not for the tests of all the others (a software GPU runs every branch).
    s.fragment += "precision highp sampler2DShadow;\n";
    // The defines come after the header, because #version must be first, and before the pieces and
    // main, whose #if lines test FK_PATTERN. The text before them ends in a newline, which they
    // need because a directive must start its own line.
    s.fragment += "#define FK_PATTERN " + std::to_string(pattern) + "\n#define FK_VARIANT " + std::to_string(variant) + "\n";
    if (octaves != 4) s.fragment += "#define FK_OCTAVES " + std::to_string(octaves) + "\n";
    s.fragment += frameBlock;
    // finishGlsl calls fkHash, so the hash text has to come before it. The material text must
    // likewise come before main, which calls materialPattern and, for pattern 14, fkSky.
    s.fragment += hashGlsl();
    s.fragment += materialPatternGlsl();
    // The finish functions take the finish vector as a parameter instead of naming a uniform, so
    // the same text serves here, where uFinish is a member of the Frame block, and in the sprite
    // and particle shaders, where it is a plain uniform.
    s.fragment += finishGlsl;
    // main sums diffuse and specular light separately, colours them by the material, then applies
    // mist, distance fog, exposure, gamma and finish in that order; mist and fog work on linear
    // light, so they must stay ahead of the exposure curve. Pattern 13 replaces the lit colour
    // before the mist, and pattern 14 replaces it after, in place of the fog. Surfaces held in
    // view (vHeld) take a soft return of the beam without cone, shadow or mist. A point outside
    // the shadow map counts as lit, so the map limits where shadows fall and not where the beam
    // reaches.
    s.fragment += R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vTint;
in vec4 vShadow;
flat in vec3 vSeed;
flat in float vHeld;
flat in vec4 vBulbPlace[4];
flat in vec3 vBulbColor[4];
uniform vec3 uBaseColor;
uniform vec3 uSecondColor;
uniform float uPatternScale;
uniform float uRoughness;
uniform float uMetallic;
uniform float uEmissive;
uniform float uAlpha;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;

float lit(vec3 n, vec3 l, vec3 v, float rough, float metal, out float specular) {
    float diffuse = max(dot(n, l), 0.0);
    vec3 h = normalize(l + v);
    float shininess = mix(96.0, 4.0, rough);
    // A polished metal gathers the light it throws back into a narrow
    // highlight, so the sharper its shine the brighter the peak (brass in
    // the beam glints); dull, painted and half-metal surfaces keep their
    // soft sheen.
    float peak = 1.0 + metal * metal * smoothstep(0.6, 0.1, rough) * shininess * 0.15;
    // pow(n.h, shininess), near its peak, as one exponential.
    specular = diffuse > 0.0 ? exp2(shininess * 1.4427 * (min(dot(n, h), 1.0) - 1.0)) * mix(0.04, 0.6, max(1.0 - rough, metal)) * peak : 0.0;
    return diffuse;
}

// 1 near a light, falling to 0 at the edge of its reach (a share of its range).
float reachWindow(float share) {
    float q = share * share;
    return clamp(1.0 - q * q, 0.0, 1.0);
}

// The shadow map compares in the sampler, and its linear filter softens the
// edge over the texels round the point.
float shadowAt(vec4 s) {
    vec3 p = s.xyz / s.w * 0.5 + 0.5;
    if (s.w <= 0.0 || p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    return texture(uShadowMap, vec3(p.xy, p.z - 0.0008));
}

// The mist on the floor between the eye and the point: its density falls
// off to nothing at its height, so the way through it is the length of the
// ray times the mean of that fall-off over the heights the ray crosses. It
// drifts in patches, and glows where the beam points and faintly elsewhere.
float mistBelow(float y, float h) {
    y = clamp(y, 0.0, h);
    return y - y * y / (2.0 * h);
}
vec3 inMist(vec3 color, vec3 p, float eyeDistance) {
    float h = max(uMist.x, 0.05);
    float y0 = uCameraPosition.y, dy = p.y - y0;
    float share = abs(dy) > 1e-3 ? (mistBelow(p.y, h) - mistBelow(y0, h)) / dy : max(1.0 - p.y / h, 0.0);
    if (share <= 0.0) return color;
    float t = uMist.z;
    float patches = 0.35 + 1.3 * fkNoise(p.xz * 0.8 + vec2(t * 0.11, t * 0.05)) * fkNoise(p.xz * 0.3 - vec2(t * 0.04, 0.0));
    float amount = 1.0 - exp(-uMist.y * eyeDistance * share * patches);
    vec3 light = vec3(0.002);
    if (uSpotPosition.w > 0.5) {
        vec3 l = p - uSpotPosition.xyz;
        float d = length(l);
        float cone = smoothstep(uSpotCone.x, uSpotCone.y, dot(l / max(d, 1e-4), uSpotDirection.xyz));
        light += uSpotColor.rgb * (0.18 * cone / (1.0 + 0.1 * d * d));
    }
    return mix(color, uMistColor.rgb * light, amount);
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toEye = uCameraPosition.xyz - vWorld;
    float eyeDistance = length(toEye);
    vec3 v = toEye / max(eyeDistance, 1e-4);
    float rough = clamp(uRoughness, 0.05, 1.0);
    // The light that reaches the point: the beam, the bulbs that reach the
    // instance, and the sun (in a house, a faint moon).
    vec3 diffuseLight = vec3(0.0), specularLight = vec3(0.0);
    float shine;
    if (uSpotPosition.w > 0.5 && vHeld > 0.5) {
        // The hand that holds the lamp stands behind its lens: the beam
        // never lights it, but what the beam lands on throws a little of it
        // back, softly, from ahead and a little above.
        vec3 back = normalize(-uSpotDirection.xyz + vec3(0.0, 0.6, 0.0));
        float wrap = clamp(dot(n, back) * 0.6 + 0.4, 0.0, 1.0);
        // And the lamp's own spill, from round its head, lights the
        // fingers and the body nearest it a little more than the wrist.
        vec3 toHead = uSpotPosition.xyz - vWorld;
        float near2 = dot(toHead, toHead);
        float spill = clamp(dot(n, toHead) * inversesqrt(max(near2, 1e-6)) * 0.5 + 0.5, 0.0, 1.0) / (1.0 + near2 * 40.0);
        diffuseLight += uSpotColor.rgb * (0.05 * wrap + 0.06 * spill);
        // Its soft highlight, and on a metal body a broad sheen along its
        // length, the lit room seen in it.
        float nh = max(dot(n, normalize(back + v)), 0.0);
        float gloss = exp2(mix(96.0, 4.0, rough) * 1.4427 * (nh - 1.0)) * mix(0.04, 0.6, max(1.0 - rough, uMetallic)) *
                      max(dot(n, back), 0.0);
        float sheen = nh * nh;
        sheen *= sheen * sheen;
        specularLight += uSpotColor.rgb * (0.05 * gloss + 0.12 * uMetallic * sheen);
    } else if (uSpotPosition.w > 0.5) {
        vec3 l = uSpotPosition.xyz - vWorld;
        float d = length(l);
        l /= max(d, 1e-4);
        float cone = smoothstep(uSpotCone.x, uSpotCone.y, dot(-l, uSpotDirection.xyz));
        float window = reachWindow(d / uSpotCone.z);
        float amount = cone * window * window / (1.0 + 0.22 * d * d);
        if (amount > 0.0) {
            if (uFogColor.w > 0.5) amount *= shadowAt(vShadow);
            float diffuse = lit(n, l, v, rough, uMetallic, shine);
            diffuseLight += uSpotColor.rgb * amount * diffuse;
            specularLight += uSpotColor.rgb * amount * shine;
        }
    }
    for (int k = 0; k < 4; ++k) {
        vec4 bulb = vBulbPlace[k];
        if (bulb.w <= 0.0) break;
        vec3 l = bulb.xyz - vWorld;
        float d = length(l);
        l /= max(d, 1e-4);
        float window = reachWindow(d / bulb.w);
        float falloff = window * window / (1.0 + d * d);
        // Bulbs light broadly; the glints are the beam's and the sun's.
        diffuseLight += vBulbColor[k] * (falloff * max(dot(n, l), 0.0));
    }
    float sunDiffuse = lit(n, -uSunDirection.xyz, v, rough, uMetallic, shine);
    diffuseLight += uSunColor.rgb * sunDiffuse;
    specularLight += uSunColor.rgb * shine;
    float roughScale, alphaScale;
    vec3 albedo = materialPattern(FK_PATTERN, FK_VARIANT, uBaseColor * vTint.rgb, uSecondColor, uPatternScale, vUv,
                                  vSeed, roughScale, alphaScale);
    vec3 color = albedo * (uAmbient.rgb + uEmissive) + albedo * (1.0 - uMetallic) * diffuseLight +
                 mix(vec3(1.0), albedo, uMetallic) * specularLight * (2.0 - roughScale);
#if FK_PATTERN == 13
    // Haze (moonlight through a window) glows and is lit by nothing.
    color = albedo * uEmissive;
#endif
    if (uMist.w > 0.5 && vHeld < 0.5) color = inMist(color, vWorld, eyeDistance);
    // Distance fog swallows what the light does not reach; the sky stands
    // behind the fog, its own light.
#if FK_PATTERN == 14
    color = fkSky(-v, uBaseColor, uSecondColor, -uSunDirection.xyz);
#else
    color = mix(uFogColor.rgb, color, exp(-uCameraPosition.w * eyeDistance));
#endif
    color = vec3(1.0) - exp(-color * uAmbient.w);
    vec3 lift;
    float keep = finishKeep(uFinish, lift);
    fragColor = vec4(lift + pow(color, vec3(1.0 / 2.2)) * keep, clamp(uAlpha * alphaScale * vTint.a, 0.0, 1.0));
}
)";
    // Some numbers from the text above. A light at half its range keeps 1 - 0.25 * 0.25 = 0.9375
    // of its window, and exactly 0 at the full range, so leaving out a bulb beyond its reach makes
    // no visible step. For mist 1 m high, an eye at 1.6 m and a point on the floor, the share is
    // (0 - 0.5) / -1.6 = 0.3125 of the floor's density along the whole ray. A colour times
    // exposure of 1 becomes 0.63 on the curve and about 0.81 after gamma.
    return s;
}

// Lays down depth for the same instances and poses as the lit programs, from the same attribute
// locations, so one set of vertex and instance buffers can feed both.
ShaderSource depthShader() {
    ShaderSource s{"depth", header, header};
    s.vertex += instanceInputs;
    // The position goes through the same steps as in litShader: inPose, toWorld, then
    // uViewProjection. The invariant qualifier makes the depths match only while the expressions
    // and their inputs match, so a change to either vertex path must be made in both, and this
    // plain uniform must hold the same matrix as the Frame block's. Otherwise surfaces flicker or
    // vanish where the shaded pass compares its depth with this one.
    s.vertex += R"(
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(toWorld(inPose(aPosition, partRow())), 1.0); }
)";
    // OpenGL ES does not link a program without a fragment stage, so an empty one is given. The
    // depth still comes from gl_Position.
    s.fragment += "void main() {}\n";
    return s;
}

// Draws textured shapes whose corners are already in world space, so there is no instance matrix.
// The colour is texture times uColor as it stands: no light, fog, exposure or gamma is applied,
// only the finish.
ShaderSource spriteShader() {
    ShaderSource s{"world sprites", header, header};
    s.vertex += R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
uniform mat4 uViewProjection;
out vec2 vUv;
void main() { vUv = aUv; gl_Position = uViewProjection * vec4(aPosition, 1.0); }
)";
    s.fragment += hashGlsl();
    s.fragment += finishGlsl;
    // The alpha is left out of the finish on purpose. With ordinary alpha blending over a finished
    // background b, a * (lift + c * keep) + (1 - a) * (lift + b * keep) equals lift + keep * (a *
    // c + (1 - a) * b), which is the finished blend. This holds because lift and keep depend only
    // on the pixel and uFinish, so uFinish must be the same as in the pass that drew the
    // background.
    s.fragment += R"(
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec4 uFinish;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * uColor;
    vec3 lift;
    float keep = finishKeep(uFinish, lift);
    fragColor = vec4(lift + c.rgb * keep, c.a);
}
)";
    return s;
}

// Draws round glows with a colour for each vertex, so particles of different colours can go in one
// draw call. Positions are in world space, and the uv must run from 0 to 1 across the quad for the
// glow to be centred on it.
ShaderSource particleShader() {
    ShaderSource s{"particles", header, header};
    s.vertex += R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() { vUv = aUv; vColor = aColor; gl_Position = uViewProjection * vec4(aPosition, 1.0); }
)";
    s.fragment += hashGlsl();
    s.fragment += finishGlsl;
    // The strength is already multiplied into the colour and the alpha written is 0, so the blend
    // must add the colour and not weigh it by source alpha, which would make every particle
    // vanish. With glow 0.5 and a vertex alpha of 0.4 the pixel gains 0.5 * 0.5 * 0.4 = 0.1 of the
    // colour. finishKeep still fills lift, which is dropped here.
    s.fragment += R"(
in vec2 vUv;
in vec4 vColor;
uniform vec4 uFinish;
out vec4 fragColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    float glow = smoothstep(1.0, 0.0, r);
    // Added to the finished picture: darkened at the edges as it is, not grained again.
    vec3 lift;
    fragColor = vec4(vColor.rgb * glow * glow * vColor.a * finishKeep(uFinish, lift), 0.0);
}
)";
    return s;
}

// Draws world-space lines in their vertex colours, with no fog, exposure or finish, so a line
// keeps the exact colour it was given.
ShaderSource lineShader() {
    ShaderSource s{"debug lines", header, header};
    s.vertex += R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProjection * vec4(aPosition, 1.0); }
)";
    s.fragment += R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";
    return s;
}

// Brings the scaled 3D view up to the target. Both filters are in the text and the flag picks
// which one main calls, so the choice is made when the program is built and costs nothing at each
// pixel.
ShaderSource upscaleShader(bool sharp) {
    ShaderSource s{sharp ? "upscale" : "upscale (bilinear)", header, header};
    // No vertex buffer is read: three vertices with ids 0, 1 and 2 give corners (0, 0), (2, 0) and
    // (0, 2), which are (-1, -1), (3, -1) and (-1, 3) in clip space. The triangle is cut to the
    // screen, where the uv runs from 0 to 1, and there is no diagonal seam as with two triangles.
    s.vertex += R"(
uniform vec4 uFinish;
out vec2 vUv;
out vec2 vMiddle;  // from the middle of the screen, in screen heights
void main() {
    // One triangle over the whole screen.
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    vMiddle = (corner - 0.5) * vec2(uFinish.x / uFinish.y, 1.0);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
    // main calls finishAt and not finishKeep, so the finish is applied here whatever uFinish.w
    // says. The scaled view must have been drawn with w set, or it would be darkened and grained
    // twice. Because the grain follows the output's pixels, it stays fine however low the view's
    // scale is.
    s.fragment += hashGlsl();
    s.fragment += finishGlsl;
    // If 600 texels of a 1000-texel-wide texture were drawn, uv 0.5 is texel 300, read at 0.3. The
    // clamp to 0.5 and 599.5 keeps the linear filter from mixing in leftovers beyond the drawn
    // part. Both filters count on linear sampling: halfway between texels the sharp one has
    // weights -0.0625, 0.5625, 0.5625 and -0.0625, and the middle two are fetched by one tap
    // placed between them. The negative weights can push a dark pixel beside a bright one below
    // zero, hence the max at its end.
    s.fragment += R"(
in vec2 vUv;
in vec2 vMiddle;
uniform sampler2D uScene;
uniform vec4 uSource;  // xy: one texel of the texture; zw: the size drawn, in texels
uniform vec4 uFinish;
out vec4 fragColor;
// Only the part of the texture drawn this frame is read.
vec3 tap(vec2 texel) {
    vec2 at = clamp(texel, vec2(0.5), uSource.zw - 0.5);
    return texture(uScene, at * uSource.xy).rgb;
}
// One bilinear tap, moved towards the nearest texel's middle (the
// fraction through an S-curve): firmer than plain bilinear, without the
// sharp filter's cost.
vec3 firm() {
    vec2 p = vUv * uSource.zw - 0.5;
    vec2 i = floor(p), f = p - i;
    return tap(i + 0.5 + f * f * (3.0 - 2.0 * f));
}
vec3 sharp() {
    // Catmull-Rom over four by four texels, sharper than bilinear, without
    // its blur of the small text on a poster; in five bilinear taps, a cross:
    // the four corners' weights (under a hundredth of the whole between
    // them) are left out and the rest made to sum to one again. At a phone's
    // screen every tap is paid at millions of pixels.
    vec2 p = vUv * uSource.zw;
    vec2 centre = floor(p - 0.5) + 0.5;
    vec2 f = p - centre;
    vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
    vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
    vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
    vec2 w3 = f * f * (-0.5 + 0.5 * f);
    vec2 w12 = w1 + w2;
    vec2 t0 = centre - 1.0, t3 = centre + 2.0, t12 = centre + w2 / w12;
    vec3 c = tap(vec2(t12.x, t0.y)) * (w12.x * w0.y) +
             (tap(vec2(t0.x, t12.y)) * w0.x + tap(vec2(t12.x, t12.y)) * w12.x + tap(vec2(t3.x, t12.y)) * w3.x) * w12.y +
             tap(vec2(t12.x, t3.y)) * (w12.x * w3.y);
    c /= w12.x * (w0.y + w12.y + w3.y) + w12.y * (w0.x + w3.x);
    return max(c, vec3(0.0));
}
void main() {
    vec3 c = )" + std::string(sharp ? "sharp()" : "firm()") + R"(;
    vec3 lift;
    float keep = finishAt(vMiddle, uFinish, lift);
    fragColor = vec4(lift + c * keep, 1.0);
}
)";
    return s;
}

// Draws pictures, text and plain shapes with one program, the vertex saying which it is, so they
// can share a draw call and keep their order on the screen. It has no finish, so the interface is
// neither darkened at the edges nor grained.
ShaderSource interfaceShader() {
    ShaderSource s{"interface", header, header};
    s.vertex += R"(
layout(location = 0) in vec2 aPosition;  // pixels from the bottom left
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aMode;      // what to sample; how grey
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
    // Mode 0 samples the picture, 1 takes the font's red channel as coverage and 2 uses the colour
    // alone; the tests lie halfway between, so small interpolation errors do not matter. All the
    // corners of a shape must carry the same mode, since it is interpolated. Full grey turns pure
    // red into 0.299 * 0.55 = 0.16 in each channel and leaves alpha alone.
    s.fragment += R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vMode;
uniform sampler2D uSprites;
uniform sampler2D uFont;
out vec4 fragColor;
void main() {
    vec4 c;
    if (vMode.x < 0.5) c = texture(uSprites, vUv) * vColor;
    else if (vMode.x < 1.5) c = vec4(vColor.rgb, vColor.a * texture(uFont, vUv).r);
    else c = vColor;
    // A greyed control: its colours drained and dimmed.
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(c.rgb, vec3(grey * 0.55), vMode.y);
    fragColor = c;
}
)";
    return s;
}

namespace {

// The compiler's log of a shader that did not compile, or "".
std::string compileFault(GLuint shader, const std::string& name, const char* stage) {
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return {};
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports includes the closing zero and is 0 when there is no log, so at least
    // one zeroed byte is kept to give a valid empty string.
    std::string log(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    // Appending through c_str() stops at the first zero, which keeps GL's terminator out of the
    // message.
    return std::string("shader \"") + name + "\" (" + stage + ") does not compile:\n" + log.c_str();
}

}  // namespace

// Asks for no status, because asking makes the driver finish its work first. Starting several
// programs before finishing any lets a driver that compiles in the background overlap them. The
// result owns two shaders and a program, which are released or handed on only by finishProgram.
PendingProgram startProgram(const ShaderSource& source) {
    PendingProgram p;
    p.name = source.name;
    p.vertex = glCreateShader(GL_VERTEX_SHADER);
    p.fragment = glCreateShader(GL_FRAGMENT_SHADER);
    const char* vertex = source.vertex.c_str();
    const char* fragment = source.fragment.c_str();
    // GL copies the source during the call, so the pointers need not outlive it; the null lengths
    // mean the strings end at their zero.
    glShaderSource(p.vertex, 1, &vertex, nullptr);
    glShaderSource(p.fragment, 1, &fragment, nullptr);
    glCompileShader(p.vertex);
    glCompileShader(p.fragment);
    p.program = glCreateProgram();
    glAttachShader(p.program, p.vertex);
    glAttachShader(p.program, p.fragment);
    // Linking is asked for even if a stage failed to compile: the link then fails too, and
    // finishProgram needs just the one status to notice either fault.
    glLinkProgram(p.program);
    return p;
}

// Returns the linked program, which the caller then owns, or 0 with the reason in error; on
// success error is left untouched. Needs the same GL context as startProgram, and a pending
// program that has not been finished yet.
GLuint finishProgram(PendingProgram& p, std::string& error) {
    GLuint program = p.program;
    GLint ok = 0;
    // This query waits for the compile and link to end, so the time a build takes is mostly spent
    // here.
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        // A shader that did not compile says why in its own words.
        error = compileFault(p.vertex, p.name, "vertex");
        // The fragment stage is looked at only when the vertex stage compiled, so if both are
        // broken the vertex log alone is reported.
        if (error.empty()) error = compileFault(p.fragment, p.name, "fragment");
        // Both stages compiled, so the fault lies between them, such as an input that does not
        // match the other stage's output, and only the program's own log tells of it.
        if (error.empty()) {
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            std::string log(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
            glGetProgramInfoLog(program, length, nullptr, log.data());
            error = std::string("shader \"") + p.name + "\" does not link:\n" + log.c_str();
        }
        glDeleteProgram(program);
        program = 0;
    }
    // Reached on success and failure alike. A shader still attached to a living program is only
    // marked and goes when the program does; after a failed link the program is already deleted,
    // so nothing holds the shaders.
    glDeleteShader(p.vertex);
    glDeleteShader(p.fragment);
    p = PendingProgram{};
    return program;
}

// Starts and finishes in one go, so the call waits for the driver. To build many programs, call
// startProgram for all of them and then finishProgram for each.
GLuint buildProgram(const ShaderSource& source, std::string& error) {
    PendingProgram pending = startProgram(source);
    return finishProgram(pending, error);
}

}  // namespace fk::render
