#include <cstdlib>

#include "platform/render/gl.hpp"

namespace fk::render {

void preferDriverThread() {
#ifndef __EMSCRIPTEN__
    setenv("mesa_glthread", "true", 0);
    // Mesa says on standard error that it heard the choice above, at every
    // start; a player's terminal has no use for it. A developer's own
    // MESA_DEBUG stays as it is.
    setenv("MESA_DEBUG", "silent", 0);
#endif
}

}  // namespace fk::render
