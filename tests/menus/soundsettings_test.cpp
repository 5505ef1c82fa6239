// The sound settings are the player's: kept in the stored preferences, they
// are there again after a restart, and the sound follows them.
#include <gtest/gtest.h>

#include "menus/soundsettings.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "state/keys.hpp"
#include "support/game_fixture.hpp"
#include "support/temp_dir.hpp"

namespace fk::test {
namespace {

// The three labels are children of an inactive panel, so the test opens the panel before it reads
// them. The looping wind source gives the audio system something to caption.
const char* menu = R"({"objects": [
  {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]},
  {"name": "Wind", "components": [{"type": "AudioSource", "clip": "wind", "clipLength": 24, "loop": true, "playOnAwake": true}]},
  {"name": "UI", "components": [{"type": "SoundSettings", "panel": "Panel", "captionsText": "Captions", "volumeText": "Volume", "soundText": "Sound"}]},
  {"name": "Panel", "active": false, "children": [
    {"name": "Captions", "components": [{"type": "Text"}]},
    {"name": "Volume", "components": [{"type": "Text"}]},
    {"name": "Sound", "components": [{"type": "Text"}]}]}
]})";

// The audio system gets the same preference keys that the settings component writes. That shared
// store is the link between the two, so a choice needs no direct call from one to the other.
audio::AudioSystem::Options silent() {
    audio::AudioSystem::Options options;
    options.output = audio::AudioSystem::Output::None;
    options.soundsFile = Engine::defaultContentDir() / "sounds.json";
    options.captionsKey = std::string(keys::captions);
    options.volumeKey = std::string(keys::soundVolume);
    options.mutedKey = std::string(keys::soundMuted);
    return options;
}

TEST(SoundSettings, TheChoicesSurviveARestartAndTheSoundFollowsThem) {
    // Declared before both games so that the directory outlives them; the second game finds what
    // the first one left there.
    TempDir data;
    {
        TestGame game({{"menu", menu}}, data.path());
        game.load(0);
        auto& settings = *game.object("UI").getComponent<SoundSettings>();
        settings.Open();
        EXPECT_TRUE(game->find("Panel"));
        settings.ToggleCaptions();
        settings.ToggleSound();
        // Each press takes off ten, so three presses bring the volume from 100 to the 70 expected
        // after the restart.
        for (int i = 0; i < 3; ++i) settings.VolumeDown();
        game->step();
    }  // the game quits and keeps its preferences
    TestGame game({{"menu", menu}}, data.path());
    std::filesystem::copy_file(Engine::defaultContentDir() / "languages.json",
                               game.contentDir() / "languages.json");
    game.load(0);
    auto& settings = *game.object("UI").getComponent<SoundSettings>();
    EXPECT_FALSE(settings.captionsOn());
    EXPECT_TRUE(settings.muted());
    EXPECT_EQ(settings.volume(), 70);
    settings.Open();
    EXPECT_EQ(game.object("Captions").getComponent<Text>()->text, "Captions: off");
    EXPECT_EQ(game.object("Volume").getComponent<Text>()->text, "Volume: 70%");
    EXPECT_EQ(game.object("Sound").getComponent<Text>()->text, "Sound: off");

    audio::AudioSystem sound(game.engine(), silent());
    // The engine steps first and the audio system updates after it, so that the update sees the
    // state of the new frame. The same order is used again below.
    game->step();
    sound.update();
    EXPECT_TRUE(sound.captions().empty()) << "captions stay off";
    // Captions are switched back on before the wind is started again, so the new start can be
    // captioned.
    settings.ToggleCaptions();
    game.object("Wind").getComponent<AudioSource>()->play();
    game->step();
    sound.update();
    ASSERT_EQ(sound.captions().size(), 1u);
    EXPECT_EQ(sound.captions()[0].text, "[wind howls in the eaves]");
}

TEST(SoundSettings, TheVolumeStaysWithinNoneAndFull) {
    TestGame game({{"menu", menu}});
    game.load(0);
    auto& settings = *game.object("UI").getComponent<SoundSettings>();
    // Already at full volume, the press must leave 100 in the preferences and not go beyond it.
    settings.VolumeUp();
    EXPECT_EQ(game->prefs().getInt(keys::soundVolume), 100);
    // Fifteen steps of ten would take off 150, so 0 is reached after ten presses and the last five
    // must not go below it.
    for (int i = 0; i < 15; ++i) settings.VolumeDown();
    EXPECT_EQ(game->prefs().getInt(keys::soundVolume), 0);
    game->prefs().setInt(keys::soundVolume, 9000);  // a stored value from elsewhere
    // Written past the component, 9000 was never limited on the way in, so the limit has to apply
    // on reading too.
    EXPECT_EQ(settings.volume(), 100);
}

}  // namespace
}  // namespace fk::test
