// What the player carries in view (the hand with the flashlight) swings with
// the walk and settles back where the scene put it when the player stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.hpp"
#include "platform/kits/first_person.hpp"

namespace fk {
namespace {

TEST(FirstPersonCarried, TheFlashlightSwingsWithTheWalkAndSettlesWhenThePlayerStops) {
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    Engine engine(options);
    engine.prefs().setString("Chapter", "One");
    engine.prefs().setInt("level1", 1);
    ASSERT_TRUE(engine.loadNow("stage"));
    engine.stepSeconds(1);
    GameObject* torch = engine.find("Flashlight");
    GameObject* player = engine.findWithTag("Player");
    ASSERT_TRUE(torch && player);
    auto* body = player->getComponent<FirstPersonController>();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->carried.get(), torch);
    const Vec3 rest = torch->localPosition();

    // Standing: it holds still.
    engine.stepSeconds(0.5);
    EXPECT_LT(length(torch->localPosition() - rest), 1e-5f);

    // Walking: it goes both ways aside and dips, never far.
    const Vec3 from = player->position();
    engine.input().press("UpArrow");
    float left = 0, right = 0, low = 0, far = 0;
    for (int frame = 0; frame < 90; ++frame) {
        engine.step();
        const Vec3 d = torch->localPosition() - rest;
        left = std::min(left, d.x);
        right = std::max(right, d.x);
        low = std::min(low, d.y);
        far = std::max(far, length(d));
    }
    ASSERT_GT(length(player->position() - from), 1.0f) << "the player did not walk";
    EXPECT_LT(left, -body->sway * 0.5f);
    EXPECT_GT(right, body->sway * 0.5f);
    EXPECT_LT(low, -body->sway * 0.3f);
    EXPECT_LT(far, body->sway * 1.5f);

    // Stopped: back where it was held.
    engine.input().release("UpArrow");
    engine.stepSeconds(1.5);
    EXPECT_LT(length(torch->localPosition() - rest), 1e-3f);
}

}  // namespace
}  // namespace fk
