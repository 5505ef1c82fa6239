/*
 * Turns a parsed plan into the text of a scene: a map of characters becomes rooms, doors,
 * furniture, monsters and screen panels, written as JSON with one object to a line. buildHouse
 * makes a Builder for the plan, whose build first reads and checks the map step by step, filling
 * shared tables of rooms, doorways, placed marks and floor blockers, and stops at the first fault
 * with a message. The steps lean on each other's tables, so their order is fixed. Const methods
 * then make the scene objects from those tables, and the printer writes them out. Objects refer to
 * one another by name, so a name spelled in two methods must change in both.
 */
#include "house.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace housegen {

namespace {

using json = nlohmann::ordered_json;

constexpr double pi = 3.14159265358979323846;

// Values written to the scene: a tenth of a millimetre is enough, and keeps
// the file free of rounding noise.
double q(double v) {
    // Four decimals are kept: 0.30000000000000004 comes out as 0.3. A tiny negative such as
    // -0.00003 rounds to -0.0, which compares equal to zero, so the next line can swap it for
    // plain 0.
    const double r = std::round(v * 10000.0) / 10000.0;
    return r == 0 ? 0.0 : r;  // no "-0"
}

// Metres, with x to the east, y up and z to the north. The same type serves for places in the
// world, offsets inside a parent object, sizes and turns in degrees.
struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// The vec helpers pass each number through q, so a position or size written with them is rounded.
// Numbers put straight into a record skip that step and are written as they stand.
json vec(V3 v) { return json::array({q(v.x), q(v.y), q(v.z)}); }
json vec(double x, double y, double z) { return vec(V3{x, y, z}); }
json vec2(double x, double y) { return json::array({q(x), q(y)}); }

// Turning about the vertical by `degrees`, as the engine turns: +z goes to +x at 90.
V3 yawed(V3 v, double degrees) {
    // At 90 degrees c is 0 and s is 1, so (0,0,1) becomes (1,0,0) and (1,0,0) becomes (0,0,-1).
    // Door hinges, locks and the search for a clear view rely on this direction of turn; with the
    // sign flipped they would open and face the wrong way.
    const double a = degrees * pi / 180.0, c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// A rectangle on the ground plane.
struct Area {
    // Needs x0 <= x1 and z0 <= z1. Points on the edge count as inside. A positive margin shrinks
    // the rectangle on all four sides and a negative one grows it, which clearAhead uses to keep a
    // distance from furniture.
    double x0, z0, x1, z1;
    bool contains(double x, double z, double margin = 0) const {
        return x >= x0 + margin && x <= x1 - margin && z >= z0 + margin && z <= z1 - margin;
    }
};

// Distance from a point to the nearest point of a segment. The projection t is clamped so that a
// point beyond an end measures to that end: from (3,4) to the segment (0,0)-(2,0), t is 1.5,
// becomes 1, and the result is the distance to (2,0), about 4.12.
double pointSegment(double px, double pz, double ax, double az, double bx, double bz) {
    const double dx = bx - ax, dz = bz - az, l2 = dx * dx + dz * dz;
    // A segment of no length takes t = 0, which avoids dividing by zero and measures to its one
    // point. checkLinks passes such a segment when it tests a waypoint.
    double t = l2 > 0 ? ((px - ax) * dx + (pz - az) * dz) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), pz - (az + t * dz));
}

// Two segments cross when each has its ends on opposite sides of the other's line. Segments lying
// on one line give zeros throughout and count as not crossing; segmentSegment still finds 0 for
// them when they overlap, through its end distances.
bool segmentsCross(double ax, double az, double bx, double bz, double cx, double cz, double dx, double dz) {
    auto side = [](double ox, double oz, double px, double pz, double rx, double rz) {
        // Twice the signed area of a triangle: the sign tells on which side of the line from o to
        // p the point r lies, and zero means on the line.
        return (px - ox) * (rz - oz) - (pz - oz) * (rx - ox);
    };
    const double d1 = side(cx, cz, dx, dz, ax, az), d2 = side(cx, cz, dx, dz, bx, bz);
    const double d3 = side(ax, az, bx, bz, cx, cz), d4 = side(ax, az, bx, bz, dx, dz);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// If two segments do not cross, their closest pair of points includes an end of one of them, so
// the least of the four end-to-segment distances is the answer.
double segmentSegment(double ax, double az, double bx, double bz, double cx, double cz, double dx, double dz) {
    if (segmentsCross(ax, az, bx, bz, cx, cz, dx, dz)) return 0;
    return std::min({pointSegment(ax, az, cx, cz, dx, dz), pointSegment(bx, bz, cx, cz, dx, dz),
                     pointSegment(cx, cz, ax, az, bx, bz), pointSegment(dx, dz, ax, az, bx, bz)});
}

// Distance from a segment to a rectangle (0 when it touches or crosses it).
double segmentArea(double ax, double az, double bx, double bz, const Area& r) {
    // An end inside the rectangle has to be caught first: a segment lying wholly inside crosses
    // none of the four edges and would otherwise be given a distance above zero.
    if (r.contains(ax, az) || r.contains(bx, bz)) return 0;
    return std::min({segmentSegment(ax, az, bx, bz, r.x0, r.z0, r.x1, r.z0), segmentSegment(ax, az, bx, bz, r.x1, r.z0, r.x1, r.z1),
                     segmentSegment(ax, az, bx, bz, r.x1, r.z1, r.x0, r.z1), segmentSegment(ax, az, bx, bz, r.x0, r.z1, r.x0, r.z0)});
}

// ---- scene pieces ------------------------------------------------------------------

json object(const std::string& name) { return json{{"name", name}}; }

// Fields at their default are left out to keep the scene short: "enabled" appears when false and
// "center" when it differs from zero. The centre is an offset in the object's own space, used to
// lift a box whose object stands at floor level.
json box(V3 size, V3 centre = {}, bool enabled = true) {
    json c{{"type", "BoxCollider"}};
    if (!enabled) c["enabled"] = false;
    if (centre.x != 0 || centre.y != 0 || centre.z != 0) c["center"] = vec(centre);
    c["size"] = vec(size);
    return c;
}

// A cube is written without a "mesh" field, so the scene's reader has to take a renderer that
// names no mesh as a cube.
json mesh(const std::string& shape, const std::string& material) {
    json c{{"type", "MeshRenderer"}};
    if (shape != "cube") c["mesh"] = shape;
    c["material"] = material;
    return c;
}

// Places are in a 1920 by 1080 screen space with y growing upwards, and x, y is the middle of the
// rectangle. Children are given in that same space, not relative to their parent: a panel at (960,
// 540) has its title at (960, 840).
json rect(double x, double y, double w, double h) {
    return json{{"type", "RectTransform"}, {"anchoredPosition", vec2(x, y)}, {"size", vec2(w, h)}};
}

json image(const std::string& sprite, bool enabled = true) {
    json c{{"type", "Image"}};
    if (!enabled) c["enabled"] = false;
    c["sprite"] = sprite;
    return c;
}

// "fontSize" is written even at its default, whereas "enabled" appears when false. The Text record
// goes last in the element's list in label(), and callers that colour it count on that.
json text(const std::string& words, int size = 32, bool enabled = true) {
    json c{{"type", "Text"}};
    if (!enabled) c["enabled"] = false;
    c["text"] = words;
    c["fontSize"] = size;
    return c;
}

// A tool is two pieces of two materials: the hammer's steel head on its
// wooden handle, the screwdriver's red handle on its steel shank. The second
// piece is a child that moves with the first (and with its animator).
json toolMesh(bool hammer) { return mesh(hammer ? "hammer" : "screwdriver", hammer ? "hammer steel" : "red handle"); }
json toolSecondPart(bool hammer) {
    json o{{"name", hammer ? "Hammer Handle" : "Screwdriver Shank"}};
    o["components"] = json::array({mesh(hammer ? "hammer handle" : "screwdriver shank", hammer ? "ash handle" : "hammer steel")});
    return o;
}

// One call a button makes: the name of an object, a component type on it and a handler of that
// component. They are plain strings and nothing here checks that they exist, so a renamed object
// must be renamed in its bindings too.
json binding(const std::string& target, const std::string& component, const std::string& handler) {
    return json{{"target", target}, {"component", component}, {"handler", handler}};
}

// Takes the array of bindings by value and moves it in. A button can be held back in two ways, by
// switching the component off or by leaving it on but not interactable; touchControls uses both.
json button(json bindings, bool interactable = true, bool enabled = true) {
    json c{{"type", "Button"}};
    if (!enabled) c["enabled"] = false;
    if (!interactable) c["interactable"] = false;
    c["onClick"] = std::move(bindings);
    return c;
}

// A directional light has no range, so the value passed for it is dropped; sounds() passes 0 for
// the moon.
json light(const std::string& kind, const std::string& colour, double intensity, double range) {
    json c{{"type", "Light"}, {"kind", kind}, {"color", colour}, {"intensity", q(intensity)}};
    if (kind != "Directional") c["range"] = q(range);
    return c;
}

// The clip's length is written beside its name, and the flags and the volume when they differ from
// the defaults. With playOnAwake on an object that starts inactive, the sound is tied to the
// moment the object is shown.
json audio(const std::string& clip, double length, bool loop, bool playOnAwake, double volume = 1) {
    json c{{"type", "AudioSource"}, {"clip", clip}, {"clipLength", q(length)}};
    if (loop) c["loop"] = true;
    if (playOnAwake) c["playOnAwake"] = true;
    if (volume != 1) c["volume"] = q(volume);
    return c;
}

// The footstep a floor makes, by what it is made of.
json stepsOn(const std::string& floor) {
    // Looks for a word anywhere in the floor's material name, in lower case only. The order
    // decides when two match: "stone tiles" is caught by "tile" and steps as tiles. A name with
    // none of the words, such as "pine", gets the boards.
    auto has = [&](const char* word) { return floor.find(word) != std::string::npos; };
    if (has("tile") || has("linoleum")) return audio("steps on tiles", 0.35, false, false);
    if (has("stone") || has("flag") || has("concrete")) return audio("steps on stone", 0.4, false, false);
    return audio("steps on boards", 0.4, false, false);
}

// The first child turns the absent "children" value from null into an array. The child is taken by
// value, so it must be finished first: a change made to the caller's variable afterwards does not
// reach the tree.
void add(json& parent, json child) { parent["children"].push_back(std::move(child)); }

// ---- printing ----------------------------------------------------------------------

// One value on one line, with a space after every colon and comma.
void inline_(const json& v, std::string& out) {
    // Calls itself for nested objects and arrays. The json type here is the ordered one, so fields
    // come out in the order they were put in, and the same plan gives the same text.
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : v.items()) {
            if (!first) out += ", ";
            first = false;
            // dump() on the key adds the quotes and escapes what needs escaping, which pasting the
            // raw string would not do.
            out += json(key).dump();
            out += ": ";
            inline_(value, out);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            inline_(v[i], out);
        }
        out += ']';
    } else {
        out += v.dump();
    }
}

// A scene object on its own line, its children below it, one deeper.
void printObject(const json& o, int depth, std::string& out) {
    // Indents by two spaces a level and writes no newline at the end, so the caller can put ",\n"
    // or "]" after it.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += '{';
    bool first = true;
    for (const auto& [key, value] : o.items()) {
        // The children are held back and printed last, wherever they were put in, so that an
        // object's own fields stay together on its first line.
        if (key == "children") continue;
        if (!first) out += ", ";
        first = false;
        out += json(key).dump();
        out += ": ";
        inline_(value, out);
    }
    if (o.contains("children") && !o["children"].empty()) {
        // Starts with a comma on the footing that a field has already been written. Objects made
        // with object() have their name first, and one built by hand needs at least one field
        // besides its children.
        out += ", \"children\": [\n";
        const json& children = o["children"];
        for (std::size_t i = 0; i < children.size(); ++i) {
            printObject(children[i], depth + 1, out);
            // The closing bracket follows the last child directly, on the same line, so a chain of
            // last children ends in a run such as "}]}]}".
            out += i + 1 < children.size() ? ",\n" : "]";
        }
    }
    out += '}';
}

// ---- the house ---------------------------------------------------------------------

class Builder {
public:
    // Holds a reference to the plan, which must outlive the builder. The map needs at least one
    // row, and its rows must be as long as the first: cols_ comes from that row and at() checks
    // columns against it.
    explicit Builder(const Plan& plan) : p_(plan), rows_(static_cast<int>(plan.map.size())),
                                         cols_(static_cast<int>(plan.map.front().size())) {}

    // Returns the scene's text, or nothing with the plan's file name and the first fault in error.
    // Use a builder once: the tables are not emptied between calls, so a second build would report
    // the rooms as marked twice.
    std::optional<std::string> build(std::string& error) {
        // Each step reads what earlier ones filled. Doorways need the room of each square, marks
        // need the rooms for the patrols, hanging the doors needs the furniture's footprints from
        // the marks, and the last two checks need the doorways' names and the pieces. The chain
        // stops at the first false, so a later step does not run on half-filled tables.
        if (!readRooms() || !readDoors() || !readMarks() || !placeDoors() || !checkLinks() || !checkPieces()) {
            error = p_.file + ": " + error_;
            return std::nullopt;
        }
        // The objects appear in the scene in the order they are pushed here. Methods that make
        // several top-level objects return a vector; the loops move its elements out, which works
        // because the returned vector lives until its loop ends.
        json objects = json::array();
        objects.push_back(controller());
        objects.push_back(player());
        objects.push_back(house());
        objects.push_back(navigation());
        for (json& o : objectives()) objects.push_back(std::move(o));
        for (json& o : finale()) objects.push_back(std::move(o));
        objects.push_back(furniture());
        objects.push_back(dressing());
        objects.push_back(monsters());
        objects.push_back(caughtScenes());
        objects.push_back(jumpScares());
        for (json& o : toolAnimations()) objects.push_back(std::move(o));
        for (json& o : sounds()) objects.push_back(std::move(o));
        objects.push_back(touchControls());
        objects.push_back(hud());
        objects.push_back(panels());
        objects.push_back(kit());
        if (!error_.empty()) {
            error = p_.file + ": " + error_;
            return std::nullopt;
        }

        std::string out = "{\"objects\": [\n";
        // Top-level objects are printed at depth 1. The last one gets a newline without a comma,
        // since JSON allows no trailing comma.
        for (std::size_t i = 0; i < objects.size(); ++i) {
            printObject(objects[i], 1, out);
            out += i + 1 < objects.size() ? ",\n" : "\n";
        }
        out += "]}\n";
        return out;
    }

private:
    // The room's rectangle in map squares, with both ends included: r0 is the northmost row and r1
    // the southmost. The pointer leads into the plan's legend.
    struct RoomArea {
        const Room* room;
        int r0, r1, c0, c1;
        int wr, wc;  // the letter's square: the room's waypoint
    };
    // A run of equal door squares, both ends included. readDoors fills the squares, the two rooms
    // and the name; placeDoors fills the rest later, so nothing before it may read the width or
    // the hinge.
    struct Doorway {
        char symbol;
        int r0, r1, c0, c1;
        bool alongX;     // the run goes along x: the door stands in a wall running east-west
        char a, b;       // the rooms on either side: north or west first
        std::string name;  // the door panel (or the doorway, when it has none)
        // The hinge's place, its turn when shut and the angle that opens it. An open doorway gets
        // a width but no hinge, and keeps these defaults.
        double hingeX = 0, hingeZ = 0, hingeYaw = 0, openAngle = 90, width = 0;
    };
    // A legend mark found in the map. The count runs per kind and not per symbol, so two symbols
    // that both mean a battery become Battery 1 and Battery 2.
    struct Placed {
        const Mark* mark;
        int r, c;
        int count;  // 1 for the first of its kind, 2 for the second...
    };

    // ---- reading the map ----------------------------------------------------------

    char at(int r, int c) const {
        // Everything beyond the map reads as wall. Because of this the flood fill, the door runs
        // and the wall runs can look one square past the edge without checks of their own.
        if (r < 0 || c < 0 || r >= rows_ || c >= cols_) return '#';
        return p_.map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    }
    // 'D' is a plain door, ':' an opening without a panel, and '1' to '4' are the doors that each
    // stand once in a house. '1' and '2' carry the locks, while '3' and '4' have their own buttons
    // on the screen.
    static bool isDoor(char ch) { return ch == 'D' || ch == ':' || (ch >= '1' && ch <= '4'); }
    // Whatever is neither wall, blank nor door is floor, marks included: a table's symbol stands
    // on a floor square and belongs to the room round it.
    bool isFloor(char ch) const { return ch != '#' && ch != ' ' && !isDoor(ch); }
    // The middle of a column: with cells of 0.5, column 0 lies at 0.25. It takes a double, so a
    // place between two squares could be asked for as well.
    double x(double c) const { return (c + 0.5) * p_.cell; }
    // Rows count from the north while z grows to the north, so the row is turned round: with 10
    // rows of 0.5, row 0 lies at 4.75 and row 9 at 0.25.
    double z(double r) const { return (rows_ - r - 0.5) * p_.cell; }
    // Messages count from 1, as an editor does: the square at(3, 15) is reported as "map row 4,
    // column 16".
    std::string where(int r, int c) const {
        return "map row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1);
    }
    // Keeps the first message, as a later one may just follow from it, and returns false so that a
    // check can fail and leave in one statement.
    bool fail(const std::string& what) {
        if (error_.empty()) error_ = what;
        return false;
    }

    // Every floor square belongs to the room whose letter it can reach; rooms are rectangles.
    bool readRooms() {
        // Scans for lower-case letters and flood-fills the floor from each, writing the letter
        // into roomOf_. A value of 0 means no room, which stays so for walls, doors and blanks;
        // readDoors relies on that to tell whether a room lies next to a doorway.
        roomOf_.assign(static_cast<std::size_t>(rows_), std::vector<char>(static_cast<std::size_t>(cols_), 0));
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < cols_; ++c) {
                const char ch = at(r, c);
                if (!std::islower(static_cast<unsigned char>(ch))) continue;
                auto it = p_.rooms.find(ch);
                if (it == p_.rooms.end()) return fail(where(r, c) + ": room '" + std::string(1, ch) + "' is not in the legend");
                // A room's letter may stand in the map once, since its square is the waypoint. A
                // second one in the same room has been filled already, but the scan still comes to
                // it and stops here.
                if (areas_.count(ch)) return fail("room '" + std::string(1, ch) + "' is marked twice in the map");
                // The area starts as the letter's own square and grows with the fill. The last two
                // numbers keep that square, because the waypoint must stay on the letter and not
                // move to the room's middle.
                RoomArea area{&it->second, r, r, c, c, r, c};
                std::vector<std::pair<int, int>> stack{{r, c}};
                int count = 0;
                while (!stack.empty()) {
                    auto [rr, cc] = stack.back();
                    stack.pop_back();
                    // The floor test must come first: off the map at() gives a wall, so the
                    // negative or too large index never reaches roomOf_. The second half drops
                    // squares already filled, which is what brings the loop to an end.
                    if (!isFloor(at(rr, cc)) || roomOf_[rr][cc]) continue;
                    const char other = at(rr, cc);
                    // Meeting another room's letter means that no wall or door parts the two. The
                    // same letter again passes here and is caught later by the scan.
                    if (std::islower(static_cast<unsigned char>(other)) && other != ch)
                        return fail("rooms '" + std::string(1, ch) + "' and '" + std::string(1, other) + "' run into each other");
                    roomOf_[rr][cc] = ch;
                    ++count;
                    area.r0 = std::min(area.r0, rr);
                    area.r1 = std::max(area.r1, rr);
                    area.c0 = std::min(area.c0, cc);
                    area.c1 = std::max(area.c1, cc);
                    stack.push_back({rr + 1, cc});
                    stack.push_back({rr - 1, cc});
                    stack.push_back({rr, cc + 1});
                    stack.push_back({rr, cc - 1});
                }
                // The squares filled must be as many as the bounding rectangle holds. An L of 3
                // squares spans 2 by 2, and 3 is not 4. The rest of the builder treats a room as
                // one rectangle with four straight walls, so other shapes have to stop here.
                if (count != (area.r1 - area.r0 + 1) * (area.c1 - area.c0 + 1))
                    return fail("room '" + std::string(1, ch) + "' is not a rectangle");
                areas_.emplace(ch, area);
            }
        }
        // Floor that no fill has reached lies in a space without a letter. It would get no floor
        // slab and no ceiling, so it is refused. After this check a mark's square is sure to have
        // a room in roomOf_.
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c)
                if (isFloor(at(r, c)) && !roomOf_[r][c]) return fail(where(r, c) + ": floor that belongs to no room");
        // The other way round: a room in the legend must also be drawn, so later steps can look up
        // a legend room in areas_ with at().
        for (const auto& [letter, room] : p_.rooms)
            if (!areas_.count(letter)) return fail("room '" + std::string(1, letter) + "' is not in the map");
        return true;
    }

    // The room's outer edges in metres. The last row gives the smaller z, as rows run south. With
    // 10 rows of 0.5, rows 1 to 4 and columns 1 to 6 give x from 0.5 to 3.5 and z from 2.5 to 4.5,
    // which is 6 by 4 squares.
    Area areaOf(char room) const {
        const RoomArea& a = areas_.at(room);
        return {a.c0 * p_.cell, (rows_ - a.r1 - 1) * p_.cell, (a.c1 + 1) * p_.cell, (rows_ - a.r0) * p_.cell};
    }
    // On the floor, in the middle of the square where the room's letter stands. Moving the letter
    // in the map moves the monsters' ways and the place where a catch is shown.
    V3 waypointOf(char room) const {
        const RoomArea& a = areas_.at(room);
        return {x(a.wc), 0, z(a.wr)};
    }

    bool readDoors() {
        // Marks the squares of a run once it has been measured, so that a door of three squares is
        // read as one doorway and not three.
        std::vector<std::vector<bool>> seen(static_cast<std::size_t>(rows_), std::vector<bool>(static_cast<std::size_t>(cols_)));
        std::map<std::string, int> names;
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < cols_; ++c) {
                const char ch = at(r, c);
                if (!isDoor(ch) || seen[r][c]) continue;
                // The scan meets a run at its north-west end, so it can grow to the east and the
                // south alone. The loops follow the same symbol, so a ':' beside a 'D' starts a
                // doorway of its own.
                Doorway d{ch, r, r, c, c, true, 0, 0, ""};
                while (at(r, d.c1 + 1) == ch) ++d.c1;
                while (at(d.r1 + 1, c) == ch) ++d.r1;
                if (d.c1 > c && d.r1 > r) return fail(where(r, c) + ": a doorway is one square deep");
                for (int rr = d.r0; rr <= d.r1; ++rr)
                    for (int cc = d.c0; cc <= d.c1; ++cc) seen[rr][cc] = true;
                // The room letters next to the run, or 0 where there is none. On row 0 the max
                // keeps the index valid by reading the row itself; the test for r > 0 below then
                // keeps that value from counting as a northern room.
                const char north = roomOf_[std::max(r - 1, 0)][c], south = r + 1 < rows_ ? roomOf_[d.r1 + 1][c] : 0;
                const char west = c > 0 ? roomOf_[r][c - 1] : 0, east = d.c1 + 1 < cols_ ? roomOf_[r][d.c1 + 1] : 0;
                // Rooms to the north and south mean that the wall runs east-west. Side a is the
                // north or the west one: frontOf, the door's name and the door frames in
                // dressing() depend on that order.
                if (north && south && r > 0) {
                    d.alongX = true;
                    d.a = north;
                    d.b = south;
                } else if (west && east) {
                    d.alongX = false;
                    d.a = west;
                    d.b = east;
                } else {
                    // A door in the outer wall ends here, as there is a room on one side alone.
                    return fail(where(r, c) + ": a doorway needs a room on either side");
                }
                // With rooms to the north and south the run may not reach over several rows, which
                // would make a tunnel instead of an opening in a wall one square thick. The next
                // line says the same for the other direction.
                if (d.alongX && d.r1 != d.r0) return fail(where(r, c) + ": a doorway runs along its wall");
                if (!d.alongX && d.c1 != d.c0) return fail(where(r, c) + ": a doorway runs along its wall");
                // A door hangs in its wall: another doorway or floor at an end leaves it nothing to stand in.
                const bool walled = d.alongX ? at(r, d.c0 - 1) == '#' && at(r, d.c1 + 1) == '#'
                                             : at(d.r0 - 1, c) == '#' && at(d.r1 + 1, c) == '#';
                // A run that borders on another doorway fails here: a door with ':' directly at
                // its end has no wall square to hang from on that side.
                if (!walled) return fail(where(r, c) + ": a doorway needs a wall at either end");
                // The two rooms were read at one place of the run, so the rest is checked square
                // by square. An opening that is half on one room and half on its neighbour would
                // otherwise link the wrong rooms.
                for (int rr = d.r0; rr <= d.r1; ++rr) {
                    for (int cc = d.c0; cc <= d.c1; ++cc) {
                        const bool ok = d.alongX ? roomOf_[rr - 1][cc] == d.a && rr + 1 < rows_ && roomOf_[rr + 1][cc] == d.b
                                                 : roomOf_[rr][cc - 1] == d.a && cc + 1 < cols_ && roomOf_[rr][cc + 1] == d.b;
                        if (!ok) return fail(where(rr, cc) + ": the doorway's squares do not all join the same two rooms");
                    }
                }
                // Named after its rooms, as in "Door Hall-Kitchen", with the north or west room
                // first. The locked doors have fixed names instead.
                const std::string pair = p_.rooms.at(d.a).name + "-" + p_.rooms.at(d.b).name;
                if (ch == '1') d.name = "My_Door1";
                else if (ch == '2') d.name = "My_Door2";
                else d.name = (ch == ':' ? "Doorway " : "Door ") + pair;
                // The count is kept under the plain name, so the first doorway between two rooms
                // keeps it and the next gets " 2". Names must differ because bindings, hinges and
                // waypoints find a door by its name.
                if (int n = ++names[d.name]; n > 1) d.name += " " + std::to_string(n);
                doors_.push_back(d);
            }
        }
        // special() and touchControls() take what they find for these symbols without checking, so
        // exactly one of each has to exist before anything is built.
        for (char special : {'1', '2', '3', '4'}) {
            const auto n = std::count_if(doors_.begin(), doors_.end(), [&](const Doorway& d) { return d.symbol == special; });
            if (n != 1) return fail(std::string("the map needs exactly one door '") + special + "', it has " + std::to_string(n));
        }
        if (!p_.rooms.count(p_.padlockSide) || !p_.rooms.count(p_.screwLockSide))
            return fail("the legend needs \"padlock-faces ROOM\" and \"screwlock-faces ROOM\"");
        // The side a lock faces must be one of the rooms its door joins: lockPlace picks the
        // door's face by the direction to that room, which would mean little for a room elsewhere.
        for (const Doorway& d : doors_) {
            if (d.symbol == '1' && d.a != p_.padlockSide && d.b != p_.padlockSide)
                return fail("the padlock faces a room that door 1 does not join");
            if (d.symbol == '2' && d.a != p_.screwLockSide && d.b != p_.screwLockSide)
                return fail("the screw lock faces a room that door 2 does not join");
        }
        return true;
    }

    // Fills placed_ and blockers_. It scans row by row from the north-west, so that is also the
    // order in which pieces of one kind are numbered.
    bool readMarks() {
        std::map<std::string, int> counts;
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < cols_; ++c) {
                const char ch = at(r, c);
                if (ch == '.' || ch == '#' || ch == ' ' || isDoor(ch) || std::islower(static_cast<unsigned char>(ch))) continue;
                auto it = p_.marks.find(ch);
                if (it == p_.marks.end()) return fail(where(r, c) + ": '" + std::string(1, ch) + "' is not in the legend");
                const Mark& m = it->second;
                // These four kinds may use one symbol many times. The others stand for a single
                // thing that other objects ask for by name, so their symbol may appear once.
                const bool furniture = m.kind == "table" || m.kind == "bed" || m.kind == "drawers" || m.kind == "wardrobe";
                // One map keeps two counts: under the bare symbol and, below, under "kind " plus
                // the kind. The prefix keeps the two sorts of key apart, as a symbol is a single
                // character.
                const int n = ++counts[std::string(1, ch)];
                if (!furniture && n > 1) return fail("mark '" + std::string(1, ch) + "' stands in the map more than once");
                placed_.push_back({&m, r, c, ++counts["kind " + m.kind]});
            }
        }
        // A legend mark missing from the map is refused as well, so an unused legend line is not
        // passed over in silence.
        for (const auto& [symbol, mark] : p_.marks)
            if (!counts.count(std::string(1, symbol))) return fail("mark '" + std::string(1, symbol) + "' is not in the map");
        // Looks for a mark of this kind and number, with 0 for kinds that carry no number. What is
        // required here is what the builders later fetch with find() and use without checking for
        // null; a new use of that sort needs a line below.
        auto need = [&](const std::string& kind, int number) {
            for (const Placed& pl : placed_)
                if (pl.mark->kind == kind && pl.mark->number == number) return true;
            return fail("the map needs a " + kind + (number ? " " + std::to_string(number) : std::string()));
        };
        for (int n = 1; n <= 5; ++n)
            if (!need("objective", n) || !need("monster", n)) return false;
        for (int n = 1; n <= 3; ++n)
            if (!need("scare", n)) return false;
        for (const char* kind : {"player", "note", "treasure", "boy", "endview"})
            if (!need(kind, 0)) return false;
        // Monsters walk from room to room, so each of the five needs at least one room, and each
        // letter must be a room of the map: monsters() turns the letters into waypoint names.
        for (int n = 1; n <= 5; ++n) {
            auto it = p_.patrols.find(n);
            if (it == p_.patrols.end() || it->second.empty()) return fail("monster " + std::to_string(n) + " has no patrol");
            for (char room : it->second)
                if (!areas_.count(room)) return fail("monster " + std::to_string(n) + " patrols room '" + room + "', which is not in the map");
        }
        // Gathers the floor taken up by pieces. Doors, ways and set dressing are measured against
        // this list, so it has to be complete before placeDoors runs.
        for (const Placed& pl : placed_)
            if (pieceOf(*pl.mark).w > 0) blockers_.push_back(footprint(pl));
        return true;
    }

    // The first match, or null. The pointer leads into placed_, which no longer grows once
    // readMarks is done. With two marks of the same kind and number, the one further north is
    // found, or further west in the same row.
    const Placed* find(const std::string& kind, int number = 0) const {
        for (const Placed& pl : placed_)
            if (pl.mark->kind == kind && pl.mark->number == number) return &pl;
        return nullptr;
    }
    V3 centreOf(const Placed& pl) const { return {x(pl.c), 0, z(pl.r)}; }

    // What stands at a mark, and the space it takes on the floor.
    struct Piece {
        // Width along x, height, and depth along z, for a piece that faces 0 degrees. A width of 0
        // means that the mark takes no floor, and the checks skip it.
        double w, h, d;
    };
    // Table, bed, drawers and wardrobe get their colliders from these numbers. The treasure box,
    // the boy and the side tables repeat theirs where they are built, so a change here must be
    // made there too, or the checks measure another size than the player meets.
    static Piece pieceOf(const Mark& m) {
        if (m.kind == "table") return {1.4, 0.75, 0.8};
        if (m.kind == "bed") return {1.4, 0.6, 2.0};
        if (m.kind == "drawers") return {1.0, 0.9, 0.5};
        if (m.kind == "wardrobe") return {1.2, 2.0, 0.6};
        if (m.kind == "treasure") return {1.0, 0.7, 0.6};
        if (m.kind == "boy") return {0.4, 1.3, 0.3};
        if (m.kind == "objective" || m.kind == "note" || m.kind == "battery") return {0.6, 0.9, 0.6};
        return {0, 0, 0};  // the player, monsters, scares and the end view take no floor
    }
    Area footprint(const Placed& pl) const {
        // At 90 or 270 degrees width and depth change places: a bed facing 90 takes 2.0 along x
        // and 1.4 along z. The rectangle is exact for quarter turns, as it cannot lie aslant.
        const Piece s = pieceOf(*pl.mark);
        const bool across = std::fmod(pl.mark->facing, 180.0) != 0;
        const double w = across ? s.d : s.w, d = across ? s.w : s.d;
        const V3 c = centreOf(pl);
        return {c.x - w / 2, c.z - d / 2, c.x + w / 2, c.z + d / 2};
    }

    // ---- doors and the monsters' ways -------------------------------------------------

    V3 doorCentre(const Doorway& d) const { return {(x(d.c0) + x(d.c1)) / 2, 0, (z(d.r0) + z(d.r1)) / 2}; }

    // Where a walker stands in front of a doorway in one of its two rooms:
    // square to the opening and far enough out to pass the jambs, so that the
    // way through is straight however the room lies.
    static constexpr double frontDistance = 0.75;  // metres out from the wall's face
    V3 frontOf(const Doorway& d, char room) const {
        const V3 c = doorCentre(d);
        // Measured from the middle of the wall, which is one cell thick: with cells of 0.5 the
        // place is 0.25 + 0.75 = 1.0 from the doorway's centre. Side a lies to the north, where z
        // grows, or to the west, where x falls, hence the opposite signs in the next line.
        const double out = (p_.cell / 2 + frontDistance) * (room == d.a ? 1 : -1);  // a is the north or west room
        return d.alongX ? V3{c.x, 0, c.z + out} : V3{c.x - out, 0, c.z};
    }

    // The straight lines the monsters walk: from each room's waypoint to the
    // front of each of its doorways, and through each doorway from front to front.
    struct Line {
        V3 from, to;
        std::string what;  // for messages
    };
    // Three lines for a doorway: one from either room's waypoint to its front, and one straight
    // through. They are the same connections that navigation() writes as links, so what is kept
    // free here is what the monsters can walk.
    std::vector<Line> ways() const {
        std::vector<Line> out;
        for (const Doorway& d : doors_) {
            for (char room : {d.a, d.b})
                out.push_back({waypointOf(room), frontOf(d, room), "the way from room '" + std::string(1, room) + "' to \"" + d.name + "\""});
            out.push_back({frontOf(d, d.a), frontOf(d, d.b), "the way through \"" + d.name + "\""});
        }
        return out;
    }

    // Each door is hung on the side and swung the way that keeps it, open,
    // out of the monsters' ways and inside a room.
    bool placeDoors() {
        // The standing place in front of a doorway must be 0.45 inside the room. The monsters'
        // radius is 0.4, so this leaves them 5 cm from the walls. A room too shallow for that is
        // refused for each of its doorways, open ones included.
        for (Doorway& d : doors_) {
            for (char room : {d.a, d.b}) {
                const V3 f = frontOf(d, room);
                if (!areaOf(room).contains(f.x, f.z, 0.45))
                    return fail("room '" + std::string(1, room) + "' has no room to stand in front of \"" + d.name + "\"");
            }
        }
        // The ways depend on the rooms and the openings and not on how the doors hang, so they are
        // worked out once before the loop changes the doors.
        const std::vector<Line> lines = ways();
        for (Doorway& d : doors_) {
            const V3 centre = doorCentre(d);
            // Three squares of 0.5 make a door 1.5 wide. The width is set for open doorways too,
            // as the lintel, the threshold, the door frame and the gaps in the skirting need it.
            d.width = (d.alongX ? d.c1 - d.c0 + 1 : d.r1 - d.r0 + 1) * p_.cell;
            if (d.symbol == ':') continue;
            struct Hang {
                double hx, hz, yaw;
            };
            const double half = d.width / 2;
            // The two jambs where the hinge can stand, each with the turn that lays the shut panel
            // across the opening. The panel reaches along the hinge's own +x: from the west jamb
            // at 0, from the east at 180, from the south at -90 and from the north at 90.
            std::vector<Hang> hangs = d.alongX ? std::vector<Hang>{{centre.x - half, centre.z, 0}, {centre.x + half, centre.z, 180}}
                                               : std::vector<Hang>{{centre.x, centre.z - half, -90}, {centre.x, centre.z + half, 90}};
            bool placed = false;
            for (const Hang& h : hangs) {
                // Tries both swings at the first jamb and then at the second, and takes the first
                // that fits, so the same plan hangs its doors the same way each time.
                for (double angle : {90.0, -90.0}) {
                    // The direction of the open panel and, from it, its free edge. With a hinge at
                    // (4, 3), yaw 0, a width of 1.5 and an angle of 90, the panel points to -z and
                    // its edge comes to (4, 1.5).
                    const V3 dir = yawed({1, 0, 0}, h.yaw + angle);
                    const double ex = h.hx + dir.x * d.width, ez = h.hz + dir.z * d.width;
                    // The free edge has to end inside one of the two rooms, 5 cm clear of the
                    // walls, or the open door would stand in a wall.
                    const bool inRoom = areaOf(d.a).contains(ex, ez, 0.05) || areaOf(d.b).contains(ex, ez, 0.05);
                    bool clear = inRoom;
                    // The open panel, taken as a line, must keep 0.5 from the monsters' ways. One
                    // of them runs down the middle of this very opening, so a door narrower than 1
                    // m cannot be hung at all; one of 1.5 leaves 0.75.
                    for (const Line& l : lines)
                        if (segmentSegment(h.hx, h.hz, ex, ez, l.from.x, l.from.z, l.to.x, l.to.z) < 0.5) clear = false;
                    // Furniture has to stay 5 cm off the open panel; it may come closer than a
                    // monster's way because it does not move.
                    for (const Area& b : blockers_)
                        if (segmentArea(h.hx, h.hz, ex, ez, b) < 0.05) clear = false;
                    if (!clear) continue;
                    d.hingeX = h.hx;
                    d.hingeZ = h.hz;
                    d.hingeYaw = h.yaw;
                    d.openAngle = angle;
                    placed = true;
                    break;
                }
                if (placed) break;
            }
            if (!placed) return fail("door \"" + d.name + "\" cannot swing open without standing in a way through it");
        }
        return true;
    }

    // Nothing may stand in the monsters' ways, nor within a hand's breadth
    // more than their reach; nor on a room's waypoint.
    bool checkLinks() {
        // Measures each piece on the floor against each way. The limit of 0.45 is the monsters'
        // radius of 0.4 plus 5 cm, so a change to the radius in monsters() asks for a change here.
        for (const Line& l : ways()) {
            for (const Placed& pl : placed_) {
                if (pieceOf(*pl.mark).w == 0) continue;
                if (segmentArea(l.from.x, l.from.z, l.to.x, l.to.z, footprint(pl)) < 0.45)
                    return fail(l.what + " runs into the " + pl.mark->kind + " at " + where(pl.r, pl.c));
            }
        }
        // A room with a doorway has ways that start at its waypoint, so the loop above covers it
        // already. This one also covers a room that no doorway opens into. The waypoint is passed
        // as a segment of no length.
        for (const auto& [letter, area] : areas_) {
            const V3 w = waypointOf(letter);
            for (const Area& b : blockers_)
                if (segmentArea(w.x, w.z, w.x, w.z, b) < 0.45)
                    return fail("something stands on room '" + std::string(1, letter) + "''s waypoint");
        }
        return true;
    }

    // What stands on the floor stays in its room: a piece set against a wall
    // may sink the back of its carcass into the plaster by a few centimetres,
    // never so far that the wall cuts through its top or its legs.
    bool checkPieces() {
        // How far a piece may reach into a wall, in metres.
        constexpr double plaster = 0.06;
        for (const Placed& pl : placed_) {
            if (pieceOf(*pl.mark).w == 0) continue;
            const V3 c = centreOf(pl);
            const Area f = footprint(pl);
            for (const auto& entry : areas_) {
                const Area a = areaOf(entry.first);
                // The piece belongs to the room that holds its centre; the other rooms are passed
                // over.
                if (!a.contains(c.x, c.z)) continue;
                // How far the footprint sticks out on each of the four sides, and the worst of
                // them; it is negative when the piece stands free. A table 0.8 deep with its
                // centre 0.25 from the wall reaches 0.4 - 0.25 = 0.15 into it and is reported as
                // 15 cm.
                const double into = std::max({a.x0 - f.x0, a.z0 - f.z0, f.x1 - a.x1, f.z1 - a.z1});
                if (into > plaster)
                    return fail("the " + pl.mark->kind + " at " + where(pl.r, pl.c) + " stands " +
                                std::to_string(static_cast<int>(std::lround(into * 100))) + " cm into a wall of room '" +
                                std::string(1, entry.first) + "'");
            }
        }
        return true;
    }

    std::string roomName(char letter) const { return p_.rooms.at(letter).name; }
    std::string waypointName(char room) const { return "WP " + roomName(room); }
    // The waypoint in front of a doorway in one room. Both the links and the waypoint objects take
    // their names from these two helpers, so they match; a name typed by hand elsewhere would not
    // follow a change.
    std::string waypointName(const Doorway& d, char room) const { return "WP " + roomName(room) + " at " + d.name; }

    // ---- the objects -------------------------------------------------------------------

    json controller() const {
        // A record of names: each must match an object built by another method here. Level 5
        // points to "Level5" and not to "k5", because that holder wakes the last key and the
        // letter together.
        json c{{"type", "raycastscript"},
               {"Empty", "EndView"},
               {"finish", json::array()},
               {"gamepad", "GamePad"},
               {"key1", "k1"},
               {"key2", "k2"},
               {"key3", "k3"},
               {"key4", "k4"},
               {"key5", "Level5"},
               {"script", "UI"},
               {"BATTERY", json::array()},
               {"enemies", json::array()},
               {"jumpscare", json::array()},
               {"Hammeranimation", "HammerStrike"},
               {"scredriveranimation", "ScrewdriverTurn"}};
        // The lists are filled in level order, so the first entry belongs to level 1. The monsters
        // all have the same object name, so each is given by its path through its own lair.
        for (int n = 1; n <= 5; ++n) {
            c["finish"].push_back("Caught " + std::to_string(n));
            c["enemies"].push_back("Lair " + std::to_string(n) + "/vEnemyAI_Mobile");
        }
        // The numbers follow Placed::count, as furniture() does when it names the batteries, so
        // the two lists agree.
        for (const Placed& pl : placed_)
            if (pl.mark->kind == "battery") c["BATTERY"].push_back("Battery " + std::to_string(pl.count));
        for (int n = 1; n <= 3; ++n) c["jumpscare"].push_back("JumpScare " + std::to_string(n));
        json o = object("GameController");
        o["tag"] = "GameController";
        o["components"] = json::array({c});
        return o;
    }

    // The player, with the camera as a child and the flashlight as a child of the camera, so that
    // the torch follows the view as well as the body.
    json player() const {
        const Placed& at = *find("player");
        json o = object("Player");
        o["tag"] = "Player";
        o["position"] = vec(centreOf(at));
        o["rotation"] = vec(0, at.mark->facing, 0);
        o["components"] = json::array({json{{"type", "FirstPersonController"},
                                            {"camera", "First Person Camera"},
                                            {"walkSpeed", 2.5},
                                            {"lookSpeed", 2},
                                            {"radius", 0.3},
                                            {"height", 1.8},
                                            {"stepHeight", 0.35},
                                            {"carried", "Flashlight"}},
                                       json{{"type", "Footsteps"}, {"stride", 1.3}}});
        // This view, the caught views and the closing view all carry the MainCamera tag. The
        // others hang under objects that start inactive, so at the start of the level this is the
        // one in use.
        json eye = object("First Person Camera");
        eye["tag"] = "MainCamera";
        eye["position"] = vec(0, 1.6, 0);
        eye["components"] = json::array({json{{"type", "Camera"}, {"fieldOfView", 65}, {"nearClip", 0.1}, {"farClip", 60}},
                                         json{{"type", "PlayerRay"},
                                              {"reach", 2.5},
                                              {"pointer", "Pointer"},
                                              {"standardIcon", "ui/dot"},
                                              {"interactIcon", "ui/hand"},
                                              {"hint", "Hint"}}});
        json torch = object("Flashlight");
        // Held at the lower right of the view, where a right hand carries it.
        torch["position"] = vec(0.2, -0.2, 0.42);
        torch["rotation"] = vec(-5.5, -5.5, 0);  // aimed in, to meet the middle of the view two steps on
        // The display, life text, gauge, icon, count and message named here are elements that
        // hud() makes. The five sprites run from empty to full, and the HUD starts with number 4
        // to go with its "100%".
        torch["components"] = json::array({json{{"type", "FlashlightBatteryManager"},
                                                {"batteryDisplay", "BatteryDisplay"},
                                                {"lifeText", "BatteryLife"},
                                                {"drainPeriod", 8},
                                                {"lightObject", "Flashlight Beam"},
                                                {"batteryImage", "BatteryGauge"},
                                                {"batterySprites", json::array({"ui/battery 0", "ui/battery 1", "ui/battery 2",
                                                                                "ui/battery 3", "ui/battery 4"})},
                                                {"storedBatteries", true},
                                                {"batteryIcon", "BatteryIcon"},
                                                {"batteryLabel", "BatteryCount"},
                                                {"hand", "Hand"},
                                                {"switchTime", 0.5},
                                                {"noBatteriesMessage", "NoBatteries"},
                                                {"messageTime", 2},
                                                {"batterySound", "Battery Slot"}},
                                           mesh("flashlight", "torch metal"), audio("flashlight click", 0.15, false, false)});
        // The torch has an audio source for its click already, so the sound of changing a battery
        // gets an object of its own, which "batterySound" names.
        json slot = object("Battery Slot");
        slot["components"] = json::array({audio("battery click", 0.4, false, false)});
        add(torch, std::move(slot));
        json beam = object("Flashlight Beam");
        beam["position"] = vec(0, 0, 0.15);
        beam["components"] = json::array({json{{"type", "Light"}, {"kind", "Spot"}, {"color", "#fff2d0"}, {"intensity", 1.4},
                                               {"range", 14}, {"spotAngle", 45}}});
        json hand = object("Hand");
        hand["position"] = vec(0, -0.05, -0.1);
        hand["components"] = json::array({json{{"type", "Animator"}, {"states", json::array({"idle", "switch"})}, {"defaultState", "idle"}},
                                          mesh("hand", "skin")});
        // The pieces are joined from the inside out: add() stores a copy, so the beam and hand
        // must be in the torch before the torch goes into the camera, and the camera into the
        // player.
        add(torch, beam);
        add(torch, hand);
        add(eye, torch);
        add(o, eye);
        return o;
    }

    json house() const {
        json o = object("House");
        json walls = object("Walls");
        int wallCount = 0;
        // Adds a box with a collider and a mesh to the Walls object. It writes into walls by
        // reference, so the last call has to come before walls is moved into the house below.
        auto wall = [&](const std::string& name, V3 centre, V3 size, const std::string& material) {
            json w = object(name);
            w["position"] = vec(centre);
            w["components"] = json::array({box(size), mesh("cube", material)});
            add(walls, std::move(w));
        };
        // Runs of wall squares, merged row over row into the fewest boxes.
        struct Run {
            int c0, c1, r0, r1;
        };
        // Runs in open reach down to the row above and may still grow; those in done are finished.
        std::vector<Run> open, done;
        // For a room ringed by wall, drawn as "####", "#..#", "#..#", "####", the first row is one
        // run, the two side squares grow over two rows, and the last row is one more: four boxes
        // instead of twelve.
        for (int r = 0; r < rows_; ++r) {
            std::vector<Run> row;
            for (int c = 0; c < cols_; ++c) {
                if (at(r, c) != '#') continue;
                int c1 = c;
                while (c1 + 1 < cols_ && at(r, c1 + 1) == '#') ++c1;
                row.push_back({c, c1, r, r});
                c = c1;
            }
            std::vector<Run> next;
            for (Run& run : row) {
                // A run goes on growing if the row above has one with exactly the same first and
                // last column. It is taken out of open then, so what remains there after the row
                // has come to its end.
                auto it = std::find_if(open.begin(), open.end(), [&](const Run& o) { return o.c0 == run.c0 && o.c1 == run.c1; });
                if (it != open.end()) {
                    it->r1 = r;
                    next.push_back(*it);
                    open.erase(it);
                } else {
                    next.push_back(run);
                }
            }
            for (const Run& o : open) done.push_back(o);
            open = std::move(next);
        }
        for (const Run& o : open) done.push_back(o);
        // Runs finish in an order that depends on their length, so they are sorted by first row
        // and then column. The numbers in the wall names thus follow the map from the north-west.
        std::sort(done.begin(), done.end(), [](const Run& a, const Run& b) { return std::tie(a.r0, a.c0) < std::tie(b.r0, b.c0); });
        for (const Run& run : done) {
            const double w = (run.c1 - run.c0 + 1) * p_.cell, d = (run.r1 - run.r0 + 1) * p_.cell;
            wall("Wall " + std::to_string(++wallCount), {(x(run.c0) + x(run.c1)) / 2, p_.height / 2, (z(run.r0) + z(run.r1)) / 2},
                 {w, p_.height, d}, "old plaster");
        }
        // Over each doorway the wall goes on above the door; under it, a threshold.
        for (const Doorway& d : doors_) {
            // Door squares are not wall, so the runs above leave a gap over the full height. With
            // a height of 2.7 and doors of 2.1, the lintel is 0.6 high with its centre at 2.4.
            const V3 c = doorCentre(d);
            const V3 size = d.alongX ? V3{d.width, 0, p_.cell} : V3{p_.cell, 0, d.width};
            const double lintel = p_.height - p_.doorHeight;
            wall("Lintel " + d.name, {c.x, p_.doorHeight + lintel / 2, c.z}, {size.x, lintel, size.z}, "old plaster");
            // The rooms' floor slabs end at the wall faces, so without this piece there would be a
            // hole in the floor under each doorway. It reaches from -0.2 to 0, level with the
            // floors.
            wall("Threshold " + d.name, {c.x, -0.1, c.z}, {size.x, 0.2, size.z}, "worn oak");
        }
        add(o, std::move(walls));

        for (const auto& [letter, area] : areas_) {
            const Room& room = *area.room;
            const Area a = areaOf(letter);
            const double w = a.x1 - a.x0, d = a.z1 - a.z0;
            json r = object(room.name);
            // The room object stands in the middle of its rectangle, and the floor, ceiling, lamp
            // and wall paper are placed relative to it, hence their x and z of 0.
            r["position"] = vec((a.x0 + a.x1) / 2, 0, (a.z0 + a.z1) / 2);
            json floor = object(room.name + " Floor");
            // A slab 0.2 thick with its centre at -0.1 has its top at exactly 0, the height on
            // which everything else stands. The ceiling does the same upwards, with its underside
            // at the room's height.
            floor["position"] = vec(0, -0.1, 0);
            floor["components"] = json::array({box({w, 0.2, d}), mesh("cube", room.floor), stepsOn(room.floor)});
            json ceiling = object(room.name + " Ceiling");
            ceiling["position"] = vec(0, p_.height + 0.1, 0);
            ceiling["components"] = json::array({box({w, 0.2, d}), mesh("cube", "stained plaster")});
            json lamp = object(room.name + " Lamp");
            lamp["position"] = vec(0, p_.height - 0.35, 0);
            // The light reaches as far as the room's longer side, so a large room is lit to its
            // ends from the one lamp in the middle.
            lamp["components"] = json::array({light("Point", room.light, room.lightIntensity, std::max(w, d)), mesh("bulb", "dusty glass")});
            json paper = object(room.name + " Walls");
            // One mesh for the four walls, scaled to the room's size, so each room can have its
            // own paper while the wall boxes between rooms share a single plaster.
            paper["components"] = json::array({json{{"type", "MeshRenderer"}, {"mesh", "room walls"}, {"material", room.walls}}});
            paper["scale"] = vec(w, p_.height, d);
            paper["position"] = vec(0, p_.height / 2, 0);
            add(r, std::move(floor));
            add(r, std::move(ceiling));
            add(r, std::move(paper));
            add(r, std::move(lamp));
            add(o, std::move(r));
        }

        json doors = object("Doors");
        for (const Doorway& d : doors_) {
            if (d.symbol == ':') continue;
            add(doors, door(d));
        }
        add(o, std::move(doors));
        return o;
    }

    // The hinge stands at one jamb; the panel hangs from it; the locked doors carry their locks.
    json door(const Doorway& d) const {
        // The panel is 2 cm lower than the opening and, below, 2 cm narrower, so it turns without
        // touching the lintel and the jambs.
        const double h = p_.doorHeight - 0.02, thick = 0.06;
        json hinge = object(d.name + " Hinge");
        // The hinge object stands on the floor at the jamb with the shut door's turn, and the
        // panel's centre lies half a width out from it. Turning the hinge therefore swings the
        // panel round the jamb and not round its own middle.
        hinge["position"] = vec(d.hingeX, 0, d.hingeZ);
        hinge["rotation"] = vec(0, d.hingeYaw, 0);
        json panel = object(d.name);
        // The tag tells the sorts of door apart: plain ones, the doors '3' and '4' with their own
        // buttons, and "Door" for the two locked ones. Open doorways do not come here, as house()
        // skips them.
        panel["tag"] = d.symbol == 'D' ? "DoorObject" : d.symbol == '3' ? "DoorObject1" : d.symbol == '4' ? "DoorObject2" : "Door";
        panel["position"] = vec(d.width / 2, h / 2, 0);
        panel["components"] = json::array({box({d.width - 0.02, h, thick}),
                                           json{{"type", "Door"}, {"hinge", d.name + " Hinge"}, {"openAngle", d.openAngle}, {"turnTime", 1}},
                                           mesh("door", d.symbol == '1' || d.symbol == '2' ? "iron-banded oak" : "painted pine"),
                                           audio("door creak", 1.5, false, false)});
        if (d.symbol == '1' || d.symbol == '2') {
            // Given in the hinge's space, while the lock is a child of the panel; so half the
            // door's width and height are taken off below. For a door 1.5 wide and 2.08 high,
            // (1.28, 1.05) becomes (0.53, 0.01).
            const V3 lock = lockPlace(d);
            if (d.symbol == '1') {
                json padlock = object("Lock");
                padlock["tag"] = "Lock";
                padlock["position"] = vec(lock.x - d.width / 2, lock.y - h / 2, lock.z);
                // The collider starts switched off. The shackle is a body of its own, without
                // gravity at first, and carries the sound of the fall.
                padlock["components"] = json::array({box({0.22, 0.26, 0.1}, {}, false), mesh("padlock", "rusty iron")});
                json shackle = object("Shackle");
                shackle["tag"] = "Lockpart2";
                shackle["position"] = vec(0, 0.14, 0);
                shackle["components"] = json::array({json{{"type", "Rigidbody"}, {"useGravity", false}}, mesh("shackle", "rusty iron"),
                                                     audio("padlock fall", 1.2, false, false)});
                add(padlock, std::move(shackle));
                add(panel, std::move(padlock));
            } else {
                json screwLock = object("Lock2");
                screwLock["tag"] = "ScrewLock";
                screwLock["position"] = vec(lock.x - d.width / 2, lock.y - h / 2, lock.z);
                // Unlike the padlock, the screw plate is one piece: the body and the sound sit on
                // the lock itself.
                screwLock["components"] = json::array({box({0.24, 0.3, 0.1}, {}, false), json{{"type", "Rigidbody"}, {"useGravity", false}},
                                                       mesh("screw plate", "brass"), audio("padlock fall", 1.2, false, false)});
                add(panel, std::move(screwLock));
            }
        }
        add(hinge, std::move(panel));
        return hinge;
    }

    // Where a lock sits in its hinge's own space: near the door's free edge, at
    // hand height, on the face towards the room the player comes from.
    V3 lockPlace(const Doorway& d) const {
        const char side = d.symbol == '1' ? p_.padlockSide : p_.screwLockSide;
        // The door's +z face in the world. If it points the same way as the line from the doorway
        // to the room's waypoint, the dot product is positive and the lock goes on that face, else
        // on the other.
        const V3 normal = yawed({0, 0, 1}, d.hingeYaw);
        const V3 towards = waypointOf(side) - doorCentre(d);
        const double s = normal.x * towards.x + normal.z * towards.z > 0 ? 1 : -1;
        // Measured from the hinge: 0.22 short of the free edge, 1.05 up, and 0.08 out from the
        // panel's middle. The panel is 0.06 thick, so its face lies at 0.03 and the lock sits in
        // front of it.
        return {d.width - 0.22, 1.05, s * 0.08};
    }
    // The lock's place with the door shut: the hinge's place plus the local place turned by the
    // hinge. toolAnimations puts the tools there.
    V3 lockWorld(const Doorway& d) const {
        const V3 local = lockPlace(d);
        return V3{d.hingeX, 0, d.hingeZ} + yawed(local, d.hingeYaw);
    }
    // A unit vector from the door out to the room that the lock faces. The side is read from the
    // sign of the lock's z, so it follows what lockPlace has decided.
    V3 lockFacing(const Doorway& d) const {
        const V3 local = lockPlace(d);
        return yawed({0, 0, local.z > 0 ? 1.0 : -1.0}, d.hingeYaw);
    }
    // For '1' to '4' alone, which readDoors has made sure exist once each; with another symbol
    // there might be nothing to point to.
    const Doorway& special(char symbol) const {
        return *std::find_if(doors_.begin(), doors_.end(), [&](const Doorway& d) { return d.symbol == symbol; });
    }

    json navigation() const {
        json o = object("Navigation");
        o["components"] = json::array({json{{"type", "WaypointGraph"}, {"probeHeight", 1.0}}});
        // A room's waypoint links to the front of each of its doorways. Links are written from one
        // end: room to front here, and front to front below.
        for (const auto& [letter, area] : areas_) {
            json links = json::array();
            for (const Doorway& d : doors_)
                if (d.a == letter || d.b == letter) links.push_back(waypointName(d, letter));
            json w = object(waypointName(letter));
            w["position"] = vec(waypointOf(letter));
            w["components"] = json::array({json{{"type", "Waypoint"}, {"links", links}}});
            add(o, std::move(w));
        }
        // In front of each doorway, on either side; the way through is shut while its door is.
        for (const Doorway& d : doors_) {
            // An open doorway needs the other front's name alone. With a door in it the link also
            // names the door, so that the way can count as shut along with it. The second front
            // gets no link of its own, since this one already joins the two.
            json through = d.symbol == ':' ? json(waypointName(d, d.b)) : json{{"to", waypointName(d, d.b)}, {"door", d.name}};
            json front = object(waypointName(d, d.a));
            front["position"] = vec(frontOf(d, d.a));
            front["components"] = json::array({json{{"type", "Waypoint"}, {"links", json::array({std::move(through)})}}});
            add(o, std::move(front));
            json back = object(waypointName(d, d.b));
            back["position"] = vec(frontOf(d, d.b));
            back["components"] = json::array({json{{"type", "Waypoint"}}});
            add(o, std::move(back));
        }
        return o;
    }

    // The object's origin is on the floor, so the collider's centre is lifted by half its height
    // and the top comes to 0.9. The box is the same 0.6 by 0.9 by 0.6 that pieceOf gives for
    // objectives, notes and batteries.
    json stand(const std::string& name, V3 at) const {
        json o = object(name);
        o["position"] = vec(at);
        o["components"] = json::array({box({0.6, 0.9, 0.6}, {0, 0.45, 0}), mesh("side table", "dark walnut")});
        return o;
    }

    // Has no position, so it sits at the origin of whatever it is added to.
    json sparkle(const std::string& name) const {
        json o = object(name);
        o["tag"] = "Particle1";
        o["components"] = json::array({json{{"type", "ParticleSystem"}, {"playOnAwake", true}, {"duration", 2}, {"loop", true}},
                                       light("Point", "#ffe9a0", 0.5, 1.5)});
        return o;
    }

    // Gives no position either: for levels 1 and 4 the caller places the key itself, and for level
    // 5 its holder is placed.
    json key(const std::string& name) const {
        json o = object(name);
        o["components"] = json::array({box({0.35, 0.2, 0.35}), mesh("key", "old brass"), audio("key chime", 1.5, false, false)});
        return o;
    }

    // The level's objectives: a key for levels 1 and 4, the hammer for 2, the
    // screwdriver for 3 (behind the padlocked door), and for 5 the last key
    // with the letter beside it, while the treasure box waits.
    std::vector<json> objectives() const {
        std::vector<json> out;
        json stands = object("Stands");
        // The table stands in the room from the start, while what lies on it starts inactive. That
        // is why the stands go into an object of their own and not under the holders.
        for (int n = 1; n <= 5; ++n) {
            const Placed& pl = *find("objective", n);
            const V3 base = centreOf(pl);
            add(stands, stand("Stand " + std::to_string(n), base));
            // 10 cm above the top of the side table, which ends at 0.9.
            const V3 top = base + V3{0, 1.0, 0};
            const std::string k = "k" + std::to_string(n);
            json holder;
            if (n == 1 || n == 4) {
                holder = key(k);
                // Turned across the walls, so no way into the room sees it edge on.
                holder["rotation"] = vec(0, pl.mark->facing + 45, 0);
                add(holder, sparkle(k + " Sparkle"));
            } else if (n == 2 || n == 3) {
                // An empty holder under the level's name with the tool inside. The sparkle hangs
                // on the holder and not on the tool, so the two can be handled apart.
                holder = object(k);
                json tool = object(n == 2 ? "Hammer" : "Screw");
                tool["rotation"] = vec(0, pl.mark->facing + 30, 0);
                tool["components"] = json::array({box(n == 2 ? V3{0.45, 0.15, 0.35} : V3{0.4, 0.12, 0.3}), toolMesh(n == 2)});
                add(tool, toolSecondPart(n == 2));
                add(holder, std::move(tool));
                add(holder, sparkle(k + " Sparkle"));
            } else {
                // One holder for two things, the last key and the letter, which lie on different
                // tables but appear together.
                holder = object("Level5");
                holder["active"] = false;
                holder["position"] = vec(top);
                json last = key(k);
                add(holder, std::move(last));
                const Placed& note = *find("note");
                add(stands, stand("Note Stand", centreOf(note)));
                json letter = object("Note");
                letter["tag"] = "ShowTextObject";
                // The letter's place is worked out in the world and then taken relative to the
                // holder. With the key at (2, 1, 3) and the letter at (4, 0.95, 3) it is (2,
                // -0.05, 0). A plain difference is enough because the holder is not turned.
                letter["position"] = vec(centreOf(note) + V3{0, 0.95, 0} - top);
                letter["rotation"] = vec(0, note.mark->facing, 0);
                // The two page pictures are the ones panels() uses for the open letter, so the
                // plan has to provide two pages.
                letter["components"] = json::array({box({0.4, 0.1, 0.3}), json{{"type", "TextPages"}, {"pages", json::array({p_.notePages[0].picture, p_.notePages[1].picture})}},
                                                    mesh("letter", "yellowed paper")});
                add(holder, std::move(letter));
                // Leaves the loop early, as the holder has been placed and switched off above and
                // the common lines at the end must not run on a holder that has been moved away.
                out.push_back(std::move(holder));
                continue;
            }
            holder["active"] = false;
            holder["position"] = vec(top);
            out.push_back(std::move(holder));
        }
        // Puts the stands in front, so that in the scene the tables come before the things that
        // lie on them.
        out.insert(out.begin(), std::move(stands));
        return out;
    }

    // The treasure box, the boy it was all for, and the view the chapter ends on.
    std::vector<json> finale() const {
        std::vector<json> out;
        const Placed& t = *find("treasure");
        json box_ = object("treasurebox");
        box_["position"] = vec(centreOf(t));
        box_["rotation"] = vec(0, t.mark->facing, 0);
        // Collider and animator both start switched off: the chest is there to be seen, but gives
        // nothing to click and stays shut. Its size repeats the one in pieceOf.
        box_["components"] = json::array({box({1.0, 0.7, 0.6}, {0, 0.35, 0}, false),
                                          json{{"type", "Animator"}, {"enabled", false}, {"states", json::array({"open"})}, {"defaultState", "open"}},
                                          mesh("chest", "black oak")});
        // What it holds, shut in under the lid until the lid swings up.
        json gold = object("Treasure");
        gold["components"] = json::array({mesh("treasure", "gold coins")});
        add(box_, std::move(gold));
        out.push_back(std::move(box_));
        const Placed& b = *find("boy");
        json boy = object("Boy");
        boy["position"] = vec(centreOf(b));
        boy["rotation"] = vec(0, b.mark->facing, 0);
        boy["components"] = json::array({box({0.4, 1.3, 0.3}, {0, 0.65, 0}), mesh("boy", "pale skin"),
                                         json{{"type", "Animator"}, {"states", json::array({"crying"})}, {"defaultState", "crying"}}});
        out.push_back(std::move(boy));
        // The chapter ends on the open box, seen from where the plan says,
        // looking down into it: the box and its gold stand where the box
        // stood, in a warm light, while the freedom theme plays.
        const Placed& e = *find("endview");
        const V3 from = centreOf(e), to = centreOf(t);
        const double dx = to.x - from.x, dz = to.z - from.z, along = std::hypot(dx, dz);
        // The heading from the viewpoint to the box, with 0 along +z. From (2, 2) to (5, 2), dx is
        // 3 and dz is 0, which gives 90 degrees towards +x, the same sense of turn as in yawed.
        const double yaw = std::atan2(dx, dz) * 180 / pi;
        json view = object("EndView");
        view["active"] = false;
        view["position"] = vec(from);
        view["rotation"] = vec(0, yaw, 0);
        view["components"] = json::array({audio("freedom", 9, false, true)});
        const double eye = 1.5;
        json eyes = object("EndView Eyes");
        eyes["tag"] = "MainCamera";
        eyes["position"] = vec(0, eye, 0);
        // Looks down at a point 0.5 above the floor, about where the gold lies. From 1.5 high and
        // 3 m away that is atan2(1, 3), about 18 degrees; a positive pitch looks down.
        eyes["rotation"] = vec(std::atan2(eye - 0.5, along) * 180 / pi, 0, 0);
        eyes["components"] = json::array({json{{"type", "Camera"}, {"fieldOfView", 34}, {"nearClip", 0.1}, {"farClip", 30}}});
        add(view, std::move(eyes));
        json chest = object("EndView Chest");
        // In the view's own space the box lies straight ahead at the measured distance, so this
        // chest lands exactly where the real one stands.
        chest["position"] = vec(0, 0, along);
        // The parent's turn is taken off again, so the chest keeps the facing of the real one.
        // With a box facing 180 and a view at 90, it gets 90, and the two add up to 180.
        chest["rotation"] = vec(0, t.mark->facing - yaw, 0);
        chest["components"] = json::array({mesh("chest", "black oak"),
                                           json{{"type", "Animator"}, {"states", json::array({"opened"})}, {"defaultState", "opened"}}});
        json held = object("EndView Treasure");
        held["components"] = json::array({mesh("treasure", "gold coins")});
        add(chest, std::move(held));
        add(view, std::move(chest));
        json glow = object("EndView Light");
        // Stands 0.7 nearer to the viewer than the chest and above it, so that the light falls on
        // the side and the gold that are seen.
        glow["position"] = vec(0, 1.3, along - 0.7);
        glow["components"] = json::array({light("Point", "#ffe6b0", 1.6, 5)});
        add(view, std::move(glow));
        out.push_back(std::move(view));
        return out;
    }

    json furniture() const {
        json o = object("Furniture");
        // Goes through the marks in map order and builds those that are furniture or batteries.
        // Kinds that other methods build fall through to the last branch and are skipped.
        for (const Placed& pl : placed_) {
            const Mark& m = *pl.mark;
            const Piece s = pieceOf(m);
            const std::string n = std::to_string(pl.count);
            json piece;
            if (m.kind == "table") {
                piece = object("Table " + n);
                // The origin lies on the floor, so the box is lifted by half its height; the bed
                // and the cupboards below do the same.
                piece["components"] = json::array({box({s.w, s.h, s.d}, {0, s.h / 2, 0}), mesh(m.kind, "dark walnut")});
            } else if (m.kind == "bed") {
                // The space under the frame is a hiding place, reached by the
                // kit's ray on the bed itself (its solid box, two levels down,
                // tagged as the kit's wardrobes are): in from a long side,
                // lying low and looking out under the frame.
                const std::string name = "Bed " + n;
                piece = object(name);
                // Its animator only answers the slide action: nothing of a bed moves, so it stays off.
                piece["components"] = json::array({json{{"type", "Animator"}, {"enabled", false}, {"states", json::array({"almarianim"})}},
                                                   mesh(m.kind, "moth-eaten linen"),
                                                   json{{"type", "HidingPlace"}, {"sideways", true}, {"inset", 0.3}, {"eyeHeight", 0.12},
                                                        {"lookAround", 60}, {"frontDistance", 1.2}}});
                // Carries nothing itself; it makes the step between the bed and its underside, so
                // that the collider lies two levels below the animator as it does in a wardrobe.
                json frame = object(name + " Frame");
                json under = object(name + " Underside");
                under["tag"] = "elmari";
                under["components"] = json::array({box({s.w, s.h, s.d}, {0, s.h / 2, 0})});
                add(frame, std::move(under));
                add(piece, std::move(frame));
            } else if (m.kind == "drawers" || m.kind == "wardrobe") {
                // Drawers and wardrobe share one build and differ in names, animation state, tag
                // and front. The wardrobe is given a hiding place on top of that.
                const bool drawers = m.kind == "drawers";
                const std::string name = (drawers ? "Dresser " : "Wardrobe ") + n;
                piece = object(name);
                piece["components"] = json::array({box({s.w, s.h, s.d}, {0, s.h / 2, 0}),
                                                   json{{"type", "Animator"}, {"states", json::array({drawers ? "daraz" : "almarianim"})}},
                                                   mesh(m.kind, "dark walnut")});
                // A wardrobe hides the player just behind its doors, looking out through the gap.
                if (!drawers)
                    piece["components"].push_back(json{{"type", "HidingPlace"}, {"inset", 0.05}, {"lookAround", 50}, {"frontDistance", 0.95},
                                                       {"openState", "almarianim"}});
                // The kit's ray meets the front; its animator is two levels up.
                json fronts = object(name + (drawers ? " Drawers" : " Doors"));
                json front = object(name + (drawers ? " Drawer" : " Door"));
                front["tag"] = drawers ? "Respawn" : "elmari";
                // Half the piece's depth plus 3 cm. The front is 5 cm thick, so its back lies 5 mm
                // before the carcass and a ray from the room meets the front first.
                front["position"] = vec(0, drawers ? 0.6 : 1.0, s.d / 2 + 0.03);
                front["components"] = json::array({box(drawers ? V3{0.9, 0.25, 0.05} : V3{1.1, 1.8, 0.05}), mesh(drawers ? "drawer" : "wardrobe door", "dark walnut")});
                add(fronts, std::move(front));
                add(piece, std::move(fronts));
            } else if (m.kind == "battery") {
                piece = object("Battery " + n);
                piece["tag"] = "BatteryObject";
                // Sets its own place, 1.0 up so that it rests on its stand, and then goes on to
                // the next mark: the lines after the branches would put it on the floor.
                piece["position"] = vec(centreOf(pl) + V3{0, 1.0, 0});
                piece["components"] = json::array({box({0.25, 0.25, 0.25}), json{{"type", "BatteryItem"}, {"charge", m.charge}},
                                                   mesh("battery", "red and black")});
                add(o, stand("Battery " + n + " Stand", centreOf(pl)));
                add(o, std::move(piece));
                continue;
            } else {
                continue;
            }
            // The common end for what stands on the floor: the mark's square and its facing.
            piece["position"] = vec(centreOf(pl));
            piece["rotation"] = vec(0, m.facing, 0);
            add(o, std::move(piece));
        }
        return o;
    }

    // ---- set dressing -------------------------------------------------------------------
    // What makes the rooms lived in and left: skirting boards and door frames,
    // a window of moonlit glass on an outside wall, a picture, a rug,
    // cobwebs in the corners and a little clutter. None of it
    // has a collider: nothing of it stands where a player would walk into it.

    // A room's four walls as runs along them: where each lies, and where its
    // doorways open it.
    struct Side {
        bool alongX;       // the wall runs along x (the north or south wall)
        double at;         // its face: z for a wall along x, else x
        double from, to;   // its length along the wall
        double inward;     // +1 or -1: the way into the room across the wall
        bool outside;      // an outer wall of the house
        // Pairs of start and end along the wall, in the same world coordinate as from and to, not
        // yet widened for the door frames.
        std::vector<std::pair<double, double>> openings;
    };
    std::vector<Side> sidesOf(char letter) const {
        // A side counts as an outer wall when at most one square lies between it and the edge of
        // the map: a first row of 0 or 1, or a last row of rows_ - 2 or more, and the same for
        // columns.
        const RoomArea& ra = areas_.at(letter);
        const Area a = areaOf(letter);
        std::vector<Side> sides = {
            {true, a.z1, a.x0, a.x1, -1, ra.r0 <= 1, {}},           // north
            {true, a.z0, a.x0, a.x1, 1, ra.r1 >= rows_ - 2, {}},    // south
            {false, a.x0, a.z0, a.z1, 1, ra.c0 <= 1, {}},            // west
            {false, a.x1, a.z0, a.z1, -1, ra.c1 >= cols_ - 2, {}},   // east
        };
        for (const Doorway& d : doors_) {
            if (d.a != letter && d.b != letter) continue;
            const V3 c = doorCentre(d);
            for (Side& side : sides) {
                if (side.alongX != d.alongX) continue;
                const double across = side.alongX ? c.z : c.x, along = side.alongX ? c.x : c.z;
                // Finds which of two parallel walls a doorway is in. Its centre lies half a cell
                // behind the wall's face, so 0.6 of a cell lets that one through, while the
                // opposite wall is at least one and a half cells away.
                if (std::fabs(across - side.at) > p_.cell * 0.6 || along < side.from || along > side.to) continue;
                side.openings.push_back({along - d.width / 2, along + d.width / 2});
            }
        }
        return sides;
    }
    // Whether a stretch of a wall is clear of its doorways and of what stands against it.
    bool clearAlong(const Side& side, double from, double to, double depth) const {
        // Keeps 15 cm beyond either end of an opening, so that things on the wall stay off the
        // door frames.
        for (const auto& [o0, o1] : side.openings)
            if (to > o0 - 0.15 && from < o1 + 0.15) return false;
        // The strip of floor in front of the stretch, reaching depth into the room. Inward can be
        // -1, so min and max put the edges in order; without them the overlap test would fail for
        // the north and east walls. Edges that just touch do not count as overlap.
        const Area here = side.alongX ? Area{from, std::min(side.at, side.at + side.inward * depth), to, std::max(side.at, side.at + side.inward * depth)}
                                      : Area{std::min(side.at, side.at + side.inward * depth), from, std::max(side.at, side.at + side.inward * depth), to};
        for (const Area& b : blockers_)
            if (b.x1 > here.x0 && b.x0 < here.x1 && b.z1 > here.z0 && b.z0 < here.z1) return false;
        return true;
    }
    // Whether a stretch of floor is clear of what stands on it and well away from the doorways.
    bool clearFloor(const Area& foot, const std::vector<Side>& sides) const {
        for (const Area& b : blockers_)
            if (b.x1 > foot.x0 && b.x0 < foot.x1 && b.z1 > foot.z0 && b.z0 < foot.z1) return false;
        for (const Side& side : sides)
            for (const auto& [o0, o1] : side.openings) {
                // Splits the footprint into its extent along the wall and its extent across, so
                // that one test serves walls in both directions. A place is refused if it comes
                // nearer than 1.2 to the wall's face while lying within 0.6 of an opening.
                const double a0 = side.alongX ? foot.x0 : foot.z0, a1 = side.alongX ? foot.x1 : foot.z1;
                const double c0 = side.alongX ? foot.z0 : foot.x0, c1 = side.alongX ? foot.z1 : foot.x1;
                const double across = std::min(std::fabs(c0 - side.at), std::fabs(c1 - side.at));
                if (across < 1.2 && a1 > o0 - 0.6 && a0 < o1 + 0.6) return false;
            }
        return true;
    }
    // A thing on a wall's face: where it stands and how it turns to face the room.
    static json onWall(const std::string& name, const Side& side, double along, double y, double out) {
        json o = object(name);
        // Out is the distance from the wall's face into the room. For a solid piece callers add
        // half its thickness, as its origin is in its middle.
        const double face = side.at + side.inward * out;
        o["position"] = side.alongX ? vec(along, y, face) : vec(face, y, along);
        // Models face +z; turned so +z points into the room.
        const double yaw = side.alongX ? (side.inward > 0 ? 0 : 180) : (side.inward > 0 ? 90 : 270);
        o["rotation"] = vec(0, yaw, 0);
        return o;
    }

    json dressing() const {
        json o = object("Dressing");
        const double wallOff = 0.004;  // the paper's distance off the wall
        // Varies the dressing from room to room without chance, so the same plan gives the same
        // scene. Rooms come in the order of their letters, and a new room shifts the choices for
        // those after it.
        int roomIndex = 0;
        for (const auto& [letter, area] : areas_) {
            const Area a = areaOf(letter);
            const std::string room = roomName(letter);
            json r = object(room + " Dressing");
            std::vector<Side> sides = sidesOf(letter);
            std::map<std::string, int> pieces;
            // Numbers the pieces of one sort within the room, as in "Hall Skirting 2". Each call
            // uses up a number, so it is made once it is certain that the piece will stand.
            auto name = [&](const std::string& what) { return room + " " + what + " " + std::to_string(++pieces[what]); };

            // Skirting boards along every wall, broken at the doorways.
            for (const Side& side : sides) {
                // A sorted copy, because the loop below walks along the wall from one opening to
                // the next, whereas doorways are stored in map order.
                std::vector<std::pair<double, double>> cuts = side.openings;
                std::sort(cuts.begin(), cuts.end());
                double from = side.from;
                auto board = [&](double u0, double u1) {
                    // Drops stretches under 5 cm and also those of no or negative length, which
                    // come up when an opening lies right at the wall's end.
                    if (u1 - u0 < 0.05) return;
                    json b = onWall(name("Skirting"), side, (u0 + u1) / 2, 0.07, wallOff + 0.011);
                    b["scale"] = vec(u1 - u0, 0.14, 0.022);
                    b["components"] = json::array({mesh("cube", "dark oak")});
                    add(r, std::move(b));
                };
                for (const auto& [o0, o1] : cuts) {
                    // Stops 9 cm short of an opening to leave space for the door frame. On a wall
                    // from 0 to 6 with an opening from 2.25 to 3.75, the boards run from 0 to 2.16
                    // and from 3.84 to 6. The max keeps the walk from stepping back.
                    board(from, std::max(from, o0 - 0.09));
                    from = std::max(from, o1 + 0.09);
                }
                board(from, side.to);
            }
            // A window on the room's longest outside wall, the moon behind its glass.
            const Side* outer = nullptr;
            // The comparison is strict, so of two equally long walls the first in the order north,
            // south, west, east is taken. A room without an outer wall gets no window.
            for (const Side& side : sides)
                if (side.outside && (!outer || side.to - side.from > outer->to - outer->from)) outer = &side;
            if (outer) {
                const double mid = (outer->from + outer->to) / 2;
                // Tries the middle first and then places further out on either side. The window
                // needs 0.7 on both sides and 1.2 of free floor in front; if no place will do, the
                // room goes without.
                for (double shift : {0.0, -1.5, 1.5, -2.5, 2.5}) {
                    const double at = mid + shift;
                    if (at - 0.7 < outer->from || at + 0.7 > outer->to || !clearAlong(*outer, at - 0.7, at + 0.7, 1.2)) continue;
                    json w = onWall(name("Window"), *outer, at, 0, wallOff);
                    w["components"] = json::array({mesh("window", "painted pine")});
                    add(r, std::move(w));
                    break;
                }
            }
            // A picture on an inside wall, at eye height.
            for (const Side& side : sides) {
                if (side.outside) continue;
                // Set off the middle, and to the other side in every second room: on a wall from 0
                // to 4 it hangs at 1.4 or at 2.6. The first inside wall with a free place there is
                // used, so there is one picture at most.
                const double at = side.from + (side.to - side.from) * (roomIndex % 2 ? 0.35 : 0.65);
                if (!clearAlong(side, at - 0.4, at + 0.4, 0.7)) continue;
                json pic = onWall(name("Picture"), side, at, 1.62, wallOff);
                pic["components"] = json::array({mesh("picture frame", "gilt frame")});
                add(r, std::move(pic));
                break;
            }
            // A rug under the room's table, or else across the middle of the floor.
            {
                const double w = a.x1 - a.x0, d = a.z1 - a.z0;
                json rug = object(name("Rug"));
                const Placed* table = nullptr;
                // Goes through all tables without stopping, so in a room with several the last one
                // in map order gets the rug.
                for (const Placed& pl : placed_) {
                    if (pl.mark->kind != "table") continue;
                    const V3 c = centreOf(pl);
                    if (a.contains(c.x, c.z)) table = &pl;
                }
                if (table) {
                    const V3 c = centreOf(*table);
                    const Piece t = pieceOf(*table->mark);
                    // The rug is 8 mm thick, and raising it by half of that lays it on the floor.
                    // It is turned a few degrees off the table's facing, so it does not lie dead
                    // square.
                    rug["position"] = vec(c.x, 0.004, c.z);
                    rug["rotation"] = vec(0, table->mark->facing + (roomIndex % 2 ? 3 : -2), 0);
                    rug["scale"] = vec(std::min(t.w + 1.0, w - 0.3), 0.008, std::min(t.d + 0.9, d - 0.3));
                } else {
                    rug["position"] = vec((a.x0 + a.x1) / 2, 0.004, (a.z0 + a.z1) / 2);
                    rug["rotation"] = vec(0, roomIndex % 3 == 0 ? 4 : -3, 0);
                    // A share of the room with an upper limit: in a room of 5 by 4 the rug is 2.25
                    // by 1.6.
                    rug["scale"] = vec(std::min(2.4, w * 0.45), 0.008, std::min(1.6, d * 0.4));
                }
                rug["components"] = json::array({mesh("cube", "threadbare rug")});
                add(r, std::move(rug));
            }
            // Under the ceiling: old beams across the room's short way, or a
            // plaster cornice round its walls.
            if (p_.ceilingBeams) {
                const double w = a.x1 - a.x0, d = a.z1 - a.z0;
                // In a room of 3 by 5 the beams are 3 long and lie across x. There are floor(5 /
                // 1.4) = 3 of them, at 0.83, 2.5 and 4.17 along the room. A room shorter than 1.4
                // still gets one.
                const bool acrossX = w <= d;  // the beams span the shorter way
                const double span = acrossX ? w : d, length = acrossX ? d : w;
                const int count = std::max(1, static_cast<int>(std::floor(length / 1.4)));
                for (int k = 0; k < count; ++k) {
                    const double along = (acrossX ? a.z0 : a.x0) + length * (k + 0.5) / count;
                    json beam = object(name("Beam"));
                    // The beam is 0.18 high, and 0.09 below the ceiling puts its top exactly
                    // against it.
                    beam["position"] = acrossX ? vec((a.x0 + a.x1) / 2, p_.height - 0.09, along) : vec(along, p_.height - 0.09, (a.z0 + a.z1) / 2);
                    beam["scale"] = acrossX ? vec(span, 0.18, 0.16) : vec(0.16, 0.18, span);
                    beam["components"] = json::array({mesh("cube", "dark oak")});
                    add(r, std::move(beam));
                }
            } else {
                // Runs the full length of each wall without a break, as it lies under the ceiling
                // and not in the doorways. The offsets are half its height and half its depth.
                for (const Side& side : sides) {
                    json c = onWall(name("Cornice"), side, (side.from + side.to) / 2, p_.height - 0.05, wallOff + 0.035);
                    c["scale"] = vec(side.to - side.from, 0.1, 0.07);
                    c["components"] = json::array({mesh("cube", "old plaster")});
                    add(r, std::move(c));
                }
            }
            // Cobwebs in two corners under the ceiling, and clutter in a floor corner.
            const V3 corners[4] = {{a.x0, 0, a.z0}, {a.x1, 0, a.z0}, {a.x1, 0, a.z1}, {a.x0, 0, a.z1}};
            const double turns[4] = {0, 270, 180, 90};  // +x and +z of the web into the room
            for (int k = 0; k < 2; ++k) {
                // A step of two corners puts the second web diagonally across from the first.
                const int c = (roomIndex + k * 2) % 4;
                json web = object(name("Cobweb"));
                web["position"] = vec(corners[c].x + (c == 1 || c == 2 ? -0.01 : 0.01), p_.height - 0.01, corners[c].z + (c >= 2 ? -0.01 : 0.01));
                web["rotation"] = vec(0, turns[c], 0);
                web["components"] = json::array({mesh("cobweb", "cobweb")});
                add(r, std::move(web));
            }
            int clutterCorner = -1;
            // Starts at the corner after the first cobweb's, so its first choice is not under a
            // web, and goes round until one is free. If none is, the room has no clutter and
            // clutterCorner stays -1.
            for (int k = 0; k < 4; ++k) {
                const int c = (roomIndex + 1 + k) % 4;
                const double sx = c == 1 || c == 2 ? -1 : 1, sz = c >= 2 ? -1 : 1;
                // 0.35 from both walls with a footprint of 0.3 to each side, which leaves 5 cm to
                // the wall.
                const V3 spot{corners[c].x + sx * 0.35, 0, corners[c].z + sz * 0.35};
                const Area foot{spot.x - 0.3, spot.z - 0.3, spot.x + 0.3, spot.z + 0.3};
                bool clear = true;
                for (const Area& b : blockers_)
                    if (b.x1 > foot.x0 && b.x0 < foot.x1 && b.z1 > foot.z0 && b.z0 < foot.z1) clear = false;
                for (const Side& side : sides)
                    for (const auto& [o0, o1] : side.openings) {
                        // Refuses a corner whose spot is within 1.0 of a wall and within 0.6 of an
                        // opening in it, so that the heap is not where one comes through the door.
                        const double along = side.alongX ? spot.x : spot.z, across = std::fabs((side.alongX ? spot.z : spot.x) - side.at);
                        if (across < 1.0 && along > o0 - 0.6 && along < o1 + 0.6) clear = false;
                    }
                if (!clear) continue;
                json heap = object(name(roomIndex % 2 ? "Bottles" : "Books"));
                heap["position"] = vec(spot);
                heap["rotation"] = vec(0, 30 + 50 * k, 0);
                heap["components"] = json::array({mesh(roomIndex % 2 ? "bottles" : "books", roomIndex % 2 ? "bottle glass" : "old bindings")});
                add(r, std::move(heap));
                clutterCorner = c;
                break;
            }
            // In every other room a chair knocked over on its side, in
            // another corner, along a wall where nobody walks.
            if (roomIndex % 2 == 0) {
                // Begins at the corner diagonally across from where the clutter began, and leaves
                // out the one the clutter took. It can end without a chair.
                for (int k = 0; k < 4; ++k) {
                    const int c = (roomIndex + 3 + k) % 4;
                    if (c == clutterCorner) continue;
                    const double sx = c == 1 || c == 2 ? -1 : 1, sz = c >= 2 ? -1 : 1;
                    // Lying along the wall on x, its seat towards the room.
                    const V3 centre{corners[c].x + sx * 0.75, 0, corners[c].z + sz * 0.4};
                    const Area foot{centre.x - 0.55, centre.z - 0.35, centre.x + 0.55, centre.z + 0.35};
                    if (!clearFloor(foot, sides)) continue;
                    const double yaw = sx > 0 ? 0 : 180;
                    // Laid on its side by the 90 degrees about z, the chair reaches away from its
                    // origin along the wall. Its middle is 0.465 from there, so the origin is
                    // moved the other way: by +0.465 in x at yaw 0 and by -0.465 at 180.
                    const V3 lift = yawed(V3{-0.465, 0, 0}, yaw);
                    json chair = object(name("Fallen Chair"));
                    chair["position"] = vec(centre.x - lift.x, 0.21, centre.z - lift.z);
                    chair["rotation"] = vec(0, yaw + (sz > 0 ? 8 : -8), 90);
                    chair["components"] = json::array({mesh("chair", "dark walnut")});
                    add(r, std::move(chair));
                    break;
                }
            }
            // Every doorway's frame, once, from the room north or west of it.
            for (const Doorway& d : doors_) {
                if (d.a != letter) continue;
                json frame = object("Frame " + d.name);
                frame["position"] = vec(doorCentre(d));
                frame["rotation"] = vec(0, d.alongX ? 0 : 90, 0);
                // The frame's mesh is made for an opening of 1.5, so another width stretches it:
                // 1.0 gives a scale of 0.667. The tolerance absorbs rounding in the width, which
                // would otherwise write a scale of 1.
                if (std::fabs(d.width - 1.5) > 1e-6) frame["scale"] = vec(d.width / 1.5, 1, 1);
                frame["components"] = json::array({mesh("door frame", "painted pine")});
                add(r, std::move(frame));
            }
            add(o, std::move(r));
            ++roomIndex;
        }
        return o;
    }

    // Each monster is an inactive child at its lair's origin. The lair carries the place and the
    // facing, and its number is what tells the five apart.
    json monsters() const {
        json all = object("Monsters");
        for (int n = 1; n <= 5; ++n) {
            const Placed& pl = *find("monster", n);
            json lair = object("Lair " + std::to_string(n));
            lair["position"] = vec(centreOf(pl));
            lair["rotation"] = vec(0, pl.mark->facing, 0);
            json patrol = json::array();
            // The patrol keeps the order of the plan's letters, each turned into the name of that
            // room's own waypoint.
            for (char room : p_.patrols.at(n)) patrol.push_back(waypointName(room));
            json enemy = object("vEnemyAI_Mobile");
            enemy["active"] = false;
            // The radius of 0.4 is what the margins in placeDoors and checkLinks are built on. The
            // graph, the flashlight and the step sound are given by the names of objects made
            // elsewhere in the builder.
            enemy["components"] = json::array({json{{"type", "Enemy"},
                                                    {"graph", "Navigation"},
                                                    {"patrol", patrol},
                                                    {"walkSpeed", 1.2},
                                                    {"chaseSpeed", 2.0},
                                                    {"strafeSpeed", 1.5},
                                                    {"turnSpeed", 240},
                                                    {"sightDistance", 8},
                                                    {"darkSightDistance", 3.5},
                                                    {"fieldOfView", 140},
                                                    {"flashlight", "Flashlight Beam"},
                                                    {"hearingDistance", 3},
                                                    {"stillHearingDistance", 1},
                                                    {"strafeDistance", 1.6},
                                                    {"sidewaysStrafe", true},
                                                    {"minStrafeSwapTime", 2.5},
                                                    {"maxStrafeSwapTime", 4},
                                                    {"idleTime", 3},
                                                    {"roarTime", 1.2},
                                                    {"giveUpTime", 4},
                                                    {"eyeHeight", 1.6},
                                                    {"radius", 0.4},
                                                    {"arriveDistance", 0.3}},
                                               json{{"type", "EnemyRules"},
                                                    {"easySpeed", 0.8},
                                                    {"easySight", 0.7},
                                                    {"easyHearing", 0.6},
                                                    {"easyStrafeTime", 1.6},
                                                    {"hardSpeed", 1.5},
                                                    {"hardSight", 1.2},
                                                    {"hardHearing", 1.2},
                                                    {"hardStrafeTime", 1.0}},
                                               json{{"type", "Footsteps"}, {"stride", 1.6}, {"source", "Steps " + std::to_string(n)}},
                                               box({0.8, 2.0, 0.8}, {0, 1.0, 0}),
                                               json{{"type", "Animator"}, {"states", json::array({"Look Around", "Roar", "Walk"})}, {"defaultState", "Walk"}},
                                               mesh("monster", "grey hide")});
            // The growl loops by itself while the steps are played from outside, so each has its
            // own object. The steps carry the monster's number, because Footsteps looks for its
            // source by name.
            json growl = object("Growl");
            growl["position"] = vec(0, 1.7, 0);
            growl["components"] = json::array({audio("growl", 4, true, true, 0.6)});
            add(enemy, std::move(growl));
            json steps = object("Steps " + std::to_string(n));
            steps["components"] = json::array({audio("monster steps", 0.6, false, false)});
            add(enemy, std::move(steps));
            add(lair, std::move(enemy));
            add(all, std::move(lair));
        }
        return all;
    }

    // How far one can look from a point along a heading before a wall (with a
    // margin) or something standing on the floor gets in the way, across a
    // body's width.
    double clearAhead(char room, V3 from, double yaw, double halfWidth) const {
        const Area a = areaOf(room);
        const V3 ahead = yawed(V3{0, 0, 1}, yaw), side = yawed(V3{1, 0, 0}, yaw);
        double free = 0;
        // Walks ahead in steps of 5 cm up to just under 8 m and tests three points across the body
        // each time. The result is the last distance at which all three were free, or 0 if the
        // first step is blocked.
        for (double d = 0.05; d < 8; d += 0.05) {
            for (double s : {-halfWidth, 0.0, halfWidth}) {
                const V3 p = from + ahead * d + side * s;
                // Stays 0.25 off the room's walls and, by the negative margin below, 0.2 off
                // furniture. From a place 2 m from the wall and looking straight at it, the free
                // way ends at about 1.75.
                if (!a.contains(p.x, p.z, 0.25)) return free;
                for (const Area& b : blockers_)
                    if (b.contains(p.x, p.z, -0.2)) return free;
            }
            free = d;
        }
        return free;
    }

    // What the player sees when caught: the monster of the level in the room
    // it came from, looming over them, its face and eyes in the middle of the
    // view. It stands where the room leaves it space to stand whole, and the
    // view looks up at it, as one does at something far taller.
    json caughtScenes() const {
        json all = object("CaughtScenes");
        constexpr double kStand = 1.7;  // from the player's eyes to the monster's feet
        for (int n = 1; n <= 5; ++n) {
            const Placed& pl = *find("monster", n);
            // The room the monster's own mark stands in; the scene is then set at that room's
            // waypoint, which checkLinks has kept clear of furniture.
            const char room = roomOf_[pl.r][pl.c];
            const V3 at = waypointOf(room);
            // Round the room, for the heading with the most floor ahead.
            double yaw = 0, best = -1;
            for (int k = 0; k < 8; ++k) {
                const double free = clearAhead(room, at, 45.0 * k, 0.4);
                // A heading must be better by more than rounding noise to replace the earlier one.
                // Without the small margin, equal headings could win or lose by the last digit of
                // a sine.
                if (free > best + 1e-9) {
                    best = free;
                    yaw = 45.0 * k;
                }
            }
            // Leaves 0.4 behind the monster for its body: with 1.75 free it stands at 1.35. With 3
            // free it is held at 1.7, so it still fills the view, and it is not put nearer than
            // 1.2.
            const double stand = std::clamp(best - 0.4, 1.2, kStand);
            json scene = object("Caught " + std::to_string(n));
            scene["active"] = false;
            scene["position"] = vec(at);
            scene["rotation"] = vec(0, yaw, 0);
            scene["components"] = json::array({audio("scream", 3, false, true)});
            json eyes = object("Caught " + std::to_string(n) + " View");
            eyes["tag"] = "MainCamera";
            eyes["position"] = vec(0, 1.6, 0);
            eyes["rotation"] = vec(-14, 0, 0);  // looking up into its face
            eyes["components"] = json::array({json{{"type", "Camera"}, {"fieldOfView", 60}, {"nearClip", 0.05}, {"farClip", 30}}});
            json monster = object("Caught " + std::to_string(n) + " Monster");
            monster["position"] = vec(0, 0, stand);
            // Turned by 180 in the scene's space to look back at the eyes, which look along +z.
            monster["rotation"] = vec(0, 180, 0);
            monster["components"] = json::array({mesh("monster", "grey hide"),
                                                 json{{"type", "Animator"}, {"states", json::array({"Attack"})}, {"defaultState", "Attack"}}});
            // A red glow from below and in front, on the face and the reaching hands.
            json glow = object("Caught " + std::to_string(n) + " Light");
            glow["position"] = vec(0, 1.2, stand - 1.1);
            glow["components"] = json::array({light("Point", "#ff3020", 1.6, 4)});
            add(scene, std::move(eyes));
            add(scene, std::move(monster));
            add(scene, std::move(glow));
            add(all, std::move(scene));
        }
        return all;
    }

    json jumpScares() const {
        json all = object("JumpScares");
        for (int n = 1; n <= 3; ++n) {
            const Placed& pl = *find("scare", n);
            json scare = object("JumpScare " + std::to_string(n));
            // Starts inactive, with its shriek set to play on awake, so showing the object is
            // enough to start it. The clip's length and the seconds of Fleeting are both 2.5 and
            // should be changed together.
            scare["active"] = false;
            scare["position"] = vec(centreOf(pl));
            scare["rotation"] = vec(0, pl.mark->facing, 0);
            // The ghost lunges with the shriek and is gone when it ends.
            scare["components"] = json::array({audio("shriek " + std::to_string(n), 2.5, false, true), light("Point", "#b0c8ff", 0.9, 5),
                                               json{{"type", "Fleeting"}, {"seconds", 2.5}}});
            json ghost = object("JumpScare " + std::to_string(n) + " Ghost");
            ghost["components"] = json::array({mesh("ghost", "translucent white"),
                                               json{{"type", "Animator"}, {"states", json::array({"lunge"})}, {"defaultState", "lunge"}}});
            add(scare, std::move(ghost));
            add(all, std::move(scare));
        }
        return all;
    }

    // The hammer striking the padlock and the screwdriver at the screw lock,
    // shown by the level controller while each lock gives way.
    std::vector<json> toolAnimations() const {
        std::vector<json> out;
        for (char symbol : {'1', '2'}) {
            const Doorway& d = special(symbol);
            // 0.3 out from the lock on the side it faces, so the tool is in the room the player
            // comes from and not inside the door.
            const V3 at = lockWorld(d) + lockFacing(d) * 0.3;
            // Looks back at the lock. For one that faces south, (0,0,-1), the tool stands 0.3 to
            // the south and turns to (0,0,1), which atan2 makes a yaw of 0.
            const V3 face = lockFacing(d) * -1.0;
            json o = object(symbol == '1' ? "HammerStrike" : "ScrewdriverTurn");
            o["active"] = false;
            o["position"] = vec(at);
            o["rotation"] = vec(0, std::atan2(face.x, face.z) * 180 / pi, 0);
            o["components"] = json::array({json{{"type", "Animator"}, {"states", json::array({symbol == '1' ? "strike" : "turn"})},
                                                {"defaultState", symbol == '1' ? "strike" : "turn"}},
                                           toolMesh(symbol == '1'),
                                           audio(symbol == '1' ? "hammer blows" : "screw squeak", 2.5, false, true)});
            add(o, toolSecondPart(symbol == '1'));
            out.push_back(std::move(o));
        }
        return out;
    }

    std::vector<json> sounds() const {
        std::vector<json> out;
        json chase = object("Sound");
        // The chase music and the heartbeat loop but do not start by themselves; the ambience
        // below does both. The separate objects let each be started and stopped on its own.
        chase["components"] = json::array({audio("chase music", 48, true, false)});
        json heart = object("Sound1");
        heart["components"] = json::array({audio("heartbeat", 1.2, true, false)});
        json moon = object("Moon");
        moon["rotation"] = vec(50, -30, 0);
        moon["components"] = json::array({light("Directional", "#8899cc", 0.15, 0)});
        out.push_back(std::move(chase));
        out.push_back(std::move(heart));
        // Ambience and mist are optional in the plan: without a clip name, or with a mist height
        // of 0 or less, the object is left out altogether.
        if (!p_.ambience.empty()) {
            json around = object("Ambience");
            around["components"] = json::array({audio(p_.ambience, 30, true, true, 0.5)});
            out.push_back(std::move(around));
        }
        out.push_back(std::move(moon));
        if (p_.mistHeight > 0) {
            json mist = object("Floor Mist");
            mist["components"] = json::array({json{{"type", "Mist"}, {"height", p_.mistHeight}, {"density", p_.mistDensity}, {"color", "#c8d0e0"}}});
            out.push_back(std::move(mist));
        }
        return out;
    }

    // ---- the screen --------------------------------------------------------------------

    static json canvas(const std::string& name, int order) {
        json o = object(name);
        // Its buttons tap as they are pressed, also in a paused game.
        json tap = audio("tap", 0.08, false, false);
        tap["ignorePause"] = true;
        // The Canvas record has to stay first, as hud() adds its camera to components[0]. The
        // order values are 5 for the HUD, 10 for the touch controls and 20 for the panels.
        o["components"] = json::array({json{{"type", "Canvas"}, {"sortOrder", order}}, rect(960, 540, 1920, 1080), tap});
        return o;
    }
    static json element(const std::string& name, double x, double y, double w, double h, std::vector<json> components = {}) {
        json o = object(name);
        // The rectangle goes first and the given components follow in order, so the last one given
        // is components.back(), which the colouring of texts in panels() makes use of.
        json list = json::array({rect(x, y, w, h)});
        for (json& c : components) list.push_back(std::move(c));
        o["components"] = std::move(list);
        return o;
    }
    static json touchButton(const std::string& name, double x, double y, bool shown, const std::string& control = "") {
        json t{{"type", "TouchButton"}};
        // Being hidden is written on the TouchButton alone, and the picture's record is the same
        // in both cases. The name also picks the picture, "ui/" plus the name, and "control" is
        // for a button whose name is not that of its control.
        if (!shown) t["enabled"] = false;
        if (!control.empty()) t["control"] = control;
        return element(name, x, y, 150, 150, {t, image("ui/" + name)});
    }
    static json label(const std::string& name, const std::string& words, int size, double x, double y, double w, double h) {
        return element(name, x, y, w, h, {text(words, size)});
    }
    // A panel's button: its picture, its caption, and what it calls.
    static json panelButton(const std::string& name, const std::string& caption, double x, double y, json bindings) {
        // The caption is a child with the same middle as the button, named after it with "
        // Caption" added. SoundSettings finds two of these captions by that name to change their
        // words.
        json o = element(name, x, y, 420, 110, {image("ui/button"), button(std::move(bindings))});
        add(o, label(name + " Caption", caption, 40, x, y, 400, 90));
        return o;
    }

    // The touch controls: stick, look area, the kit's prompts and the action button.
    json touchControls() const {
        // The names of doors '3' and '4' are made from their rooms and differ from plan to plan,
        // so the bindings below must take them from the doorway and not spell them out.
        const Doorway& one = *std::find_if(doors_.begin(), doors_.end(), [](const Doorway& d) { return d.symbol == '3'; });
        const Doorway& two = *std::find_if(doors_.begin(), doors_.end(), [](const Doorway& d) { return d.symbol == '4'; });
        json c = canvas("KX4-Canvas", 10);
        json pad = element("GamePad", 260, 260, 420, 420);
        add(pad, element("Joystick", 260, 260, 300, 300, {json{{"type", "TouchJoystick"}, {"deadZone", 0.1}}, image("ui/joystick")}));
        add(c, std::move(pad));
        // Covers x from 760 to 1920 over the full height, which leaves the left part of the screen
        // to the stick.
        add(c, element("LookArea", 1340, 540, 1160, 1080, {json{{"type", "TouchLookArea"}}}));
        add(c, touchButton("pickup", 1480, 300, false));
        add(c, touchButton("opendoor", 1480, 480, false));
        add(c, touchButton("stairmenu", 1480, 660, false));
        add(c, touchButton("dialogs", 1300, 300, false));
        // Two ways to start out of use: with byEnabling the Button component is off but
        // interactable, otherwise it is on but not interactable. Whatever brings the button to
        // life must change the matching field. The picture starts hidden in both cases.
        auto imageButton = [](const std::string& name, double x, double y, json bindings, bool byEnabling) {
            json b = byEnabling ? button(std::move(bindings), true, false) : button(std::move(bindings), false);
            return element(name, x, y, 150, 150, {image("ui/" + name, false), std::move(b)});
        };
        add(c, imageButton("Opendoor1", 1300, 480, json::array({binding(one.name, "Door", "OpenDoor")}), true));
        add(c, imageButton("Opendoor2", 1300, 660, json::array({binding(two.name, "Door", "OpenDoor")}), true));
        add(c, imageButton("slide", 1660, 660, json::array({binding("First Person Camera", "PlayerRay", "drawopen")}), false));
        add(c, imageButton("openbox", 1700, 300, json::array({binding("GameController", "raycastscript", "openbox")}), false));
        add(c, touchButton("flashlight", 1840, 820, true));
        add(c, touchButton("useBattery", 1840, 640, true));
        add(c, touchButton("U", 1660, 480, true, "observe"));
        add(c, touchButton("pause", 1840, 1000, true));
        add(c, touchButton("inventorySprite", 100, 1000, true));
        add(c, touchButton("inventoryList", 260, 1000, true));
        add(c, element("PauseButton", 1660, 1000, 150, 150, {image("ui/menu"), button(json::array({binding("UI", "uiscript", "Pause")}))}));
        return c;
    }

    // What the level shows over the view: the key marker, the battery, the pointer.
    json hud() const {
        json c = canvas("HUD", 5);
        // Read-outs of the player's own eyes and torch: gone with the player's
        // view, when the monster has them or the chapter's end is shown.
        c["components"][0]["camera"] = "First Person Camera";
        json mark = element("mark", 960, 540, 64, 64);
        // With the marker the element gets its script and a visible picture. Without it the
        // element and its text still exist but are switched off, so ControlManager, which names
        // "mark", finds an object all the same.
        if (p_.marker) {
            mark["components"].push_back(json{{"type", "waypointt"},
                                              {"player", "Player"},
                                              {"keys", json::array({"k1", "k2", "k3", "k4", "k5"})},
                                              {"cam", "First Person Camera"},
                                              {"closeEnoughdistance", 1.5}});
            mark["components"].push_back(image("ui/key marker"));
        } else {
            // No key to point at in this house: the marker stays out of sight.
            mark["components"].push_back(image("ui/key marker", false));
        }
        add(mark, element("marktext", 960, 500, 120, 40, {text("", 28, p_.marker)}));
        add(c, std::move(mark));
        // The names from here on are those the FlashlightBatteryManager in player() is given, and
        // the first values show a full battery.
        json battery = element("BatteryDisplay", 960, 1020, 260, 70);
        add(battery, element("BatteryGauge", 900, 1020, 120, 60, {image("ui/battery 4")}));
        add(battery, label("BatteryLife", "100%", 36, 1020, 1020, 120, 60));
        add(c, std::move(battery));
        // Inactive at the start, as is the message about missing batteries below; both are named
        // in the flashlight's record.
        json spare = element("BatteryIcon", 1160, 1020, 80, 80, {image("ui/spare battery")});
        spare["active"] = false;
        add(spare, label("BatteryCount", "0", 30, 1190, 990, 50, 40));
        add(c, std::move(spare));
        add(c, element("Pointer", 960, 540, 32, 32, {image("ui/dot")}));
        add(c, label("Hint", "", 34, 960, 470, 600, 50));
        add(c, label("Subtitle", "", 36, 960, 110, 1400, 80));
        // Shown while the player hides: what they may do there.
        json hiding = label("HidingHint", "Hiding: your flashlight is off. Tap the same button to come out.", 32, 960, 920, 1100, 60);
        hiding["active"] = false;
        add(c, std::move(hiding));
        json none = label("NoBatteries", "No batteries left", 44, 960, 760, 700, 80);
        none["active"] = false;
        add(c, std::move(none));
        return c;
    }

    // The panels of the level: the letter, the inventory, complete, failed and the pause menu.
    json panels() const {
        json c = canvas("UI", 20);
        // The names are those of panels built further down in this method, and a panel renamed
        // there has to be renamed here.
        c["components"].push_back(json{{"type", "uiscript"},
                                       {"complete", "LevelComplete"},
                                       {"fail", "LevelFailed"},
                                       {"notes", "notes"},
                                       {"page01", "page01"},
                                       {"page02", "page02"},
                                       {"PausePanel", "PausePanel"}});
        c["components"].push_back(json{{"type", "SoundSettings"},
                                       {"panel", "SoundPanel"},
                                       {"captionsText", "SoundCaptionsButton Caption"},
                                       {"soundText", "SoundOnOffButton Caption"},
                                       {"volumeText", "SoundVolume"}});
        auto ui = [](const std::string& handler) { return json::array({binding("UI", "uiscript", handler)}); };
        // A panel's buttons stand well inside its border: a tall one for a
        // menu of many rows (the pause menu, the settings opened over it).
        auto panel = [](const std::string& name, const std::string& title, double height = 760) {
            // The title hangs 80 below the upper edge whatever the height: at 760 it is at 840,
            // and at 860 it is at 890. The panel starts inactive.
            json o = element(name, 960, 540, 1000, height, {image("ui/panel")});
            o["active"] = false;
            add(o, label(name + " Title", title, 64, 960, 540 + height / 2 - 80, 900, 100));
            return o;
        };
        // The letter and the inventory first, so that the panels are drawn over
        // them: both stay open under a pause, a catch or a level's end, and the
        // pause menu hides the control that closes the inventory.
        // The letter: turning its page and closing it go to the level's panels and the kit's viewer alike.
        json notes = element("notes", 960, 540, 900, 1000, {image("ui/paper")});
        notes["active"] = false;
        // The page's drawn lines only a watermark, its words in dark ink: they
        // read on the parchment as a letter does.
        json pagePicture = image(p_.notePages[0].picture);
        pagePicture["color"] = json::array({1, 1, 1, 0.2});
        add(notes, element("NotePage", 960, 560, 800, 800, {pagePicture}));
        auto ink = [](json o) {
            // Colours the last component, which in a label is the Text. Adding a component to
            // label() after the text would send the colour to the wrong record.
            o["components"].back()["color"] = "#24170d";
            return o;
        };
        json one = element("page01", 960, 560, 800, 800);
        add(one, ink(label("page01 Text", p_.notePages[0].words, 36, 960, 600, 760, 600)));
        // One press makes two calls, to the level's panel script and to this button's own
        // TextPageButtons, which is why that component is added to the button right after. The
        // close button on the second page works the same way.
        json next = panelButton("NextPageButton", "Turn over", 960, 120,
                                json::array({binding("UI", "uiscript", "page1"), binding("NextPageButton", "TextPageButtons", "HandleButtonUp")}));
        next["components"].push_back(json{{"type", "TextPageButtons"}, {"buttonType", "Next"}});
        add(one, std::move(next));
        add(notes, std::move(one));
        json two = element("page02", 960, 560, 800, 800);
        // The first page shows when the letter opens; the second waits until the page is turned.
        two["active"] = false;
        add(two, ink(label("page02 Text", p_.notePages[1].words, 36, 960, 600, 760, 600)));
        json close = panelButton("CloseNoteButton", "Close", 960, 120,
                                 json::array({binding("UI", "uiscript", "page2"), binding("CloseNoteButton", "TextPageButtons", "HandleButtonUp")}));
        close["components"].push_back(json{{"type", "TextPageButtons"}, {"buttonType", "Exit"}});
        add(two, std::move(close));
        add(notes, std::move(two));
        add(c, std::move(notes));

        json view = element("InventoryView", 960, 540, 1500, 900, {image("ui/inventory")});
        view["active"] = false;
        for (int n = 1; n <= 4; ++n)
            add(view, element("KI" + std::to_string(n), 420 + 130 * n, 900, 110, 110, {image("ui/key icon", false)}));
        for (int n = 1; n <= 5; ++n) {
            const std::string s = std::to_string(n);
            // Three to a row: 1 to 3 stand at x 1100, 1230 and 1360, and 4 and 5 begin a second
            // row 260 lower. The pictures start hidden.
            add(view, element("king" + s, 1100 + 130 * ((n - 1) % 3), 700 - 260 * ((n - 1) / 3), 200, 200, {image("items/picture " + s, false)}));
            add(view, element("Item" + s + "Button", 1100 + 130 * ((n - 1) % 3), 560 - 260 * ((n - 1) / 3), 110, 60,
                              {image("ui/small button"), button(ui("item" + s))}));
        }
        // The names count from 1, but the argument handed to SelectSlot counts from 0: "Slot 1"
        // passes 0.
        for (int n = 0; n < 6; ++n)
            add(view, element("Slot " + std::to_string(n + 1), 420 + 130 * (n % 3), 700 - 150 * (n / 3), 110, 110,
                              {image("ui/slot"), button(json::array({json{{"target", "Kit"}, {"component", "InventoryManager"},
                                                                          {"handler", "SelectSlot"}, {"argument", n}}}))}));
        add(view, element("ItemPicture", 620, 300, 200, 200, {image("ui/empty", false)}));
        add(view, label("ItemText", "", 30, 620, 160, 500, 80));
        json back = panelButton("InventoryBack", "Back", 500, 140, json::array({binding("InventoryBack", "InventoryBackEquipButtons", "HandleButtonUp"), binding("Kit", "ControlManager", "CloseInventory")}));
        back["components"].push_back(json{{"type", "InventoryBackEquipButtons"}, {"buttonType", "Back"}});
        add(view, std::move(back));
        json equip = panelButton("InventoryEquip", "Equip", 1000, 140, json::array({binding("InventoryEquip", "InventoryBackEquipButtons", "HandleButtonUp")}));
        equip["components"].push_back(json{{"type", "InventoryBackEquipButtons"}, {"buttonType", "Equip"}});
        add(view, std::move(equip));
        add(c, std::move(view));
        json list = label("InventoryList", "", 30, 300, 600, 400, 700);
        list["active"] = false;
        add(c, std::move(list));

        json complete = panel("LevelComplete", "Level complete");
        // At the end of the chapter the same panel says so, over the open box.
        complete["components"].push_back(
            json{{"type", "ChapterEndPanel"}, {"endView", "EndView"}, {"levelWords", "LevelComplete Title"}, {"chapterWords", "ChapterEnd"}});
        // Sits in the same panel as the ordinary title and starts inactive. ChapterEndPanel is
        // given both names, so it can show the one in place of the other.
        json chapterEnd = element("ChapterEnd", 960, 760, 900, 300);
        chapterEnd["active"] = false;
        json chapterTitle = label("ChapterEnd Title", "Chapter complete", 64, 960, 840, 900, 100);
        chapterTitle["components"].back()["color"] = "#f2d27a";
        add(chapterEnd, std::move(chapterTitle));
        add(chapterEnd, label("ChapterEnd Text", "The box is open. The boy is free, and so are you.", 36, 960, 705, 860, 130));
        add(complete, std::move(chapterEnd));
        add(complete, panelButton("NextButton", "Next", 960, 560, ui("next")));
        add(complete, panelButton("CompleteHomeButton", "Main menu", 960, 420, ui("home")));
        add(c, std::move(complete));
        json failed = panel("LevelFailed", "It caught you");
        add(failed, panelButton("RestartButton", "Try again", 960, 560, ui("restart")));
        add(failed, panelButton("FailHomeButton", "Main menu", 960, 420, ui("home")));
        add(c, std::move(failed));
        // The taller panel reaches from 110 to 970. Its five rows lie 115 apart, from 770 down to
        // 310, with buttons 110 high, so a sixth row would not fit without closing them up.
        json pause = panel("PausePanel", "Paused", 860);
        add(pause, panelButton("ResumeButton", "Resume", 960, 770, ui("Resume")));
        add(pause, panelButton("PauseRestartButton", "Restart", 960, 655, ui("restart")));
        add(pause, panelButton("BackToMainButton", "Chapters", 960, 540, ui("backtomain")));
        add(pause, panelButton("PauseHomeButton", "Main menu", 960, 425, ui("home")));
        auto sound = [](const std::string& handler) { return json::array({binding("UI", "SoundSettings", handler)}); };
        add(pause, panelButton("PauseSoundButton", "Sound", 960, 310, sound("Open")));
        add(c, std::move(pause));
        // The sound settings, over the pause menu.
        json settings = panel("SoundPanel", "Sound", 860);
        add(settings, panelButton("SoundCaptionsButton", "Captions: on", 960, 660, sound("ToggleCaptions")));
        add(settings, panelButton("SoundOnOffButton", "Sound: on", 960, 530, sound("ToggleSound")));
        // The two volume buttons stand 270 to the left and right of the middle, with the volume's
        // label between them.
        json down = element("SoundVolumeDown", 690, 400, 110, 110, {image("ui/button"), button(sound("VolumeDown"))});
        add(down, label("SoundVolumeDown Caption", "-", 48, 690, 400, 100, 90));
        add(settings, std::move(down));
        add(settings, label("SoundVolume", "Volume", 40, 960, 400, 380, 90));
        json up = element("SoundVolumeUp", 1230, 400, 110, 110, {image("ui/button"), button(sound("VolumeUp"))});
        add(up, label("SoundVolumeUp Caption", "+", 48, 1230, 400, 100, 90));
        add(settings, std::move(up));
        add(settings, panelButton("SoundBackButton", "Back", 960, 250, sound("Close")));
        add(c, std::move(settings));
        // Another panel than the pause menu: this one is named by ControlManager in kit(), while
        // "PausePanel" belongs to the level's own script.
        json still = element("KitPausePanel", 960, 540, 820, 230, {image("ui/panel")});
        still["active"] = false;
        add(still, label("KitPausePanel Text", "Holding still, but the game goes on. Tap the standing figure to move again.", 36, 960, 540, 760, 160));
        add(c, std::move(still));


        return c;
    }

    json kit() const {
        json o = object("Kit");
        // Makes a JSON array of the words. The lists below run side by side with "languageCodes":
        // the second word is German because "de" is the second code. A new language therefore
        // needs a word in every list, at the same place.
        auto hints = [](std::initializer_list<const char*> words) {
            json a = json::array();
            for (const char* w : words) a.push_back(w);
            return a;
        };
        // The components of the kit live on one object and are given their screen elements by
        // name; those elements are made in touchControls(), hud() and panels().
        o["components"] = json::array({json{{"type", "ControlManager"}, {"pausePanel", "KitPausePanel"}, {"gamePad", "GamePad"}, {"marker", "mark"}},
                                       json{{"type", "InventoryManager"},
                                            {"gamePad", "GamePad"},
                                            {"inventoryView", "InventoryView"},
                                            {"listView", "InventoryList"},
                                            {"itemPicture", "ItemPicture"},
                                            {"itemDescription", "ItemText"}},
                                       json{{"type", "KitLanguage"},
                                            {"language", 0},
                                            {"textViewer", "Kit"},
                                            {"pickUpHints", hints({"Pick up", "Aufheben", "Ramasser", "Recoger", "Pegar", "Подобрать", "Al"})},
                                            {"observeHints", hints({"Look closer", "Ansehen", "Observer", "Observar", "Olhar de perto", "Рассмотреть", "Yakından bak"})},
                                            {"useHints", hints({"Use", "Benutzen", "Utiliser", "Usar", "Usar", "Использовать", "Kullan"})},
                                            {"changeLevelHints", hints({"Go", "Gehen", "Aller", "Ir", "Ir", "Идти", "Git"})},
                                            {"talkHints", hints({"Talk", "Sprechen", "Parler", "Hablar", "Falar", "Говорить", "Konuş"})},
                                            {"readHints", hints({"Read", "Lesen", "Lire", "Leer", "Ler", "Читать", "Oku"})},
                                            {"openHints", hints({"Open", "Öffnen", "Ouvrir", "Abrir", "Abrir", "Открыть", "Aç"})},
                                            {"languageCodes", hints({"en", "de", "fr", "es", "pt", "ru", "tr"})}},
                                       json{{"type", "TextPageViewer"}, {"panel", "notes"}, {"page", "NotePage"}}});
        return o;
    }

    const Plan& p_;
    int rows_, cols_;
    // The room's letter for each map square, or 0 for walls, doors and blanks; indexed by row and
    // then column, and filled by readRooms.
    std::vector<std::vector<char>> roomOf_;
    // An ordered map, so rooms are gone through by letter and the scene comes out the same on each
    // run.
    std::map<char, RoomArea> areas_;
    // In the order of the map scan. placeDoors completes the entries in place, and names and
    // hinges are final after it.
    std::vector<Doorway> doors_;
    std::vector<Placed> placed_;
    std::vector<Area> blockers_;  // what stands on the floor
    // The first fault, without the file's name, which build() puts in front.
    std::string error_;
};

}  // namespace

// A fresh builder for each call, so nothing is carried from one plan to the next. error is written
// when the result is empty and left as it was on success, so callers should go by the result.
std::optional<std::string> buildHouse(const Plan& plan, std::string& error) { return Builder(plan).build(error); }

}  // namespace housegen
