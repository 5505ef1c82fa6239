/*
 * Turns on Mesa's threaded GL through the environment, keeping a value already set.
 */
#include <cstdlib>

#include "platform/render/gl.hpp"

namespace fk::render {

void preferDriverThread() {
#ifndef __EMSCRIPTEN__
    setenv("mesa_glthread", "true", 0);
#endif
}

}  // namespace fk::render
