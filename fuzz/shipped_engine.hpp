#pragma once
// One engine over the game's own content, made at the first input and kept
// for the fuzz target's whole run.
#include "platform/engine/engine.hpp"

namespace fk::fuzzing {

inline Engine& shippedEngine() {
    static Engine* engine = [] {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        return new Engine(options);  // lives as long as the process
    }();
    return *engine;
}

}  // namespace fk::fuzzing
