// The loudness meter itself, against what the broadcast standard says a
// plain tone measures, and the table of every clip as the synthesizer makes
// it (printed for a person to read).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/loudness.hpp"
#include "platform/audio/sound_bank.hpp"
#include "platform/engine/engine.hpp"

namespace fk::test {
namespace {

std::vector<float> tone(double hz, double amplitude, double seconds, int rate) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate));
    return s;
}

// A full-scale 997 Hz tone reads -3.01 LUFS; the weighting lifts the treble
// and drops the deep bass; gating ignores a silent half.
TEST(Loudness, PlainTonesMeasureAsTheStandardSays) {
    const struct {
        double hz, amplitude;
        int rate;
        double lufs, tolerance;
    } cases[] = {
        {997, 1.0, 48000, -3.01, 0.05}, {997, 1.0, 22050, -3.01, 0.1}, {997, 0.1, 44100, -23.01, 0.1},
        {4000, 1.0, 48000, -3.01 + 3.6, 0.4}, {30, 1.0, 48000, -12.06, 0.15},
    };
    for (const auto& c : cases) {
        const auto s = tone(c.hz, c.amplitude, 3, c.rate);
        EXPECT_NEAR(audio::integratedLoudness(s, c.rate), c.lufs, c.tolerance) << c.hz << " Hz at " << c.rate;
    }
    auto half = tone(997, 0.5, 4, 48000);
    std::fill(half.begin() + 96000, half.end(), 0.0f);
    EXPECT_NEAR(audio::integratedLoudness(half, 48000), -9.03, 0.4);  // the blocks over the edge count too
    EXPECT_EQ(audio::integratedLoudness(std::vector<float>(48000, 0.0f), 48000), -70);
}

TEST(Loudness, TheTruePeakFindsTheCrestBetweenSamples) {
    // A tone at a quarter of the rate, sampled 45 degrees off its crests: the
    // samples read -3 dB, the wave itself reaches 0 dB.
    std::vector<float> s(4000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(std::sin(M_PI / 2 * i + M_PI / 4));
    float samplePeak = 0;
    for (float v : s) samplePeak = std::max(samplePeak, std::fabs(v));
    EXPECT_NEAR(20 * std::log10(samplePeak), -3.01, 0.05);
    EXPECT_NEAR(audio::truePeakDb(s), 0.0, 0.3);
}

// The small speaker: a tone far below 300 Hz all but vanishes, one far above passes.
TEST(Loudness, TheSmallSpeakerLosesTheBassAndKeepsTheRest) {
    auto asInt = [](const std::vector<float>& f) {
        std::vector<int16_t> s(f.size());
        for (std::size_t i = 0; i < f.size(); ++i) s[i] = static_cast<int16_t>(f[i] * 16000);
        return s;
    };
    const auto low = asInt(tone(60, 1, 2, 22050)), high = asInt(tone(2000, 1, 2, 22050));
    EXPECT_GT(audio::integratedLoudness(low, 22050) - audio::smallSpeakerLoudness(low, 22050), 25);
    EXPECT_LT(audio::integratedLoudness(high, 22050) - audio::smallSpeakerLoudness(high, 22050), 0.2);
}

// Not a check: the figures of every clip, for the one who tunes them. With
// FIVEKEYS_SOUND_DIR set, the clips are written there as WAV files too, to
// be heard, or measured by another meter.
TEST(Loudness, TableOfTheClips) {
    const char* folder = std::getenv("FIVEKEYS_SOUND_DIR");
    audio::SoundBank bank;
    std::vector<std::string> errors;
    bank.read(Engine::defaultContentDir() / "sounds.json", errors);
    const auto clips = bank.synthesizeAll();
    std::printf("%-20s %7s %7s %7s %7s %7s\n", "clip", "seconds", "LUFS", "dBTP", "hp loss", "tail dB");
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const auto& s = clips[i];
        if (folder) {
            EXPECT_TRUE(audio::writeWav(std::filesystem::path(folder) / (bank.clips()[i].name + ".wav"), s));
        }
        const double lufs = audio::integratedLoudness(s, audio::sampleRate);
        const double loss = lufs - audio::smallSpeakerLoudness(s, audio::sampleRate);
        // the last 10 ms against the loudest 10 ms
        const std::size_t w = audio::sampleRate / 100;
        double loudest = 0, last = 0;
        for (std::size_t at = 0; at + w <= s.size(); at += w) {
            double sum = 0;
            for (std::size_t j = at; j < at + w; ++j) sum += double(s[j]) * s[j];
            loudest = std::max(loudest, sum);
            last = sum;
        }
        std::printf("%-20s %7.2f %7.1f %7.1f %7.1f %7.1f\n", bank.clips()[i].name.c_str(),
                    double(s.size()) / audio::sampleRate, lufs, audio::truePeakDb(s), loss,
                    10 * std::log10(std::max(last, 1e-9) / std::max(loudest, 1e-9)));
    }
}

}  // namespace
}  // namespace fk::test
