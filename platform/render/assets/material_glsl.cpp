// The patterns of the one material shader, in GLSL ES 3.00, next to the
// parameters in content/assets/materials.json that choose and colour them.
// Pattern and variant numbers follow the Pattern enum in material.hpp.
#include "platform/render/assets/material.hpp"

namespace fk::render {

// Gives the hash as GLSL text to be joined into a shader. The pointer refers to a string literal,
// so it stays valid for the whole run and must not be freed. The text has no #version line of its
// own and has to stand before the text of materialPatternGlsl(), since GLSL needs a function
// declared before it is called. It is kept apart from the patterns so that a shader can use fkHash
// without them.
const char* hashGlsl() {
    // The point is spread over three components, mixed through a dot product and cut to its
    // fraction. The result depends on the point alone, so a surface looks the same on each frame,
    // and two neighbouring cells get the same value for the corner they share, which lets fkNoise
    // join without seams. The point (0, 0) gives exactly 0: its components are 0, so the dot
    // product adds nothing. In fkTiles that cell therefore has a tint of 0 and a face factor of
    // 0.88. Changing a constant here rearranges the boards, bricks, tiles and stains of the
    // patterns at once.
    return R"GLSL(
// A value in [0, 1) for each point of the plane, without a pattern.
float fkHash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
)GLSL";
}

// The entry point in this text is materialPattern, which scales uv by patternScale and picks a
// function by number. Both out factors are set to 1 first, so a branch writes them only when it
// needs to: metal changes roughness, haze changes alpha and glass changes both. A number without a
// branch ends in the plain mottling at the bottom, so a new pattern needs its branch above that
// return as well as its entry in the enum. Sky (14) has no branch either; fkSky is a separate
// function that takes a direction instead of a uv.
const char* materialPatternGlsl() {
    // Noise layers weigh 0.5, 0.25, 0.125 and so on, and dividing by their sum keeps results
    // within 0 to 1, so thresholds such as 0.58 for stains hold for any layer count. Four layers
    // sum to 0.9375. With FK_OCTAVES at 3, the weight ends at 0.0625 and 1 - 2 * 0.0625 gives
    // 0.875, again the sum. FK_OCTAVES must be at least 1, as 0 would divide by zero, and must be
    // defined ahead of this text. In fkCells the two distances are nearly equal midway between
    // points, which is where fkStone draws its joints.
    return R"GLSL(
// ---- noise (on fkHash) ------------------------------------------------------
float fkNoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = fkHash(i);
    float b = fkHash(i + vec2(1.0, 0.0));
    float c = fkHash(i + vec2(0.0, 1.0));
    float d = fkHash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float fkFbm(vec2 p) {
    float v = 0.0;
    float a = 0.5;
#ifdef FK_OCTAVES
    // Fewer layers where the quality asks for less detail.
    for (int i = 0; i < FK_OCTAVES; ++i) {
        v += a * fkNoise(p);
        p = p * 2.03 + vec2(17.1, 9.2);
        a *= 0.5;
    }
    return v / (1.0 - a * 2.0);
#else
    for (int i = 0; i < 4; ++i) {
        v += a * fkNoise(p);
        p = p * 2.03 + vec2(17.1, 9.2);
        a *= 0.5;
    }
    return v / 0.9375;
#endif
}
// The same with a layer fewer, for a faint mottling (a few per cent of the
// colour): there the finest layer moves a pixel by two levels of the
// picture at most, and costs a quarter of the noise.
float fkFbmFaint(vec2 p) {
    float v = 0.0;
    float a = 0.5;
#ifdef FK_OCTAVES
    const int layers = FK_OCTAVES < 3 ? FK_OCTAVES : 3;
#else
    const int layers = 3;
#endif
    for (int i = 0; i < layers; ++i) {
        v += a * fkNoise(p);
        p = p * 2.03 + vec2(17.1, 9.2);
        a *= 0.5;
    }
    return v / (1.0 - a * 2.0);
}
// Distance to the nearest and second nearest of a jittered grid of points
// (flagstones, cracks).
vec2 fkCells(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    float d1 = 8.0;
    float d2 = 8.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            vec2 g = vec2(float(x), float(y));
            vec2 o = vec2(fkHash(i + g), fkHash(i + g + vec2(31.7, 11.3)));
            float d = length(g + o * 0.8 + 0.1 - f);
            if (d < d1) { d2 = d1; d1 = d; } else if (d < d2) { d2 = d; }
        }
    }
    return vec2(d1, d2);
}
// 1 on a thin wandering line, 0 elsewhere.
float fkCrack(vec2 p, float width) {
    float n = fkFbm(p);
    return 1.0 - smoothstep(0.0, width, abs(n - 0.5));
}

vec2 boxProjectedUv(vec3 p, vec3 n) {
    vec3 a = abs(n);
    if (a.x >= a.y && a.x >= a.z) return p.zy;
    if (a.y >= a.z) return p.xz;
    return p.xy;
}

// ---- the patterns --------------------------------------------------------
vec3 fkPlaster(vec3 base, vec3 second, vec2 p, vec3 w, int variant) {
    float mott = fkFbm(p * 3.0 + w.xz * 0.05);
    vec3 c = base * (0.82 + 0.3 * mott);
    c *= 0.94 + 0.06 * fkNoise(p * 40.0);
    // Damp stains with a darker tide mark at their edge.
    float s = fkFbm(p * 0.6 + vec2(w.x + w.z, w.y) * 0.11 + 3.1);
    float lo = variant == 1 ? 0.48 : 0.58;
    float stain = smoothstep(lo, lo + 0.14, s);
    float tide = smoothstep(lo - 0.01, lo + 0.02, s) - smoothstep(lo + 0.02, lo + 0.06, s);
    // Streaks running down from the stains.
    float streak = fkNoise(vec2(p.x * 9.0, p.y * 0.7)) * smoothstep(lo - 0.12, lo + 0.1, s);
    c = mix(c, second, clamp(stain * 0.75 + streak * 0.3, 0.0, 1.0));
    c = mix(c, second * 0.55, tide * 0.6);
    // Hairline cracks, here and there.
    float crackZone = smoothstep(0.55, 0.7, fkNoise(p * 0.5 + w.xz * 0.07 + 13.0));
    c *= 1.0 - 0.35 * crackZone * fkCrack(p * 1.7 + 7.0, 0.006);
    return c;
}

// A portrait gone dark under its varnish, on a canvas's uv in metres (0.5 by
// 0.62): the sitter's head, neck and shoulders darker than the mottled
// ground round them.
vec3 fkPortrait(vec3 base, vec3 second, vec2 p, vec3 w) {
    vec3 c = fkPlaster(base, mix(base, second, 0.5), p * 4.0, w, 1);
    float head = length(vec2(p.x - 0.24, (p.y - 0.38) * 0.76)) - 0.07;
    float shoulders = length(vec2(p.x - 0.25, (p.y - 0.06) * 1.46)) - 0.19;
    float neck = max(abs(p.x - 0.25) - 0.026, abs(p.y - 0.24) - 0.07);
    float sitter = 1.0 - smoothstep(-0.004, 0.004, min(min(head, shoulders), neck));
    return mix(c, second * (0.3 + 0.2 * fkNoise(p * 60.0)), sitter);
}

vec3 fkWood(vec3 base, vec3 second, vec2 p, int variant) {
    vec2 q = variant == 1 ? p.yx : p;
    float boardWidth = variant == 1 ? 0.22 : 0.14;
    float boardLength = 1.7;
    float seam = 1.0;
    float board = 0.0;
    if (variant == 2) {
        // Basket-weave parquet: squares of four blocks, turned in turn.
        vec2 cell = floor(q / 0.3);
        vec2 f = fract(q / 0.3);
        bool turned = mod(cell.x + cell.y, 2.0) > 0.5;
        vec2 g = turned ? f.yx : f;
        float strip = floor(g.y * 4.0);
        board = fkHash(cell * 4.0 + strip);
        float edge = min(min(g.x, 1.0 - g.x) * 4.0, min(fract(g.y * 4.0), 1.0 - fract(g.y * 4.0)));
        seam = smoothstep(0.0, 0.06, edge);
        q = turned ? vec2(q.y, q.x) : q;
        q.x += board * 5.0;
    } else if (variant != 3) {
        float row = floor(q.y / boardWidth);
        float across = fract(q.y / boardWidth);
        float offset = fkHash(vec2(row, 3.0)) * boardLength;
        float along = (q.x + offset) / boardLength;
        board = fkHash(vec2(row, floor(along)));
        float endSeam = min(fract(along), 1.0 - fract(along)) * boardLength;
        seam = smoothstep(0.0, 0.02, min(across, 1.0 - across)) * smoothstep(0.0, 0.006, endSeam);
        q.x += board * 7.0;
    }
    // Grain: rings stretched along the board, bent by noise.
    float warp = fkFbm(vec2(q.x * 0.6, q.y * 5.0));
    float rings = 0.5 + 0.5 * sin((q.y * 70.0 + warp * 9.0) * 1.0);
    float fine = fkNoise(vec2(q.x * 3.0, q.y * 160.0));
    float grain = clamp(rings * 0.6 + fine * 0.5, 0.0, 1.0);
    vec3 c = mix(base, second, grain * 0.55);
    c *= 0.8 + 0.35 * board;
    // Knots, now and then.
    vec2 kq = vec2(q.x * 2.0, q.y * 9.0);
    vec2 kc = floor(kq);
    float knot = fkHash(kc + 5.0) > 0.93 ? 1.0 - smoothstep(0.05, 0.3, length(fract(kq) - 0.5)) : 0.0;
    c = mix(c, second * 0.7, knot);
    // Wear: paler where feet and hands have rubbed, darker dirt in the seams.
    c *= 0.9 + 0.2 * fkFbmFaint(p * 0.8);
    return mix(second * 0.35, c, seam);
}

vec3 fkTiles(vec3 base, vec3 second, vec2 p, int variant) {
    vec2 cell = floor(p);
    vec2 f = fract(p);
    float edge = min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y));
    float tile = smoothstep(0.03, 0.05, edge);
    float tint = fkHash(cell);
    vec3 face = base;
    if (variant == 1 && mod(cell.x + cell.y, 2.0) > 0.5) face = second;
    face *= 0.88 + 0.2 * tint;
    face *= 0.9 + 0.15 * fkFbmFaint(p * 2.5 + cell * 0.3);
    // The glaze catches a little light at the bevelled edge.
    face *= 1.0 + 0.12 * (smoothstep(0.05, 0.09, edge) - smoothstep(0.09, 0.15, edge));
    vec3 grout = variant == 1 ? mix(base, second, 0.5) * 0.45 : second;
    grout *= 0.7 + 0.4 * fkNoise(p * 30.0);
    vec3 c = mix(grout, face, tile);
    if (variant == 2) {
        float crack = fkCrack(p * 0.7 + 2.0, 0.015) * step(0.55, fkHash(cell + 9.0));
        c = mix(c, grout * 0.6, crack);
        c = mix(c, c * vec3(0.75, 0.85, 0.7), smoothstep(0.55, 0.8, fkFbm(p * 0.4)));
    }
    return c;
}

vec3 fkWallpaper(vec3 base, vec3 second, vec2 p, int variant) {
    vec3 c = base;
    if (variant == 0 || variant == 3) {
        float s = fract(p.x * 5.0);
        float broad = smoothstep(0.02, 0.04, s) - smoothstep(0.46, 0.48, s);
        float pin = 1.0 - smoothstep(0.0, 0.012, abs(s - 0.74));
        c = mix(base, second, broad * 0.55 + pin * 0.8);
    } else if (variant == 1) {
        // Roses in a half-drop repeat, with leaves.
        vec2 q = p * 4.0;
        q.x += mod(floor(q.y), 2.0) * 0.5;
        vec2 f = fract(q) - 0.5;
        float r = length(f);
        float a = atan(f.y, f.x);
        // Petals curl round the heart of the rose; two leaves hang below it.
        float petals = 0.5 + 0.5 * sin(a * 3.0 + r * 60.0);
        float rose = (1.0 - smoothstep(0.2, 0.25, r)) * (0.45 + 0.55 * petals);
        float heart = 1.0 - smoothstep(0.03, 0.06, r);
        vec2 l1 = f - vec2(0.2, -0.24);
        vec2 l2 = f - vec2(-0.2, -0.24);
        float leaf = max(1.0 - smoothstep(0.05, 0.07, length(vec2(l1.x * 0.6 + l1.y * 0.5, l1.y * 1.5 - l1.x * 0.5))),
                         1.0 - smoothstep(0.05, 0.07, length(vec2(l2.x * 0.6 - l2.y * 0.5, l2.y * 1.5 + l2.x * 0.5))));
        c = mix(base, second, rose);
        c = mix(c, second * 0.45, heart);
        c = mix(c, mix(base, vec3(0.08, 0.16, 0.07), 0.6), leaf * 0.8);
    } else if (variant == 2) {
        // A nursery's ducks and boats, in rows.
        vec2 q = p * 3.0;
        vec2 cell = floor(q);
        vec2 f = fract(q) - 0.5;
        float shape;
        if (fkHash(cell) > 0.5) {
            float body = 1.0 - smoothstep(0.14, 0.16, length(vec2(f.x * 0.8, f.y + 0.08)));
            float head = 1.0 - smoothstep(0.07, 0.09, length(f - vec2(0.12, 0.1)));
            shape = max(body, head);
        } else {
            float hull = (1.0 - smoothstep(0.2, 0.22, length(vec2(f.x * 0.6, (f.y + 0.05) * 1.4)))) * step(f.y, -0.05);
            float sail = step(abs(f.x) * 1.5, f.y + 0.03) * step(f.y, 0.25) * step(0.0, f.x + 0.02);
            shape = max(hull, sail);
        }
        c = mix(base, second, shape * 0.8);
        c = mix(c, second, 0.3 * (1.0 - smoothstep(0.0, 0.01, abs(fract(p.y * 3.0) - 0.02))));
    } else {
        // Shelves of ledgers: spines of many widths, shelf boards between.
        float shelf = fract(p.y / 0.35);
        float row = floor(p.y / 0.35);
        float x = p.x * 18.0 + fkHash(vec2(row, 1.0)) * 40.0;
        float spine = floor(x + fkNoise(vec2(x * 0.3, row)) * 1.5);
        float h = fkHash(vec2(spine, row));
        vec3 book = mix(base, second, h) * (0.5 + 0.7 * fkHash(vec2(row, spine + 7.0)));
        float gap = smoothstep(0.0, 0.08, fract(x)) * (1.0 - smoothstep(0.92, 1.0, fract(x)));
        float top = step(shelf, 0.72 + 0.2 * h);
        float band = 1.0 - smoothstep(0.0, 0.015, abs(shelf - 0.6 * (0.72 + 0.2 * h)));
        book = mix(book, vec3(0.5, 0.38, 0.15), band * 0.6);
        c = mix(vec3(0.02), book * gap, top);
        c = mix(c, second * 0.35, step(shelf, 0.06));
    }
    // Faded in patches, darker with grime towards the floor.
    c = mix(c, base * 1.1, 0.25 * fkFbmFaint(p * 1.3));
    if (variant == 3) {
        // Peeling: the plaster shows through torn patches with curled dark edges.
        float peel = fkFbm(p * 1.1 + 4.0);
        vec3 plaster = vec3(0.32, 0.29, 0.24) * (0.8 + 0.3 * fkNoise(p * 25.0));
        c = mix(c, c * 0.45, smoothstep(0.56, 0.6, peel) - smoothstep(0.6, 0.63, peel));
        c = mix(c, plaster, smoothstep(0.6, 0.63, peel));
    }
    return c;
}

vec3 fkBrick(vec3 base, vec3 second, vec2 p) {
    float row = floor(p.y / 0.075);
    float x = p.x / 0.225 + mod(row, 2.0) * 0.5;
    vec2 f = vec2(fract(x) * 0.225, fract(p.y / 0.075) * 0.075);
    float mortar = smoothstep(0.004, 0.008, min(min(f.x, 0.225 - f.x), min(f.y, 0.075 - f.y)));
    float id = fkHash(vec2(floor(x), row));
    vec3 brick = base * (0.7 + 0.5 * id) * (0.85 + 0.25 * fkFbmFaint(p * 18.0));
    brick = mix(brick, brick * vec3(0.7, 0.65, 0.6), step(0.85, id));
    vec3 c = mix(second * (0.7 + 0.3 * fkNoise(p * 60.0)), brick, mortar);
    return c * (0.75 + 0.3 * fkFbm(p * 0.7));  // soot
}

vec3 fkFabric(vec3 base, vec3 second, vec2 p, int variant) {
    if (variant == 1) {
        // Grass: blades as streaks of noise, lighter tips.
        float blades = fkNoise(vec2(p.x * 40.0, p.y * 6.0));
        float clump = fkFbm(p * 0.8);
        return mix(second, base * 1.3, blades * 0.7 + clump * 0.5);
    }
    vec2 q = p * 12.0;
    float warp = 0.5 + 0.5 * sin(q.x * 6.2832);
    float weft = 0.5 + 0.5 * sin(q.y * 6.2832);
    bool over = mod(floor(q.x) + floor(q.y), 2.0) > 0.5;
    float thread = over ? warp : weft;
    vec3 c = base * (0.75 + 0.35 * thread);
    // Worn thin in patches down to the darker backing, with the odd hole.
    float wear = fkFbm(p * 0.9 + 1.7);
    c = mix(c, second, smoothstep(0.5, 0.75, wear) * 0.8);
    float hole = step(0.93, fkNoise(p * 7.0)) * smoothstep(0.55, 0.7, wear);
    c = mix(c, vec3(0.01), hole);
    return c * (0.9 + 0.15 * fkNoise(p * 3.0));
}

vec3 fkMetal(vec3 base, vec3 second, vec2 p, int variant, out float roughnessScale) {
    float brushed = fkNoise(vec2(p.x * 2.0, p.y * 90.0));
    vec3 c = base * (0.85 + 0.3 * brushed);
    // Variant 0 rusts in patches; 1 only tarnishes in the odd spot.
    float rust = variant == 1 ? 0.5 * smoothstep(0.62, 0.8, fkFbm(p * 0.9 + 2.3)) : smoothstep(0.5, 0.72, fkFbm(p * 0.9 + 2.3));
    float pits = fkNoise(p * 25.0);
    c = mix(c, second * (0.7 + 0.5 * pits), rust);
    roughnessScale = mix(1.0, 1.8, rust);
    return c;
}

vec3 fkStone(vec3 base, vec3 second, vec2 p, int variant) {
    float speck = fkHash(floor(p * 60.0));
    vec3 c = base * (0.8 + 0.35 * fkFbm(p * 2.0)) * (0.9 + 0.2 * speck);
    if (variant == 1) {
        // Flagstones: irregular slabs with dark joints and a crack or two.
        vec2 d = fkCells(p * 1.2);
        float joint = smoothstep(0.03, 0.08, d.y - d.x);
        c *= 0.85 + 0.3 * fkHash(floor(p * 1.2 + d.x));
        c = mix(second, c, joint);
    }
    c *= 1.0 - 0.5 * fkCrack(p * 0.9 + 11.0, 0.01);
    return mix(c, second, 0.35 * smoothstep(0.55, 0.85, fkFbm(p * 0.35)));
}

vec3 fkSkin(vec3 base, vec3 second, vec2 p) {
    float mott = fkFbm(p * 0.8);
    vec3 c = mix(base, second, smoothstep(0.35, 0.9, mott) * 0.6);
    float vein = 1.0 - smoothstep(0.0, 0.03, abs(fkFbm(p * 1.6 + 5.0) - 0.5));
    c = mix(c, second * 0.8, vein * 0.45);
    return c * (0.9 + 0.15 * fkNoise(p * 30.0));
}

// The night sky in a direction: the horizon's haze fading to the dark
// overhead, a glow round the moon and the moon itself, faint stars, and the
// dark of the land below the horizon.
vec3 fkSky(vec3 dir, vec3 horizon, vec3 zenith, vec3 moon) {
    float up = dir.y;
    vec3 c = mix(horizon, zenith, smoothstep(0.0, 0.55, up));
    float toMoon = max(dot(dir, moon), 0.0);
    c += horizon * (0.9 * pow(toMoon, 8.0) + 0.5 * pow(toMoon, 40.0));
    c += vec3(0.9, 0.92, 1.0) * smoothstep(0.9993, 0.9996, toMoon);
    // Thin cloud drifting across, darker than the haze behind it.
    vec2 q = dir.xz / max(up + 0.25, 0.05) * 2.0;
    c *= 1.0 - 0.35 * smoothstep(0.45, 0.8, fkFbm(q)) * smoothstep(0.0, 0.15, up);
    float star = step(0.9985, fkHash(floor(dir.xy * 420.0 + dir.z * 97.0)));
    c += vec3(0.25) * star * smoothstep(0.15, 0.5, up);
    return mix(horizon * 0.12, c, smoothstep(-0.04, 0.01, up));
}

vec3 materialPattern(int pattern, int variant, vec3 baseColor, vec3 secondColor, float patternScale, vec2 uv,
                     vec3 worldPos, out float roughnessScale, out float alphaScale) {
    roughnessScale = 1.0;
    alphaScale = 1.0;
    vec2 p = uv * patternScale;
    if (pattern == 1) return variant == 2 ? fkPortrait(baseColor, secondColor, p, worldPos) : fkPlaster(baseColor, secondColor, p, worldPos, variant);
    if (pattern == 2) return fkWood(baseColor, secondColor, p, variant);
    if (pattern == 3) return fkTiles(baseColor, secondColor, p, variant);
    if (pattern == 4) return fkWallpaper(baseColor, secondColor, p, variant);
    if (pattern == 5) return fkBrick(baseColor, secondColor, p);
    if (pattern == 6) return fkFabric(baseColor, secondColor, p, variant);
    if (pattern == 7) return fkMetal(baseColor, secondColor, p, variant, roughnessScale);
    if (pattern == 8) {
        float smudge = fkFbm(p);
        alphaScale = 0.75 + 0.5 * smudge;
        roughnessScale = 0.6 + 0.8 * smudge;
        return mix(baseColor, secondColor, smudge * 0.35);
    }
    if (pattern == 9) return fkStone(baseColor, secondColor, p, variant);
    if (pattern == 10) {
        float check = mod(floor(p.x) + floor(p.y), 2.0);
        return mix(baseColor, secondColor, check) * (0.85 + 0.2 * fkFbmFaint(p * 3.0));
    }
    if (pattern == 11) return fkSkin(baseColor, secondColor, p);
    if (pattern == 12) {
        float band = step(0.5, fract(p.y));
        return mix(baseColor, secondColor, band) * (0.9 + 0.1 * fkNoise(uv * 200.0));
    }
    if (pattern == 13) {
        // A shaft of light: u across it, v from where it comes in (0) to
        // where it lands (1); past 1, the patch it throws on the floor, with
        // the window's bars across it.
        float across = smoothstep(0.0, 0.25, uv.x) * (1.0 - smoothstep(0.75, 1.0, uv.x));
        float motes = 0.85 + 0.3 * fkNoise(uv * vec2(7.0, 11.0) + worldPos.xz);
        if (uv.y <= 1.0) {
            alphaScale = across * mix(1.0, 0.35, uv.y) * smoothstep(0.0, 0.08, uv.y) * motes;
        } else {
            float deep = uv.y - 1.0;
            float edge = across * smoothstep(0.0, 0.12, deep) * (1.0 - smoothstep(0.88, 1.0, deep));
            float bars = min(smoothstep(0.012, 0.03, abs(uv.x - 0.5)), smoothstep(0.012, 0.03, abs(deep - 0.5)));
            alphaScale = 2.6 * edge * bars * motes;
        }
        return baseColor;
    }
    // Plain: a faint mottling so no surface is dead flat.
    return baseColor * (0.92 + 0.12 * fkFbmFaint(p * 2.0 + worldPos.xz * 0.1));
}
)GLSL";
}

}  // namespace fk::render
