#include "platform/render/renderer.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/render/assets/assets.hpp"
#include "platform/render/gl.hpp"
#include "platform/render/mat4.hpp"
#include "platform/render/shaders.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk::render {

namespace {

// ---- the look of the house ---------------------------------------------------
constexpr float ambientLevel = 0.0025f;              // linear: almost nothing outside the lights
constexpr Vec3 ambientTint{0.75f, 0.85f, 1.15f};     // a cold night
constexpr Vec3 fogColour{0.0004f, 0.0005f, 0.0008f};  // linear; the dark the beam fades into
constexpr float fogDensity = 0.085f;
constexpr float exposure = 1.6f;
constexpr float bulbStrength = 0.12f;  // in a house walked with a flashlight
constexpr float heldDepth = 0.02f;     // the share of the depth range the carried lamp and hand draw in
constexpr float beamStrength = 1.8f;   // the flashlight carries the picture  // the house's old bulbs glow more than they light
constexpr float spotSoftEdge = 0.72f;  // the inner, full-strength cone as a share of the outer angle
constexpr float lowBattery = 20;       // per cent below which the beam weakens
constexpr int maxPointLights = 8;
constexpr int particlesPerSystem = 28;
constexpr float runSpeed = 1.7f;       // metres a second past which a walk is drawn as a run
constexpr float maxHeadYaw = 75;       // degrees a head turns aside
constexpr float headTurnRate = 6;      // of the way there, a second
// Dust in the beam: motes hang in cells of the world (so they stay put as
// the light sweeps over them), a few a cell, drifting; only those the cone
// lights are drawn, brightest on its axis and near the lamp.
constexpr int maxMotes = 110;
constexpr float moteCell = 0.45f, moteReach = 3.2f, moteSize = 0.006f;
constexpr int motesPerCell = 2;
constexpr int atlasSize = 2048;
// A mesh whose bounds' sphere is smaller than this (a padlock, a book, a
// bottle) hides too little behind it to pay for a draw call of its own in
// the depth-only pass: it writes its depth as it is shaded instead. The
// picture is the same either way, since the nearest surface still wins.
constexpr float smallRadius = 0.4f;

// The standard sRGB curve: a straight line near black, a power above it. Lights are added and
// scaled in linear values; a mid grey of 0.5 becomes about 0.214.
float srgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
// The alpha is left behind, being no light: gather takes it from the renderer's colour itself.
Vec3 linear(const Color& c) { return {srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b)}; }

// A small, stable hash for per-particle and per-frame noise.
float hash01(uint32_t x) {
    // Unsigned multiplication wraps, which the mixing relies on. The low 24 bits are kept because
    // a float holds them exactly, so the result reaches 0 but stays below 1.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x & 0xffffff) / static_cast<float>(0x1000000);
}

// Meshes that take their size from a box collider in gather and have the box mapping switched on
// in drawBatches.
bool isPrimitive(std::string_view mesh) {
    return mesh == "cube" || mesh == "cylinder" || mesh == "sphere" || mesh == "plane" || mesh == "quad" ||
           mesh == "room walls";
}

struct GpuMesh {
    std::string name;
    GLuint vao = 0, vbo = 0, partBuffer = 0, ibo = 0;
    MeshData data;  // kept for the poses
    bool primitive = false;
    // The overlays drawn with it (mesh, material), found on first sight.
    std::vector<std::pair<int, int>> overlays;
    bool overlaysFound = false;
};

// One mesh renderer's share of a frame: its mesh with a world matrix.
struct Draw {
    uint64_t key;  // transparent, mesh, material: the order of the batches
    float rows[12];
    float tint[4];
    float lights[4];  // the bulbs that reach it, by their place in the frame's list; -1 past the last
    float pose[4];    // its first part's place in the frame's posed parts; -1 standing at rest
    bool seen;        // by the eye
    bool inBeam;      // casts a shadow in the beam
    bool held;        // the hand and the lamp the eye carries
    bool small;       // hides too little to earn a place in the depth-only pass
};

struct Batch {
    uint32_t firstInstance, instanceCount;
    int mesh, material;
    bool transparent, mirrored;
    bool small;  // every instance small: left out of the depth-only pass, it writes its depth when shaded
};

// Nine tightly packed floats: position, texture coordinates, colour. The attribute offsets set in
// build (0, 3 and 5 floats) depend on this order.
struct Particle {
    float x, y, z, u, v, r, g, b, a;
};

// Ten floats, read by the offsets set in build. mode is 0 for a picture from the atlas and 1 for a
// glyph from the font's texture; grey rises above 0 for disabled controls.
struct UiVertex {
    float x, y, u, v, r, g, b, a, mode, grey;
};

// A rectangle of a texture in fractions of its size, v0 being the row uploaded first, which is the
// picture's top. aspectBucket tells drawings of one sprite for different shapes apart.
struct AtlasSlot {
    float u0, v0, u1, v1;
    int aspectBucket;
};

struct AnimationRecord {
    std::string state;
    int playCount = -1;
    double startedAt = 0;
    Vec3 lastPosition{};
    double lastTime = -1;
    float speed = 0;
    float headYaw = 0;  // degrees, eased towards what the animator looks at
};

// A finished layout with the inputs it was made from. uiText compares those inputs and lays out
// again when one differs; the -1 sizes make a new record differ from any real box.
struct TextRecord {
    std::string text;
    int fontSize = -1;
    float width = -1, height = -1;
    float pixelHeight = 0;
    TextLayout layout;
};

// The frame's lights as the shaders get them. The cone is kept as cosines of half angles, which
// fall as the angle grows, so the inner cosine is the larger of the two.
struct LightSet {
    bool spotOn = false;
    Vec3 spotPosition{}, spotDirection{0, 0, 1}, spotColour{};
    float spotCosOuter = 1, spotCosInner = 1, spotRange = 1, spotAngle = 30;
    Quat spotRotation{};
    int pointCount = 0;  // the first of the renderer's bulb candidates, nearest the eye
    Vec3 sunDirection{0, -1, 0}, sunColour{};
};

// A name the program does not use gives -1, and GL ignores a write to location -1. That lets
// drawBatches set the same uniforms for every pattern.
GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// One material pattern's program and where its material's uniforms go.
struct LitProgram {
    int pattern = 0, variant = 0;
    GLuint program = 0;
    GLint boxUv = -1, baseColor = -1, secondColor = -1, patternScale = -1, roughness = -1, metallic = -1,
          emissive = -1, alpha = -1;
};

// The shader's vectors come in fours, so w often carries an unrelated number: the fog's density
// beside the camera's position, a bulb's range beside its place.
void putVec(float* to, Vec3 v, float w) {
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
    to[3] = w;
}

// The map back: its linear part's inverse (the rows' cross products over the
// determinant), a degenerate map giving the identity.
Affine inverted(const Affine& a) {
    const Vec3 c0 = cross(a.row[1], a.row[2]), c1 = cross(a.row[2], a.row[0]), c2 = cross(a.row[0], a.row[1]);
    const float det = dot(a.row[0], c0);
    // The determinant scales with volume, so an even scale below about 0.0001 already counts as
    // flat here. The identity avoids dividing by nearly nothing.
    if (std::abs(det) < 1e-12f) return {};
    Affine out;
    // The cross products are the inverse's columns, so each row picks one component from all
    // three.
    out.row[0] = Vec3{c0.x, c1.x, c2.x} / det;
    out.row[1] = Vec3{c0.y, c1.y, c2.y} / det;
    out.row[2] = Vec3{c0.z, c1.z, c2.z} / det;
    // Works with the rows just written, so it must come last. A map that doubles and then moves by
    // 3 inverts to a halving and a move by -1.5.
    out.offset = out.linear(a.offset) * -1.0f;
    return out;
}

}  // namespace

struct Renderer::Impl {
    // Programs.
    GLuint depth = 0, sprite = 0, particle = 0, line = 0, interface = 0;
    // The lit surfaces: a program per material pattern, and what they share in a frame.
    // One set for each depth of pattern detail, made when a level first asks for it.
    std::array<std::vector<LitProgram>, 5> litSets;
    int octaves = 4;
    const std::vector<LitProgram>& litPrograms() const { return litSets[octaves]; }
    GLuint frameUniforms = 0, poseUniforms = 0;
    FrameBlock frameBlock{};
    GLint depthViewProjection = -1, spriteViewProjection = -1, spriteColor = -1, spriteSampler = -1;
    GLint spriteFinish = -1, particleViewProjection = -1, particleFinish = -1, lineViewProjection = -1;
    GLint uiScreen = -1, uiSprites = -1, uiFont = -1;

    // Buffers kept from frame to frame.
    GLuint instanceBuffer = 0;
    // In bytes, not instances; 0 until the first upload gives the buffer storage.
    std::size_t instanceCapacity = 0;
    GLuint quadVao = 0, quadBuffer = 0;  // world sprites: four corners each draw
    GLuint particleVao = 0, particleBuffer = 0;
    GLuint lineVao = 0, lineBuffer = 0;
    GLuint uiVao = 0, uiBuffer = 0;
    std::size_t uiCapacity = 0, particleCapacity = 0, lineCapacity = 0;
    // Two shadow maps: a frame draws one and samples the other, drawn the frame
    // before, so it never waits for the map it is drawing (a software GPU
    // would otherwise finish the shadow pass inside the draw call).
    GLuint shadowFramebuffers[2] = {}, shadowTextures[2] = {};
    // The matrix each map was drawn with. A map sampled a frame later must be read through its own
    // matrix, or the shadows would slide as the beam turns.
    Mat4 shadowMatrices[2];
    bool shadowDrawn[2] = {};
    // Which of the two the next shadow pass draws into; drawShadows flips it.
    int shadowDrawing = 0;
    GLuint shadowTexture = 0;  // the one sampled this frame

    // What the quality level changes, as the GPU's objects are made now.
    int shadowSize = 1024;
    bool softShadows = true;
    int bulbsPerSurface = 4;
    int particlesEach = particlesPerSystem;
    bool air = true;           // the dust, the moonlight and the mist drawn
    int motesMost = 0;         // motes of dust in the beam at most
    float mist[4] = {}, mistColour[4] = {};  // this frame's, as the Frame block takes them

    // The 3D view drawn at a scale of the screen: a target as large as the
    // screen, of which a frame draws the part its scale asks for (a new
    // scale costs nothing), then brought up to the screen.
    GLuint sceneFramebuffer = 0, sceneColour = 0, sceneDepth = 0;
    int sceneCapacityWidth = 0, sceneCapacityHeight = 0;
    struct Upscale {
        GLuint program = 0;
        GLint source = -1, finish = -1, scene = -1;
    };
    Upscale upscales[2];  // one firm tap a pixel (Low), the sharp filter
    bool sharpUpscale = true;
    GLuint emptyVao = 0;

    // What the scene names, made once.
    std::vector<GpuMesh> meshes;
    std::unordered_map<std::string, int> meshByName;  // -1: no such mesh
    std::vector<int> freeMeshes;                      // places in `meshes` let go
    struct RoomPaper {
        int mesh = -1;
        uint32_t seen = 0;  // the frame that last drew it
    };
    std::unordered_map<uint64_t, RoomPaper> papers;  // by their mesh renderers
    std::vector<MaterialParams> materials;
    std::vector<int> materialPrograms;  // each material's entry in litPrograms
    std::unordered_map<std::string, int> materialByName;
    std::unordered_map<std::string, GLuint> spriteTextures;  // world sprites, one texture each
    std::unordered_map<std::string, std::vector<AtlasSlot>> atlasSlots;  // interface pictures
    GLuint atlasTexture = 0, fontTexture = 0;
    // Shelves of the atlas, each as tall as the first picture laid on it;
    // pictures go on the lowest shelf that fits them without much waste.
    struct Shelf {
        int y, height, x;
    };
    std::vector<Shelf> shelves;
    int nextShelfY = 0;
    int atlasFloor = 0;  // below it the fixed cells, never cleared
    bool atlasOverflow = false;  // a picture found no room while this frame's interface was built
    bool atlasLastTry = false;   // the atlas was just cleared: what finds no room now never will
    int plainPictures = 0;       // pictures drawn as plain rectangles this frame
    AtlasSlot whiteSlot{}, discSlot{}, ringSlot{};
    std::optional<FontAtlas> font;
    std::unordered_set<std::string> reported;
    std::vector<std::string> reportLines;  // in the order they were made

    // Records keyed by the scene's components.
    std::unordered_map<uint64_t, AnimationRecord> animations;
    std::unordered_map<uint64_t, TextRecord> texts;

    // Per-frame lists, kept.
    std::vector<Draw> draws;
    std::vector<Batch> batches;        // what the eye sees
    std::vector<Batch> shadowBatches;  // what casts a shadow in the beam
    std::vector<Batch> heldBatches;    // what the eye carries, drawn over the world
    const GameObject* heldRoot = nullptr;  // the lamp the eye carries, with the hand that holds it
    std::vector<float> instanceData;
    std::vector<float> partRows;  // the posed parts' maps, three rows each
    std::vector<Particle> particles;
    std::vector<float> lineData;
    std::vector<UiVertex> ui;
    std::vector<GameObject*> canvases;
    struct PointCandidate {
        // To the near edge of the bulb's reach, not to the bulb, so it is negative when the eye
        // stands in its light: 3 m away with a range of 5 gives -2.
        float distance;
        Vec3 position, colour;
        float range;
    };
    std::vector<PointCandidate> points;
    std::array<std::string, maxCaptions> captions;
    std::array<float, maxCaptions> captionAlpha{};
    int captionCount = 0;
    TextLayout captionLayout;
    std::string notice;
    TextLayout noticeLayout;
    TextLayout turnLayout;
    std::string uprightWords = turnThePhoneText;
    Rect noticeBox{0, 0, 0, 0};
    std::vector<Rect> taken;  // what the interface shows this frame, for the notice to keep clear of

    LightSet lights;
    Mat4 viewProjection, shadowMatrix;
    Vec3 cameraPosition{}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
    bool orthographic = false;
    float orthographicSize = 5;
    int drawCalls = 0;
    int64_t triangles = 0;
    uint32_t frame = 0;
    bool culling = true;  // off, every mesh is drawn, seen or not
    // The GPU's own time for a frame, where the driver has timer queries: a
    // few queries in turn, each read frames later when its answer is in, so
    // the game never waits on the GPU for it.
    static constexpr int timerQueries = 3;
    bool timesGpu = false;
    GLuint queries[timerQueries] = {};
    bool queryPending[timerQueries] = {};
    int queryNext = 0;
    bool queryRunning = false;
    double gpuMillis = 0;
    int gpuAge = 1 << 20;  // measured frames since the last answer came in
    // One frame in this many is timed: a query costs a software GPU an
    // allocation or two, and the budget reads a smoothed time anyway.
    static constexpr uint32_t timedEvery = 8;
    void findTimer();
    void beginGpuTimer();
    void endGpuTimer();
    // The film's finish: the picture's size and the grain's seed, the game's
    // frame (a picture of the same frame is the same picture).
    float finish[4] = {1, 1, 0, 0};

    bool build(std::string& error);
    bool buildLitPrograms(std::string& error);
    bool buildLitSet(int layers, std::string& error);
    void apply(const QualitySettings& settings);
    void makeShadowMaps();
    bool sceneTarget(int width, int height);
    void drawUpscaled(int width, int height, int drawnWidth, int drawnHeight);
    int litProgramFor(const MaterialParams& params) const;
    void reportOnce(const std::string& what);
    int meshIndex(const std::string& name);
    // Finds, once, the models drawn with mesh m (its overlays).
    void findOverlays(int m);
    int addMesh(const std::string& name, MeshData data);
    void dropMesh(int index);
    int roomPaper(Engine& engine, MeshRenderer& paper);
    void dropUnseenPapers();
    int materialIndex(const std::string& name);
    GLuint spriteTexture(const Sprite& sprite);
    AtlasSlot atlasSlot(const std::string& name, float width, float height);
    bool place(int width, int height, AtlasSlot& slot, const uint8_t* rgba);
    void clearAtlas();
    void buildInterface(Engine& engine, int width, int height);
    void drawNotice(Engine& engine, const CanvasLayout& layout, int width, int height);
    void drawTurnThePhone(Engine& engine, const CanvasLayout& layout, int width, int height);

    void gather(Engine& engine, Camera& camera, float aspect);
    template <class Chosen> void batchDraws(std::vector<Batch>& into, Chosen chosen);
    void gatherLights(Engine& engine);
    void bulbsReaching(Vec3 centre, float radius, float (&bulbs)[4]) const;
    void gatherParticles(Engine& engine);
    void gatherMotes(Engine& engine);
    void gatherMist(Engine& engine);
    void upload();
    void drawDepths(const std::vector<Batch>& list, bool withSmall);
    void drawShadows(uint64_t frameCount);
    uint64_t shadowFrame = 0;
    void drawScene(Engine& engine, bool debugLines);
    void drawBatches(const std::vector<Batch>& list, bool transparent);
    void drawInterface(Engine& engine, int width, int height);

    void uiNode(Engine& engine, GameObject& object, const CanvasLayout& layout, bool greyed, bool isRoot);
    void uiQuad(const Rect& r, const AtlasSlot& slot, const Color& colour, float mode, float grey);
    void uiText(uint64_t id, const std::string& text, int fontSize, const Rect& box, const Color& colour, float scale,
                float grey);
    void uiLayout(const TextLayout& layout, float left, float top, float scale, const Color& colour, float grey);
    // Pass times, for the benchmarks: off, a mark costs nothing.
    bool timingPasses = false;
    std::chrono::steady_clock::time_point passStarted;
    std::array<double, FrameStats::passCount> passMillis{};
    void startPasses() {
        if (!timingPasses) return;
        passMillis.fill(0);
        glFinish();
        passStarted = std::chrono::steady_clock::now();
    }
    void endPass(FrameStats::Pass pass) {
        if (!timingPasses) return;
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        passMillis[pass] += std::chrono::duration<double, std::milli>(now - passStarted).count();
        passStarted = now;
    }
    void count(int64_t triangleCount) {
        ++drawCalls;
        triangles += triangleCount;
    }
};

// ---- making things once -------------------------------------------------------

namespace {

// Makes an 8-bit texture of one channel (GL_RED) or four and leaves it bound on the active unit.
// No mipmaps are made, so the filters must be the plain ones or the texture would be incomplete.
GLuint makeTexture(int width, int height, GLenum format, const void* pixels, bool smooth) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are packed tightly. GL expects rows aligned to 4 bytes by default, which would skew a
    // one-channel picture whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// An instance: three rows of its world matrix, its tint, its bulbs and its pose.
constexpr int instanceFloats = 24, instanceAttributes = 6;

// OpenGL ES 3.0 has no instanced draw that starts at a chosen instance, so the attribute pointers
// are moved instead. Instance 10's bulbs, for example, start at 10 * 96 + 4 * 16 = 1024 bytes. The
// mesh's vertex array and the instance buffer must both be bound.
void setInstanceAttributes(std::size_t firstInstance) {
    const std::size_t stride = sizeof(float) * instanceFloats;
    for (int i = 0; i < instanceAttributes; ++i) {
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(firstInstance * stride + i * 4 * sizeof(float)));
    }
}

// The part each vertex moves with (its index + 1; 0 for the whole mesh). A
// vertex that triangles of two parts share is split in two, one for each.
std::vector<uint8_t> vertexParts(MeshData& data) {
    // Marks a vertex no triangle has claimed yet. Part numbers start at 1 and must stay below it
    // to fit a byte.
    constexpr uint8_t unseen = 0xff;
    std::vector<uint8_t> parts(data.vertices.size(), unseen);
    std::vector<uint8_t> ofIndex(data.indices.size(), 0);
    for (std::size_t p = 0; p < data.parts.size() && p < static_cast<std::size_t>(kMaxMeshParts); ++p) {
        const MeshPart& part = data.parts[p];
        // Worked out in size_t and cut at the end of the indices, so a part whose range runs past
        // them marks just what exists. Where ranges overlap, the later part wins.
        const std::size_t end = std::min<std::size_t>(data.indices.size(), std::size_t{part.firstIndex} + part.indexCount);
        for (std::size_t i = part.firstIndex; i < end; ++i) ofIndex[i] = static_cast<uint8_t>(p + 1);
    }
    std::unordered_map<uint64_t, uint32_t> copies;  // a vertex and a part: the copy for the part
    for (std::size_t i = 0; i < data.indices.size(); ++i) {
        // A reference into the index list: assigning to it at the end of the loop points the
        // triangle at the copy. The loop adds to the vertices and never to the indices, so it
        // stays valid.
        uint32_t& v = data.indices[i];
        // The first triangle to use a vertex claims the original. If part 1 claims vertex 7 of 100
        // and part 2 uses it later, part 2 gets a copy at 100, and its further uses of 7 find that
        // same copy.
        if (parts[v] == unseen) parts[v] = ofIndex[i];
        if (parts[v] == ofIndex[i]) continue;
        // The new index is the size before growing; vertices and parts grow together, so it is
        // right for both.
        const auto [copy, made] = copies.try_emplace(uint64_t{v} << 8 | ofIndex[i], static_cast<uint32_t>(parts.size()));
        if (made) {
            data.vertices.push_back(data.vertices[v]);
            parts.push_back(ofIndex[i]);
        }
        v = copy->second;
    }
    // Vertices that no index uses were never claimed; they go with the whole mesh.
    for (uint8_t& p : parts) p = p == unseen ? 0 : p;
    return parts;
}

}  // namespace

bool Renderer::Impl::build(std::string& error) {
    struct Entry {
        GLuint* program;
        ShaderSource source;
    };
    Entry entries[] = {{&depth, depthShader()},       {&sprite, spriteShader()},
                       {&particle, particleShader()}, {&line, lineShader()},
                       {&interface, interfaceShader()}, {&upscales[1].program, upscaleShader(true)},
                       {&upscales[0].program, upscaleShader(false)}};
    // All asked of the driver before any answer is read (see PendingProgram).
    PendingProgram pending[std::size(entries)];
    for (std::size_t i = 0; i < std::size(entries); ++i) pending[i] = startProgram(entries[i].source);
    bool built = buildLitPrograms(error);
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        std::string why;
        *entries[i].program = finishProgram(pending[i], why);
        if (!*entries[i].program && built) {
            error = why;
            built = false;
        }
    }
    if (!built) return false;
    glGenBuffers(1, &poseUniforms);
    glBindBuffer(GL_UNIFORM_BUFFER, poseUniforms);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(float) * 12 * maxPosedParts, nullptr, GL_DYNAMIC_DRAW);
    glUniformBlockBinding(depth, glGetUniformBlockIndex(depth, "Poses"), 1);
    depthViewProjection = uniform(depth, "uViewProjection");
    spriteViewProjection = uniform(sprite, "uViewProjection");
    spriteColor = uniform(sprite, "uColor");
    spriteSampler = uniform(sprite, "uTexture");
    particleViewProjection = uniform(particle, "uViewProjection");
    lineViewProjection = uniform(line, "uViewProjection");
    uiScreen = uniform(interface, "uScreen");
    uiSprites = uniform(interface, "uSprites");
    uiFont = uniform(interface, "uFont");
    spriteFinish = uniform(sprite, "uFinish");
    particleFinish = uniform(particle, "uFinish");
    for (Upscale& u : upscales) {
        u.source = uniform(u.program, "uSource");
        u.finish = uniform(u.program, "uFinish");
        u.scene = uniform(u.program, "uScene");
    }
    glGenVertexArrays(1, &emptyVao);

    glGenBuffers(1, &instanceBuffer);
    findTimer();

    // World sprites: one quad, corners and texture coordinates rewritten per draw.
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadBuffer);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 5 * 4, nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(float) * 5, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 5, reinterpret_cast<const void*>(sizeof(float) * 3));

    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleBuffer);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Particle), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Particle), reinterpret_cast<const void*>(sizeof(float) * 3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Particle), reinterpret_cast<const void*>(sizeof(float) * 5));

    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineBuffer);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(float) * 7, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(float) * 7, reinterpret_cast<const void*>(sizeof(float) * 3));

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiBuffer);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(sizeof(float) * 2));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(sizeof(float) * 4));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(sizeof(float) * 8));

    glBindVertexArray(0);

    // The spot light's shadow maps.
    glGenTextures(2, shadowTextures);
    glGenFramebuffers(2, shadowFramebuffers);
    makeShadowMaps();
    bool shadowsReady = true;
    for (int i = 0; i < 2; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffers[i]);
        shadowsReady = shadowsReady && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowTexture = shadowTextures[0];
    if (!shadowsReady) {
        error = "the shadow map's framebuffer is not complete on this OpenGL ES driver";
        return false;
    }

    // The interface's pictures share one atlas; its first cells are a white
    // pixel for plain rectangles, a disc and a ring for the joystick.
    std::vector<uint8_t> blank(static_cast<std::size_t>(atlasSize) * atlasSize * 4, 0);
    atlasTexture = makeTexture(atlasSize, atlasSize, GL_RGBA, blank.data(), true);
    const uint8_t white[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    place(4, 4, whiteSlot, white);
    whiteSlot = {whiteSlot.u0 + 1.5f / atlasSize, whiteSlot.v0 + 1.5f / atlasSize, whiteSlot.u1 - 1.5f / atlasSize,
                 whiteSlot.v1 - 1.5f / atlasSize, 0};
    constexpr int discSize = 96;
    std::vector<uint8_t> disc(discSize * discSize * 4), ring(discSize * discSize * 4);
    for (int y = 0; y < discSize; ++y)
        for (int x = 0; x < discSize; ++x) {
            const float dx = (x + 0.5f) / discSize * 2 - 1, dy = (y + 0.5f) / discSize * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float edge = std::clamp((1 - r) * discSize * 0.5f, 0.0f, 1.0f);
            const float shade = 1 - 0.25f * r;
            uint8_t* d = &disc[(y * discSize + x) * 4];
            d[0] = d[1] = d[2] = static_cast<uint8_t>(255 * shade);
            d[3] = static_cast<uint8_t>(255 * edge);
            const float band = std::clamp((0.06f - std::abs(r - 0.9f)) * discSize * 0.5f, 0.0f, 1.0f);
            uint8_t* g = &ring[(y * discSize + x) * 4];
            g[0] = g[1] = g[2] = 255;
            g[3] = static_cast<uint8_t>(255 * std::max(band, edge * 0.18f));
        }
    place(discSize, discSize, discSlot, disc.data());
    place(discSize, discSize, ringSlot, ring.data());
    for (const Shelf& shelf : shelves) atlasFloor = std::max(atlasFloor, shelf.y + shelf.height + 2);
    clearAtlas();

    font = FontAtlas::bake(48);
    if (font) {
        fontTexture = makeTexture(font->width(), font->height(), GL_RED, font->pixels().data(), true);
    } else {
        const uint8_t none8 = 0;
        fontTexture = makeTexture(1, 1, GL_RED, &none8, false);
        std::fprintf(stderr, "render: the built-in font could not be read; texts are not drawn\n");
    }

    draws.reserve(1024);
    shadowBatches.reserve(256);
    heldBatches.reserve(8);
    batches.reserve(256);
    instanceData.reserve(1024 * instanceFloats);
    partRows.reserve(12 * maxPosedParts);
    particles.reserve((64 * particlesPerSystem + maxMotes) * 6);
    lineData.reserve(1024 * 14);
    ui.reserve(16384);
    canvases.reserve(32);
    points.reserve(64);
    for (auto& c : captions) c.reserve(256);
    return true;
}

// Every pattern and variant a known material uses, and the plain one that
// an unknown name falls back to, built at the start: a shader that does not
// build is found before the game begins.
bool Renderer::Impl::buildLitPrograms(std::string& error) {
    glGenBuffers(1, &frameUniforms);
    glBindBuffer(GL_UNIFORM_BUFFER, frameUniforms);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    return buildLitSet(4, error);
}

// The same programs in the same order with fewer layers of noise, so a
// material's entry holds in every set.
bool Renderer::Impl::buildLitSet(int layers, std::string& error) {
    std::vector<std::pair<int, int>> kinds{{static_cast<int>(MaterialParams{}.pattern), MaterialParams{}.variant}};
    for (const std::string& name : knownMaterialNames()) {
        const MaterialParams params = *materialFor(name);
        const std::pair<int, int> kind{static_cast<int>(params.pattern), params.variant};
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    }
    std::vector<LitProgram>& litPrograms = litSets[layers];
    // All asked of the driver before any answer is read (see PendingProgram).
    std::vector<PendingProgram> pending;
    pending.reserve(kinds.size());
    for (const auto& [pattern, variant] : kinds) pending.push_back(startProgram(litShader(pattern, variant, layers)));
    bool built = true;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const auto& [pattern, variant] = kinds[k];
        LitProgram p;
        p.pattern = pattern;
        p.variant = variant;
        std::string why;
        p.program = finishProgram(pending[k], why);
        if (!p.program && built) {
            error = why;
            built = false;
        }
        if (!built) {
            if (p.program) glDeleteProgram(p.program);
            continue;  // the rest are let go too
        }
        glUniformBlockBinding(p.program, glGetUniformBlockIndex(p.program, "Frame"), 0);
        glUniformBlockBinding(p.program, glGetUniformBlockIndex(p.program, "Poses"), 1);
        p.boxUv = uniform(p.program, "uBoxUv");
        p.baseColor = uniform(p.program, "uBaseColor");
        p.secondColor = uniform(p.program, "uSecondColor");
        p.patternScale = uniform(p.program, "uPatternScale");
        p.roughness = uniform(p.program, "uRoughness");
        p.metallic = uniform(p.program, "uMetallic");
        p.emissive = uniform(p.program, "uEmissive");
        p.alpha = uniform(p.program, "uAlpha");
        glUseProgram(p.program);
        glUniform1i(uniform(p.program, "uShadowMap"), 0);
        litPrograms.push_back(p);
    }
    if (!built) {
        for (const LitProgram& p : litPrograms) glDeleteProgram(p.program);
        litPrograms.clear();
    }
    return built;
}

// The beam's two shadow maps at the level's size and filter.
void Renderer::Impl::makeShadowMaps() {
    const GLint filter = softShadows ? GL_LINEAR : GL_NEAREST;
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, shadowTextures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffers[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTextures[i], 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        shadowDrawn[i] = false;  // what they held is gone
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Brings the GPU's objects to what a level asks for; a change of level
// costs its work once (a map made again, a set of programs built on first use).
void Renderer::Impl::apply(const QualitySettings& q) {
    bulbsPerSurface = q.bulbsPerSurface;
    particlesEach = std::clamp(static_cast<int>(std::lround(particlesPerSystem * q.particleShare)), 1, particlesPerSystem);
    air = q.air;
    sharpUpscale = q.sharpUpscale;
    motesMost = q.air ? static_cast<int>(std::lround(maxMotes * q.particleShare)) : 0;
    const int layers = std::clamp(q.patternOctaves, 1, 4);
    if (litSets[layers].empty()) {
        std::string error;
        if (!buildLitSet(layers, error)) {
            reportOnce("the patterns with less detail do not build, the full ones stay: " + error);
            litSets[layers].clear();
        }
    }
    if (!litSets[layers].empty()) octaves = layers;
    const int size = std::clamp(q.shadowSize, 256, 2048);
    if (size != shadowSize || q.softShadows != softShadows) {
        shadowSize = size;
        softShadows = q.softShadows;
        makeShadowMaps();
    }
}

// The target the scaled view is drawn into, as large as the screen; false
// where the driver cannot make it (the view is then drawn at full scale).
bool Renderer::Impl::sceneTarget(int width, int height) {
    if (sceneFramebuffer && width <= sceneCapacityWidth && height <= sceneCapacityHeight) return true;
    if (!sceneFramebuffer) {
        glGenFramebuffers(1, &sceneFramebuffer);
        glGenTextures(1, &sceneColour);
        glGenRenderbuffers(1, &sceneDepth);
    }
    sceneCapacityWidth = std::max(width, sceneCapacityWidth);
    sceneCapacityHeight = std::max(height, sceneCapacityHeight);
    glBindTexture(GL_TEXTURE_2D, sceneColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sceneCapacityWidth, sceneCapacityHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sceneCapacityWidth, sceneCapacityHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        reportOnce("the scaled view's framebuffer is not complete; the view is drawn at full scale");
        glDeleteFramebuffers(1, &sceneFramebuffer);
        sceneFramebuffer = 0;
        return false;
    }
    return true;
}

void Renderer::Impl::drawUpscaled(int width, int height, int drawnWidth, int drawnHeight) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const Upscale& u = upscales[sharpUpscale ? 1 : 0];
    glUseProgram(u.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColour);
    glUniform1i(u.scene, 0);
    glUniform4f(u.source, 1.0f / static_cast<float>(sceneCapacityWidth), 1.0f / static_cast<float>(sceneCapacityHeight),
                static_cast<float>(drawnWidth), static_cast<float>(drawnHeight));
    const float full[4] = {static_cast<float>(width), static_cast<float>(height), finish[2], 0};
    glUniform4fv(u.finish, 1, full);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    count(1);
}

int Renderer::Impl::litProgramFor(const MaterialParams& params) const {
    const std::vector<LitProgram>& lit = litSets[4];
    for (std::size_t i = 0; i < lit.size(); ++i)
        if (lit[i].pattern == static_cast<int>(params.pattern) && lit[i].variant == params.variant)
            return static_cast<int>(i);
    return 0;  // the plain one
}

void Renderer::Impl::reportOnce(const std::string& what) {
    if (!reported.insert(what).second) return;
    std::fprintf(stderr, "render: %s\n", what.c_str());
    reportLines.push_back(what);
}

void Renderer::Impl::findOverlays(int m) {
    if (meshes[m].overlaysFound) return;
    meshes[m].overlaysFound = true;
    const auto wanted = meshes[m].data.overlays;  // a copy: finding a mesh may move the list
    std::vector<std::pair<int, int>> found;
    for (const auto& [mesh, material] : wanted) {
        const int overlay = meshIndex(mesh);
        if (overlay >= 0) found.emplace_back(overlay, materialIndex(material));
    }
    // What is drawn with the model lies inside its bounds for culling: a
    // window's moonlight reaches well into the room.
    MeshData& data = meshes[m].data;
    for (const auto& [overlay, material] : found) {
        const MeshData& o = meshes[overlay].data;
        data.boundsMin = {std::min(data.boundsMin.x, o.boundsMin.x), std::min(data.boundsMin.y, o.boundsMin.y), std::min(data.boundsMin.z, o.boundsMin.z)};
        data.boundsMax = {std::max(data.boundsMax.x, o.boundsMax.x), std::max(data.boundsMax.y, o.boundsMax.y), std::max(data.boundsMax.z, o.boundsMax.z)};
    }
    meshes[m].overlays = std::move(found);
}

// Looks a mesh up by name and builds it on first use. A name that gives no triangles is stored as
// -1, so the builder is not asked again every frame.
int Renderer::Impl::meshIndex(const std::string& name) {
    if (auto it = meshByName.find(name); it != meshByName.end()) return it->second;
    std::optional<MeshData> data = buildMesh(name);
    if (!data || data->indices.empty()) {
        reportOnce("no mesh is named \"" + name + "\"");
        meshByName.emplace(name, -1);
        return -1;
    }
    const int index = addMesh(name, std::move(*data));
    meshByName.emplace(name, index);
    return index;
}

int Renderer::Impl::addMesh(const std::string& name, MeshData data) {
    // Must come before the uploads and before the data is moved away: it may add vertices and
    // rewrite indices, and the buffers have to hold the result.
    const std::vector<uint8_t> parts = vertexParts(data);
    GpuMesh mesh;
    mesh.name = name;
    mesh.primitive = isPrimitive(name);
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glGenBuffers(1, &mesh.ibo);
    // From here the vertex array records the attributes and the index buffer, so a draw needs to
    // bind just this one name.
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    // The byte offsets below (0, 12 and 24) take a vertex to be eight packed floats: position,
    // normal, texture coordinates.
    static_assert(sizeof(Vertex) == sizeof(float) * 8);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(sizeof(float) * 3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(sizeof(float) * 6));
    glGenBuffers(1, &mesh.partBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.partBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(parts.size()), parts.data(), GL_STATIC_DRAW);
    // Slots 3 to 8 belong to the instance, so the part comes after them. The byte is not
    // normalised: part 2 reaches the shader as 2.0.
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 1, GL_UNSIGNED_BYTE, GL_FALSE, 1, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (int i = 0; i < instanceAttributes; ++i) {
        glEnableVertexAttribArray(3 + i);
        // Steps these six once an instance, not once a vertex.
        glVertexAttribDivisor(3 + i, 1);
    }
    setInstanceAttributes(0);
    glBindVertexArray(0);
    mesh.data = std::move(data);
    // Takes a freed place before growing the list. Growing can move every GpuMesh, so references
    // into meshes must not be held across this call.
    if (!freeMeshes.empty()) {
        const int index = freeMeshes.back();
        freeMeshes.pop_back();
        meshes[static_cast<std::size_t>(index)] = std::move(mesh);
        return index;
    }
    meshes.push_back(std::move(mesh));
    return static_cast<int>(meshes.size()) - 1;
}

// Frees the mesh's buffers and offers its index for reuse. Whoever holds the index must forget it,
// as dropUnseenPapers does by erasing the record.
void Renderer::Impl::dropMesh(int index) {
    GpuMesh& mesh = meshes[static_cast<std::size_t>(index)];
    glDeleteVertexArrays(1, &mesh.vao);
    const GLuint buffers[] = {mesh.vbo, mesh.partBuffer, mesh.ibo};
    glDeleteBuffers(3, buffers);
    mesh = GpuMesh{};
    freeMeshes.push_back(index);
}

// A room's paper, cut to the walls behind it, made when the room is first
// drawn: the boxes the house is built of (box colliders drawn as boxes).
int Renderer::Impl::roomPaper(Engine& engine, MeshRenderer& paper) {
    RoomPaper& record = papers[paper.id()];
    // Marked before the early return, so a paper built long ago still counts as in use this frame.
    record.seen = frame;
    // The cut is made once and kept while the paper is in use: walls that move later do not change
    // it.
    if (record.mesh >= 0) return record.mesh;
    const Affine& world = paper.gameObject().localToWorld();
    // The walls are compared in the paper's own space, where the paper is a plain box whatever the
    // room's turn and size.
    const Affine toPaper = inverted(world);
    // 4 mm off the walls, whatever the room's size.
    Vec3 inset;
    // A column of the matrix is one local axis in the world and its length that axis's scale. For
    // a room 5 m wide, 4 mm is 0.004 / 5 = 0.0008 in local units. The floor of 0.001 keeps a
    // flattened axis from dividing by zero.
    for (int i = 0; i < 3; ++i)
        inset[i] = 0.004f / std::max(length(Vec3{world.row[0][i], world.row[1][i], world.row[2][i]}), 1e-3f);
    std::vector<Box3> solid;
    engine.scene().forEachEnabled<BoxCollider>([&](BoxCollider& box) {
        const MeshRenderer* drawn = box.gameObject().getComponent<MeshRenderer>();
        // Keeps what looks solid: a trigger has no substance, and a collider without a visible
        // cube has no wall to paper.
        if (box.isTrigger || !drawn || !drawn->enabled || drawn->mesh != "cube") return;
        Vec3 lo, hi;
        box.worldBounds(lo, hi);
        // Starts from the first corner, so the loop needs the other seven.
        Box3 local{toPaper.apply(lo), toPaper.apply(lo)};
        for (int corner = 1; corner < 8; ++corner) {
            // The corner's bits choose low or high on x, y and z: corner 5 is high x, low y, high
            // z. All eight are needed because a turn between the spaces can make any of them the
            // outermost.
            const Vec3 p = toPaper.apply({corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z});
            for (int i = 0; i < 3; ++i) {
                local.min[i] = std::min(local.min[i], p[i]);
                local.max[i] = std::max(local.max[i], p[i]);
            }
        }
        solid.push_back(local);
    });
    record.mesh = addMesh("room walls", roomWallsOver(solid, inset));
    return record.mesh;
}

// The papers of rooms no longer drawn (a scene left behind) are let go.
void Renderer::Impl::dropUnseenPapers() {
    // Runs after gather has visited every enabled renderer, so a record not marked this frame has
    // no draw that uses its mesh. A paper merely out of view is kept, as it is marked before
    // culling.
    for (auto it = papers.begin(); it != papers.end();) {
        if (it->second.seen == frame) {
            ++it;
            continue;
        }
        if (it->second.mesh >= 0) dropMesh(it->second.mesh);
        // erase gives the next record; the iterator it was handed is no longer usable.
        it = papers.erase(it);
    }
}

int Renderer::Impl::materialIndex(const std::string& name) {
    if (auto it = materialByName.find(name); it != materialByName.end()) return it->second;
    std::optional<MaterialParams> params = materialFor(name);
    if (!params) {
        reportOnce("no material is named \"" + name + "\"");
        // An unknown name gets the plain look and is stored under that name, so the object still
        // shows and the search is not repeated.
        params = MaterialParams{};
    }
    materials.push_back(*params);
    // Pushed beside the material, keeping the two lists the same length.
    materialPrograms.push_back(litProgramFor(*params));
    const int index = static_cast<int>(materials.size()) - 1;
    materialByName.emplace(name, index);
    return index;
}

GLuint Renderer::Impl::spriteTexture(const Sprite& s) {
    // Found by name alone: the first sprite of a name decides the picture's proportions for all
    // that follow.
    if (auto it = spriteTextures.find(s.name); it != spriteTextures.end()) return it->second;
    const float aspect = s.height > 0 ? s.width / s.height : 1;
    // World pictures are 720 pixels high and as wide as the shape asks: 1.6 by 0.9 units gives
    // 1280. Beyond the clamp the picture is stretched over its quad.
    const int h = 720, w = std::clamp(static_cast<int>(std::lround(h * aspect)), 16, 2048);
    GLuint texture = 0;
    if (std::optional<render::Image> picture = drawSprite(s.name, w, h)) {
        texture = makeTexture(picture->width, picture->height, GL_RGBA, picture->rgba.data(), true);
    } else {
        reportOnce("no sprite is named \"" + s.name + "\"");
    }
    spriteTextures.emplace(s.name, texture);
    return texture;
}

// Shelf packing: pictures are laid in rows of the atlas, left to right, each
// on the shelf of its own height (a small icon does not take a row as tall
// as a backdrop).
bool Renderer::Impl::place(int width, int height, AtlasSlot& slot, const uint8_t* rgba) {
    constexpr int pad = 2;
    if (width + pad > atlasSize || height + pad > atlasSize) return false;
    Shelf* chosen = nullptr;
    for (Shelf& shelf : shelves) {
        if (shelf.height < height || shelf.height > height + height / 4 + 4) continue;
        if (shelf.x + width + pad > atlasSize) continue;
        if (!chosen || shelf.height < chosen->height) chosen = &shelf;
    }
    if (!chosen) {
        if (nextShelfY + height + pad > atlasSize) return false;
        shelves.push_back({nextShelfY, height, 0});
        nextShelfY += height + pad;
        chosen = &shelves.back();
    }
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, chosen->x, chosen->y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const float inset = 0.5f;  // sample inside the cell's edge pixels
    slot = {(chosen->x + inset) / atlasSize, (chosen->y + inset) / atlasSize, (chosen->x + width - inset) / atlasSize,
            (chosen->y + height - inset) / atlasSize, 0};
    chosen->x += width + pad;
    return true;
}

// Lets every picture go but the fixed cells: the ones still shown are drawn
// again as they are asked for.
void Renderer::Impl::clearAtlas() {
    shelves.clear();
    nextShelfY = atlasFloor;
    atlasSlots.clear();
}

// A picture drawn at the size and shape it shows at: the same sprite on
// rectangles of another shape gets a drawing of its own (a long button and a
// square one keep round corners alike).
AtlasSlot Renderer::Impl::atlasSlot(const std::string& name, float width, float height) {
    const float aspect = std::clamp(height > 0 ? width / height : 1, 0.1f, 10.0f);
    const int bucket = static_cast<int>(std::lround(std::log2(aspect) * 4));
    auto& slots = atlasSlots[name];
    for (const AtlasSlot& s : slots)
        if (s.aspectBucket == bucket) {
            if (s.u0 == whiteSlot.u0 && s.v0 == whiteSlot.v0) ++plainPictures;
            return s;
        }
    const float shown = std::exp2(bucket / 4.0f);
    int ph = std::clamp(static_cast<int>(height * 0.75f), 24, 384);
    int pw = static_cast<int>(std::lround(ph * shown));
    if (pw > 768) {
        pw = 768;
        ph = std::max(8, static_cast<int>(pw / shown));
    }
    AtlasSlot slot = whiteSlot;
    if (std::optional<render::Image> picture = drawSprite(name, pw, ph)) {
        if (!place(picture->width, picture->height, slot, picture->rgba.data())) {
            // Full of what earlier screens showed: the frame is built again
            // on a cleared atlas. Only what one screen alone cannot hold is
            // a fault, and stays plain.
            if (!atlasLastTry) {
                atlasOverflow = true;
                ++plainPictures;
                return whiteSlot;
            }
            reportOnce("the interface atlas is full; \"" + name + "\" shows as a plain rectangle");
            slot = whiteSlot;
        }
    } else {
        reportOnce("no sprite is named \"" + name + "\"");
    }
    if (slot.u0 == whiteSlot.u0 && slot.v0 == whiteSlot.v0) ++plainPictures;
    slot.aspectBucket = bucket;
    slots.push_back(slot);
    return slot;
}

// ---- reading the scene -----------------------------------------------------------

namespace {

// The layout shared by an instance's world matrix and a posed part's map: twelve floats, the
// translation as the fourth of each row.
void putRows(const Affine& a, float* rows) {
    for (int r = 0; r < 3; ++r) {
        rows[r * 4 + 0] = a.row[r].x;
        rows[r * 4 + 1] = a.row[r].y;
        rows[r * 4 + 2] = a.row[r].z;
        rows[r * 4 + 3] = a.offset[r];
    }
}

Affine poseMap(const PartPose& pose, Vec3 pivot, Vec3 axis) {
    return translation(pose.offset).after(turnAbout(pivot, {0, 1, 0}, pose.yaw)).after(turnAbout(pivot, normalized(axis), pose.angle));
}

// Batches by mesh and material, the mirrored apart (their faces wind the
// other way on screen); within one, nearest first, so the depth test spares
// the shading of what stands behind.
constexpr uint64_t depthBits = 12, meshShift = 40, mirroredShift = 61, transparentShift = 62;
uint64_t drawKey(bool transparent, bool mirrored, int mesh, int material, float distance) {
    // Steps of 1/32 of a unit up to about 128; farther things share the last step. Distance fills
    // the low 12 bits, material 28, mesh 21, then the mirrored and transparent flags. Mesh 3 in
    // material 5 at a distance of 2 gives 3 << 40 | 5 << 12 | 64. The flags on top put everything
    // transparent at the end of the sorted list.
    const uint64_t depth = static_cast<uint64_t>(std::clamp(distance * 32.0f, 0.0f, 4095.0f));
    return (static_cast<uint64_t>(transparent) << transparentShift) | (static_cast<uint64_t>(mirrored) << mirroredShift) |
           (static_cast<uint64_t>(mesh) << meshShift) | (static_cast<uint64_t>(material) << depthBits) | depth;
}
// A negative determinant means the map turns left into right, as one negative scale does; two
// negative scales cancel out.
bool mirrors(const Affine& a) { return dot(a.row[0], cross(a.row[1], a.row[2])) < 0; }
// Drops the distance, so draws that differ in nothing else fall into one batch.
uint64_t batchOf(uint64_t key) { return key >> depthBits; }

// The six planes of a view-projection (x, y, z and w of each), pointing in.
struct Frustum {
    float planes[6][4];
    explicit Frustum(const Mat4& m) {
        for (int i = 0; i < 3; ++i)
            for (int sign = 0; sign < 2; ++sign) {
                float* p = planes[i * 2 + sign];
                for (int c = 0; c < 4; ++c) p[c] = m.at(3, c) + (sign ? -1.0f : 1.0f) * m.at(i, c);
            }
    }
    // Whether a sphere reaches inside.
    bool sees(Vec3 c, float radius) const {
        for (const auto& p : planes) {
            const float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius * n) return false;
        }
        return true;
    }
    // Whether a box reaches inside: the mesh's bounds (its middle and half
    // size) as the world map turns, stretches and places them. A plane cuts
    // it off when the box's reach towards the plane falls short of it.
    bool sees(const Affine& world, Vec3 middle, Vec3 half) const {
        const Vec3 c = world.apply(middle);
        for (const auto& p : planes) {
            // The plane's normal seen from the mesh: the linear part's transpose.
            const Vec3 n = world.row[0] * p[0] + world.row[1] * p[1] + world.row[2] * p[2];
            const float reach = std::abs(n.x) * half.x + std::abs(n.y) * half.y + std::abs(n.z) * half.z;
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -reach) return false;
        }
        return true;
    }
};

// Whether the object is the carried lamp or a part of it (the hand on it).
bool heldWith(const GameObject& object, const GameObject* root) {
    if (!root) return false;
    for (const GameObject* o = &object; o; o = o->parent())
        if (o == root) return true;
    return false;
}

}  // namespace

void Renderer::Impl::gather(Engine& engine, Camera& camera, float aspect) {
    const GameObject& eye = camera.gameObject();
    cameraPosition = eye.position();
    const Quat eyeRotation = eye.rotation();
    cameraRight = eyeRotation * Vec3{1, 0, 0};
    cameraUp = eyeRotation * Vec3{0, 1, 0};
    orthographic = camera.orthographic;
    orthographicSize = camera.orthographicSize;
    const Mat4 projection = camera.orthographic
                                ? render::orthographic(camera.orthographicSize, aspect, camera.nearClip, camera.farClip)
                                : perspective(camera.fieldOfView, aspect, camera.nearClip, camera.farClip);
    viewProjection = projection * fromAffine(viewOf(eyeRotation, cameraPosition));

    // The lights first: what neither the eye nor the beam sees is not drawn.
    gatherLights(engine);
    const Frustum eyeSees(viewProjection);
    const Frustum beamSees(shadowMatrix);
    draws.clear();
    partRows.clear();
    const double now = engine.time();
    engine.scene().forEachEnabled<MeshRenderer>([&](MeshRenderer& renderer) {
        const int m = renderer.mesh == "room walls" ? roomPaper(engine, renderer) : meshIndex(renderer.mesh);
        if (m < 0) return;
        const int material = materialIndex(renderer.material);
        findOverlays(m);
        GpuMesh& mesh = meshes[m];
        GameObject& object = renderer.gameObject();
        Affine world = object.localToWorld();
        // A primitive on a box takes the box's size: the houses give walls
        // and floors their extent through their colliders.
        if (mesh.primitive) {
            if (const BoxCollider* box = object.getComponent<BoxCollider>(); box && object.localScale() == Vec3{1, 1, 1})
                world = world.after(translation(box->center)).after(scaling(box->size));
        }
        Draw draw;
        float bulbs[4];
        float worldScale = 1;
        bool held = false;
        // The animator on the mesh's object or, failing one, its nearest
        // ancestor's: a wardrobe's swings the doors inside it, a dresser's
        // slides its drawer.
        const Animator* animator = nullptr;
        for (const GameObject* o = &object; o && !animator; o = o->parent()) animator = o->getComponent<Animator>();
        {
            const Vec3 lo = mesh.data.boundsMin, hi = mesh.data.boundsMax;
            const Vec3 centre = world.apply((lo + hi) * 0.5f);
            const float scale = std::max({length(world.row[0]), length(world.row[1]), length(world.row[2])});
            // What the eye carries (the hand with the lamp) casts no shadow
            // into its own beam.
            held = heldWith(object, heldRoot);
            if (!culling) {
                draw.seen = true;
                draw.inBeam = lights.spotOn && !held;
            } else if (animator && animator->enabled) {
                // A pose reaches past the mesh's bounds at rest: a sphere with room for it.
                const float radius = length(hi - lo) * 0.5f * scale * 1.8f + 0.5f;
                draw.seen = eyeSees.sees(centre, radius);
                draw.inBeam = lights.spotOn && !held && beamSees.sees(centre, radius);
            } else {
                // A mesh at rest stays inside its own bounds.
                const Vec3 middle = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
                draw.seen = eyeSees.sees(world, middle, half);
                draw.inBeam = lights.spotOn && !held && beamSees.sees(world, middle, half);
            }
            if (!draw.seen && !draw.inBeam) return;
            worldScale = scale;
            // What the eye carries is small but near: it fills much of the view.
            draw.small = culling && !held && length(hi - lo) * 0.5f * scale < smallRadius;
            bulbsReaching(centre, length(hi - lo) * 0.5f * scale + 0.5f, bulbs);
        }
        const MaterialParams& params = materials[material];
        const bool transparent = params.alpha < 0.99f || renderer.color.a < 0.99f;
        const Vec3 tint = linear(renderer.color);

        Pose pose;
        bool posed = false;
        if (animator && animator->enabled) {
            AnimationRecord& record = animations[animator->id()];
            if (record.playCount != animator->playCount() || record.state != animator->currentState()) {
                record.playCount = animator->playCount();
                record.state = animator->currentState();
            }
            record.startedAt = animator->stateStartedAt();
            // How fast it goes: a walk taken at a run is played faster.
            const Vec3 position = object.position();
            if (record.lastTime >= 0 && now > record.lastTime) {
                const float moved = length(position - record.lastPosition) / static_cast<float>(now - record.lastTime);
                record.speed += (moved - record.speed) * 0.2f;
            }
            const float step = record.lastTime >= 0 ? static_cast<float>(std::clamp(now - record.lastTime, 0.0, 0.25)) : 0.0f;
            record.lastPosition = position;
            record.lastTime = now;
            float seconds = static_cast<float>(now - record.startedAt);
            std::string_view state = record.state;
            // A walk taken at a chase's pace is drawn as a run: longer
            // strides, leaning into it, the arms pumping.
            if (state == "Walk" && record.speed > runSpeed) {
                state = "Run";
                seconds *= std::clamp(record.speed / 2.4f, 0.8f, 1.4f);
            }
            // The head turns to what the animator looks at, as far as a neck
            // goes, and eases there rather than snapping.
            float wantYaw = 0;
            if (animator->looking()) {
                const Vec3 local = inverted(world).apply(animator->lookTarget());
                if (local.x * local.x + local.z * local.z > 1e-4f)
                    wantYaw = std::clamp(std::atan2(local.x, local.z) * 57.2957795f, -maxHeadYaw, maxHeadYaw);
            }
            record.headYaw += (wantYaw - record.headYaw) * std::min(1.0f, step * headTurnRate);
            if (!record.state.empty()) {
                pose = poseAt(mesh.name, mesh.data, state, seconds);
                posed = true;
                if (std::fabs(record.headYaw) > 0.01f)
                    for (std::size_t i = 0; i < mesh.data.parts.size() && i < kMaxMeshParts; ++i)
                        if (mesh.data.parts[i].name == "head") pose.parts[i].yaw = record.headYaw;
            }
        }
        draw.key = drawKey(transparent, mirrors(world), m, material, distance(world.offset, cameraPosition));
        putRows(posed ? world.after(poseMap(pose.root, pose.rootPivot, pose.rootAxis)) : world, draw.rows);
        draw.tint[0] = tint.x;
        draw.tint[1] = tint.y;
        draw.tint[2] = tint.z;
        draw.tint[3] = renderer.color.a;
        std::copy(bulbs, bulbs + 4, draw.lights);
        draw.pose[0] = -1;
        draw.held = held;
        draw.pose[1] = held ? 1.0f : 0.0f;
        draw.pose[2] = draw.pose[3] = 0;
        const std::size_t partCount = std::min<std::size_t>(mesh.data.parts.size(), kMaxMeshParts);
        if (posed && partCount > 0) {
            const std::size_t first = partRows.size() / 12;
            if (first + partCount <= static_cast<std::size_t>(maxPosedParts)) {
                draw.pose[0] = static_cast<float>(first);
                for (std::size_t i = 0; i < partCount; ++i) {
                    const MeshPart& part = mesh.data.parts[i];
                    float rows[12];
                    putRows(poseMap(pose.parts[i], part.pivot, part.axis), rows);
                    partRows.insert(partRows.end(), rows, rows + 12);
                }
            } else {
                reportOnce("more posed parts are in view than a frame holds; the rest stand still");
            }
        }
        draws.push_back(draw);
        // The eyes and the rags go with the monster, in its place and pose.
        for (const auto& [overlayMesh, overlayMaterial] : mesh.overlays) {
            if (!air && materials[overlayMaterial].pattern == Pattern::Haze) continue;
            Draw extra = draw;
            const MeshData& own = meshes[overlayMesh].data;
            extra.small = culling && !held && length(own.boundsMax - own.boundsMin) * 0.5f * worldScale < smallRadius;
            const bool clear = materials[overlayMaterial].alpha < 0.99f || renderer.color.a < 0.99f;
            extra.key = drawKey(clear, mirrors(world), overlayMesh, overlayMaterial, distance(world.offset, cameraPosition));
            draws.push_back(extra);
        }
    });
    std::sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) { return a.key < b.key; });

    // The eye's passes and the beam's shadow each draw only what they see.
    instanceData.clear();
    batchDraws(batches, [](const Draw& d) { return d.seen && !d.held; });
    batchDraws(heldBatches, [](const Draw& d) { return d.seen && d.held; });
    batchDraws(shadowBatches, [](const Draw& d) { return d.inBeam && !((d.key >> transparentShift) & 1); });
    dropUnseenPapers();
    gatherParticles(engine);
    gatherMotes(engine);
    gatherMist(engine);
}

// The chosen draws' instances, after those already listed, in batches of one
// mesh and material.
template <class Chosen> void Renderer::Impl::batchDraws(std::vector<Batch>& into, Chosen chosen) {
    into.clear();
    uint64_t lastBatch = ~uint64_t{0};
    for (const Draw& d : draws) {
        if (!chosen(d)) continue;
        const auto first = static_cast<uint32_t>(instanceData.size() / instanceFloats);
        instanceData.insert(instanceData.end(), d.rows, d.rows + 12);
        instanceData.insert(instanceData.end(), d.tint, d.tint + 4);
        instanceData.insert(instanceData.end(), d.lights, d.lights + 4);
        instanceData.insert(instanceData.end(), d.pose, d.pose + 4);
        if (batchOf(d.key) == lastBatch) {
            ++into.back().instanceCount;
            into.back().small = into.back().small && d.small;
            continue;
        }
        lastBatch = batchOf(d.key);
        into.push_back({first, 1, static_cast<int>((d.key >> meshShift) & 0x1fffff),
                        static_cast<int>((d.key >> depthBits) & 0xfffffff), ((d.key >> transparentShift) & 1) != 0,
                        ((d.key >> mirroredShift) & 1) != 0, d.small});
    }
}

namespace {

// A lamp the eye carries shines from well short of the first surface between
// the eye and the lamp: held against a wall, the hand reaches into it, and the
// beam would light the wall's far side and leave the near one black. Drawn
// back towards the eye, it throws a circle on the wall as a lamp held to the
// face would.
Vec3 shortOfWalls(const Engine& engine, const GameObject& eye, Vec3 lamp) {
    const Vec3 from = eye.position(), to = lamp - from;
    const float reach = length(to);
    // A lamp at the eye itself has no direction to search along.
    if (reach < 1e-4f) return lamp;
    // Climbs to the topmost parent, so the ray can be told to ignore the body that carries the
    // eye.
    const GameObject* body = &eye;
    while (body->parent()) body = body->parent();
    const GameObject* const ignore[] = {body};
    const Vec3 direction = to / reach;
    const std::optional<RaycastHit> hit = engine.raycast(Ray{from, direction}, reach, ignore);
    if (!hit) return lamp;
    constexpr float clearance = 0.25f;
    // Stops 0.25 short of the wall, but never behind the eye. With the wall at 0.4 the lamp goes
    // to 0.15; with the wall at 0.2 it goes to the eye.
    return from + direction * std::max(hit->distance - clearance, 0.0f);
}

}  // namespace

void Renderer::Impl::gatherLights(Engine& engine) {
    const Frustum eyeSees(viewProjection);
    LightSet& l = lights;
    l.spotOn = false;
    l.sunColour = {};
    l.pointCount = 0;
    points.clear();
    bool sun = false;
    // In a house walked with a flashlight (a spot light the eye carries, on
    // or off) its old bulbs glow more than they light and the moon is a
    // trace; elsewhere (the showroom, the cutscenes) the lights light.
    bool flashlight = false;
    const GameObject* eye = engine.mainCamera() ? &engine.mainCamera()->gameObject() : nullptr;
    const auto carried = [eye](const Light& light) {
        for (const GameObject* o = light.gameObject().parent(); o; o = o->parent())
            if (o == eye) return true;
        return false;
    };
    heldRoot = nullptr;
    engine.scene().forEach<Light>([&](Light& light, Component&) {
        if (light.kind == Light::Kind::Spot && !flashlight) {
            flashlight = carried(light);
            if (flashlight) heldRoot = light.gameObject().parent();
        }
    });
    const float bulbs = flashlight ? bulbStrength : 1.0f;
    engine.scene().forEachEnabled<Light>([&](Light& light) {
        const GameObject& o = light.gameObject();
        const Vec3 colour = linear(light.color) * light.intensity;
        switch (light.kind) {
        case Light::Kind::Spot:
            if (l.spotOn) return;
            l.spotOn = true;
            l.spotPosition = o.position();
            l.spotRotation = o.rotation();
            l.spotDirection = normalized(o.forward());
            l.spotColour = colour * beamStrength;
            l.spotAngle = std::clamp(light.spotAngle, 1.0f, 170.0f);
            l.spotCosOuter = std::cos(l.spotAngle * 0.5f * 3.14159265f / 180);
            l.spotCosInner = std::cos(l.spotAngle * 0.5f * spotSoftEdge * 3.14159265f / 180);
            l.spotRange = std::max(light.range, 0.1f);
            if (eye && carried(light)) l.spotPosition = shortOfWalls(engine, *eye, l.spotPosition);
            break;
        case Light::Kind::Point:
            // A bulb whose reach lies wholly outside the view lights no pixel.
            if (!eyeSees.sees(o.position(), std::max(light.range, 0.1f))) return;
            points.push_back({distance(o.position(), cameraPosition) - light.range, o.position(), colour * bulbs,
                              std::max(light.range, 0.1f)});
            break;
        case Light::Kind::Directional:
            if (sun) return;
            sun = true;
            l.sunDirection = normalized(o.forward());
            l.sunColour = flashlight ? colour * 0.015f : colour * 0.5f;
            break;
        }
    });
    // The flashlight weakens as the battery empties, and flickers near the end.
    if (l.spotOn) {
        const float life = static_cast<float>(kit::state(engine).batteryLife);
        if (life < lowBattery) {
            float strength = 0.25f + 0.75f * std::max(life, 0.0f) / lowBattery;
            if (life < lowBattery / 2) {
                const float t = static_cast<float>(engine.time());
                strength *= 0.8f + 0.2f * std::sin(t * 23.0f) * std::sin(t * 7.3f);
            }
            l.spotColour = l.spotColour * strength;
        }
    }
    // The bulbs nearest the eye, as many as the shader takes.
    const std::size_t keep = std::min<std::size_t>(points.size(), maxPointLights);
    std::partial_sort(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(keep), points.end(),
                      [](const PointCandidate& a, const PointCandidate& b) { return a.distance < b.distance; });
    l.pointCount = static_cast<int>(keep);
    if (l.spotOn) {
        const Mat4 projection = perspective(std::min(l.spotAngle * 1.1f, 170.0f), 1, 0.25f, l.spotRange);
        shadowMatrix = projection * fromAffine(viewOf(l.spotRotation, l.spotPosition));
    }
}

// The bulbs (at most four) whose light reaches a sphere, those it lies
// deepest in first: each surface works out only the bulbs that can light it.
void Renderer::Impl::bulbsReaching(Vec3 centre, float radius, float (&bulbs)[4]) const {
    float depth[4];
    int found = 0;
    const int most = std::clamp(bulbsPerSurface, 1, 4);
    for (int i = 0; i < lights.pointCount; ++i) {
        const float gap = distance(centre, points[i].position) - radius - points[i].range;
        if (gap >= 0) continue;
        int at = std::min(found, most - 1);
        if (found == most && gap >= depth[most - 1]) continue;
        while (at > 0 && depth[at - 1] > gap) {
            depth[at] = depth[at - 1];
            bulbs[at] = bulbs[at - 1];
            --at;
        }
        depth[at] = gap;
        bulbs[at] = static_cast<float>(i);
        found = std::min(found + 1, most);
    }
    for (int i = found; i < 4; ++i) bulbs[i] = -1;
}

// Sparkles and dust: each playing system is a cloud of glowing points that
// rise, drift and fade, drawn as quads facing the camera.
void Renderer::Impl::gatherParticles(Engine& engine) {
    particles.clear();
    const float t = static_cast<float>(engine.time());
    const float spread = orthographic ? orthographicSize * 0.12f : 0.35f;
    const float size = orthographic ? orthographicSize * 0.018f : 0.035f;
    uint32_t system = 0;
    engine.scene().forEachEnabled<ParticleSystem>([&](ParticleSystem& ps) {
        ++system;
        if (!ps.isPlaying()) return;
        const Vec3 centre = ps.gameObject().position();
        for (int i = 0; i < particlesEach; ++i) {
            const uint32_t seed = system * 977u + static_cast<uint32_t>(i) * 131u;
            const float period = 1.2f + 1.6f * hash01(seed);
            const float age = std::fmod(t + period * hash01(seed + 1), period) / period;  // 0..1
            const float angle = 6.2831853f * hash01(seed + 2);
            const float radius = spread * (0.3f + 0.7f * hash01(seed + 3));
            const Vec3 offset{std::cos(angle) * radius, (age - 0.5f) * spread * 1.2f,
                              std::sin(angle) * radius * (orthographic ? 0.0f : 1.0f)};
            const Vec3 p = centre + cameraRight * offset.x + cameraUp * offset.y + Vec3{0, 0, offset.z};
            const float fade = std::sin(age * 3.14159265f);
            const float s = size * (0.6f + 0.8f * hash01(seed + 4));
            const float warm = hash01(seed + 5);
            const float r = 1.0f, g = 0.78f + 0.2f * warm, b = 0.45f + 0.4f * warm, a = fade * 0.9f;
            const Vec3 rx = cameraRight * s, uy = cameraUp * s;
            const Vec3 c00 = p - rx - uy, c10 = p + rx - uy, c01 = p - rx + uy, c11 = p + rx + uy;
            particles.push_back({c00.x, c00.y, c00.z, 0, 0, r, g, b, a});
            particles.push_back({c10.x, c10.y, c10.z, 1, 0, r, g, b, a});
            particles.push_back({c11.x, c11.y, c11.z, 1, 1, r, g, b, a});
            particles.push_back({c00.x, c00.y, c00.z, 0, 0, r, g, b, a});
            particles.push_back({c11.x, c11.y, c11.z, 1, 1, r, g, b, a});
            particles.push_back({c01.x, c01.y, c01.z, 0, 1, r, g, b, a});
        }
    });
}

void Renderer::Impl::gatherMotes(Engine& engine) {
    const LightSet& l = lights;
    if (!l.spotOn || orthographic || motesMost <= 0) return;
    const float t = static_cast<float>(engine.time());
    const float reach = std::min(l.spotRange, moteReach);
    const float sinOuter = std::sqrt(std::max(0.0f, 1 - l.spotCosOuter * l.spotCosOuter));
    const float spread = reach * sinOuter / std::max(l.spotCosOuter, 0.2f);
    const Vec3 from = l.spotPosition, to = l.spotPosition + l.spotDirection * reach;
    const auto cellOf = [](float v) { return static_cast<int>(std::floor(v / moteCell)); };
    const int x0 = cellOf(std::min(from.x, to.x) - spread), x1 = cellOf(std::max(from.x, to.x) + spread);
    const int y0 = cellOf(std::min(from.y, to.y) - spread), y1 = cellOf(std::max(from.y, to.y) + spread);
    const int z0 = cellOf(std::min(from.z, to.z) - spread), z1 = cellOf(std::max(from.z, to.z) + spread);
    const Vec3 beam = l.spotColour;
    const float strength = std::max({beam.x, beam.y, beam.z});
    if (strength <= 0) return;
    int drawn = 0;
    for (int cx = x0; cx <= x1 && drawn < motesMost; ++cx)
        for (int cy = y0; cy <= y1 && drawn < motesMost; ++cy)
            for (int cz = z0; cz <= z1 && drawn < motesMost; ++cz)
                for (int k = 0; k < motesPerCell && drawn < motesMost; ++k) {
                    const uint32_t seed = (static_cast<uint32_t>(cx) * 73856093u) ^ (static_cast<uint32_t>(cy) * 19349663u) ^
                                          (static_cast<uint32_t>(cz) * 83492791u) ^ (static_cast<uint32_t>(k) * 2654435761u);
                    // Where it hangs in its cell, swaying slowly about it and settling.
                    const float phase = 6.2831853f * hash01(seed + 7);
                    const Vec3 sway{0.05f * std::sin(t * 0.31f + phase), -0.04f * std::sin(t * 0.17f + phase * 1.3f),
                                    0.05f * std::cos(t * 0.23f + phase * 0.7f)};
                    const Vec3 p = Vec3{(cx + hash01(seed)) * moteCell, (cy + hash01(seed + 1)) * moteCell,
                                        (cz + hash01(seed + 2)) * moteCell} + sway;
                    const Vec3 d = p - from;
                    const float along = dot(d, l.spotDirection);
                    if (along < 0.25f || along > reach) continue;
                    const float cosine = along / std::max(length(d), 1e-4f);
                    if (cosine <= l.spotCosOuter) continue;
                    const float edge = std::clamp((cosine - l.spotCosOuter) / std::max(l.spotCosInner - l.spotCosOuter, 1e-4f), 0.0f, 1.0f);
                    const float near = 1 - along / reach;
                    // Each catches the light now and then as it turns.
                    const float glint = 0.45f + 0.55f * std::fabs(std::sin(t * (0.6f + hash01(seed + 3)) + phase));
                    const float a = std::min(1.0f, strength * 0.2f) * edge * edge * (0.3f + 0.7f * near) * glint;
                    if (a < 0.01f) continue;
                    ++drawn;
                    const float s = moteSize * (0.6f + 0.9f * hash01(seed + 4)) * (0.6f + 0.4f * along);
                    const Vec3 rx = cameraRight * s, uy = cameraUp * s;
                    const Vec3 c00 = p - rx - uy, c10 = p + rx - uy, c01 = p - rx + uy, c11 = p + rx + uy;
                    const float r = beam.x / strength, g = beam.y / strength, b = beam.z / strength * 0.9f;
                    particles.push_back({c00.x, c00.y, c00.z, 0, 0, r, g, b, a});
                    particles.push_back({c10.x, c10.y, c10.z, 1, 0, r, g, b, a});
                    particles.push_back({c11.x, c11.y, c11.z, 1, 1, r, g, b, a});
                    particles.push_back({c00.x, c00.y, c00.z, 0, 0, r, g, b, a});
                    particles.push_back({c11.x, c11.y, c11.z, 1, 1, r, g, b, a});
                    particles.push_back({c01.x, c01.y, c01.z, 0, 1, r, g, b, a});
                }
}

// The scene's mist on the floor, if it has one and the level draws it.
void Renderer::Impl::gatherMist(Engine& engine) {
    std::fill(std::begin(mist), std::end(mist), 0.0f);
    if (!air || orthographic) return;
    bool found = false;
    engine.scene().forEachEnabled<Mist>([&](Mist& m) {
        if (found || m.height <= 0 || m.density <= 0) return;
        found = true;
        const Vec3 c = linear(m.color);
        mist[0] = m.height;
        mist[1] = m.density;
        mist[2] = static_cast<float>(std::fmod(engine.time(), 10000.0));
        mist[3] = 1;
        putVec(mistColour, c, 1);
    });
}

// ---- the GPU's time ----------------------------------------------------------------

namespace {
constexpr GLenum timeElapsed = 0x88BF;  // GL_TIME_ELAPSED_EXT
constexpr GLenum gpuDisjoint = 0x8FBB;  // GL_GPU_DISJOINT_EXT
}  // namespace

void Renderer::Impl::findTimer() {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count && !timesGpu; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (!name) continue;
        const std::string_view n(name);
        timesGpu = n == "GL_EXT_disjoint_timer_query" || n == "GL_EXT_disjoint_timer_query_webgl2" ||
                   n == "EXT_disjoint_timer_query_webgl2";
    }
    if (!timesGpu) return;
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glGenQueries(timerQueries, queries);
    // A driver that names the extension but refuses the query: the frame's interval, as without it.
    glBeginQuery(timeElapsed, queries[0]);
    glEndQuery(timeElapsed);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteQueries(timerQueries, queries);
        timesGpu = false;
        return;
    }
    queryPending[0] = true;
    queryNext = 1;
}

void Renderer::Impl::beginGpuTimer() {
    queryRunning = false;
    if (!timesGpu) return;
    // The answers that are in, oldest first; a time the GPU lost track of
    // (disjoint: a power change, a reset) is thrown away.
    for (int k = 0; k < timerQueries; ++k) {
        const int q = (queryNext + k) % timerQueries;
        if (!queryPending[q]) continue;
        GLuint ready = 0;
        glGetQueryObjectuiv(queries[q], GL_QUERY_RESULT_AVAILABLE, &ready);
        if (!ready) continue;
        GLuint nanos = 0;
        glGetQueryObjectuiv(queries[q], GL_QUERY_RESULT, &nanos);
        queryPending[q] = false;
        GLint disjoint = 0;
        glGetIntegerv(gpuDisjoint, &disjoint);
        if (disjoint) continue;
        gpuMillis = static_cast<double>(nanos) * 1e-6;
        gpuAge = 0;
    }
    // Every query still out: this frame goes untimed rather than wait.
    if (frame % timedEvery != 0 || queryPending[queryNext]) return;
    glBeginQuery(timeElapsed, queries[queryNext]);
    queryRunning = true;
}

void Renderer::Impl::endGpuTimer() {
    if (!queryRunning) return;
    glEndQuery(timeElapsed);
    queryPending[queryNext] = true;
    queryNext = (queryNext + 1) % timerQueries;
    queryRunning = false;
}

// ---- drawing -----------------------------------------------------------------------

namespace {

// A frame's data goes to the bound buffer in pieces of a few kilobytes: a
// driver that takes the calls on a thread of its own carries a small
// piece along with the call, but for a larger one the game's thread waits
// until every call queued before it is done, and does the copy itself.
void writeBuffer(GLenum target, const void* data, std::size_t bytes) {
    constexpr std::size_t piece = 4096;
    const auto* from = static_cast<const uint8_t*>(data);
    for (std::size_t at = 0; at < bytes; at += piece)
        glBufferSubData(target, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(std::min(piece, bytes - at)), from + at);
}

// Grows a GPU buffer only when a frame needs more than it holds.
void uploadGrowing(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    writeBuffer(GL_ARRAY_BUFFER, data, bytes);
}

}  // namespace

void Renderer::Impl::upload() {
    uploadGrowing(instanceBuffer, instanceCapacity, instanceData.data(), instanceData.size() * sizeof(float));
    glBindBuffer(GL_UNIFORM_BUFFER, poseUniforms);
    writeBuffer(GL_UNIFORM_BUFFER, partRows.data(), partRows.size() * sizeof(float));
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, poseUniforms);
}

void Renderer::Impl::drawDepths(const std::vector<Batch>& list, bool withSmall) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Batches of one mesh in different materials lie side by side in the
    // instance list: depth alone draws them at once.
    for (std::size_t i = 0; i < list.size();) {
        const Batch& first = list[i];
        if (first.transparent) break;
        if (first.small && !withSmall) {
            ++i;
            continue;
        }
        uint32_t instances = first.instanceCount;
        std::size_t j = i + 1;
        while (j < list.size() && !list[j].transparent && list[j].mesh == first.mesh && list[j].mirrored == first.mirrored &&
               (withSmall || !list[j].small)) {
            instances += list[j].instanceCount;
            ++j;
        }
        const GpuMesh& mesh = meshes[first.mesh];
        const auto indices = static_cast<GLsizei>(mesh.data.indices.size());
        glFrontFace(first.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(mesh.vao);
        setInstanceAttributes(first.firstInstance);
        glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(instances));
        count(static_cast<int64_t>(indices / 3) * instances);
        i = j;
    }
}

void Renderer::Impl::drawShadows(uint64_t frameCount) {
    const int drawing = shadowDrawing, sampled = 1 - drawing;
    shadowDrawing = sampled;
    shadowMatrices[drawing] = shadowMatrix;
    // The map drawn the frame before, unless there is none (the first frame,
    // or a picture taken after frames that were not drawn).
    const int use = shadowDrawn[sampled] && shadowFrame + 1 == frameCount ? sampled : drawing;
    shadowFrame = frameCount;
    shadowDrawn[drawing] = true;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffers[drawing]);
    glViewport(0, 0, shadowSize, shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // a thin board's shadow falls whichever face the beam meets
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth);
    glUniformMatrix4fv(depthViewProjection, 1, GL_FALSE, shadowMatrix.m);
    drawDepths(shadowBatches, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowTexture = shadowTextures[use];
    shadowMatrix = shadowMatrices[use];
}

void Renderer::Impl::drawBatches(const std::vector<Batch>& list, bool transparent) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    int boundProgram = -1, boundMaterial = -1, boundMesh = -1;
    for (const Batch& b : list) {
        if (b.transparent != transparent) continue;
        const GpuMesh& mesh = meshes[b.mesh];
        const bool newProgram = materialPrograms[b.material] != boundProgram;
        if (newProgram) {
            boundProgram = materialPrograms[b.material];
            glUseProgram(litPrograms()[boundProgram].program);
        }
        const LitProgram& u = litPrograms()[boundProgram];
        if (newProgram || b.material != boundMaterial) {
            const MaterialParams& p = materials[b.material];
            glUniform3f(u.baseColor, p.baseColor.x, p.baseColor.y, p.baseColor.z);
            glUniform3f(u.secondColor, p.secondColor.x, p.secondColor.y, p.secondColor.z);
            glUniform1f(u.patternScale, p.patternScale);
            glUniform1f(u.roughness, p.roughness);
            glUniform1f(u.metallic, p.metallic);
            glUniform1f(u.emissive, p.emissive);
            glUniform1f(u.alpha, p.alpha);
            boundMaterial = b.material;
        }
        if (newProgram || b.mesh != boundMesh) {
            if (b.mesh != boundMesh) glBindVertexArray(mesh.vao);
            glUniform1i(u.boxUv, mesh.primitive ? 1 : 0);
            boundMesh = b.mesh;
        }
        const auto indices = static_cast<GLsizei>(mesh.data.indices.size());
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);
        setInstanceAttributes(b.firstInstance);
        // What the depth-only pass left out writes its depth now.
        const bool writesDepth = b.small && !transparent;
        if (writesDepth) glDepthMask(GL_TRUE);
        glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.instanceCount));
        if (writesDepth) glDepthMask(GL_FALSE);
        count(static_cast<int64_t>(indices / 3) * b.instanceCount);
    }
}

void Renderer::Impl::drawScene(Engine& engine, bool debugLines) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // The meshes wind clockwise seen from outside, and the eye never sees
    // the inside of a solid one: its far faces are not drawn.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // Depth first, so the costly shading of the surfaces runs once a pixel
    // and not for every wall and chair hidden behind the nearest.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUseProgram(depth);
    glUniformMatrix4fv(depthViewProjection, 1, GL_FALSE, viewProjection.m);
    drawDepths(batches, false);
    // The hand and its lamp in the nearest sliver of depth: held against a
    // wall they stay in front of it rather than sinking into it.
    glDepthRangef(0, heldDepth);
    drawDepths(heldBatches, false);
    glDepthRangef(0, 1);
    endPass(FrameStats::Depths);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The depths are in: the shaded pass only tests them.
    glDepthMask(GL_FALSE);

    FrameBlock& f = frameBlock;
    const LightSet& l = lights;
    std::memcpy(f.viewProjection, viewProjection.m, sizeof(f.viewProjection));
    std::memcpy(f.shadowMatrix, shadowMatrix.m, sizeof(f.shadowMatrix));
    putVec(f.cameraPosition, cameraPosition, orthographic ? 0.0f : fogDensity);
    putVec(f.ambient, ambientTint * ambientLevel, exposure);
    putVec(f.fogColor, fogColour, l.spotOn ? 1.0f : 0.0f);
    putVec(f.spotPosition, l.spotPosition, l.spotOn ? 1.0f : 0.0f);
    putVec(f.spotDirection, l.spotDirection, 0);
    putVec(f.spotColor, l.spotColour, 0);
    putVec(f.spotCone, {l.spotCosOuter, l.spotCosInner, l.spotRange}, 0);
    putVec(f.sunDirection, l.sunDirection, 0);
    putVec(f.sunColor, l.sunColour, 0);
    std::memcpy(f.finish, finish, sizeof(f.finish));
    std::memcpy(f.mist, mist, sizeof(f.mist));
    std::memcpy(f.mistColor, mistColour, sizeof(f.mistColor));
    for (int i = 0; i < l.pointCount; ++i) {
        putVec(f.pointPositions[i], points[i].position, points[i].range);
        putVec(f.pointColors[i], points[i].colour, 0);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, frameUniforms);
    writeBuffer(GL_UNIFORM_BUFFER, &f, sizeof(FrameBlock));
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, frameUniforms);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    drawBatches(batches, false);
    glDepthRangef(0, heldDepth);
    drawBatches(heldBatches, false);
    glDepthRangef(0, 1);
    endPass(FrameStats::Surfaces);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);

    // World sprites (the menus' painted backdrops), unlit, in their own colours.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(sprite);
    glUniformMatrix4fv(spriteViewProjection, 1, GL_FALSE, viewProjection.m);
    glUniform1i(spriteSampler, 0);
    glUniform4fv(spriteFinish, 1, finish);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    engine.scene().forEachEnabled<SpriteRenderer>([&](SpriteRenderer& s) {
        if (!s.sprite.valid()) return;
        const GLuint texture = spriteTexture(s.sprite);
        if (!texture) return;
        const Affine& world = s.gameObject().localToWorld();
        const float hx = s.sprite.width * 0.5f, hy = s.sprite.height * 0.5f;
        const Vec3 a = world.apply({-hx, -hy, 0}), b = world.apply({hx, -hy, 0}), c = world.apply({-hx, hy, 0}),
                   d = world.apply({hx, hy, 0});
        const float quad[20] = {a.x, a.y, a.z, 0, 1, b.x, b.y, b.z, 1, 1, c.x, c.y, c.z, 0, 0, d.x, d.y, d.z, 1, 0};
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform4f(spriteColor, s.color.r, s.color.g, s.color.b, s.color.a);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        count(2);
    });

    // See-through surfaces (glass, the ghost) over what stands behind them.
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    drawBatches(batches, true);

    if (!particles.empty()) {
        glBlendFunc(GL_ONE, GL_ONE);
        glUseProgram(particle);
        glUniformMatrix4fv(particleViewProjection, 1, GL_FALSE, viewProjection.m);
        glUniform4fv(particleFinish, 1, finish);
        glBindVertexArray(particleVao);
        uploadGrowing(particleBuffer, particleCapacity, particles.data(), particles.size() * sizeof(Particle));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particles.size()));
        count(static_cast<int64_t>(particles.size() / 3));
    }

    if (debugLines && !engine.debugLines().lines().empty()) {
        lineData.clear();
        for (const DebugLine& d : engine.debugLines().lines()) {
            const float v[14] = {d.from.x, d.from.y, d.from.z, d.color.r, d.color.g, d.color.b, d.color.a,
                                 d.to.x,   d.to.y,   d.to.z,   d.color.r, d.color.g, d.color.b, d.color.a};
            lineData.insert(lineData.end(), v, v + 14);
        }
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(line);
        glUniformMatrix4fv(lineViewProjection, 1, GL_FALSE, viewProjection.m);
        glBindVertexArray(lineVao);
        uploadGrowing(lineBuffer, lineCapacity, lineData.data(), lineData.size() * sizeof(float));
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lineData.size() / 7));
        count(0);
    }
    glDepthMask(GL_TRUE);
    endPass(FrameStats::Over);
}

// ---- the interface -------------------------------------------------------------------

void Renderer::Impl::uiQuad(const Rect& r, const AtlasSlot& s, const Color& c, float mode, float grey) {
    // Screen y grows upwards and v downwards, so the lower corners take v1. Six vertices again, as
    // triangles a b e and a e d.
    const UiVertex a{r.x0, r.y0, s.u0, s.v1, c.r, c.g, c.b, c.a, mode, grey};
    const UiVertex b{r.x1, r.y0, s.u1, s.v1, c.r, c.g, c.b, c.a, mode, grey};
    const UiVertex d{r.x0, r.y1, s.u0, s.v0, c.r, c.g, c.b, c.a, mode, grey};
    const UiVertex e{r.x1, r.y1, s.u1, s.v0, c.r, c.g, c.b, c.a, mode, grey};
    ui.push_back(a);
    ui.push_back(b);
    ui.push_back(e);
    ui.push_back(a);
    ui.push_back(e);
    ui.push_back(d);
}

void Renderer::Impl::uiLayout(const TextLayout& layout, float left, float top, float scale, const Color& c,
                              float grey) {
    for (const GlyphQuad& q : layout.quads) {
        // A glyph's y runs down from the top of the text, hence the subtraction and the swap of y0
        // and y1. With top at 100 and scale 2, a glyph from 2 to 10 covers 80 to 96.
        const Rect r{left + q.x0 * scale, top - q.y1 * scale, left + q.x1 * scale, top - q.y0 * scale};
        uiQuad(r, AtlasSlot{q.u0, q.v0, q.u1, q.v1, 0}, c, 1, grey);
    }
}

// A text laid out once in layout pixels, again only when it or its box
// changes; a text too tall for its box is laid out smaller.
void Renderer::Impl::uiText(uint64_t id, const std::string& text, int fontSize, const Rect& box, const Color& c,
                            float scale, float grey) {
    if (!font || text.empty()) return;
    TextRecord& record = texts[id];
    // The box is measured in layout pixels, undoing the screen's scale, so a larger window changes
    // the drawing and not the line breaks.
    const float width = (box.x1 - box.x0) / scale, height = (box.y1 - box.y0) / scale;
    if (record.fontSize != fontSize || record.width != width || record.height != height || record.text != text) {
        record.text = text;
        record.fontSize = fontSize;
        record.width = width;
        record.height = height;
        float size = static_cast<float>(std::max(fontSize, 1));
        // Up to eight sizes, each 0.88 of the one before: 40, 35.2, 31 and so on to about 16. If
        // even the last is too large, its layout is kept and spills over the box.
        for (int tries = 0; tries < 8; ++tries) {
            font->layout(text, size, width, TextAlign::Center, record.layout);
            // A little overhang is allowed, 5 per cent in height and 2 in width, so rounding does
            // not shrink a text that fits.
            if (record.layout.height <= height * 1.05f && record.layout.width <= width * 1.02f) break;
            size *= 0.88f;
        }
        record.pixelHeight = size;
    }
    // Lines are centred within the width they were laid out in, the block within the box.
    const float left = (box.x0 + box.x1) / 2 - width * scale / 2;
    // The layout hangs down from its top edge, so the centred block starts half its height above
    // the middle.
    const float top = (box.y0 + box.y1) / 2 + record.layout.height * scale / 2;
    uiLayout(record.layout, left, top, scale, c, grey);
}

void Renderer::Impl::uiNode(Engine& engine, GameObject& object, const CanvasLayout& layout, bool greyed,
                            bool isRoot) {
    if (object.destroyed() || !object.activeSelf()) return;
    if (!isRoot) {
        if (const Canvas* canvas = object.getComponent<Canvas>(); canvas && !canvas->enabled) return;
    }
    const Button* button = object.getComponent<Button>();
    if (button && button->enabled && !button->interactable) greyed = true;
    const float grey = greyed ? 0.85f : 0.0f;
    // A touch control shows only while its component is enabled.
    const TouchButton* touchControl = object.getComponent<TouchButton>();
    const TouchJoystick* joystick = object.getComponent<TouchJoystick>();
    const bool hidden = (touchControl && !touchControl->enabled) || (joystick && !joystick->enabled);
    std::optional<Rect> found = hidden ? std::nullopt : rectOf(object);
    if (found) {
        Rect r = layout.place(*found);
        // A backdrop or a dimming veil fills the screen: the notice may lie over it.
        const bool drawsSomething = (object.getComponent<fk::Image>() && object.getComponent<fk::Image>()->enabled) ||
                                    (object.getComponent<Text>() && object.getComponent<Text>()->enabled) ||
                                    touchControl || joystick;
        if (drawsSomething && (found->x1 - found->x0) < 1800 && (found->y1 - found->y0) < 1000) taken.push_back(r);
        // A held control sinks a little and darkens.
        bool pressed = false;
        if (button && button->enabled && button->interactable && engine.input().held(touch::pointer)) {
            pressed = r.contains(engine.input().axis("Pointer X"), engine.input().axis("Pointer Y"));
        }
        if (touchControl && touchControl->held()) pressed = true;
        if (button && button->staysPressed) pressed = true;
        if (pressed) {
            const float cx = r.centreX(), cy = r.centreY(), hw = (r.x1 - r.x0) * 0.47f, hh = (r.y1 - r.y0) * 0.47f;
            r = {cx - hw, cy - hh, cx + hw, cy + hh};
        }
        const float shade = pressed ? 0.7f : 1.0f;
        if (const fk::Image* image = object.getComponent<fk::Image>(); image && image->enabled) {
            Color c = image->color;
            c.r *= shade;
            c.g *= shade;
            c.b *= shade;
            if (greyed) c.a *= 0.7f;
            if (image->sprite.valid()) uiQuad(r, atlasSlot(image->sprite.name, found->x1 - found->x0, found->y1 - found->y0), c, 0, grey);
            else uiQuad(r, whiteSlot, c, 0, grey);
        }
        if (joystick && joystick->shown()) {
            // The knob follows the thumb.
            const float radius = (r.x1 - r.x0) * 0.5f;
            float x = engine.input().axis("Joystick X"), y = engine.input().axis("Joystick Y");
            const float len = std::sqrt(x * x + y * y);
            if (len > 1) {
                x /= len;
                y /= len;
            }
            const float cx = r.centreX() + x * radius * 0.55f, cy = r.centreY() + y * radius * 0.55f;
            const float k = radius * 0.42f;
            uiQuad({r.x0, r.y0, r.x1, r.y1}, ringSlot, Color{0.9f, 0.88f, 0.82f, 0.55f}, 0, 0);
            uiQuad({cx - k, cy - k, cx + k, cy + k}, discSlot, Color{0.92f, 0.9f, 0.85f, 0.6f}, 0, 0);
        }
        if (const Slider* slider = object.getComponent<Slider>(); slider && slider->enabled) {
            const float span = slider->maxValue - slider->minValue;
            const float f = span != 0 ? std::clamp((slider->value - slider->minValue) / span, 0.0f, 1.0f) : 0;
            const float h = (r.y1 - r.y0), pad = h * 0.18f;
            uiQuad(r, whiteSlot, Color{0.06f, 0.055f, 0.05f, 0.85f}, 0, grey);
            uiQuad({r.x0 + pad, r.y0 + pad, r.x0 + pad + (r.x1 - r.x0 - 2 * pad) * f, r.y1 - pad}, whiteSlot,
                   Color{0.78f, 0.62f, 0.32f, 1}, 0, grey);
        }
        if (const Text* text = object.getComponent<Text>(); text && text->enabled) {
            Color c = text->color;
            if (greyed) c.a *= 0.6f;
            uiText(text->id(), text->text, text->fontSize, r, c, layout.scale(), grey);
        }
    }
    for (GameObject* child : object.children()) uiNode(engine, *child, layout, greyed, false);
}

// The interface of a frame as vertices: every shown canvas, the captions.
void Renderer::Impl::buildInterface(Engine& engine, int width, int height) {
    ui.clear();
    const CanvasLayout layout = CanvasLayout::forScene(engine, static_cast<float>(width), static_cast<float>(height));
    taken.clear();
    if (layout.upright()) {
        drawTurnThePhone(engine, layout, width, height);
        drawNotice(engine, layout, width, height);
        return;
    }
    canvases.clear();
    // The outermost shown canvases, in hierarchy order, then by sort order
    // (an insertion sort keeps equal ones in order and allocates nothing).
    struct Collect {
        static void in(GameObject& o, const Camera* viewing, std::vector<GameObject*>& out) {
            if (o.destroyed() || !o.activeSelf()) return;
            if (const Canvas* canvas = o.getComponent<Canvas>()) {
                if (canvas->enabled && canvas->shownOver(viewing)) out.push_back(&o);
                return;
            }
            for (GameObject* child : o.children()) in(*child, viewing, out);
        }
    };
    const Camera* viewing = engine.mainCamera();
    for (const auto& object : engine.scene().objects())
        if (!object->parent()) Collect::in(*object, viewing, canvases);
    for (std::size_t i = 1; i < canvases.size(); ++i)
        for (std::size_t j = i; j > 0 && canvases[j - 1]->getComponent<Canvas>()->sortOrder >
                                             canvases[j]->getComponent<Canvas>()->sortOrder;
             --j)
            std::swap(canvases[j - 1], canvases[j]);
    // Captions at the bottom, the lowest line last, on a dark band that keeps
    // them readable: over the interface (a cutscene's bars), but beneath it
    // while the game's time stands still, when a panel (the pause, a level's
    // end) is opened over the game and should cover them as it covers the game.
    const auto drawCaptions = [&] {
        if (!font) return;
        const float scale = layout.scale();
        float baseline = 70 * scale;
        for (int i = captionCount - 1; i >= 0; --i) {
            const float alpha = std::clamp(captionAlpha[i], 0.0f, 1.0f);
            const float box = width * 0.85f;
            font->layout(captions[i], 40 * scale, box, TextAlign::Center, captionLayout);
            const float w = captionLayout.width, h = captionLayout.height;
            const float left = width / 2.0f - w / 2, top = baseline + h;
            uiQuad({left - 18 * scale, baseline - 10 * scale, left + w + 18 * scale, top + 8 * scale}, whiteSlot,
                   Color{0, 0, 0, 0.55f * alpha}, 0, 0);
            uiLayout(captionLayout, width / 2.0f - box / 2, top, 1, Color{0.93f, 0.9f, 0.84f, alpha}, 0);
            baseline = top + 22 * scale;
        }
    };
    const bool panelOver = engine.timeScale() == 0;
    taken.clear();
    if (panelOver) drawCaptions();
    for (GameObject* canvas : canvases) uiNode(engine, *canvas, layout, false, true);
    if (!panelOver) drawCaptions();
    drawNotice(engine, layout, width, height);
}

// On a screen higher than wide no layout of the game's works: the view is
// dimmed and the player asked to turn the phone, in their language, with a
// phone drawn on its side.
void Renderer::Impl::drawTurnThePhone(Engine&, const CanvasLayout& layout, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    uiQuad({0, 0, w, h}, whiteSlot, Color{0.01f, 0.01f, 0.015f, 0.82f}, 0, 0);
    // The phone on its side: a light rim round a dark glass, the speaker at
    // one end; over it an arrow to the right, the way to turn it.
    const float unit = std::min(w, h) / 720.0f;
    const float pw = 300 * unit, ph = 150 * unit, cx = w / 2, cy = h * 0.58f;
    const Color rim{0.85f, 0.78f, 0.62f, 1}, glass{0.12f, 0.11f, 0.1f, 1};
    uiQuad({cx - pw / 2, cy - ph / 2, cx + pw / 2, cy + ph / 2}, whiteSlot, rim, 0, 0);
    const float side = 26 * unit, edge = 9 * unit;
    uiQuad({cx - pw / 2 + side, cy - ph / 2 + edge, cx + pw / 2 - side, cy + ph / 2 - edge}, whiteSlot, glass, 0, 0);
    uiQuad({cx + pw / 2 - side * 0.62f, cy - 22 * unit, cx + pw / 2 - side * 0.38f, cy + 22 * unit}, whiteSlot, glass, 0, 0);
    const float ay = cy + ph / 2 + 48 * unit, aw = 190 * unit, t = 8 * unit, head = 30 * unit;
    uiQuad({cx - aw / 2, ay - t / 2, cx + aw / 2 - head * 0.5f, ay + t / 2}, whiteSlot, rim, 0, 0);
    const int strips = 24;
    for (int i = 0; i < strips; ++i) {
        const float x1 = cx + aw / 2 - head * i / strips, x0 = x1 - head / strips - 0.5f;
        const float half = head * 0.7f * (i + 1) / strips;
        uiQuad({x0, ay - half, x1, ay + half}, whiteSlot, rim, 0, 0);
    }
    if (!font) return;
    const float scale = layout.scale();
    const float boxWidth = w * 0.84f;
    font->layout(uprightWords, 52 * scale, boxWidth, TextAlign::Center, turnLayout);
    const float top = cy - ph / 2 - 60 * unit;
    uiLayout(turnLayout, w / 2 - boxWidth / 2, top, 1, Color{0.96f, 0.9f, 0.78f, 1}, 0);
}

// The notice goes in the first band, from the top down, that no shown
// element reaches into (captions at the bottom included); where every band is
// taken, at the very top.
void Renderer::Impl::drawNotice(Engine&, const CanvasLayout& layout, int width, int height) {
    noticeBox = {0, 0, 0, 0};
    if (!font || notice.empty()) return;
    const float scale = layout.scale();
    const float padX = 22 * scale, padY = 12 * scale, margin = 6 * scale;
    if (captionCount > 0) taken.push_back({0, 0, static_cast<float>(width), 240 * scale});
    auto clear = [&](const Rect& band) {
        for (const Rect& r : taken)
            if (r.x0 < band.x1 && r.x1 > band.x0 && r.y0 < band.y1 && r.y1 > band.y0) return false;
        return true;
    };
    // Widest first, across the middle; a long line on a crowded screen is
    // wrapped narrower and may stand to one side, in the first place that
    // is clear. Where none is, across the middle at the very top.
    Rect chosen{};
    float boxWidth = 0;
    bool found = false;
    for (const float design : {1300.0f, 1000.0f, 760.0f, 600.0f}) {
        boxWidth = std::min(width * 0.9f, design * scale);
        font->layout(notice, 34 * scale, boxWidth, TextAlign::Center, noticeLayout);
        const float bandWidth = noticeLayout.width + 2 * padX, bandHeight = noticeLayout.height + 2 * padY;
        const float centres[] = {width / 2.0f, margin + bandWidth / 2, width - margin - bandWidth / 2};
        for (const float cx : centres) {
            for (float y0 = height - bandHeight - margin; y0 >= margin; y0 -= 8 * scale) {
                const Rect band{cx - bandWidth / 2, y0, cx + bandWidth / 2, y0 + bandHeight};
                if (clear(band)) {
                    chosen = band;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
        if (found) break;
    }
    if (!found) {
        boxWidth = std::min(width * 0.9f, 1300 * scale);
        font->layout(notice, 34 * scale, boxWidth, TextAlign::Center, noticeLayout);
        const float bandWidth = noticeLayout.width + 2 * padX, bandHeight = noticeLayout.height + 2 * padY;
        chosen = {width / 2.0f - bandWidth / 2, height - bandHeight - margin, width / 2.0f + bandWidth / 2, height - margin};
    }
    noticeBox = chosen;
    uiQuad(noticeBox, whiteSlot, Color{0.16f, 0.04f, 0.03f, 0.92f}, 0, 0);
    const float edge = 2 * scale;
    uiQuad({chosen.x0, chosen.y0, chosen.x1, chosen.y0 + edge}, whiteSlot, Color{0.54f, 0.23f, 0.12f, 1}, 0, 0);
    uiQuad({chosen.x0, chosen.y1 - edge, chosen.x1, chosen.y1}, whiteSlot, Color{0.54f, 0.23f, 0.12f, 1}, 0, 0);
    uiLayout(noticeLayout, chosen.centreX() - boxWidth / 2, chosen.y0 + padY + noticeLayout.height, 1,
             Color{0.96f, 0.9f, 0.78f, 1}, 0);
}

void Renderer::Impl::drawInterface(Engine& engine, int width, int height) {
    atlasOverflow = false;
    atlasLastTry = false;
    plainPictures = 0;
    buildInterface(engine, width, height);
    if (atlasOverflow) {
        clearAtlas();
        atlasOverflow = false;
        atlasLastTry = true;
        plainPictures = 0;
        buildInterface(engine, width, height);
    }
    if (ui.empty()) return;

    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(interface);
    glUniform2f(uiScreen, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glUniform1i(uiSprites, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glUniform1i(uiFont, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao);
    uploadGrowing(uiBuffer, uiCapacity, ui.data(), ui.size() * sizeof(UiVertex));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ui.size()));
    count(static_cast<int64_t>(ui.size() / 3));
}

// ---- the renderer ------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete: the unique_ptr cannot delete a type it has only heard of.
Renderer::~Renderer() = default;

// Needs a current OpenGL ES 3 context. Gives null, with the reason in error, when a shader or the
// shadow framebuffer cannot be made.
std::unique_ptr<Renderer> Renderer::create(std::string& error) {
    std::unique_ptr<Renderer> renderer(new Renderer());
    if (!renderer->impl_->build(error)) return nullptr;
    return renderer;
}

void Renderer::setCaptions(std::span<const CaptionLine> lines) {
    Impl& r = *impl_;
    r.captionCount = static_cast<int>(std::min<std::size_t>(lines.size(), maxCaptions));
    // With room for four, six lines skip the first two. When all fit, the skip is 0.
    const std::size_t skip = lines.size() - static_cast<std::size_t>(r.captionCount);  // the newest lines stay
    for (int i = 0; i < r.captionCount; ++i) {
        // The text is copied into a string kept from before, so the caller's lines may go once
        // this returns.
        r.captions[i].assign(lines[skip + i].text);
        r.captionAlpha[i] = lines[skip + i].alpha;
    }
}

void Renderer::setQuality(Quality quality, DeviceKind device) { budget_.choose(quality, device); }

void Renderer::setCulling(bool on) { impl_->culling = on; }

void Renderer::setPassTimes(bool on) {
    impl_->timingPasses = on;
    impl_->passMillis.fill(0);
}

const char* passName(FrameStats::Pass pass) {
    switch (pass) {
    case FrameStats::Prepare: return "prepare";
    case FrameStats::Shadows: return "shadows";
    case FrameStats::Depths: return "depths";
    case FrameStats::Surfaces: return "surfaces";
    case FrameStats::Over: return "over";
    case FrameStats::Upscale: return "upscale";
    case FrameStats::Interface: return "interface";
    case FrameStats::passCount: break;
    }
    return "?";
}

void Renderer::measureFrame(double millis) {
    Impl& r = *impl_;
    // The GPU's own time where it is known, and recent: the scale changes
    // what the GPU does, and a frame slowed by anything else is no reason
    // to blur it. The interval, where the answers stopped coming.
    if (r.gpuAge <= 3 * static_cast<int>(Impl::timedEvery)) millis = r.gpuMillis;
    ++r.gpuAge;
    budget_.frame(millis);
}

bool Renderer::timesGpu() const { return impl_->timesGpu; }

double Renderer::gpuMillis() const { return impl_->gpuMillis; }

float Renderer::renderScale() const {
    const float s = fixedScale_ > 0 ? fixedScale_ : budget_.settings().renderScale;
    return std::clamp(s, FrameBudget::minScale, FrameBudget::maxScale);
}

void Renderer::draw(Engine& engine, int width, int height) {
    const auto started = std::chrono::steady_clock::now();
    Impl& r = *impl_;
    r.drawCalls = 0;
    r.triangles = 0;
    ++r.frame;
    width = std::max(width, 1);
    height = std::max(height, 1);
    QualitySettings settings = budget_.settings();
    settings.air = settings.air && air_;
    r.apply(settings);
    r.startPasses();
    r.beginGpuTimer();
    // The 3D view at its scale; the interface always at the screen's own.
    const float scale = renderScale();
    int drawnWidth = width, drawnHeight = height;
    if (scale < 0.999f && r.sceneTarget(width, height)) {
        drawnWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
        drawnHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    }
    const bool scaled = drawnWidth != width || drawnHeight != height;
    r.finish[0] = static_cast<float>(drawnWidth);
    r.finish[1] = static_cast<float>(drawnHeight);
    r.finish[2] = static_cast<float>(engine.frameCount() % 997);
    r.finish[3] = scaled ? 1.0f : 0.0f;
    stats_.drawnWidth = drawnWidth;
    stats_.drawnHeight = drawnHeight;

    Camera* camera = engine.hasScene() ? engine.mainCamera() : nullptr;
    if (camera) {
        r.gather(engine, *camera, static_cast<float>(width) / static_cast<float>(height));
        r.upload();
        r.endPass(FrameStats::Prepare);
        if (r.lights.spotOn) r.drawShadows(engine.frameCount());
    }
    r.endPass(FrameStats::Shadows);
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? r.sceneFramebuffer : target_);
    glViewport(0, 0, drawnWidth, drawnHeight);
    // The fog's colour after the output curve: what lies beyond the far plane.
    glClearColor(0.025f, 0.028f, 0.035f, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera) r.drawScene(engine, debugLines_);
    if (scaled) {
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        r.drawUpscaled(width, height, drawnWidth, drawnHeight);
    }
    r.endPass(FrameStats::Upscale);
    if (engine.hasScene() && interface_) r.drawInterface(engine, width, height);
    glBindVertexArray(0);
    r.endPass(FrameStats::Interface);
    r.endGpuTimer();
    stats_.passMillis = r.passMillis;

    stats_.drawCalls = r.drawCalls;
    stats_.triangles = r.triangles;
    stats_.plainPictures = engine.hasScene() && interface_ ? r.plainPictures : 0;
    stats_.submitMicros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
}

const std::vector<std::string>& Renderer::reports() const { return impl_->reportLines; }

void Renderer::setNotice(std::string_view text) { impl_->notice.assign(text); }
const std::string& Renderer::notice() const { return impl_->notice; }
void Renderer::setUprightWords(std::string_view text) { impl_->uprightWords.assign(text); }

std::array<float, 4> Renderer::noticeBox() const {
    const Rect& r = impl_->noticeBox;
    return {r.x0, r.y0, r.x1, r.y1};
}

// Reads the target back as rows of RGBA from the top down. GL has to finish the drawing first, so
// the call can wait.
void Renderer::readPixels(int width, int height, std::vector<uint8_t>& rgba) const {
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL reads from the bottom row; pictures start at the top.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<uint8_t> line(row);
    // Swaps the rows in pairs from the outside in: of five rows, 0 goes with 4 and 1 with 3, and
    // the middle one stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + y * row;
        uint8_t* b = rgba.data() + (height - 1 - y) * row;
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
}

}  // namespace fk::render
