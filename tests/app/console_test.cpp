// The terminal console: commands in, a report of the view after each.
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/console.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {

// Plays its object's sound when the game's clock passes `at`, and again at `again`.
class SoundCue : public Component {
public:
    static void describe(TypeBuilder<SoundCue>& t) {
        t.field("at", &SoundCue::at);
        t.field("again", &SoundCue::again);
    }
    float at = 0, again = -1;
    void update() override {
        const double now = engine().time(), before = now - engine().deltaTime();
        for (float when : {at, again})
            if (when >= 0 && before < when && now >= when) gameObject().getComponent<AudioSource>()->play();
    }
};
FK_REGISTER_COMPONENT(SoundCue);

namespace {

using ::testing::HasSubstr;

TEST(Console, ReportsTheSceneTheLitButtonsAndTheObjectAheadAfterEachCommand) {
    TestGame game({{"hall", R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "Statue", "position": [0, 0, 4], "components": [{"type": "BoxCollider"}]},
      {"name": "Pause", "components": [{"type": "Button"}]},
      {"name": "Greyed", "components": [{"type": "Button", "interactable": false}]},
      {"name": "Menu", "active": false, "children": [{"name": "Hidden", "components": [{"type": "Button"}]}]}
    ]})"}});
    std::istringstream in("frames 2\nnonsense\nset Chapter text \"One\"\n");
    std::ostringstream out;
    runConsole(game.engine(), in, out);
    const std::string text = out.str();
    // The ray leaves the camera at its near plane, 0.3 units ahead.
    EXPECT_THAT(text, HasSubstr("scene \"hall\", time scale 1\nbuttons: \"Pause\"\nin view: \"Statue\" at 3.2 units\n"));
    EXPECT_THAT(text, HasSubstr("line 2: unknown command \"nonsense\""));
    // A slip does not end the game: the next command still runs.
    EXPECT_EQ(game->prefs().getString("Chapter"), "One");
    EXPECT_EQ(game->frameCount(), 2u);
}

// With the debug lines asked for, the kit's ray shows as a green line of its reach.
TEST(Console, ListsTheFramesDebugLinesWhenAskedFor) {
    TestGame game({{"hall", R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [1, 2, 3], "components": [{"type": "Camera"}, {"type": "PlayerRay", "reach": 2.5}]}
    ]})"}});
    game.load(0);
    game->step();
    EXPECT_THAT(describeView(game.engine(), false), ::testing::Not(HasSubstr("debug lines")));
    EXPECT_THAT(describeView(game.engine(), true),
                HasSubstr("debug lines: 1\n  (1.00 2.00 3.00) to (1.00 2.00 5.50), colour 0.0 1.0 0.0\n"));
}

// The console hears every frame a command plays: a long wait prints each
// sound that began in it once, in the order heard, and a later command
// prints nothing of an earlier one.
TEST(Console, PrintsWhatWasHeardDuringEachCommandInOrderEachOnce) {
    const std::string eye = R"({"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]})";
    const auto cued = [](const std::string& name, const std::string& clip, const std::string& cue) {
        return R"({"name": ")" + name + R"(", "position": [0, 0, 5], "components": [{"type": "AudioSource", "clip": ")" +
               clip + R"(", "clipLength": 0.5}, {"type": "SoundCue", )" + cue + "}]}";
    };
    TestGame game({{"hall", R"({"objects": [)" + eye + "," +
                                R"({"name": "Wind", "components": [{"type": "AudioSource", "clip": "wind", "loop": true, "playOnAwake": true}]},)" +
                                cued("Steps", "monster steps", R"("at": 1, "again": 3)") + "," +
                                cued("Growl", "growl", R"("at": 2)") + "]}"}});
    audio::AudioSystem::Options quiet;
    quiet.output = audio::AudioSystem::Output::None;
    quiet.soundsFile = Engine::defaultContentDir() / "sounds.json";
    audio::AudioSystem sound(game.engine(), quiet);
    std::istringstream in("wait 5\nwait 5\npress Nothing\n");
    std::ostringstream out;
    runConsoleHeard(game.engine(), in, out, sound);
    // Each command's report ends with the prompt: split on it.
    std::vector<std::string> reports;
    const std::string text = out.str();
    for (std::size_t at = 0, end; (end = text.find("\n> ", at)) != std::string::npos; at = end + 3)
        reports.push_back(text.substr(at, end - at));
    ASSERT_EQ(reports.size(), 4u) << text;
    const auto heardIn = [](const std::string& report) {
        std::vector<std::string> lines;
        std::istringstream read(report);
        for (std::string line; std::getline(read, line);)
            if (line.find("heard: ") != std::string::npos) lines.push_back(line.substr(line.find("heard: ") + 7));
        return lines;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(heardIn(reports[0]), Lines{"[wind howls in the eaves]"});  // the boot
    EXPECT_EQ(heardIn(reports[1]), (Lines{"[heavy footsteps, ahead]", "[a low growl, ahead]"}));
    EXPECT_EQ(heardIn(reports[2]), Lines{});
    EXPECT_EQ(heardIn(reports[3]), Lines{});
}

}  // namespace
}  // namespace fk::test
