// The web build's start, headless for now: the content is packed into the
// page at /content and preferences stay in memory.
#include <cstdio>

#include "platform/services/address_opener.hpp"
#include "platform/engine/engine.hpp"

int main() {
    fk::Engine::Options options;
    options.contentDir = "/content";
    options.echoLog = fk::LogEcho::everything;
    options.addressLauncher = fk::AddressOpener::systemLauncher();
    fk::Engine engine(options);
    if (!engine.loadNow(0)) return 1;
    engine.stepSeconds(2);
    std::printf("web build ran %llu frames in scene \"%s\"\n", static_cast<unsigned long long>(engine.frameCount()),
                engine.activeSceneName().c_str());
    return engine.errorCount() == 0 ? 0 : 1;
}
