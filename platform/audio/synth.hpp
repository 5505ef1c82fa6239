#pragma once
// The clips the game makes itself: every sound is synthesized from a recipe
// (a kind, a length, a seed and a few numbers) in content/sounds.json, the
// same samples from the same seed on every machine.
#include <cstdint>
#include <string>
#include <vector>

namespace fk::audio {

inline constexpr int sampleRate = 22050;

struct Recipe {
    std::string kind;     // which instrument: "wind", "heartbeat", "steps", ...
    double length = 1;    // seconds
    uint32_t seed = 1;
    bool loop = false;    // the end joins the start without a click
    double pitch = 1;     // a kind's own scale of its frequencies
    std::string variant;  // a kind's own choice: a floor, a mood
    double loudness = -20;  // the integrated loudness the clip is made to, LUFS
};

// Mono 16-bit samples at sampleRate, exactly round(length * sampleRate) of
// them, at the recipe's loudness (as near as a true peak under -1 dB allows).
// False, with `why`, for a kind the synthesizer does not know.
bool synthesize(const Recipe& recipe, std::vector<int16_t>& out, std::string* why = nullptr);

// Whether a kind is known, for checking the content when it is read.
bool knownKind(const std::string& kind);

}  // namespace fk::audio
