#pragma once
// OpenGL ES 3.0 on the desktop (Mesa) and WebGL 2 in the browser: the same
// calls and the same GLSL ES 3.00 shaders.
#include <GLES3/gl3.h>

namespace fk::render {

// Asks the desktop driver to take the GL calls on a thread of its own, so
// the game's thread hands a frame over and goes on with the next one while
// the driver transforms and sorts the triangles. A choice the player made
// in the environment stands. Call before the context is made; the browser
// has its own arrangement and ignores it.
void preferDriverThread();

}  // namespace fk::render
