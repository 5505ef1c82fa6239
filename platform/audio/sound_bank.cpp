/*
 * Turns a JSON text into a list of checked clips and a table of side words, then answers lookups,
 * renders clips to samples and writes them as WAV. A clip's position in the list is its index
 * everywhere, also in the rendered results. Reading adds to what is already held, and the other
 * methods of the bank only look at it. Pointers and views handed out may point into the bank, so
 * they should not be kept across another read.
 */
#include "platform/audio/sound_bank.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

namespace fk::audio {
namespace {

using nlohmann::json;

// Tries the full code, then the part before the hyphen, then English: "de-AT" looks for "de-AT",
// "de" and "en". A code without a hyphen is simply looked up twice. The result points into the
// map.
template <class Map>
const std::string* lookup(const Map& map, std::string_view language) {
    if (auto found = map.find(language); found != map.end()) return &found->second;
    const std::string_view base = language.substr(0, language.find('-'));
    if (auto found = map.find(base); found != map.end()) return &found->second;
    if (auto found = map.find(std::string_view("en")); found != map.end()) return &found->second;
    return nullptr;
}

}  // namespace

bool SoundBank::read(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back(file.string() + ": cannot be read");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return readText(text.str(), file.string(), errors);
}

// False means that at least one error was added, not that nothing was loaded: the clips that
// passed are kept all the same.
bool SoundBank::readText(std::string_view text, std::string_view label, std::vector<std::string>& errors) {
    // The caller's list may already hold errors from other reads, so only growth from here counts
    // as failure.
    const std::size_t before = errors.size();
    const std::string where = std::string(label);
    // The false turns exceptions off; broken text comes back as a discarded value instead.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        errors.push_back(where + ": not a JSON object");
        return false;
    }
    if (doc.contains("where") && doc["where"].is_object())
        for (const auto& [language, sides] : doc["where"].items()) {
            if (!sides.is_object()) continue;
            for (const auto& [side, words] : sides.items())
                if (words.is_string()) where_[language][side] = words.get<std::string>();
        }
    // Read ahead of the clips, since each clip's group is looked up here. A value that is not a
    // number is left out, so a clip naming that group is reported below.
    std::map<std::string, double, std::less<>> loudness;
    if (doc.contains("loudness") && doc["loudness"].is_object())
        for (const auto& [group, value] : doc["loudness"].items())
            if (value.is_number()) loudness[group] = value.get<double>();
    if (!doc.contains("clips") || !doc["clips"].is_object()) {
        errors.push_back(where + ": \"clips\" should be an object of clips by name");
        return false;
    }
    // The library keeps object keys sorted, so the clips of one read are added in the order of
    // their names, not in that of the text.
    for (const auto& item : doc["clips"].items()) {
        // Named, not bound: the checks below capture the clip in lambdas.
        const std::string& name = item.key();
        const json& c = item.value();
        const std::string at = where + ": clip \"" + name + "\"";
        if (!c.is_object()) {
            errors.push_back(at + ": should be an object");
            continue;
        }
        ClipInfo clip;
        clip.name = name;
        // A missing field counts as success and leaves the default in place; only a wrong type is
        // reported and fails.
        auto number = [&](const char* field, double& out) {
            if (!c.contains(field)) return true;
            if (!c[field].is_number()) {
                errors.push_back(at + ": \"" + field + "\" should be a number");
                return false;
            }
            out = c[field].get<double>();
            return true;
        };
        auto flag = [&](const char* field, bool& out) {
            if (!c.contains(field)) return true;
            if (!c[field].is_boolean()) {
                errors.push_back(at + ": \"" + field + "\" should be true or false");
                return false;
            }
            out = c[field].get<bool>();
            return true;
        };
        // Held as a double until its range has been checked.
        double seed = 1;
        // The chain stops at the first field of a wrong type, so a clip reports one such error at
        // a time.
        bool ok = number("length", clip.recipe.length) && number("seed", seed) && number("pitch", clip.recipe.pitch) &&
                  flag("loop", clip.recipe.loop) && flag("spatial", clip.spatial) &&
                  flag("interface", clip.interface) && flag("quickens", clip.quickens) && flag("vary", clip.vary) &&
                  flag("ducks", clip.ducks) && number("fadeOut", clip.fadeOut);
        if (!ok) continue;
        if (c.contains("group")) {
            // A group that is not a string takes the same path as an unknown one. Without a group
            // the recipe keeps its default loudness.
            const auto found = c["group"].is_string() ? loudness.find(c["group"].get<std::string>()) : loudness.end();
            if (found == loudness.end()) {
                errors.push_back(at + ": \"group\" should name one of the groups under \"loudness\"");
                continue;
            }
            clip.group = found->first;
            // A group set to -3 is held at -6, and one set to -80 at -60.
            clip.recipe.loudness = std::clamp(found->second, -60.0, -6.0);
        }
        if (!(clip.fadeOut >= 0 && clip.fadeOut <= 10)) {
            errors.push_back(at + ": \"fadeOut\" should be between 0 and 10 seconds");
            continue;
        }
        // The kind and the length are held to the same conditions that the synthesizer tests, so a
        // clip that gets into the bank is not refused when it is rendered.
        if (!c.contains("kind") || !c["kind"].is_string() || !knownKind(c["kind"].get<std::string>())) {
            errors.push_back(at + ": \"kind\" should name one of the synthesizer's instruments");
            continue;
        }
        clip.recipe.kind = c["kind"].get<std::string>();
        if (c.contains("variant") && c["variant"].is_string()) clip.recipe.variant = c["variant"].get<std::string>();
        if (!(clip.recipe.length > 0.01 && clip.recipe.length <= 600)) {
            errors.push_back(at + ": \"length\" should be between 0.01 and 600 seconds");
            continue;
        }
        // The range has to be checked before the cast below: converting a double that does not fit
        // into uint32_t is undefined.
        if (!(seed >= 0 && seed < 4294967296.0)) {
            errors.push_back(at + ": \"seed\" should be a whole number from 0 to 4294967295");
            continue;
        }
        clip.recipe.seed = static_cast<uint32_t>(seed);
        if (!(clip.recipe.pitch > 0.1 && clip.recipe.pitch < 10)) {
            errors.push_back(at + ": \"pitch\" should be between 0.1 and 10");
            continue;
        }
        if (c.contains("captions")) {
            if (!c["captions"].is_object()) {
                errors.push_back(at + ": \"captions\" should be an object of texts by language");
                continue;
            }
            // A faulty caption costs only its own language: the error is reported, but the clip
            // stays.
            for (const auto& [language, words] : c["captions"].items())
                if (words.is_string()) clip.captions[language] = words.get<std::string>();
                else errors.push_back(at + ": caption \"" + language + "\" should be a text");
        }
        // Reached only after every check that can drop a clip, so no half-filled clip enters the
        // list.
        clips_.push_back(std::move(clip));
    }
    return errors.size() == before;
}

// The pointer holds until another read adds clips, which may move the whole list.
const ClipInfo* SoundBank::find(std::string_view name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &clips_[static_cast<std::size_t>(i)];
}

// Searches from the front, so if two reads bring the same name, the clip read first is found.
int SoundBank::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string_view SoundBank::where(std::string_view language, std::string_view side) const {
    // Settles on one language before looking for the side. If that language lacks the side, the
    // side's own name is returned; English is not tried again.
    const auto* sides = [&]() -> const std::map<std::string, std::string, std::less<>>* {
        if (auto f = where_.find(language); f != where_.end()) return &f->second;
        if (auto f = where_.find(language.substr(0, language.find('-'))); f != where_.end()) return &f->second;
        if (auto f = where_.find(std::string_view("en")); f != where_.end()) return &f->second;
        return nullptr;
    }();
    if (!sides) return side;
    auto found = sides->find(side);
    // The view points either into the bank or at the caller's own text, and lives only as long as
    // that does.
    return found == sides->end() ? side : std::string_view(found->second);
}

std::string SoundBank::caption(const ClipInfo& clip, std::string_view language, std::string_view side) const {
    const std::string* text = lookup(clip.captions, language);
    if (!text) return {};
    std::string out = *text;
    const std::string_view mark = "{where}";
    // Only the first mark is replaced: "Steps {where}" with the words "to the left" becomes "Steps
    // to the left".
    if (auto at = out.find(mark); at != std::string::npos) out.replace(at, mark.size(), where(language, side));
    return out;
}

std::vector<int16_t> SoundBank::synthesize(const ClipInfo& clip) const {
    std::vector<int16_t> samples;
    // The audio:: is needed because the member of the same name hides the free function. Its
    // result is not looked at: on a refused recipe it leaves the samples empty.
    audio::synthesize(clip.recipe, samples);
    return samples;
}

std::vector<std::vector<int16_t>> SoundBank::synthesizeAll() const {
    std::vector<std::size_t> all(clips_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return synthesizeSome(all);
}

// The indices must lie within clips() and none may appear twice, since two threads could then
// write the same result.
std::vector<std::vector<int16_t>> SoundBank::synthesizeSome(const std::vector<std::size_t>& which) const {
    // Sized for the whole bank up front and never resized, so the threads can each fill their own
    // slots without a lock.
    std::vector<std::vector<int16_t>> out(clips_.size());
#if defined(__EMSCRIPTEN__)
    for (std::size_t i : which) out[i] = synthesize(clips_[i]);
#else
    // The longest clips first, so that no core is left with a long one at the end.
    std::vector<std::size_t> order = which;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return clips_[a].recipe.length > clips_[b].recipe.length; });
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // fetch_add hands each position to exactly one thread; a thread stops when the number it
        // draws is past the end.
        for (std::size_t k; (k = next.fetch_add(1)) < order.size();) out[order[k]] = synthesize(clips_[order[k]]);
    };
    // The count includes the calling thread. With 16 cores, 3 clips use 3 threads and 40 clips use
    // 8; an unknown core count, reported as 0, or an empty list gives 1.
    const unsigned cores = std::clamp(std::min(std::thread::hardware_concurrency(), static_cast<unsigned>(order.size())), 1u, 8u);
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < cores; ++i) helpers.emplace_back(work);
    work();
    // The helpers use this function's local variables by reference, so they must end before it
    // returns.
    for (auto& helper : helpers) helper.join();
#endif
    return out;
}

bool writeWav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int rate) {
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](uint32_t v) {
        // Lowest byte first, as WAV wants, whatever the machine's own order: 0x12345678 is written
        // as 78 56 34 12.
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&](uint16_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // Counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for the data
    // chunk's head, then the samples. 1000 samples give 2036.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    // Bytes per second; the next two fields are the bytes per sample and the bits per sample.
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    return static_cast<bool>(out);
}

}  // namespace fk::audio
