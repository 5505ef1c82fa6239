/*
 * Turns a plan's text into a Plan in one pass over its lines, which are either raw map rows or
 * legend lines cut into words. The first word of a legend line, mostly together with the word
 * count, picks the branch that checks the values and stores them. Legend lines may stand before or
 * after the map, so what the plan must contain is checked only once the last line is read. The
 * first fault ends the reading with a message and no Plan, so a caller never sees a half-filled
 * one.
 */
#include "plan.hpp"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace housegen {

namespace {

// Words of a legend line; "quoted words" may hold spaces. A '#' outside
// quotes starts a comment.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            // A colour must therefore be quoted: in room a "Hall" light #ffd9a0 the rest of the
            // line is dropped here, and readPlan then reports that a setting lacks its value.
            break;
        } else if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                error = "a quote is not closed";
                return false;
            }
            // An empty pair of quotes still gives a word, an empty one, so it counts towards the
            // word counts readPlan tests.
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // A bare word runs to the next space, so a '#' or a quote inside it is an ordinary
            // character: a#b is one word.
            std::size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The whole text must be used up: "2.8" passes, while "2.8m" stops at the m and fails. `out` is
// written even on failure.
bool number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// Judges the value, not the spelling: "3.0" gives 3 and "2.5" fails. On failure `out` keeps its
// old value.
bool whole(const std::string& text, int& out) {
    double d;
    if (!number(text, d) || d != static_cast<int>(d)) return false;
    out = static_cast<int>(d);
    return true;
}

bool facingOf(const std::string& word, double& out) {
    if (word == "N") out = 0;
    else if (word == "E") out = 90;
    else if (word == "S") out = 180;
    else if (word == "W") out = 270;
    else return false;
    return true;
}

// The characters that already have a meaning in the map, or cannot be seen in it. A mark using one
// would make its square ambiguous. Capitals other than D and the digits 0 and 5 to 9 stay free.
bool reservedSymbol(char c) {
    return c == '#' || c == '.' || c == ':' || c == 'D' || (c >= '1' && c <= '4') || std::islower(static_cast<unsigned char>(c)) ||
           std::isspace(static_cast<unsigned char>(c));
}

}  // namespace

std::optional<Plan> readPlan(const std::string& path, const std::string& text, std::string& error) {
    Plan plan;
    plan.file = path;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool inMap = false, mapSeen = false;
    // Captures lineNumber by reference, so the message names the line being read at the time of
    // the call; after the loop that is the plan's last line.
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(lineNumber) + ": " + what;
        return std::nullopt;
    };

    while (std::getline(in, line)) {
        ++lineNumber;
        // getline removes only the '\n'. A '\r' left by Windows line ends would make map rows one
        // character too long and keep "end" from being recognised.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Map rows must be taken before splitWords sees them, since it would read their '#' walls
        // as comments.
        if (inMap) {
            if (line == "end") {
                inMap = false;
                continue;
            }
            // The first row sets the width for all others, so a blank line or a trailing space
            // further down is a fault.
            if (!plan.map.empty() && line.size() != plan.map.front().size())
                return fail("every map row must be " + std::to_string(plan.map.front().size()) + " characters long");
            plan.map.push_back(line);
            continue;
        }
        std::vector<std::string> w;
        std::string why;
        if (!splitWords(line, w, why)) return fail(why);
        if (w.empty()) continue;
        const std::string& key = w[0];

        if (key == "map") {
            if (mapSeen) return fail("the plan has a second map");
            inMap = mapSeen = true;
        } else if (key == "scene" && w.size() == 2) {
            plan.scene = w[1];
        } else if (key == "output" && w.size() == 2) {
            plan.output = w[1];
        } else if ((key == "cell" || key == "height" || key == "door-height") && w.size() == 2) {
            double v;
            if (!number(w[1], v) || v <= 0) return fail(key + " needs a number of metres above 0");
            (key == "cell" ? plan.cell : key == "height" ? plan.height : plan.doorHeight) = v;
        } else if (key == "marker" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
            plan.marker = w[1] == "on";
        } else if (key == "room" && w.size() >= 3) {
            if (w[1].size() != 1 || !std::islower(static_cast<unsigned char>(w[1][0])))
                return fail("a room is named by one lowercase letter, got \"" + w[1] + "\"");
            Room room;
            room.letter = w[1][0];
            room.name = w[2];
            // Settings come in pairs from the fourth word on. A last word without a partner is not
            // looked at here: with floor alone after the name there are 4 words, the loop does not
            // run, and (4 - 3) % 2 = 1 is caught below.
            for (std::size_t i = 3; i + 1 < w.size(); i += 2) {
                if (w[i] == "floor") room.floor = w[i + 1];
                else if (w[i] == "walls") room.walls = w[i + 1];
                else if (w[i] == "light") room.light = w[i + 1];
                else if (w[i] == "intensity" && number(w[i + 1], room.lightIntensity)) continue;
                else return fail("room: unknown setting \"" + w[i] + "\" (floor, walls, light, intensity)");
            }
            if ((w.size() - 3) % 2 != 0) return fail("room: a setting lacks its value");
            // emplace leaves an existing entry alone and reports it in `second`, which is how a
            // duplicate letter is noticed.
            if (!plan.rooms.emplace(room.letter, room).second) return fail(std::string("room ") + room.letter + " given twice");
        } else if (key == "mark" && w.size() >= 3) {
            if (w[1].size() != 1 || reservedSymbol(w[1][0]))
                return fail("a mark is one character that is not '#', '.', ':', 'D', '1'-'4' or a lowercase letter");
            Mark mark;
            mark.symbol = w[1][0];
            mark.kind = w[2];
            std::size_t i = 3;
            const bool numbered = mark.kind == "objective" || mark.kind == "monster" || mark.kind == "scare";
            if (numbered) {
                if (i >= w.size() || !whole(w[i], mark.number) || mark.number < 1)
                    return fail(mark.kind + " needs its number");
                ++i;
            } else if (mark.kind == "battery") {
                if (i >= w.size()) return fail("battery needs its charge (Add21, Add41, Add61, Add81, Full, Spare)");
                mark.charge = w[i++];
            } else if (mark.kind != "player" && mark.kind != "note" && mark.kind != "treasure" && mark.kind != "boy" &&
                       mark.kind != "endview" && mark.kind != "table" && mark.kind != "bed" && mark.kind != "drawers" &&
                       mark.kind != "wardrobe") {
                return fail("unknown mark kind \"" + mark.kind + "\"");
            }
            // `i` now stands after the number or charge, if the kind takes one, so only facing
            // pairs may remain. If facing is repeated, the last one counts.
            for (; i < w.size(); i += 2) {
                if (w[i] != "facing" || i + 1 >= w.size() || !facingOf(w[i + 1], mark.facing))
                    return fail("mark: expected \"facing N|E|S|W\", got \"" + w[i] + "\"");
            }
            if (!plan.marks.emplace(mark.symbol, mark).second) return fail(std::string("mark ") + mark.symbol + " given twice");
        } else if (key == "patrol" && w.size() >= 3) {
            int monster;
            if (!whole(w[1], monster) || monster < 1 || monster > 5) return fail("patrol needs a monster number 1-5");
            std::vector<char> rooms;
            for (std::size_t i = 2; i < w.size(); ++i) {
                if (w[i].size() != 1) return fail("patrol: rooms are given by their letters");
                // Letters are stored without a lookup, as the room's own line may come later in
                // the plan.
                rooms.push_back(w[i][0]);
            }
            // A second patrol line for the same monster replaces the first.
            plan.patrols[monster] = rooms;
        } else if (key == "note-page" && w.size() == 4) {
            int page;
            if (!whole(w[1], page) || page < 1 || page > 2) return fail("the letter has pages 1 and 2");
            // Empty words must be refused here, because the closing check takes a page with empty
            // words as one never given.
            if (w[2].empty() || w[3].empty()) return fail("note-page needs its picture and its words");
            plan.notePages[page - 1] = {w[2], w[3]};
        } else if (key == "ambience" && w.size() == 2) {
            plan.ambience = w[1];
        } else if (key == "ceiling" && w.size() == 2 && (w[1] == "beams" || w[1] == "cornice")) {
            plan.ceilingBeams = w[1] == "beams";
        } else if (key == "mist" && w.size() == 3) {
            // Written as a negated range so that "nan", which strtod accepts, is refused too: each
            // comparison with it is false.
            if (!number(w[1], plan.mistHeight) || !(plan.mistHeight > 0 && plan.mistHeight < 2))
                return fail("mist needs a height in metres above 0 and below 2");
            if (!number(w[2], plan.mistDensity) || !(plan.mistDensity > 0 && plan.mistDensity <= 5))
                return fail("mist needs a density above 0 and at most 5");
        } else if ((key == "padlock-faces" || key == "screwlock-faces") && w.size() == 2 && w[1].size() == 1) {
            (key == "padlock-faces" ? plan.padlockSide : plan.screwLockSide) = w[1][0];
        } else {
            // Known keys also end here when their word count or fixed choice does not fit, such as
            // marker yes or cell 0.5 m.
            return fail("cannot read \"" + line + "\"");
        }
    }
    if (inMap) return fail("the map has no \"end\"");
    if (plan.map.empty()) return fail("the plan has no map");
    if (plan.scene.empty() || plan.output.empty()) return fail("the plan needs \"scene NAME\" and \"output FILE\"");
    for (int page = 1; page <= 2; ++page)
        if (plan.notePages[page - 1].words.empty())
            return fail("the plan needs \"note-page " + std::to_string(page) + " PICTURE WORDS\"");
    return plan;
}

}  // namespace housegen
