#pragma once
// The renderer's GLSL ES 3.00 programs (they build unchanged for WebGL 2).
#include <string>

#include "platform/render/gl.hpp"

namespace fk::render {

struct ShaderSource {
    const char* name;
    std::string vertex;
    std::string fragment;
};

// The lit surfaces, the shadow map's depth, world sprites, particles,
// debug lines, the interface and the vignette with film grain.
ShaderSource litShader();
ShaderSource depthShader();
ShaderSource spriteShader();
ShaderSource particleShader();
ShaderSource lineShader();
ShaderSource interfaceShader();
ShaderSource overlayShader();

// Compiles and links a program; 0, with the shader's name and the
// compiler's log in `error`, when it does not build.
GLuint buildProgram(const ShaderSource& source, std::string& error);

}  // namespace fk::render
