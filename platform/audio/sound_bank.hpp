#pragma once
// The game's sounds as content: content/sounds.json names every clip, how it
// is made and what its caption says in each language. The bank reads it once
// and synthesizes each clip on demand.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/synth.hpp"

namespace fk::audio {

struct ClipInfo {
    std::string name;
    Recipe recipe;
    bool spatial = false;    // heard from where its source stands; its caption names the side
    bool interface = false;  // a sound of the interface: no caption, heard while the game is paused
    bool quickens = false;   // beats faster as a monster comes near
    bool vary = false;       // each play a little higher or lower, so repeats do not sound alike
    std::string group;       // "ambience", "music", "effect", "monster", "interface": sets its loudness
    bool ducks = false;      // sinks under the monster while the monster is heard
    double fadeOut = 0;      // seconds it dies away over when its source stops; 0: at once
    std::map<std::string, std::string, std::less<>> captions;  // by language code
};

class SoundBank {
public:
    // Reads the file; errors (file, clip, field, what was expected) go to `errors`.
    // A faulty clip is left out, the others stay.
    bool read(const std::filesystem::path& file, std::vector<std::string>& errors);
    bool readText(std::string_view text, std::string_view label, std::vector<std::string>& errors);

    const std::vector<ClipInfo>& clips() const { return clips_; }
    const ClipInfo* find(std::string_view name) const;
    int indexOf(std::string_view name) const;

    // The caption of a clip in a language (its code, or the code without its
    // region, else English), with {where} replaced by the side's words; empty
    // when the clip has none.
    std::string caption(const ClipInfo& clip, std::string_view language, std::string_view side) const;
    // The words for a side ("left", "right", "ahead", "behind") in a language.
    std::string_view where(std::string_view language, std::string_view side) const;

    // Synthesizes one clip (the same samples each time).
    std::vector<int16_t> synthesize(const ClipInfo& clip) const;
    // Every clip, in the order of clips(): on the desktop over the machine's
    // cores, each clip on one of them; in the browser one after the other.
    std::vector<std::vector<int16_t>> synthesizeAll() const;
    // The same for the clips of the given indices (the others stay empty).
    std::vector<std::vector<int16_t>> synthesizeSome(const std::vector<std::size_t>& which) const;

private:
    std::vector<ClipInfo> clips_;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> where_;
};

// A clip as a 16-bit mono WAV file. False when it cannot be written.
bool writeWav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int rate = sampleRate);

}  // namespace fk::audio
