// The game's own content: every scene of the build loads without a fault.
#include <gtest/gtest.h>

#include "platform/engine.hpp"

namespace fk {
namespace {

TEST(BuildContent, EverySceneOfTheBuildLoadsCleanly) {
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    Engine engine(options);
    ASSERT_FALSE(engine.build().empty()) << engine.log().last();
    for (int index = 0; index < static_cast<int>(engine.build().size()); ++index) {
        EXPECT_TRUE(engine.loadNow(index)) << engine.build()[static_cast<std::size_t>(index)] << ": "
                                           << engine.log().last();
        engine.stepFrames(3);
    }
    EXPECT_EQ(engine.errorCount(), 0) << engine.log().last();
    // A reference the content left unset shows as a warning once it is used.
    for (const auto& line : engine.log().lines()) EXPECT_FALSE(line.starts_with("warning: ")) << line;
}

}  // namespace
}  // namespace fk
