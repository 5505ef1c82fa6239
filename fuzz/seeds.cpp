// What the fuzz targets start from that the repository does not hold as
// files: a few preference files as the game writes them, and dictionaries
// of the words the scene loader and the runner know, taken from the
// component registry of this very build.
//
//   fivekeys_fuzz_seeds FOLDER
//     FOLDER/preference_file/*.store, FOLDER/scene.dict, FOLDER/runner_script.dict
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/services/preference_store.hpp"
#include "platform/engine/reflection.hpp"

namespace {

// One libFuzzer dictionary entry: the bytes in double quotes, escaped.
std::string entry(const std::string& bytes) {
    std::string out = "\"";
    // The unsigned type matters: as a signed char, a byte of 0x80 or more would be negative, pass
    // for a control character and be formatted as eight hex digits. Here a newline becomes \x0A
    // and 0xE9 becomes \xE9.
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            // Room for the backslash, the x, two digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool writeDictionary(const std::filesystem::path& file, const std::set<std::string>& words) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Each entry takes one line: entry has turned a newline inside a word into an escape, so
    // "boot\n" cannot break its line. The set hands the words over sorted and without duplicates.
    for (const auto& word : words) out << entry(word) << "\n";
    return out.good();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fivekeys_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path folder = root / "preference_file";
    // Makes root as well if need be, and the dictionaries are written there later.
    std::filesystem::create_directories(folder);
    int written = 0;
    auto write = [&](const std::string& name, const fk::PreferenceStore& store) {
        std::ofstream out(folder / (name + ".store"), std::ios::binary | std::ios::trunc);
        out << fk::PreferenceFile::encode(store);
        written += out.good() ? 1 : 0;
    };

    write("empty", fk::PreferenceStore{});

    fk::PreferenceStore chapter;
    chapter.setString("Chapter", "One");
    chapter.setInt("level3", 1);
    for (int level : {1, 2, 4, 5}) chapter.setInt("level" + std::to_string(level), 0);
    chapter.setInt("pause", 0);
    chapter.setString("Trap", "key2");
    write("chapter-one", chapter);

    fk::PreferenceStore house;
    house.setString("Chapter", "Two");
    house.setInt("level9", 1);
    house.setString("Hammer", "Pick");
    house.setString("Lock", "Broke");
    house.setString("Screw", "Find");
    house.setInt("keyBatteriesNum", 3);
    // This and the next value are the two ends of the 32-bit range. The lowest is written as a
    // subtraction because 2147483648 does not fit a 32-bit int, so a plain minus sign would apply
    // to a wider type.
    house.setInt("totalScore", -2147483647 - 1);
    house.setInt("unlockedLevels", 2147483647);
    write("house", house);

    fk::PreferenceStore odd;
    odd.setString("", "");
    // The length is given because a plain C string ends at its first zero byte: 8 keeps the whole
    // value, while without it only "nul" would be stored.
    odd.setString("with\nnewline", std::string("nul\0byte", 8));
    odd.setString("spaces and : colons", "12:34 end 0 ");
    odd.setInt("-", -1);
    write("odd", odd);


    // The scene file's words: its keys, and every component type and field.
    std::set<std::string> scene = {"{\"objects\": [", "\"name\": ", "\"tag\": ", "\"active\": ", "\"position\": ",
                                   "\"rotation\": ", "\"scale\": ", "\"components\": [", "\"children\": [",
                                   "\"type\": ", "\"enabled\": ", "true", "false", "null", "[0, 1, 2]", "{", "}", "[", "]",
                                   "\"target\": ", "\"handler\": ", "\"argument\": ", "1e308", "-2147483649", "\"#8899cc\""};
    // The runner's words: commands, expectations, and what they name.
    std::set<std::string> runner = {"boot\n", "load ", "load #", "frames ", "wait ", "seed ", "press ", "call ", "release ",
                                    "axis ", "approach ", "look ", "enter ", "set ", " int ", " text ", "echo ", "expect ",
                                    "pref ", " = ", "absent", "active ", "enabled ", "interactable ", "tag ", "scene ",
                                    "timescale ", "log ", "canvas", "image", "button", "camera", "collider", "audio",
                                    "animator", "renderer", "true", "false", "\"", "\\\"", "#", "\n", "4294967295",
                                    "2147483648", "-2147483649", "1e309", "nan"};
    // The types registered in this build add their own words, so the dictionaries follow the
    // components without edits here. The scene gets names in quotes, fields with a colon after
    // them; the runner gets bare names, a type with a space after it and a handler with one
    // before.
    for (const auto& type : fk::ComponentRegistry::instance().types()) {
        scene.insert("\"" + type->name + "\"");
        runner.insert(type->name + " ");
        for (const auto& field : type->fields) scene.insert("\"" + field.name + "\": ");
        for (const auto& handler : type->handlers) {
            scene.insert("\"" + handler.name + "\"");
            runner.insert(" " + handler.name);
        }
    }
    if (writeDictionary(root / "scene.dict", scene)) ++written;
    if (writeDictionary(root / "runner_script.dict", runner)) ++written;

    // Four stores and two dictionaries make six; another call to write needs this number raised,
    // or a good run returns 1.
    return written == 6 ? 0 : 1;
}
