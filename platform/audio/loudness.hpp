#pragma once
// Loudness as listeners hear it: the integrated loudness of broadcast
// practice (K-weighted, gated 400 ms blocks), the true peak (4 times
// oversampled), and the same loudness heard through a small speaker that
// plays nothing much below 300 Hz. The synthesizer sets every clip's level
// with it; the tests measure clips and mixes with it.
#include <cstdint>
#include <span>

namespace fk::audio {

// Integrated loudness in LUFS of one channel at `rate`. A sound shorter than
// one 400 ms block is measured as a single block of its own length. Silence
// reads -70.
double integratedLoudness(std::span<const float> samples, int rate);
double integratedLoudness(std::span<const int16_t> samples, int rate);
// The same through a second-order 300 Hz high-pass (a phone's speaker).
double smallSpeakerLoudness(std::span<const int16_t> samples, int rate);
// Stereo: left and right interleaved, their powers summed.
double integratedLoudnessStereo(std::span<const float> interleaved, int rate);

// The highest peak between the samples, in dB of full scale (4x oversampled).
double truePeakDb(std::span<const float> samples);
double truePeakDb(std::span<const int16_t> samples);

}  // namespace fk::audio
