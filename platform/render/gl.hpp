#pragma once
// OpenGL ES 3.0 on the desktop (Mesa) and WebGL 2 in the browser: the same
// calls and the same GLSL ES 3.00 shaders.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GLES3/gl3.h>
#endif
