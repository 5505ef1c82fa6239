// What the player hears, measured without a sound card: every clip of the
// content as made by the synthesizer, and whole scenes mixed by the sound
// library into memory through its loopback device.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/audio/audio_system.hpp"
#include "platform/audio/loudness.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/localization.hpp"
#include "state/keys.hpp"
#include "support/game_fixture.hpp"
#include "support/temp_dir.hpp"

namespace fk::test {
namespace {

using audio::AudioSystem;

// The clip tests read the game's real sound content into a bank and check the synthesized samples,
// captions and scene references directly. The scene tests write small scenes as JSON text, load
// them into a throwaway game and attach an audio system to its engine. Each frame then goes
// through the same order: step the game, update the sound, mix into a buffer. Loudness is compared
// as root mean square, mostly as ratios between two measurements, so few checks depend on an
// absolute level. The caption tests drive the same loop but read the lines of text the audio
// system currently shows.
const std::filesystem::path contentDir = Engine::defaultContentDir();

// Faulty content fails the calling test here but still returns the bank. The streamed message is
// evaluated only when the check fails, so front() is not reached on an empty list.
audio::SoundBank contentBank() {
    audio::SoundBank bank;
    std::vector<std::string> errors;
    bank.read(contentDir / "sounds.json", errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return bank;
}

// Level of the samples in [from, to) as a fraction of full scale: a steady 16384 gives 0.5. An
// empty range gives 0, because the divisor is held at 1 or more. `from` must not exceed `to`,
// since the unsigned difference would wrap.
double rms(const std::vector<int16_t>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<std::size_t>(1, to - from))) / 32768.0;
}

// ---- the clips ---------------------------------------------------------------

// Every clip comes at its group's loudness, whatever its instrument makes:
// the sources' volumes are then balance, not correction.
TEST(Clips, EveryClipIsMadeAsLongAsItsContentSaysAtItsLoudnessAndNotClipping) {
    const audio::SoundBank bank = contentBank();
    ASSERT_GE(bank.clips().size(), 25u);
    const auto made = bank.synthesizeAll();
    for (std::size_t i = 0; i < made.size(); ++i) {
        const auto& clip = bank.clips()[i];
        const auto& samples = made[i];
        SCOPED_TRACE(clip.name);
        EXPECT_NEAR(double(samples.size()), clip.recipe.length * audio::sampleRate, 1.0);
        EXPECT_FALSE(clip.group.empty()) << "every clip belongs to a group";
        EXPECT_NEAR(audio::integratedLoudness(samples, audio::sampleRate), clip.recipe.loudness, 1.0);
        EXPECT_LT(audio::truePeakDb(samples), -1.0) << "clips";
        EXPECT_GT(rms(samples, 0, samples.size()), 0.01) << "all but silent";
    }
    const auto& again = bank.clips()[std::size_t(bank.indexOf("growl"))];
    EXPECT_EQ(made[std::size_t(bank.indexOf("growl"))], bank.synthesize(again)) << "the same seed makes the same sound";
}

// A loop's seam is heard like any other moment of it: no bigger a step
// between two samples than its body takes, and no bigger a change of level
// between the quarter seconds either side than between any two others.
TEST(Clips, LoopsJoinWithoutAJump) {
    const audio::SoundBank bank = contentBank();
    int loops = 0;
    for (const auto& clip : bank.clips()) {
        if (!clip.recipe.loop) continue;
        ++loops;
        SCOPED_TRACE(clip.name);
        const auto s = bank.synthesize(clip);
        int biggestStep = 0;
        // The clip sets its own limit: the largest jump between neighbouring samples in its body
        // is what the jump from last sample to first is held to below. A noisy clip is thus
        // allowed a rougher seam than a smooth one.
        for (std::size_t i = 1; i < s.size(); ++i) biggestStep = std::max(biggestStep, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(int(s.front()) - int(s.back())), biggestStep);

        if (clip.name == "heartbeat") {  // a pulse: its seam lies in the rest between beats
            // The level comparison further down does not suit a pulse, whose loudness swings by
            // design. Instead the last twentieth and the first hundredth of a second must be
            // nearly silent.
            EXPECT_LT(rms(s, s.size() - audio::sampleRate / 20, s.size()), 0.01);
            EXPECT_LT(rms(s, 0, audio::sampleRate / 100), 0.01);
            continue;
        }
        // Whole quarter seconds only; a remainder at the end is left out of the body's windows but
        // is covered by the seam check, which measures back from the very end.
        const std::size_t window = audio::sampleRate / 4, windows = s.size() / window;
        ASSERT_GE(windows, 4u);
        // Ratio of the louder level to the quieter, the same in either order: 0.2 and 0.1 give 2.
        // The floor of 1e-6 avoids dividing by zero on a silent window.
        auto change = [](double a, double b) { return std::max(a, b) / std::max(1e-6, std::min(a, b)); };
        double biggestChange = 0;
        for (std::size_t w = 1; w < windows; ++w)
            biggestChange = std::max(biggestChange, change(rms(s, (w - 1) * window, w * window), rms(s, w * window, (w + 1) * window)));
        // The last and first quarter seconds are neighbours when the clip repeats. Their ratio may
        // exceed the body's largest by 5 percent: with 1.40 inside the clip, the seam may reach
        // 1.47.
        EXPECT_LE(change(rms(s, s.size() - window, s.size()), rms(s, 0, window)), biggestChange * 1.05);
    }
    EXPECT_GE(loops, 6);
}

TEST(Clips, EveryCueHasACaptionInEveryLanguageOfTheGame) {
    const audio::SoundBank bank = contentBank();
    const auto languages = nlohmann::json::parse(std::ifstream(contentDir / "languages.json"));
    for (const auto& clip : bank.clips()) {
        // Interface sounds are exempt: they need no caption.
        if (clip.interface) continue;
        for (const auto& language : languages["languages"]) {
            const std::string code = language["code"];
            const auto found = clip.captions.find(code);
            // Stops the test on a missing translation, as the next check dereferences the
            // iterator.
            ASSERT_NE(found, clip.captions.end()) << clip.name << " in " << code;
            // Checks both directions: a spatial clip's caption must have the {where} placeholder
            // for the side, and a clip without a position must not, or the placeholder would have
            // nothing to stand for.
            EXPECT_EQ(found->second.find("{where}") != std::string::npos, clip.spatial) << clip.name << " in " << code;
        }
    }
}

// Every source of every scene names a clip the synthesizer makes, with the
// length and looping the clip has.
TEST(Clips, EverySceneSourceNamesAClipOfTheRightLength) {
    const audio::SoundBank bank = contentBank();
    const auto build = nlohmann::json::parse(std::ifstream(contentDir / "build.json"));
    int sources = 0;
    // A std::function rather than a plain lambda, so that it can call itself for the children of
    // an object. It captures by reference, which lets every depth share one count and one bank.
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& objects,
                                                                               const std::string& file) {
        for (const auto& object : objects) {
            for (const auto& c : object.value("components", nlohmann::json::array())) {
                if (c.value("type", "") != "AudioSource") continue;
                ++sources;
                const std::string name = c.value("clip", "");
                SCOPED_TRACE(file + ": " + object.value("name", "") + ": " + name);
                const auto* clip = bank.find(name);
                // A failed assertion returns only from the current call of walk: the rest of this
                // list of objects is skipped, while the callers go on with theirs and the count
                // stays valid.
                ASSERT_NE(clip, nullptr);
                // The length is optional in a scene; when given, it must match the recipe within a
                // millisecond.
                if (c.contains("clipLength")) {
                    EXPECT_NEAR(c["clipLength"].get<double>(), clip->recipe.length, 1e-3);
                }
                // A source without a "loop" entry counts as not looping, so a looping clip must be
                // declared as such in the scene.
                EXPECT_EQ(c.value("loop", false), clip->recipe.loop);
            }
            if (object.contains("children")) walk(object["children"], file);
        }
    };
    for (const auto& scene : build["scenes"]) {
        const std::string file = scene["file"];
        // The parsed document is a temporary that lives until the end of this statement, long
        // enough for the whole walk over its objects.
        walk(nlohmann::json::parse(std::ifstream(contentDir / file))["objects"], file);
    }
    // Guards against a walk that finds no sources and so passes without checking any.
    EXPECT_GE(sources, 19);
}

TEST(Clips, FaultyRecipesAreReportedAndLeftOut) {
    audio::SoundBank bank;
    std::vector<std::string> errors;
    // Five recipes, four of them faulty in different ways: an unknown kind, an excessive length, a
    // negative seed and a flag that is text. The result is false although one clip is usable, so
    // false does not mean an empty bank.
    EXPECT_FALSE(bank.readText(R"({"clips": {
        "good": {"kind": "tap", "length": 0.1},
        "no kind": {"kind": "kazoo", "length": 1},
        "too long": {"kind": "tap", "length": 1e9},
        "bad seed": {"kind": "tap", "length": 1, "seed": -3},
        "bad flag": {"kind": "tap", "length": 1, "loop": "yes"}}})",
                               "sounds.json", errors));
    // One error for each faulty recipe, which also shows that reading goes on past the first
    // fault.
    EXPECT_EQ(errors.size(), 4u);
    ASSERT_EQ(bank.clips().size(), 1u);
    EXPECT_EQ(bank.clips()[0].name, "good");
    errors.clear();
    // Text that is not valid JSON gives a single error for the whole file, with no recipes to
    // report on.
    EXPECT_FALSE(audio::SoundBank().readText("[1, 2", "sounds.json", errors));
    EXPECT_EQ(errors.size(), 1u);
}

// ---- scenes heard through the loopback device --------------------------------

struct Heard {
    // Root mean square of each channel in the mixer's float samples, as measured by listen().
    double left = 0, right = 0;
    // Averages the power of the channels, not their levels: 0.3 and 0.1 give the root of 0.05,
    // about 0.22. A sound on one side only is therefore not lost.
    double both() const { return std::sqrt((left * left + right * right) / 2); }
};

class Listening : public ::testing::Test {
protected:
    // With yaw 0 the camera looks along +z and has +x on its right; the positions in the tests
    // below rely on this.
    static std::string camera(Vec3 at = {}, float yaw = 0) {
        return R"({"name": "Eye", "tag": "MainCamera", "position": [)" + std::to_string(at.x) + ", " +
               std::to_string(at.y) + ", " + std::to_string(at.z) + R"(], "rotation": [0, )" + std::to_string(yaw) +
               R"(, 0], "components": [{"type": "Camera"}]})";
    }
    // A source playing on awake, looping unless `more` says otherwise.
    static std::string source(const std::string& name, const std::string& clip, Vec3 at, const std::string& more = "") {
        // The default is added only when `more` has no "loop" of its own, so the key does not
        // appear twice in the object. `more` is pasted after the last property and must therefore
        // begin with a comma.
        const std::string loop = more.find("\"loop\"") == std::string::npos ? R"(, "loop": true)" : "";
        return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + ", " + std::to_string(at.y) +
               ", " + std::to_string(at.z) + R"(], "components": [{"type": "AudioSource", "clip": ")" + clip +
               R"(", "playOnAwake": true)" + loop + more + "}]}";
    }
    static std::string scene(std::initializer_list<std::string> objects) {
        std::string out = R"({"objects": [)";
        bool first = true;
        for (const auto& o : objects) {
            out += (first ? "" : ",\n") + o;
            first = false;
        }
        return out + "]}";
    }

    // The game reads its own content directory, not the real one, so the list has to be copied
    // before a test picks a language. The copy throws if the file is already there: call it once
    // per game.
    static void addLanguages(TestGame& game) {
        std::filesystem::copy_file(contentDir / "languages.json", game.contentDir() / "languages.json");
    }

    // The clips come from the real content even though the scenes are made up, so the tests hear
    // the sounds the game ships with. The three keys tie the system to the preferences that the
    // tests change.
    static AudioSystem::Options loopback() {
        AudioSystem::Options options;
        options.output = AudioSystem::Output::Loopback;
        options.soundsFile = contentDir / "sounds.json";
        options.captionsKey = std::string(keys::captions);
        options.volumeKey = std::string(keys::soundVolume);
        options.mutedKey = std::string(keys::soundMuted);
        return options;
    }

    // Steps the game and mixes each frame's sound, as a front end does.
    static Heard listen(TestGame& game, AudioSystem& sound, double seconds) {
        // Sample frames in one game frame, rounded to a whole number: at 48000 Hz and 60 frames a
        // second, 800. The buffer holds twice that, left and right interleaved.
        const int perFrame = int(std::lround(sound.outputRate() * game->fixedFrameTime()));
        std::vector<float> buffer(std::size_t(perFrame) * 2);
        double l = 0, r = 0;
        long frames = 0;
        // Counts frame time rather than game time, so mixing goes on while the game is paused.
        // `seconds` must be above zero, or the averages at the end divide by zero.
        for (double t = 0; t < seconds; t += game->fixedFrameTime()) {
            // The order matters: the update passes on what this step changed, and the mix after it
            // is the first to hear it.
            game->step();
            sound.update();
            EXPECT_TRUE(sound.render(buffer));
            for (int i = 0; i < perFrame; ++i) {
                l += double(buffer[std::size_t(2 * i)]) * buffer[std::size_t(2 * i)];
                r += double(buffer[std::size_t(2 * i + 1)]) * buffer[std::size_t(2 * i + 1)];
            }
            frames += perFrame;
        }
        return {std::sqrt(l / double(frames)), std::sqrt(r / double(frames))};
    }
};

TEST_F(Listening, TheMonsterIsLouderNearerAndFromTheSideItStandsOn) {
    // Each position gets a fresh game and audio system, so the growl starts from its beginning
    // every time and the same stretch of it is compared. The system is made after the game and so
    // destroyed before it, while the engine it was given still exists.
    auto heardAt = [&](Vec3 at) {
        TestGame game({{"s", scene({camera(), source("Monster", "growl", at)})}});
        game.load(0);
        AudioSystem sound(game.engine(), loopback());
        EXPECT_TRUE(sound.hasOutput());
        return listen(game, sound, 1.0);
    };
    const Heard near = heardAt({0, 0, 2}), far = heardAt({0, 0, 12});
    EXPECT_GT(near.both(), 2.5 * far.both());
    // Keeps the ratio above honest: a far monster that made no sound at all would pass it too.
    EXPECT_GT(far.both(), 0.001);

    const Heard left = heardAt({-4, 0, 0.5f}), right = heardAt({4, 0, 0.5f});
    EXPECT_GT(left.left, 1.5 * left.right);
    EXPECT_GT(right.right, 1.5 * right.left);
}

// The monster stands where an unturned camera would have it straight ahead. Were the rotation
// ignored, both channels would be about equal and the factor of 1.5 would not be reached.
TEST_F(Listening, TheListenerTurnsWithTheCamera) {
    // The monster ahead of the world; the camera turned right (yaw 90) hears it on its left.
    TestGame game({{"s", scene({camera({}, 90), source("Monster", "growl", {0, 0, 4})})}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    const Heard heard = listen(game, sound, 1.0);
    EXPECT_GT(heard.left, 1.5 * heard.right);
}

TEST_F(Listening, ThePauseSilencesTheGameButNotTheInterface) {
    TestGame game({{"s", scene({camera(), source("Wind", "wind", {}), source("Tap", "tap", {}, R"(, "ignorePause": true)")})}});
    game.load(0);
    auto& wind = *game.object("Wind").getComponent<AudioSource>();
    auto& tap = *game.object("Tap").getComponent<AudioSource>();
    AudioSystem sound(game.engine(), loopback());

    // With the tap off, this first measurement is of the wind alone and shows that there is
    // something for the pause to silence.
    tap.enabled = false;
    EXPECT_GT(listen(game, sound, 0.5).both(), 0.01);
    game->setTimeScale(0);
    listen(game, sound, 0.1);  // the frame the pause lands in
    EXPECT_LT(listen(game, sound, 0.5).both(), 1e-4);
    // Taken after the pause has settled, so the exact comparison below catches even a single frame
    // of progress.
    const float paused = wind.playTime();
    tap.enabled = true;
    EXPECT_GT(listen(game, sound, 0.5).both(), 0.01);  // the interface still speaks
    EXPECT_EQ(wind.playTime(), paused);                // and the wind stands still
    // Switched off again before time resumes, or the tap could pass for the wind in the last
    // check.
    tap.enabled = false;
    game->setTimeScale(1);
    EXPECT_GT(listen(game, sound, 0.5).both(), 0.01);  // the wind goes on where it stopped
}

// A frame's spare time makes the clips no scene has asked for yet, one a call
// and only where the pace of the clips made so far says it fits; a scene
// that comes later plays them as made and makes none again.
TEST_F(Listening, SpareTimeMakesTheClipsAheadOneAtATime) {
    TestGame game({{"menu", scene({camera(), source("Wind", "wind", {})})},
                   {"house", scene({camera(), source("Growl", "growl", {}, R"(, "loop": false)")})}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    EXPECT_FALSE(sound.makeOneAhead(1e9)) << "no clip was timed yet: no guess of the pace";
    listen(game, sound, 0.1);
    const std::size_t afterMenu = sound.clipBytes();
    EXPECT_FALSE(sound.makeOneAhead(0)) << "no room, no clip";
    EXPECT_EQ(sound.clipBytes(), afterMenu);
    std::size_t made = 0, last = afterMenu;
    while (sound.makeOneAhead(1e9)) {
        ++made;
        EXPECT_GT(sound.clipBytes(), last) << "each call makes one clip";
        last = sound.clipBytes();
    }
    EXPECT_TRUE(sound.allMade());
    EXPECT_EQ(made + 1, sound.bank().clips().size()) << "one call each for every clip but the menu's";
    game.load(1);
    EXPECT_GT(listen(game, sound, 0.3).both(), 0.003) << "a clip made ahead plays";
    EXPECT_EQ(sound.clipBytes(), last) << "and is not made again";
}

// The clips a scene names are made when it comes, once each: the game starts
// without making the house's, and a scene that comes again makes nothing.
TEST_F(Listening, EachSceneBringsItsOwnClipsOnce) {
    TestGame game({{"menu", scene({camera(), source("Tap", "tap", {}, R"(, "loop": false)")})},
                   {"house", scene({camera(), source("Wind", "wind", {}), source("Tap", "tap", {}, R"(, "loop": false)")})}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    const std::size_t bytesPerSecond = audio::sampleRate * sizeof(int16_t);
    listen(game, sound, 0.1);
    EXPECT_NEAR(double(sound.clipBytes()), 0.08 * bytesPerSecond, 2);
    game.load(1);
    EXPECT_GT(listen(game, sound, 0.3).both(), 0.003);
    EXPECT_NEAR(double(sound.clipBytes()), (24 + 0.08) * bytesPerSecond, 4);
    game.load(0);
    listen(game, sound, 0.1);
    game.load(1);
    listen(game, sound, 0.1);
    EXPECT_NEAR(double(sound.clipBytes()), (24 + 0.08) * bytesPerSecond, 4);
}

TEST_F(Listening, ASourceStopsWhenItsSceneGoes) {
    TestGame game({{"s", scene({camera(), source("Wind", "wind", {})})}, {"quiet", scene({camera()})}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    EXPECT_GT(listen(game, sound, 0.3).both(), 0.003);
    game.load(1);
    EXPECT_LT(listen(game, sound, 0.3).both(), 1e-4);
    EXPECT_EQ(sound.voiceCount(), 0);
}

// The monster waits at its post (its idle pass switches the chase sounds
// off), then sees the player: the chase is heard.
TEST_F(Listening, AChaseAfterAnIdleIsHeard) {
    // The player starts 30 units from the enemy, beyond its sight of 10, and its hearing is zero.
    // That keeps it idle at its post until the test moves the player.
    TestGame game({{"s", R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "Sound", "components": [{"type": "AudioSource", "clip": "chase music", "clipLength": 48, "loop": true}]},
      {"name": "Sound1", "components": [{"type": "AudioSource", "clip": "heartbeat", "clipLength": 1.2, "loop": true}]},
      {"name": "Post", "position": [0, 0, 30], "components": [{"type": "Waypoint"}]},
      {"name": "Player", "tag": "Player", "position": [0, 0, 60]},
      {"name": "vEnemyAI_Mobile", "position": [0, 0, 30], "components": [
        {"type": "Enemy", "patrol": ["Post"], "idleTime": 5, "roarTime": 0, "hearingDistance": 0, "sightDistance": 10},
        {"type": "EnemyRules"}]}
    ]})"}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    EXPECT_LT(listen(game, sound, 0.5).both(), 1e-4);  // waiting: nothing heard
    // Confirms that the silence comes from the source being switched off, not from a clip that
    // failed to play.
    ASSERT_FALSE(game.object("Sound").getComponent<AudioSource>()->enabled);
    // Now 3 units away, well within sight.
    game.object("Player").setPosition({0, 0, 33});
    EXPECT_GT(listen(game, sound, 0.5).both(), 0.01);
}

// Heard over whole beats of the heart, so that every measure hears the same sound.
// The heart's beats counted in what is heard: with the monster close by they
// come faster than with it far away.
TEST_F(Listening, TheHeartQuickensAsTheMonsterClosesIn) {
    // Counts the thumps in six seconds with the monster at the given distance. It mixes for itself
    // instead of calling listen(), which returns one average for the whole stretch where this
    // needs a level for every frame.
    auto beats = [&](float distance) {
        TestGame game({{"s", scene({camera(), source("Heart", "heartbeat", {}),
                                    R"({"name": "Monster", "position": [0, 0, )" + std::to_string(distance) +
                                        R"(], "components": [{"type": "Enemy", "sightDistance": 0, "hearingDistance": 0}]})"})}});
        game.load(0);
        AudioSystem sound(game.engine(), loopback());
        const int perFrame = int(std::lround(sound.outputRate() * game->fixedFrameTime()));
        std::vector<float> buffer(std::size_t(perFrame) * 2);
        std::vector<double> level;  // the loudness of each frame
        for (int frame = 0; frame < 360; ++frame) {
            game->step();
            sound.update();
            sound.render(buffer);
            double sum = 0;
            for (float v : buffer) sum += double(v) * v;
            level.push_back(std::sqrt(sum / double(buffer.size())));
        }
        const double loudest = *std::max_element(level.begin(), level.end());
        int onsets = 0;
        // Counts frames that rise above 30 percent of the loudest, not all frames above it, so a
        // thump lasting several frames counts once. Levels 0.1, 0.5, 0.6, 0.1, 0.4 have a
        // threshold of 0.18 and give 2. A thump already loud in the first frame is not counted.
        for (std::size_t i = 1; i < level.size(); ++i) onsets += level[i] > 0.3 * loudest && level[i - 1] <= 0.3 * loudest;
        return onsets;
    };
    const int calm = beats(40), racing = beats(2);
    // Ten thumps are expected at rest; 8 leaves room for one cut off at either end.
    EXPECT_GE(calm, 8);  // six seconds at rest: five beats of two thumps
    // Integer arithmetic: a calm count of 10 requires at least 16.
    EXPECT_GT(racing, calm * 3 / 2);
}

TEST_F(Listening, MutedOrAtNoVolumeNothingIsHeardAndHalfTheVolumeIsHalfAsLoud) {
    for (const auto& [key, value] : {std::pair{keys::soundMuted, 1}, std::pair{keys::soundVolume, 0}}) {
        TestGame game({{"s", scene({camera(), source("Heart", "heartbeat", {})})}});
        game.load(0);
        AudioSystem sound(game.engine(), loopback());
        // 1.2 seconds is one full heartbeat, so each measurement covers the same sound wherever in
        // the loop it begins.
        const double full = listen(game, sound, 1.2).both();
        game->prefs().setInt(key, value);
        listen(game, sound, 1.0 / 60);  // the library takes a change at its next mix
        EXPECT_LT(listen(game, sound, 1.2).both(), full * 0.01) << key;
        // Both settings are written whichever one this round changed, so the two rounds end in the
        // same state: unmuted at half volume.
        game->prefs().setInt(keys::soundMuted, 0);
        game->prefs().setInt(keys::soundVolume, 50);
        listen(game, sound, 1.0 / 60);
        const double half = listen(game, sound, 1.2).both();
        // Half the volume means half the amplitude, not half the power, with a tolerance of a
        // tenth of the expected ratio.
        EXPECT_NEAR(half / full, 0.5, 0.05) << key;
    }
}

TEST_F(Listening, WithoutADeviceOneLineIsLoggedAndTheGameGoesOn) {
    TestGame game({{"s", scene({camera(), source("Monster", "monster steps", {-3, 0, 0}, R"(, "loop": false)")})}});
    addLanguages(game);
    game.load(0);
    auto options = loopback();
    options.output = AudioSystem::Output::Device;
    options.deviceName = "fivekeys: no such device";
    AudioSystem sound(game.engine(), options);
    EXPECT_FALSE(sound.hasOutput());
    // Steps the game directly, because listen() expects every mix to succeed.
    game->stepFrames(10);
    sound.update();
    EXPECT_EQ(game->log().count("sound: no sound device, the game plays silently"), 1u);
    EXPECT_EQ(game->errorCount(), 0);
    ASSERT_EQ(sound.captions().size(), 1u);  // the captions still tell what sounds
}

// ---- the mix: what matters is heard over the rest -------------------------------

// The sound of a few seconds as the front end would play it, left and right.
std::vector<float> record(TestGame& game, AudioSystem& sound, double seconds) {
    const int perFrame = int(std::lround(sound.outputRate() * game->fixedFrameTime()));
    std::vector<float> buffer(std::size_t(perFrame) * 2), out;
    for (double t = 0; t < seconds; t += game->fixedFrameTime()) {
        game->step();
        sound.update();
        EXPECT_TRUE(sound.render(buffer));
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    return out;
}

std::vector<float> channel(const std::vector<float>& interleaved, int which) {
    std::vector<float> out;
    for (std::size_t i = std::size_t(which); i < interleaved.size(); i += 2) out.push_back(interleaved[i]);
    return out;
}

// Left over right, in dB, of each 100 ms.
std::vector<double> sideByWindow(const std::vector<float>& interleaved, int rate) {
    const std::size_t w = std::size_t(rate / 10);
    std::vector<double> out;
    for (std::size_t at = 0; (at + w) * 2 <= interleaved.size(); at += w) {
        double l = 1e-20, r = 1e-20;
        for (std::size_t i = at; i < at + w; ++i) {
            l += double(interleaved[2 * i]) * interleaved[2 * i];
            r += double(interleaved[2 * i + 1]) * interleaved[2 * i + 1];
        }
        out.push_back(10 * std::log10(l / r));
    }
    return out;
}

double levelDb(const std::vector<float>& s) {
    double sum = 1e-30;
    for (float v : s) sum += double(v) * v;
    return 10 * std::log10(sum / double(std::max<std::size_t>(1, s.size())));
}

// A chase as the houses play it: the chase music and the heart inside the
// head at full volume, the monster growling at its volume of 0.6 four metres
// to one side. In most of its 100 ms stretches the monster's side is 6 dB
// louder than the other; a monster ahead is heard in the middle.
TEST_F(Listening, InAChaseTheMonstersSideIsHeardOverTheMusic) {
    const struct {
        Vec3 at;
        double side;  // the monster's side: +1 left, -1 right, 0 ahead
    } cases[] = {{{-4, 0, 0.5f}, 1}, {{4, 0, -0.5f}, -1}, {{0, 0, 4}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        TestGame game({{"s", scene({camera(), source("Sound", "chase music", {}), source("Sound1", "heartbeat", {}),
                                    R"({"name": "vEnemyAI_Mobile", "position": [)" + std::to_string(c.at.x) + ", 0, " +
                                        std::to_string(c.at.z) + R"(], "components": [
                                      {"type": "Enemy", "sightDistance": 0, "hearingDistance": 0},
                                      {"type": "AudioSource", "clip": "growl", "playOnAwake": true, "loop": true, "volume": 0.6}]})"})}});
        game.load(0);
        AudioSystem sound(game.engine(), loopback());
        record(game, sound, 1.0);  // the music ducks within a second
        const auto heard = record(game, sound, 8.0);
        const auto sides = sideByWindow(heard, sound.outputRate());
        int onItsSide = 0, centred = 0;
        for (double d : sides) {
            onItsSide += c.side != 0 && d * c.side >= 6;
            centred += std::fabs(d) < 1.5;
        }
        auto sorted = sides;
        std::sort(sorted.begin(), sorted.end());
        const double share = double(c.side != 0 ? onItsSide : centred) / double(sides.size());
        std::printf("monster %s: %.0f %% of 100 ms windows %s; median left over right %.1f dB\n",
                    c.side > 0 ? "left" : c.side < 0 ? "right" : "ahead", 100 * share,
                    c.side != 0 ? "6 dB louder on its side" : "within 1.5 dB", sorted[sorted.size() / 2]);
        EXPECT_GT(share, 0.75);
        for (int ch : {0, 1}) EXPECT_LT(audio::truePeakDb(channel(heard, ch)), -1.0) << "the limiter";
    }
}

// Four shrieks close round the listener over loud music: far past full scale
// summed, and still under -1 dB true peak.
TEST_F(Listening, TheLimiterKeepsTheLoudestMixUnderMinusOneDecibel) {
    auto monster = [](const std::string& name, Vec3 at) {
        return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + ", 0, " + std::to_string(at.z) +
               R"(], "components": [{"type": "AudioSource", "clip": "shriek 3", "playOnAwake": true, "loop": true, "volume": 4}]})";
    };
    TestGame game({{"s", scene({camera(), source("Sound", "chase music", {}, R"(, "volume": 4)"),
                                monster("A", {-1, 0, 0.5f}), monster("B", {1, 0, 0.5f}), monster("C", {0, 0, 1}),
                                monster("D", {0, 0, -1})})}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    const auto heard = record(game, sound, 2.0);
    EXPECT_GT(audio::integratedLoudnessStereo(heard, sound.outputRate()), -10) << "a loud mix";
    for (int ch : {0, 1}) EXPECT_LT(audio::truePeakDb(channel(heard, ch)), -1.0);
}

// A WAV file as the library's wave writer leaves it (16-bit or float
// samples), left and right interleaved as floats; empty if it is not one.
struct Wave {
    int rate = 0, channels = 0;
    std::vector<float> samples;
};
Wave readWave(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    Wave wave;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wave;
    unsigned format = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        std::size_t size = u32(at + 4);
        if (id == "fmt " && at + 8 + 16 <= bytes.size()) {
            format = u16(at + 8);
            wave.channels = int(u16(at + 10));
            wave.rate = int(u32(at + 12));
            bits = u16(at + 22);
            if (format == 0xfffe && at + 8 + 26 <= bytes.size()) format = u16(at + 8 + 24);  // its sub-format
        } else if (id == "data") {
            // Still being written when the size reads 0: the file's end bounds it.
            if (size == 0 || at + 8 + size > bytes.size()) size = bytes.size() - at - 8;
            for (std::size_t i = at + 8; i + bits / 8 <= at + 8 + size; i += bits / 8) {
                if (format == 1 && bits == 16) wave.samples.push_back(float(int16_t(u16(i))) / 32768.0f);
                else if (format == 3 && bits == 32) {
                    const uint32_t word = u32(i);
                    float v;
                    std::memcpy(&v, &word, sizeof v);
                    wave.samples.push_back(v);
                } else return Wave{};
            }
            return wave;
        }
        at += 8 + size + (size & 1);
    }
    return Wave{};
}

// An environment variable set for a while, then as it was.
class SetEnvironment {
public:
    SetEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~SetEnvironment() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    SetEnvironment(const SetEnvironment&) = delete;
    SetEnvironment& operator=(const SetEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// What the window and the console play goes through the same limiter: a loud
// chase (the music, the heart, the growl four metres to the left and the
// monster's tread two metres off) played on a device, the library's wave
// writer, and read back from its file stays under -1 dB true peak; muted,
// the device falls silent. The device plays at the clock's pace, so the
// game's frames follow the clock.
TEST_F(Listening, OnADeviceTheLoudestChaseStaysUnderMinusOneDecibel) {
    TempDir dir;
    const auto file = dir.path() / "device.wav";
    {
        std::ofstream conf(dir.path() / "alsoft.conf");
        conf << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = float32\nfrequency = 44100\n"
             << "[wave]\nfile = " << file.string() << "\n";
    }
    SetEnvironment drivers("ALSOFT_DRIVERS", "wave"), conf("ALSOFT_CONF", (dir.path() / "alsoft.conf").string());
    TestGame game({{"s", scene({camera(), source("Sound", "chase music", {}), source("Sound1", "heartbeat", {}),
                                R"({"name": "vEnemyAI_Mobile", "position": [-4, 0, 0.5], "components": [
                                  {"type": "Enemy", "sightDistance": 0, "hearingDistance": 0},
                                  {"type": "AudioSource", "clip": "growl", "playOnAwake": true, "loop": true, "volume": 0.6}]})",
                                source("Tread", "monster steps", {-2, 0, 0})})}});
    game.load(0);
    {
        auto options = loopback();
        options.output = AudioSystem::Output::Device;
        AudioSystem sound(game.engine(), options);
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "the sound library has no wave writer to play to";
        ASSERT_TRUE(sound.hasOutput());
        const auto start = std::chrono::steady_clock::now();
        const auto frame = std::chrono::duration<double>(game->fixedFrameTime());
        const int chase = int(std::lround(3.0 / game->fixedFrameTime())), muted = chase / 3;
        for (int i = 0; i < chase + muted; ++i) {
            if (i == chase) game->prefs().setInt(keys::soundMuted, 1);
            game->step();
            sound.update();
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame * (i + 1)));
        }
    }
    const Wave wave = readWave(file);
    ASSERT_EQ(wave.channels, 2) << "a stereo file from the wave writer";
    const auto seconds = [&](double s) { return std::ptrdiff_t(std::lround(s * wave.rate)) * 2; };
    ASSERT_GT(std::ptrdiff_t(wave.samples.size()), seconds(3.5)) << "four seconds played";
    // The chase's last two seconds (the music has ducked under the monster
    // by then), and the last half of the second muted.
    const std::vector<float> heard(wave.samples.end() - seconds(3), wave.samples.end() - seconds(1)),
        mutedTail(wave.samples.end() - seconds(0.5), wave.samples.end());
    const double loudness = audio::integratedLoudnessStereo(heard, wave.rate);
    long over = 0;
    float peak = 0;
    for (float v : heard) {
        over += std::fabs(v) > 0.891f;  // -1 dB of full scale
        peak = std::max(peak, std::fabs(v));
    }
    const double truePeak = std::max(audio::truePeakDb(channel(heard, 0)), audio::truePeakDb(channel(heard, 1)));
    std::printf("on the device: peak %.2f dBFS, true peak %.2f dBTP, %ld samples over -1 dBFS, %.1f LUFS\n",
                20 * std::log10(std::max(peak, 1e-9f)), truePeak, over, loudness);
    EXPECT_GT(loudness, -24) << "a loud chase";
    EXPECT_EQ(over, 0);
    EXPECT_LT(truePeak, -1.0);
    EXPECT_LT(levelDb(mutedTail), -90) << "muted";
}

// The music sinks under the monster while it is heard, and comes back once it
// is gone. Heard on the side away from the monster, where its growl is not.
TEST_F(Listening, TheMusicDucksUnderTheMonsterAndComesBack) {
    TestGame game({{"s", scene({camera(), source("Sound", "chase music", {}),
                                source("Monster", "growl", {-3, 0, 0}, R"(, "volume": 0.6, "playOnAwake": false)")})}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    const double alone = levelDb(channel(record(game, sound, 2.0), 1));
    game.object("Monster").getComponent<AudioSource>()->play();
    record(game, sound, 0.5);
    const double under = levelDb(channel(record(game, sound, 2.0), 1));
    EXPECT_LT(under, alone - 12);
    game.object("Monster").getComponent<AudioSource>()->stop();
    record(game, sound, 2.0);
    EXPECT_NEAR(levelDb(channel(record(game, sound, 2.0), 1)), alone, 1.5);
}

// When the monster gives up the chase, its sounds are switched off: the
// music and the heart die away over a second and a half, not at once. A scene
// that goes still takes them at once (see above).
TEST_F(Listening, TheChasesEndFadesTheMusicAndTheHeart) {
    TestGame game({{"s", scene({camera(), source("Sound", "chase music", {}), source("Sound1", "heartbeat", {})})}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    const double during = levelDb(record(game, sound, 1.0));
    for (const char* name : {"Sound", "Sound1"}) game.object(name).getComponent<AudioSource>()->enabled = false;
    const double first = levelDb(record(game, sound, 0.2)), middle = levelDb(record(game, sound, 0.6));
    const double late = levelDb(record(game, sound, 0.5));
    EXPECT_GT(first, during - 4) << "dropped at once";
    EXPECT_LT(middle, first - 3);
    EXPECT_LT(late, middle - 3);
    record(game, sound, 0.3);
    EXPECT_LT(levelDb(record(game, sound, 0.5)), -90) << "and after a second and a half, silent";
    EXPECT_EQ(sound.voiceCount(), 0);
}

// The heart: about 70 a minute with the monster as far as it sees (where a
// chase starts), 140 and more with it three metres off, at the same pitch.
TEST_F(Listening, TheHeartRacesFromSeventyToOverAHundredAndFortyAtOnePitch) {
    auto heart = [&](float distance) {
        TestGame game({{"s", scene({camera(), source("Heart", "heartbeat", {}),
                                    R"({"name": "Monster", "position": [0, 0, )" + std::to_string(distance) +
                                        R"(], "components": [{"type": "Enemy", "sightDistance": 12, "hearingDistance": 0}]})"})}});
        game.load(0);
        AudioSystem sound(game.engine(), loopback());
        const auto heard = channel(record(game, sound, 8.0), 0);
        // The level of each 10 ms; the beat is the lag at which it best repeats.
        const std::size_t w = std::size_t(sound.outputRate() / 100);
        std::vector<double> level;
        for (std::size_t at = 0; at + w <= heard.size(); at += w) {
            double sum = 0;
            for (std::size_t i = at; i < at + w; ++i) sum += double(heard[i]) * heard[i];
            level.push_back(sum);
        }
        double best = -1;
        int period = 0;
        for (int lag = 30; lag <= 120; ++lag) {
            double sum = 0;
            for (std::size_t i = 0; i + std::size_t(lag) < level.size(); ++i) sum += level[i] * level[i + std::size_t(lag)];
            sum /= double(level.size() - std::size_t(lag));
            if (sum > best) best = sum, period = lag;
        }
        // Its pitch: the mean frequency of its power, from the slope of the wave.
        double slope = 0, wave = 0;
        for (std::size_t i = 1; i < heard.size(); ++i) {
            slope += double(heard[i] - heard[i - 1]) * (heard[i] - heard[i - 1]);
            wave += double(heard[i]) * heard[i];
        }
        return std::pair{6000.0 / period, std::sqrt(slope / wave) * sound.outputRate() / (2 * M_PI)};
    };
    const auto [calm, calmPitch] = heart(12);
    const auto [racing, racingPitch] = heart(3);
    std::printf("heart: %.0f a minute at 12 m, %.0f at 3 m; pitch %.0f Hz and %.0f Hz\n", calm, racing, calmPitch, racingPitch);
    EXPECT_NEAR(calm, 70, 6);
    EXPECT_GE(racing, 140);
    EXPECT_NEAR(racingPitch / calmPitch, 1.0, 0.1);
}

// ---- captions ------------------------------------------------------------------

class Captions : public Listening {
protected:
    // Copies the lines in the order they are shown, so a result can still be compared after the
    // sound system moves on.
    static std::vector<std::string> texts(const AudioSystem& sound) {
        std::vector<std::string> out;
        for (const auto& line : sound.captions()) out.emplace_back(line.text);
        return out;
    }
};

TEST_F(Captions, ASoundShowsItsCaptionWithTheSideItComesFromThenFades) {
    // The listener is at the origin looking along +z. The last case lies slightly to the right as
    // well, but the larger distance behind decides the words.
    const struct {
        Vec3 at;
        const char* text;
    } cases[] = {
        {{-4, 0, 0}, "[heavy footsteps, to your left]"},
        {{4, 0, 1}, "[heavy footsteps, to your right]"},
        {{0, 0, 5}, "[heavy footsteps, ahead]"},
        {{1, 0, -5}, "[heavy footsteps, behind you]"},
    };
    for (const auto& c : cases) {
        TestGame game({{"s", scene({camera(), source("Monster", "monster steps", c.at, R"(, "loop": false)")})}});
        addLanguages(game);
        game.load(0);
        AudioSystem sound(game.engine(), loopback());
        listen(game, sound, 0.1);
        ASSERT_EQ(texts(sound), std::vector<std::string>{c.text});
        EXPECT_EQ(sound.captions()[0].alpha, 1.0f);
        // 2.6 seconds in all since the start: past the hold, but not yet fully faded. The further
        // second below brings it to 3.6, when the line must be gone.
        listen(game, sound, 2.5);  // held two seconds, then fading
        ASSERT_EQ(sound.captions().size(), 1u);
        EXPECT_LT(sound.captions()[0].alpha, 1.0f);
        EXPECT_GT(sound.captions()[0].alpha, 0.0f);
        listen(game, sound, 1.0);
        EXPECT_TRUE(sound.captions().empty());
    }
}

TEST_F(Captions, TheSideFollowsTheSourceWhileItSounds) {
    TestGame game({{"s", scene({camera(), source("Monster", "growl", {-4, 0, 0})})}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    listen(game, sound, 0.1);
    EXPECT_EQ(texts(sound), std::vector<std::string>{"[a low growl, to your left]"});
    // Moved while the growl goes on: the existing line changes its words, and no second line joins
    // it.
    game.object("Monster").setPosition({0, 0, -4});
    listen(game, sound, 0.1);
    EXPECT_EQ(texts(sound), std::vector<std::string>{"[a low growl, behind you]"});
}

TEST_F(Captions, CaptionsSpeakTheChosenLanguage) {
    // The side stands where each language puts it: last in the French, first in the Turkish.
    const struct {
        const char* language;
        const char* text;
    } cases[] = {
        {"French", "[des pas lourds, à ta gauche]"},
        {"German", "[schwere Schritte, links von dir]"},
        {"Russian", "[тяжёлые шаги слева]"},
        {"Turkish", "[solunda ağır ayak sesleri]"},
    };
    for (const auto& c : cases) {
        TestGame game({{"s", scene({camera(), source("Monster", "monster steps", {-4, 0, 0})})}});
        addLanguages(game);
        // Needs the copied language list, and comes before the load so that the scene starts in
        // the chosen language.
        ASSERT_TRUE(game->localization().setCurrentLanguage(c.language));
        game.load(0);
        AudioSystem sound(game.engine(), loopback());
        listen(game, sound, 0.1);
        EXPECT_EQ(texts(sound), std::vector<std::string>{c.text}) << c.language;
    }
}

TEST_F(Captions, AtMostThreeTheNewestReplacingTheOldest) {
    TestGame game({{"s", scene({camera(), source("A", "wind", {}), source("B", "rain on the slates", {}),
                                source("C", "creaking house", {}), source("D", "heartbeat", {}, R"(, "playOnAwake": false)")})}});
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    // Three sources start on their own and fill the captions; D is held back so that its start is
    // certain to be the newest.
    listen(game, sound, 0.5);
    EXPECT_EQ(sound.captions().size(), 3u);
    game.object("D").getComponent<AudioSource>()->play();
    listen(game, sound, 0.1);
    const auto shown = texts(sound);
    ASSERT_EQ(shown.size(), 3u);
    // The newest line comes last in the list.
    EXPECT_EQ(shown.back(), "[your heart pounds]");
}

TEST_F(Captions, SwitchedOffNoneAreShown) {
    TestGame game({{"s", scene({camera(), source("A", "wind", {})})}});
    game->prefs().setInt(keys::captions, 0);
    game.load(0);
    AudioSystem sound(game.engine(), loopback());
    listen(game, sound, 0.5);
    EXPECT_TRUE(sound.captions().empty());
    game->prefs().setInt(keys::captions, 1);
    // The wind began while captions were off, so it is started anew to give the system a fresh
    // sound to caption.
    game.object("A").getComponent<AudioSource>()->play();
    listen(game, sound, 0.1);
    EXPECT_EQ(texts(sound), std::vector<std::string>{"[wind howls in the eaves]"});
}

}  // namespace
}  // namespace fk::test
