#pragma once
// The renderer's GLSL ES 3.00 programs (they build unchanged for WebGL 2).
#include <string>

#include "platform/render/gl.hpp"

namespace fk::render {

struct ShaderSource {
    std::string name;
    std::string vertex;
    std::string fragment;
};

// The lit surfaces, the shadow map's depth, world sprites, particles,
// debug lines, the interface and the vignette with film grain.
// One program per material pattern and variant (see material.hpp), so each
// surface runs its own pattern only. Each reads the uniform block "Frame",
// laid out as FrameBlock.
// `octaves`: the layers of noise in the patterns (4 is the full detail).
ShaderSource litShader(int pattern, int variant, int octaves = 4);
ShaderSource depthShader();
ShaderSource spriteShader();
ShaderSource particleShader();
ShaderSource lineShader();
ShaderSource interfaceShader();
// The 3D view drawn at a scale of the screen, brought up to it with a sharp
// (Catmull-Rom) filter, or `sharp` false one firm bilinear tap a pixel;
// the film's finish is put on here, at full resolution.
ShaderSource upscaleShader(bool sharp = true);

// The uniform block "Frame" as the lit programs read it (std140): written
// once a frame.
struct FrameBlock {
    float viewProjection[16];
    float shadowMatrix[16];
    float cameraPosition[4];  // w: the fog's density
    float ambient[4];         // w: the exposure
    float fogColor[4];        // w: 1 where the beam casts shadows
    float spotPosition[4];    // w: 1 while the beam is on
    float spotDirection[4];
    float spotColor[4];
    float spotCone[4];        // cos of the outer edge, cos of the inner edge, range
    float sunDirection[4];
    float sunColor[4];
    float pointPositions[8][4];  // position, range
    float pointColors[8][4];
    float finish[4];  // the picture's width and height in pixels, the grain's seed; w: 1 finished later
    float mist[4];       // the floor mist's height, its density at the floor, the time it drifts by; w: 1 when there is one
    float mistColor[4];
};
static_assert(sizeof(FrameBlock) == 2 * 64 + 9 * 16 + 16 * 16 + 3 * 16, "the std140 layout of the Frame block");

// The posed parts a frame holds at most: the uniform block "Poses", which the
// lit and the depth programs read, holds three rows of a map for each.
constexpr int maxPosedParts = 256;

// Compiles and links a program; 0, with the shader's name and the
// compiler's log in `error`, when it does not build.
GLuint buildProgram(const ShaderSource& source, std::string& error);

// The same in two halves. Every question to the driver waits until it has
// done all it was asked before, so a batch of programs is started first
// (the driver compiles one while the next is handed over) and asked about
// only then: one wait for the batch, not three for each program.
struct PendingProgram {
    GLuint program = 0, vertex = 0, fragment = 0;
    std::string name;
};
PendingProgram startProgram(const ShaderSource& source);
// The program, or 0 with the reason in `error`; the shaders are let go either way.
GLuint finishProgram(PendingProgram& pending, std::string& error);

}  // namespace fk::render
