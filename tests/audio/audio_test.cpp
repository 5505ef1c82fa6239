// What the player hears, measured without a sound card: every clip of the
// content as made by the synthesizer, and whole scenes mixed by the sound
// library into memory through its loopback device.
#include <cmath>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/audio/audio_system.hpp"
#include "platform/audio/loudness.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/localization.hpp"
#include "state/keys.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

using audio::AudioSystem;

const std::filesystem::path contentDir = Engine::defaultContentDir();

audio::SoundBank contentBank() {
    audio::SoundBank bank;
    std::vector<std::string> errors;
    bank.read(contentDir / "sounds.json", errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return bank;
}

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
        for (std::size_t i = 1; i < s.size(); ++i) biggestStep = std::max(biggestStep, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(int(s.front()) - int(s.back())), biggestStep);

        if (clip.name == "heartbeat") {  // a pulse: its seam lies in the rest between beats
            EXPECT_LT(rms(s, s.size() - audio::sampleRate / 20, s.size()), 0.01);
            EXPECT_LT(rms(s, 0, audio::sampleRate / 100), 0.01);
            continue;
        }
        const std::size_t window = audio::sampleRate / 4, windows = s.size() / window;
        ASSERT_GE(windows, 4u);
        auto change = [](double a, double b) { return std::max(a, b) / std::max(1e-6, std::min(a, b)); };
        double biggestChange = 0;
        for (std::size_t w = 1; w < windows; ++w)
            biggestChange = std::max(biggestChange, change(rms(s, (w - 1) * window, w * window), rms(s, w * window, (w + 1) * window)));
        EXPECT_LE(change(rms(s, s.size() - window, s.size()), rms(s, 0, window)), biggestChange * 1.05);
    }
    EXPECT_GE(loops, 6);
}

TEST(Clips, EveryCueHasACaptionInEveryLanguageOfTheGame) {
    const audio::SoundBank bank = contentBank();
    const auto languages = nlohmann::json::parse(std::ifstream(contentDir / "languages.json"));
    for (const auto& clip : bank.clips()) {
        if (clip.interface) continue;
        for (const auto& language : languages["languages"]) {
            const std::string code = language["code"];
            const auto found = clip.captions.find(code);
            ASSERT_NE(found, clip.captions.end()) << clip.name << " in " << code;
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
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& objects,
                                                                               const std::string& file) {
        for (const auto& object : objects) {
            for (const auto& c : object.value("components", nlohmann::json::array())) {
                if (c.value("type", "") != "AudioSource") continue;
                ++sources;
                const std::string name = c.value("clip", "");
                SCOPED_TRACE(file + ": " + object.value("name", "") + ": " + name);
                const auto* clip = bank.find(name);
                ASSERT_NE(clip, nullptr);
                if (c.contains("clipLength")) {
                    EXPECT_NEAR(c["clipLength"].get<double>(), clip->recipe.length, 1e-3);
                }
                EXPECT_EQ(c.value("loop", false), clip->recipe.loop);
            }
            if (object.contains("children")) walk(object["children"], file);
        }
    };
    for (const auto& scene : build["scenes"]) {
        const std::string file = scene["file"];
        walk(nlohmann::json::parse(std::ifstream(contentDir / file))["objects"], file);
    }
    EXPECT_GE(sources, 19);
}

TEST(Clips, FaultyRecipesAreReportedAndLeftOut) {
    audio::SoundBank bank;
    std::vector<std::string> errors;
    EXPECT_FALSE(bank.readText(R"({"clips": {
        "good": {"kind": "tap", "length": 0.1},
        "no kind": {"kind": "kazoo", "length": 1},
        "too long": {"kind": "tap", "length": 1e9},
        "bad seed": {"kind": "tap", "length": 1, "seed": -3},
        "bad flag": {"kind": "tap", "length": 1, "loop": "yes"}}})",
                               "sounds.json", errors));
    EXPECT_EQ(errors.size(), 4u);
    ASSERT_EQ(bank.clips().size(), 1u);
    EXPECT_EQ(bank.clips()[0].name, "good");
    errors.clear();
    EXPECT_FALSE(audio::SoundBank().readText("[1, 2", "sounds.json", errors));
    EXPECT_EQ(errors.size(), 1u);
}

// ---- scenes heard through the loopback device --------------------------------

struct Heard {
    double left = 0, right = 0;
    double both() const { return std::sqrt((left * left + right * right) / 2); }
};

class Listening : public ::testing::Test {
protected:
    static std::string camera(Vec3 at = {}, float yaw = 0) {
        return R"({"name": "Eye", "tag": "MainCamera", "position": [)" + std::to_string(at.x) + ", " +
               std::to_string(at.y) + ", " + std::to_string(at.z) + R"(], "rotation": [0, )" + std::to_string(yaw) +
               R"(, 0], "components": [{"type": "Camera"}]})";
    }
    // A source playing on awake, looping unless `more` says otherwise.
    static std::string source(const std::string& name, const std::string& clip, Vec3 at, const std::string& more = "") {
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

    static void addLanguages(TestGame& game) {
        std::filesystem::copy_file(contentDir / "languages.json", game.contentDir() / "languages.json");
    }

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
        const int perFrame = int(std::lround(sound.outputRate() * game->fixedFrameTime()));
        std::vector<float> buffer(std::size_t(perFrame) * 2);
        double l = 0, r = 0;
        long frames = 0;
        for (double t = 0; t < seconds; t += game->fixedFrameTime()) {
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
    auto heardAt = [&](Vec3 at) {
        TestGame game({{"s", scene({camera(), source("Monster", "growl", at)})}});
        game.load(0);
        AudioSystem sound(game.engine(), loopback());
        EXPECT_TRUE(sound.hasOutput());
        return listen(game, sound, 1.0);
    };
    const Heard near = heardAt({0, 0, 2}), far = heardAt({0, 0, 12});
    EXPECT_GT(near.both(), 2.5 * far.both());
    EXPECT_GT(far.both(), 0.001);

    const Heard left = heardAt({-4, 0, 0.5f}), right = heardAt({4, 0, 0.5f});
    EXPECT_GT(left.left, 1.5 * left.right);
    EXPECT_GT(right.right, 1.5 * right.left);
}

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

    tap.enabled = false;
    EXPECT_GT(listen(game, sound, 0.5).both(), 0.01);
    game->setTimeScale(0);
    listen(game, sound, 0.1);  // the frame the pause lands in
    EXPECT_LT(listen(game, sound, 0.5).both(), 1e-4);
    const float paused = wind.playTime();
    tap.enabled = true;
    EXPECT_GT(listen(game, sound, 0.5).both(), 0.01);  // the interface still speaks
    EXPECT_EQ(wind.playTime(), paused);                // and the wind stands still
    tap.enabled = false;
    game->setTimeScale(1);
    EXPECT_GT(listen(game, sound, 0.5).both(), 0.01);  // the wind goes on where it stopped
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
    ASSERT_FALSE(game.object("Sound").getComponent<AudioSource>()->enabled);
    game.object("Player").setPosition({0, 0, 33});
    EXPECT_GT(listen(game, sound, 0.5).both(), 0.01);
}

// Heard over whole beats of the heart, so that every measure hears the same sound.
// The heart's beats counted in what is heard: with the monster close by they
// come faster than with it far away.
TEST_F(Listening, TheHeartQuickensAsTheMonsterClosesIn) {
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
        for (std::size_t i = 1; i < level.size(); ++i) onsets += level[i] > 0.3 * loudest && level[i - 1] <= 0.3 * loudest;
        return onsets;
    };
    const int calm = beats(40), racing = beats(2);
    EXPECT_GE(calm, 8);  // six seconds at rest: five beats of two thumps
    EXPECT_GT(racing, calm * 3 / 2);
}

TEST_F(Listening, MutedOrAtNoVolumeNothingIsHeardAndHalfTheVolumeIsHalfAsLoud) {
    for (const auto& [key, value] : {std::pair{keys::soundMuted, 1}, std::pair{keys::soundVolume, 0}}) {
        TestGame game({{"s", scene({camera(), source("Heart", "heartbeat", {})})}});
        game.load(0);
        AudioSystem sound(game.engine(), loopback());
        const double full = listen(game, sound, 1.2).both();
        game->prefs().setInt(key, value);
        listen(game, sound, 1.0 / 60);  // the library takes a change at its next mix
        EXPECT_LT(listen(game, sound, 1.2).both(), full * 0.01) << key;
        game->prefs().setInt(keys::soundMuted, 0);
        game->prefs().setInt(keys::soundVolume, 50);
        listen(game, sound, 1.0 / 60);
        const double half = listen(game, sound, 1.2).both();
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
    game->stepFrames(10);
    sound.update();
    EXPECT_EQ(game->log().count("sound: no sound device, the game plays silently"), 1u);
    EXPECT_EQ(game->errorCount(), 0);
    ASSERT_EQ(sound.captions().size(), 1u);  // the captions still tell what sounds
}

// ---- captions ------------------------------------------------------------------

class Captions : public Listening {
protected:
    static std::vector<std::string> texts(const AudioSystem& sound) {
        std::vector<std::string> out;
        for (const auto& line : sound.captions()) out.emplace_back(line.text);
        return out;
    }
};

TEST_F(Captions, ASoundShowsItsCaptionWithTheSideItComesFromThenFades) {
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
    game.object("Monster").setPosition({0, 0, -4});
    listen(game, sound, 0.1);
    EXPECT_EQ(texts(sound), std::vector<std::string>{"[a low growl, behind you]"});
}

TEST_F(Captions, CaptionsSpeakTheChosenLanguage) {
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
    listen(game, sound, 0.5);
    EXPECT_EQ(sound.captions().size(), 3u);
    game.object("D").getComponent<AudioSource>()->play();
    listen(game, sound, 0.1);
    const auto shown = texts(sound);
    ASSERT_EQ(shown.size(), 3u);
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
    game.object("A").getComponent<AudioSource>()->play();
    listen(game, sound, 0.1);
    EXPECT_EQ(texts(sound), std::vector<std::string>{"[wind howls in the eaves]"});
}

}  // namespace
}  // namespace fk::test
