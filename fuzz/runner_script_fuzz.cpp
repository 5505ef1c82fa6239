// Reads arbitrary text as a runner script, every line checked the way a run
// would read it, without playing the game: a script that asks for a million
// seconds costs no more than one that asks for one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "app/runner.hpp"
#include "shipped_engine.hpp"
#include "platform/engine/engine.hpp"

namespace {

// Swallows the runner's messages.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    NullBuffer buffer;
    std::ostream out(&buffer);
    fk::Engine& engine = fk::fuzzing::shippedEngine();
    fk::ScriptRunner runner(engine, out);
    const bool whole = runner.check(script);
    if (whole != runner.error().empty() || engine.hasScene() || engine.frameCount() != 0 || engine.prefs().size() != 0) {
        std::fprintf(stderr, "runner script fuzz: checking the script touched the game or lost its error\n");
        std::abort();
    }
    return 0;
}
