/*
 * Measures how loud a sound is and how high it peaks between its samples. For loudness, the
 * samples pass through the weighting filters in order, their squares go one by one into a gate
 * that sums them, and the result is worked out once after the last sample. Filters and gate are
 * made anew in each call, so calls share no signal state; the peak measure keeps just a constant
 * table of filter taps between calls.
 */
#include "platform/audio/loudness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace fk::audio {
namespace {

// The default coefficients pass the input through unchanged. z1 and z2 carry the signal's past, so
// each channel needs instances of its own.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    double operator()(double x) {  // transposed direct form II
        const double y = b0 * x + z1;
        // z1 is renewed before z2 because it takes in the z2 left by the previous sample.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of the K-weighting, made for any sample rate from their
// analogue prototypes: a high shelf of +4 dB above about 1.7 kHz (the head),
// and a high-pass at 38 Hz (the ear's weak bass).
std::array<Biquad, 2> kWeighting(int rate) {
    std::array<Biquad, 2> f;
    {
        const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
        // tan() bends the corner so that it lands on f0 in the digital filter; the rate must be
        // over 2 * f0, about 3364 Hz, for k to stay positive. Together the coefficients below give
        // a gain of 1 at 0 Hz and of vh, about 1.585, at half the rate.
        const double k = std::tan(M_PI * f0 / rate), vh = std::pow(10.0, gain / 20), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1 + k / q + k * k;
        f[0].b0 = (vh + vb * k / q + k * k) / a0;
        f[0].b1 = 2 * (k * k - vh) / a0;
        f[0].b2 = (vh - vb * k / q + k * k) / a0;
        f[0].a1 = 2 * (k * k - 1) / a0;
        f[0].a2 = (1 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(M_PI * f0 / rate), a0 = 1 + k / q + k * k;
        // The three add up to 0, so a constant offset in the samples dies out and adds no lasting
        // loudness.
        f[1].b0 = 1;
        f[1].b1 = -2;
        f[1].b2 = 1;
        f[1].a1 = 2 * (k * k - 1) / a0;
        f[1].a2 = (1 - k / q + k * k) / a0;
    }
    return f;
}

Biquad highPass(double hz, int rate) {  // Butterworth, second order
    Biquad f;
    const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * M_SQRT1_2), c = std::cos(w), a0 = 1 + alpha;
    f.b0 = (1 + c) / 2 / a0;
    f.b1 = -(1 + c) / a0;
    f.b2 = (1 + c) / 2 / a0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

// Sums K-weighted power in 100 ms steps (four make a 400 ms block, the
// blocks overlapping by three quarters), then gates the blocks: first at
// -70 LUFS, then 10 LU under the loudness of what passed.
class Gate {
public:
    explicit Gate(int rate) : hop_(static_cast<std::size_t>(rate) / 10) {}
    // Takes the power of one sample, already squared and summed over its channels, not the sample
    // itself.
    void add(double power) {
        sum_ += power;
        all_ += power;
        ++count_;
        if (++inHop_ == hop_) {
            hops_.push_back(sum_);
            sum_ = 0;
            inHop_ = 0;
        }
    }
    // Once there are four hops, an unfinished last one is left out: 0.95 s gives 9 hops and so 6
    // blocks, and its last 50 ms do not count.
    double loudness() const {
        if (count_ == 0) return -70;
        std::vector<double> blocks;
        if (hops_.size() < 4) blocks.push_back(all_ / static_cast<double>(count_));  // shorter than a block
        else
            for (std::size_t i = 3; i < hops_.size(); ++i)
                blocks.push_back((hops_[i - 3] + hops_[i - 2] + hops_[i - 1] + hops_[i]) / static_cast<double>(4 * hop_));
        // Zero power has no logarithm; -1e9 keeps it under both gates.
        auto lufs = [](double meanSquare) { return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -1e9; };
        // Averages powers, not decibels, and gives 0 when no block passes.
        auto meanAbove = [&](double gate) {
            double sum = 0;
            int n = 0;
            for (double b : blocks)
                if (lufs(b) > gate) {
                    sum += b;
                    ++n;
                }
            return n ? sum / n : 0.0;
        };
        const double ungated = meanAbove(-70);
        if (ungated <= 0) return -70;
        // With half the blocks at -20 and half at -40, the first mean is about -23, the second
        // gate about -33, and the quiet half drops out: the result is -20.
        return std::max(-70.0, lufs(meanAbove(lufs(ungated) - 10)));
    }

private:
    std::size_t hop_, inHop_ = 0, count_ = 0;
    double sum_ = 0, all_ = 0;
    std::vector<double> hops_;
};

template <class T>
double loudnessOf(std::span<const T> samples, int rate, double scale, double highPassHz) {
    auto k = kWeighting(rate);
    // A highPassHz of 0 means no high-pass: the filter is then built at 10 Hz only to have valid
    // coefficients, and is never run.
    Biquad hp = highPass(highPassHz > 0 ? highPassHz : 10, rate);
    Gate gate(rate);
    for (const T& sample : samples) {
        double x = static_cast<double>(sample) * scale;
        if (highPassHz > 0) x = hp(x);
        const double y = k[1](k[0](x));
        gate.add(y * y);
    }
    return gate.loudness();
}

// Four-times oversampling by a windowed sinc, eight input samples either side.
template <class T>
double truePeakOf(std::span<const T> samples, double scale) {
    constexpr int phases = 4, half = 8;
    static const auto taps = [] {
        std::array<std::array<double, 2 * half>, phases> t{};
        for (int p = 0; p < phases; ++p)
            for (int j = 0; j < 2 * half; ++j) {
                // The output point lies between taps j = 7 and j = 8. For p = 2 these are at x =
                // -0.5 and 0.5, each with a sinc of 0.637 and a window of 0.990, so a tap of about
                // 0.63.
                const double x = (j - half + 1) - static_cast<double>(p) / phases;  // distance from the output point
                const double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
                const double window = 0.5 + 0.5 * std::cos(M_PI * x / half);
                t[static_cast<std::size_t>(p)][static_cast<std::size_t>(j)] = sinc * window;
            }
        return t;
    }();
    const long n = static_cast<long>(samples.size());
    double peak = 0;
    for (long i = 0; i < n; ++i) {
        // The sample itself stands for phase 0, so the loop below starts at 1.
        peak = std::max(peak, std::fabs(static_cast<double>(samples[static_cast<std::size_t>(i)])));
        for (int p = 1; p < phases; ++p) {
            // the point p/4 of the way from sample i-1 to sample i
            double sum = 0;
            for (int j = 0; j < 2 * half; ++j) {
                const long at = i - half + j;
                // Neighbours beyond either end count as silence; the indices are signed so that i
                // - half may fall below 0.
                if (at >= 0 && at < n) sum += static_cast<double>(samples[static_cast<std::size_t>(at)]) * taps[static_cast<std::size_t>(p)][static_cast<std::size_t>(j)];
            }
            peak = std::max(peak, std::fabs(sum));
        }
    }
    // The scale can wait until here because the interpolation is linear: a 16-bit peak of 16384
    // becomes 0.5, or -6 dB. Empty or silent input reads -200.
    return peak > 0 ? 20 * std::log10(peak * scale) : -200;
}

}  // namespace

double integratedLoudness(std::span<const float> samples, int rate) { return loudnessOf(samples, rate, 1.0, 0); }
double integratedLoudness(std::span<const int16_t> samples, int rate) { return loudnessOf(samples, rate, 1.0 / 32768, 0); }
double smallSpeakerLoudness(std::span<const int16_t> samples, int rate) {
    return loudnessOf(samples, rate, 1.0 / 32768, 300);
}

double integratedLoudnessStereo(std::span<const float> interleaved, int rate) {
    std::array<std::array<Biquad, 2>, 2> k = {kWeighting(rate), kWeighting(rate)};
    Gate gate(rate);
    // Steps by whole left and right pairs; an odd sample at the end is ignored.
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        double sum = 0;
        for (std::size_t c = 0; c < 2; ++c) {
            const double y = k[c][1](k[c][0](interleaved[i + c]));
            sum += y * y;
        }
        // One gate hears both channels together, so a block passes or fails as a whole, and two
        // equal channels read 3 dB above one.
        gate.add(sum);
    }
    return gate.loudness();
}

double truePeakDb(std::span<const float> samples) { return truePeakOf(samples, 1.0); }
double truePeakDb(std::span<const int16_t> samples) { return truePeakOf(samples, 1.0 / 32768); }

}  // namespace fk::audio
