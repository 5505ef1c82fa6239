// Builds scenes from arbitrary scene-file text through an engine over the
// game's own content, the way a damaged or hand-edited scene file would
// reach the loader. A text the loader refuses must come with its message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "shipped_engine.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene.hpp"
#include "platform/engine/scene_loader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::unique_ptr<fk::Scene> scene = fk::buildScene(fk::fuzzing::shippedEngine(), text, "fuzz.json", "fuzz", -1, error);
    if (!scene && error.rfind("fuzz.json: ", 0) != 0) {
        std::fprintf(stderr, "scene fuzz: a refused scene came without its message: \"%s\"\n", error.c_str());
        std::abort();
    }
    return 0;
}
