// The clips heard as a listener would tell them apart: each kind of sound
// has the signature that makes it what it is, comes at its group's
// loudness, keeps its character on a phone's small speaker, and ends by
// dying away rather than being cut.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/loudness.hpp"
#include "platform/audio/sound_bank.hpp"
#include "platform/engine/engine.hpp"

namespace fk::test {
namespace {

constexpr int rate = audio::sampleRate;

struct Made {
    audio::SoundBank bank;
    std::vector<std::vector<int16_t>> clips;
    const std::vector<int16_t>& operator[](const char* name) const {
        const int i = bank.indexOf(name);
        EXPECT_GE(i, 0) << name;
        return clips[std::size_t(std::max(i, 0))];
    }
};

// Every clip made once for the whole suite: making them takes a while.
const Made& made() {
    static const Made all = [] {
        Made m;
        std::vector<std::string> errors;
        m.bank.read(Engine::defaultContentDir() / "sounds.json", errors);
        m.clips = m.bank.synthesizeAll();
        return m;
    }();
    return all;
}

std::vector<double> asDouble(const std::vector<int16_t>& s, std::size_t from = 0, std::size_t to = ~std::size_t(0)) {
    to = std::min(to, s.size());
    std::vector<double> out;
    for (std::size_t i = from; i < to; ++i) out.push_back(s[i] / 32768.0);
    return out;
}

double power(const std::vector<double>& s) {
    double sum = 0;
    for (double v : s) sum += v * v;
    return sum / double(std::max<std::size_t>(1, s.size()));
}

double db(double ratio) { return 10 * std::log10(std::max(ratio, 1e-30)); }

// The power spectrum of a stretch (Hann window, zero-padded to a power of two).
std::vector<double> spectrum(const std::vector<double>& s, std::size_t size) {
    std::vector<std::complex<double>> a(size);
    const std::size_t n = std::min(s.size(), size);
    for (std::size_t i = 0; i < n; ++i) a[i] = s[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
    for (std::size_t i = 1, j = 0; i < size; ++i) {
        std::size_t bit = size >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= size; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (std::size_t i = 0; i < size; i += len) {
            std::complex<double> wk = 1;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
    std::vector<double> p(size / 2);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = std::norm(a[i]);
    return p;
}

double binHz(std::size_t size) { return double(rate) / double(size); }

// Where the spectrum's weight lies, in Hz.
double centroid(const std::vector<double>& p, std::size_t size) {
    double sum = 0, weighted = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        sum += p[i];
        weighted += p[i] * double(i) * binHz(size);
    }
    return weighted / sum;
}

// The share of the power in its few strongest partials (each peak taken with
// the bins either side): near 1 for a bell, small for noise or a buzz whose
// pitch wanders.
double tonalShare(std::vector<double> p, int partials) {
    const double total = std::accumulate(p.begin(), p.end(), 0.0);
    double taken = 0;
    for (int k = 0; k < partials; ++k) {
        const auto top = std::size_t(std::max_element(p.begin(), p.end()) - p.begin());
        for (std::size_t i = top > 3 ? top - 3 : 0; i < std::min(p.size(), top + 4); ++i) {
            taken += p[i];
            p[i] = 0;
        }
    }
    return taken / total;
}

// Spectral flatness over a band: 1 for white noise, near 0 for tones.
double flatness(const std::vector<double>& p, std::size_t size, double lo, double hi) {
    double logs = 0, sum = 0;
    int n = 0;
    for (std::size_t i = std::size_t(lo / binHz(size)); i < std::size_t(hi / binHz(size)) && i < p.size(); ++i) {
        logs += std::log(p[i] + 1e-30);
        sum += p[i];
        ++n;
    }
    return std::exp(logs / n) / (sum / n);
}

// The level of each `window` seconds, in dB.
std::vector<double> levels(const std::vector<int16_t>& s, double window) {
    const std::size_t w = std::size_t(window * rate);
    std::vector<double> out;
    for (std::size_t at = 0; at + w <= s.size(); at += w) out.push_back(db(power(asDouble(s, at, at + w))));
    return out;
}

// The pitch of a voiced stretch, by its autocorrelation's strongest lag
// between `lo` and `hi` Hz.
double pitch(const std::vector<double>& s, double lo, double hi) {
    double best = -1e30, bestLag = 1;
    for (int lag = int(rate / hi); lag <= int(rate / lo); ++lag) {
        double sum = 0;
        for (std::size_t i = 0; i + std::size_t(lag) < s.size(); ++i) sum += s[i] * s[i + std::size_t(lag)];
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return rate / bestLag;
}

// ---- what each kind of sound is ------------------------------------------------

// A heartbeat: two low thumps close together, lub then dub, and a rest; its
// power lies low; it is over well before a racing heart's next beat.
TEST(Hearing, TheHeartbeatIsTwoLowThumpsAndARest) {
    const auto& heart = made()["heartbeat"];
    const auto level = levels(heart, 0.01);
    std::vector<std::size_t> peaks;  // the onsets: a rise of 15 dB within 30 ms
    for (std::size_t i = 3; i < level.size(); ++i)
        if (level[i] - level[i - 3] > 15 && (peaks.empty() || i - peaks.back() > 8)) peaks.push_back(i);
    ASSERT_EQ(peaks.size(), 2u) << "lub and dub";
    const double apart = double(peaks[1] - peaks[0]) * 0.01;
    EXPECT_GT(apart, 0.12);
    EXPECT_LT(apart, 0.3);
    const double beat = power(asDouble(heart, 0, rate * 4 / 10)), rest = power(asDouble(heart, rate / 2, heart.size()));
    EXPECT_LT(db(rest / beat), -40) << "silent after 0.5 s, so that a beat every 0.4 s is still a beat";
    const std::size_t size = 32768;
    EXPECT_LT(centroid(spectrum(asDouble(heart), size), size), 900) << "a thump, not a click";
}

// A chime: a few clear partials, high up, that ring.
TEST(Hearing, TheKeyChimeIsAFewBrightRingingPartials) {
    const auto& chime = made()["key chime"];
    const std::size_t size = 32768;
    const auto p = spectrum(asDouble(chime), size);
    EXPECT_GT(tonalShare(p, 6), 0.6) << "tonal";
    EXPECT_GT(centroid(p, size), 1200) << "bright";
    const auto level = levels(chime, 0.05);
    const auto loudest = std::max_element(level.begin(), level.end());
    EXPECT_LT(loudest - level.begin(), 6) << "struck at once";
    EXPECT_GT(level[std::size_t(loudest - level.begin()) + 8], *loudest - 20) << "and rings on";
}

// Wind: noise over the whole band, swelling and easing over seconds, never
// jumping between two quarter seconds.
TEST(Hearing, WindIsBroadbandWithSlowSwells) {
    for (const char* name : {"wind", "wind in the eaves"}) {
        SCOPED_TRACE(name);
        const auto& wind = made()[name];
        const std::size_t size = 65536;
        const auto p = spectrum(asDouble(wind, 0, size), size);
        EXPECT_GT(flatness(p, size, 150, 3000), 0.05) << "noise, not tones";
        EXPECT_LT(tonalShare(p, 6), 0.1);
        const auto level = levels(wind, 0.25);
        const auto [quietest, loudest] = std::minmax_element(level.begin(), level.end());
        EXPECT_GT(*loudest - *quietest, 4) << "it swells";
        for (std::size_t i = 1; i < level.size(); ++i) EXPECT_LT(std::fabs(level[i] - level[i - 1]), 4) << "at " << i * 0.25 << " s";
    }
}

// A scream rises from a gasp to its cry.
TEST(Hearing, TheScreamRisesInPitch) {
    const auto& scream = made()["scream"];
    const double start = pitch(asDouble(scream, std::size_t(0.02 * rate), std::size_t(0.08 * rate)), 250, 1000);
    const double held = pitch(asDouble(scream, std::size_t(0.6 * rate), std::size_t(0.7 * rate)), 250, 1000);
    EXPECT_GT(held, start * 1.4) << start << " Hz, then " << held << " Hz";
}

// The growl is a low buzz whose pitch wanders: no bell's partials.
TEST(Hearing, TheGrowlIsALowRoughBuzz) {
    const auto& growl = made()["growl"];
    const std::size_t size = 65536;
    const auto p = spectrum(asDouble(growl, 0, size), size);
    EXPECT_LT(centroid(p, size), 1200);
    EXPECT_LT(tonalShare(p, 6), 0.3);
    EXPECT_GT(flatness(p, size, 100, 2500), 0.01) << "rough";
}

// The chase music: its phrases are not one phrase over again, and where one
// gives way to the next (the loop's end included) nothing stops dead: the
// cry at the end of a phrase has died away by the join, 10 dB and more
// under its crest in its band, and the next phrase comes in at once.
TEST(Hearing, TheChaseMusicsPhrasesDifferAndJoinWithoutADeadStop) {
    const auto& music = made()["chase music"];
    const std::size_t phrase = 16 * rate;
    ASSERT_EQ(music.size(), 3 * phrase);
    const auto a = asDouble(music, 0, phrase), b = asDouble(music, phrase, 2 * phrase);
    double ab = 0;
    for (std::size_t i = 0; i < phrase; ++i) ab += a[i] * b[i];
    EXPECT_LT(ab / std::sqrt(power(a) * power(b)) / double(phrase), 0.7) << "two phrases, not one made twice";

    const std::size_t size = 1024;  // 46 ms
    auto cryBand = [&](std::size_t from) {  // 450 Hz to 1.6 kHz: the cry over the strings' and the bass's fundamentals
        std::vector<double> stretch;
        for (std::size_t i = 0; i < size; ++i) stretch.push_back(music[(from + i) % music.size()] / 32768.0);
        const auto p = spectrum(stretch, size);
        double sum = 0;
        for (std::size_t i = std::size_t(450 / binHz(size)); i < std::size_t(1600 / binHz(size)); ++i) sum += p[i];
        return db(sum);
    };
    for (std::size_t join : {phrase, 2 * phrase, 3 * phrase}) {
        SCOPED_TRACE(join / rate);
        double crest = -1e9;
        for (std::size_t from = join - 2 * rate; from + size <= join; from += size / 2) crest = std::max(crest, cryBand(from));
        EXPECT_LT(cryBand(join - size), crest - 10) << "the cry is cut off at its height";
        EXPECT_GT(cryBand(join), cryBand(join - size) - 10) << "the next phrase is late";
    }
}

// ---- loudness, small speakers, ends -------------------------------------------------

// Played on a phone, each clip loses its deep bass but stays the sound it is:
// no more than 12 LU go through a 300 Hz high-pass.
TEST(Hearing, EveryClipKeepsItsCharacterOnASmallSpeaker) {
    const Made& m = made();
    for (std::size_t i = 0; i < m.clips.size(); ++i) {
        const double full = audio::integratedLoudness(m.clips[i], rate);
        const double small = audio::smallSpeakerLoudness(m.clips[i], rate);
        EXPECT_LT(full - small, 12) << m.bank.clips()[i].name;
    }
}

// A one-shot dies away: its last 10 ms lie 50 dB under its loudest.
TEST(Hearing, OneShotsRingOutRatherThanStop) {
    const Made& m = made();
    for (std::size_t i = 0; i < m.clips.size(); ++i) {
        if (m.bank.clips()[i].recipe.loop) continue;
        const auto level = levels(m.clips[i], 0.01);
        EXPECT_LT(level.back() - *std::max_element(level.begin(), level.end()), -50) << m.bank.clips()[i].name;
    }
}

// The monster's sounds are the loudest of the house, the beds under everything.
TEST(Hearing, TheGroupsStandInTheirOrder) {
    const Made& m = made();
    auto of = [&](const char* name) { return audio::integratedLoudness(m[name], rate); };
    EXPECT_GT(of("growl"), of("chase music") + 3);
    EXPECT_GT(of("monster steps"), of("steps on boards") + 3);
    EXPECT_GT(of("chase music"), of("creaking house") + 3);
    for (const char* effect : {"key chime", "screw squeak", "flashlight click", "steps on tiles", "door creak"})
        EXPECT_NEAR(of(effect), of("steps on boards"), 3) << effect;
}

}  // namespace
}  // namespace fk::test
