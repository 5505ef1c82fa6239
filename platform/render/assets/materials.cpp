// The material table, read once from the copy of content/assets/materials.json
// built into the program.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/render/assets/material.hpp"

// Turns the embedded JSON bytes into a name-to-parameters table and answers lookups from it. The
// first call to any of the three public functions runs load() through table(); later calls share
// the same constant Table. load() checks each entry's name, pattern and colours before its
// numbers, so an entry enters the table complete or not at all. Faults gather in one string that
// is printed after the loop.
extern const unsigned char fk_embedded_materials[];
extern const unsigned long fk_embedded_materials_size;

namespace fk::render {

namespace {

struct PatternName {
    const char* name;
    Pattern pattern;
};
constexpr PatternName kPatterns[] = {
    {"plain", Pattern::Plain}, {"plaster", Pattern::Plaster},     {"wood", Pattern::Wood},   {"tiles", Pattern::Tiles},
    {"wallpaper", Pattern::Wallpaper}, {"brick", Pattern::Brick}, {"fabric", Pattern::Fabric}, {"metal", Pattern::Metal},
    {"glass", Pattern::Glass}, {"stone", Pattern::Stone},         {"checker", Pattern::Checker}, {"skin", Pattern::Skin},
    {"bands", Pattern::Bands}, {"haze", Pattern::Haze}, {"sky", Pattern::Sky},
};

// The sRGB transfer curve for one channel in 0..1: linear near black, a power curve above it.
float srgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Leaves out untouched on failure. "#ff8000" gives 255, 128, 0 and so about (1, 0.216, 0) in
// linear light.
bool readColour(const nlohmann::json& j, Vec3& out) {
    if (!j.is_string()) return false;
    const std::string s = j.get<std::string>();
    unsigned r, g, b;
    // The length is tested because sscanf alone would accept "#12345" as 0x12, 0x34, 0x5.
    if (s.size() != 7 || s[0] != '#' || std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) != 3) return false;
    out = {srgbToLinear(r / 255.f), srgbToLinear(g / 255.f), srgbToLinear(b / 255.f)};
    return true;
}

struct Table {
    // The transparent std::less<> lets find and count take a string_view without building a
    // std::string.
    std::map<std::string, MaterialParams, std::less<>> byName;
    // Keeps the order of the JSON array, which the sorted map loses.
    std::vector<std::string> names;
    std::string error;
};

// The file is ours and built in, so a fault in it is a fault of the build:
// it is reported once on stderr and the faulty entry left out, which makes
// every scene naming it fail its asset check with a clear message.
Table load() {
    Table t;
    const auto* begin = reinterpret_cast<const char*>(fk_embedded_materials);
    // With exceptions off, malformed JSON yields a discarded value, which fails the is_object test
    // below.
    const nlohmann::json doc = nlohmann::json::parse(begin, begin + fk_embedded_materials_size, nullptr, false);
    if (!doc.is_object() || !doc.contains("materials") || !doc["materials"].is_array()) {
        t.error = "content/assets/materials.json: expected {\"materials\": [...]}";
    } else {
        for (const auto& m : doc["materials"]) {
            MaterialParams p;
            if (!m.is_object()) continue;
            const std::string name = m.contains("name") && m["name"].is_string() ? m["name"].get<std::string>() : "";
            // A missing or non-string pattern becomes "", which matches no row of kPatterns and is
            // rejected below.
            const std::string pattern = m.contains("pattern") && m["pattern"].is_string() ? m["pattern"].get<std::string>() : "";
            const auto* found = std::find_if(std::begin(kPatterns), std::end(kPatterns), [&](const PatternName& n) { return pattern == n.name; });
            // A missing colour arrives as a null value, which readColour refuses, so both colours
            // are mandatory.
            if (name.empty() || found == std::end(kPatterns) || !readColour(m.value("baseColor", nlohmann::json()), p.baseColor) ||
                !readColour(m.value("secondColor", nlohmann::json()), p.secondColor)) {
                t.error += "content/assets/materials.json: material \"" + name + "\" needs a name, a known pattern and two #rrggbb colours\n";
                continue;
            }
            p.pattern = found->pattern;
            try {
                // value() falls back to the default only when the key is absent; a value of the
                // wrong type, such as "0.5" in quotes, throws and drops the entry.
                p.patternScale = m.value("patternScale", 1.f);
                p.roughness = m.value("roughness", 0.8f);
                p.metallic = m.value("metallic", 0.f);
                p.emissive = m.value("emissive", 0.f);
                p.alpha = m.value("alpha", 1.f);
                p.variant = m.value("variant", 0);
            } catch (const nlohmann::json::exception&) {
                t.error += "content/assets/materials.json: material \"" + name + "\" has a number that is not a number\n";
                continue;
            }
            // For a repeated name the first entry stands, and names gets no second copy.
            if (t.byName.emplace(name, p).second) t.names.push_back(name);
        }
    }
    if (!t.error.empty()) std::fprintf(stderr, "%s\n", t.error.c_str());
    return t;
}

const Table& table() {
    // Initialised on first use, once even with several threads calling, so references into it stay
    // valid until static destruction.
    static const Table t = load();
    return t;
}

}  // namespace

std::optional<MaterialParams> materialFor(std::string_view name) {
    const auto& byName = table().byName;
    const auto it = byName.find(name);
    if (it == byName.end()) return std::nullopt;
    return it->second;
}

bool materialKnown(std::string_view name) { return table().byName.count(name) > 0; }

const std::vector<std::string>& knownMaterialNames() { return table().names; }

}  // namespace fk::render
