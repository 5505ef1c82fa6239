/*
 * Runs a small line-based command language against an engine. Text is cut into lines and words,
 * and the first word picks the command; `expect` lines go on to a second dispatcher. A line that
 * cannot be understood returns false and ends the script, while a missing object or an unmet
 * expectation is counted, printed and passed over. A check pass takes the same path with checking_
 * set, so every branch must validate its words before it tests that flag and touch the engine only
 * afterwards. Log lines are copied by a listener for as long as the runner lives, and the log
 * expectations search that copy.
 */
#include "app/runner.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk {

namespace {

constexpr const char* playerTag = "Player";
constexpr const char* viewCamera = "First Person Camera";
// Measured level from the target's centre, not from its surface, so a wide object leaves less room
// in front of it.
constexpr float approachDistance = 2;

// from_chars skips no spaces, takes no leading '+' and reports overflow in ec. Comparing the end
// refuses leftovers: "12x" stops at the x and is no number.
bool parseInt(const std::string& text, int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

bool parseFloat(const std::string& text, double& out) {
    // Without this test an empty text would pass as 0, because strtod stops where it began and
    // that is also the end of the text.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // strtod reads the longest number it can, so "1.5s" leaves the s unread and is refused.
    // "1e999" overflows to infinity and falls to isfinite, as "inf" and "nan" do.
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// Names become file names: nothing that leaves the folder or hides a file.
bool screenshotNameValid(const std::string& name) {
    // Refusing a leading dot shuts out ".." as well as hidden files; a slash fails in the loop
    // below.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

bool parseBool(const std::string& text, bool& out) {
    // On any other word `out` is left as it was, so callers must test the result before they use
    // it.
    if (text == "true") out = true;
    else if (text == "false") out = false;
    else return false;
    return true;
}

std::string inQuotes(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

// The middle of what an object occupies: its box when it has one.
Vec3 centreOf(const GameObject& object) {
    // The search takes in the children, so a parent without a box of its own is still measured by
    // a child's. World bounds from (0, 0, 0) to (2, 4, 2) give the centre (1, 2, 1).
    if (auto* box = object.getComponentInChildren<BoxCollider>()) {
        Vec3 min, max;
        box->worldBounds(min, max);
        return (min + max) * 0.5f;
    }
    return object.position();
}

// Whether the component of a kind on the object is enabled; null when it has none.
std::optional<bool> componentEnabled(const GameObject& object, std::string_view kind) {
    // Generic, so one body serves every component type. A null pointer becomes nullopt, which lets
    // the caller tell a missing component from a disabled one.
    auto first = [&](auto* component) -> std::optional<bool> {
        if (!component) return std::nullopt;
        return component->enabled;
    };
    if (kind == "canvas") return first(object.getComponent<Canvas>());
    if (kind == "image") return first(object.getComponent<Image>());
    if (kind == "text") return first(object.getComponent<Text>());
    if (kind == "button") return first(object.getComponent<Button>());
    if (kind == "camera") return first(object.getComponent<Camera>());
    if (kind == "collider") return first(object.getComponent<Collider>());
    if (kind == "audio") return first(object.getComponent<AudioSource>());
    if (kind == "animator") return first(object.getComponent<Animator>());
    if (kind == "touch") return first(object.getComponent<TouchButton>());
    // One word covers two component types; the mesh renderer answers when an object has both.
    if (kind == "renderer") {
        if (auto* mesh = object.getComponent<MeshRenderer>()) return mesh->enabled;
        return first(object.getComponent<SpriteRenderer>());
    }
    return std::nullopt;
}

// Must list the same kinds as componentEnabled. A kind added only there is refused as a usage
// error, and one added only here is always reported as missing from the object.
bool knownKind(std::string_view kind) {
    for (const char* k : {"canvas", "image", "text", "button", "camera", "collider", "audio", "animator", "renderer", "touch"})
        if (kind == k) return true;
    return false;
}

}  // namespace

// One line cut into words. quotedWords runs parallel to words, one flag for each, so both must
// grow together.
struct ScriptRunner::Line {
    int number = 0;
    std::vector<std::string> words;
    std::vector<bool> quotedWords;
    std::string error;  // a fault found while splitting the line

    // Splits a line into words; "quoted words" may hold spaces, \" and \\.
    Line(std::string_view text, int n) : number(n) {
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            // The carriage return counts as a space, so a script with Windows line ends reads the
            // same.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#' && !(i + 1 < text.size() && (std::isdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '-'))) {
                break;  // a comment; "#5" is a build index
            } else if (c == '"') {
                std::string word;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    char d = text[i++];
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    // A backslash takes the next character as it is: \" gives a quote, but \n
                    // gives a plain n, not a line break.
                    if (d == '\\' && i < text.size()) d = text[i++];
                    word += d;
                }
                // The unfinished word is still added below, so whoever uses the line must look at
                // `error` before the words.
                if (!closed) error = "a quote is not closed";
                words.push_back(std::move(word));
                // Kept because the quotes carry meaning later: `expect pref` compares "5" as text
                // and 5 as a number. An empty pair of quotes also counts as a word.
                quotedWords.push_back(true);
            } else {
                // A bare word runs to the next space, so a quote or '#' inside it is an ordinary
                // character: a#b is one word.
                std::size_t end = i;
                while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
                words.emplace_back(text.substr(i, end - i));
                quotedWords.push_back(false);
                i = end;
            }
        }
    }
    std::size_t size() const { return words.size(); }
    const std::string& operator[](std::size_t k) const { return words[k]; }
};

ScriptRunner::ScriptRunner(Engine& engine, std::ostream& out) : engine_(engine), out_(out) {
    // Lines logged before the runner existed are copied first, so expectations can find them and
    // they stay ahead of what the listener adds.
    for (const auto& line : engine_.log().lines()) logLines_.push_back(line);
    engine_.log().setListener([this](const std::string& line) { logLines_.push_back(line); });
}

// The listener holds `this`, so it has to go before the runner does. The engine must outlive the
// runner for this call to work.
ScriptRunner::~ScriptRunner() { engine_.log().setListener(nullptr); }

// Returns false only when a line stops the run. Failed expectations do not show here, so a caller
// also has to look at the count of failures.
bool ScriptRunner::run(std::string_view script) {
    int number = 0;
    while (!script.empty()) {
        const auto end = script.find('\n');
        const std::string_view text = script.substr(0, end);
        // With "boot\nwait 1" the first round takes "boot" and leaves "wait 1"; the second finds
        // no line break, takes the rest and empties the script.
        script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
        // Blank lines and comments are numbered too, so the number in a message matches the line
        // in the script file.
        if (!runLine(text, ++number)) return false;
        // A quit ends the run as a success and the lines after it are not played. A check pass
        // ignores it, since it has to read the script to the end.
        if (!checking_ && engine_.quitRequested()) break;
    }
    return true;
}

// Reads the script without playing it, so a slip in the last line can be found before the first
// one runs. The first bad line ends the pass and is printed and recorded by stop, as in a real
// run.
bool ScriptRunner::check(std::string_view script) {
    checking_ = true;
    const bool whole = run(script);
    checking_ = false;
    return whole;
}

bool ScriptRunner::runLine(std::string_view text, int number) {
    Line line(text, number);
    if (!line.error.empty()) return stop(number, line.error);
    if (line.size() == 0) return true;
    return execute(line);
}

// The engine's own search is asked first. Failing that, the path matches are tried, an active one
// before the first inactive one, so that an object that is switched off can still be named. Null
// when there is no scene or no match.
GameObject* ScriptRunner::resolve(std::string_view name) const {
    if (!engine_.hasScene()) return nullptr;
    if (GameObject* live = engine_.find(name)) return live;
    auto all = engine_.scene().matchPath(name);
    for (GameObject* o : all)
        if (o->activeInHierarchy()) return o;
    return all.empty() ? nullptr : all.front();
}

void ScriptRunner::pass() { ++passed_; }

void ScriptRunner::fail(int number, const std::string& what) {
    ++failed_;
    out_ << "line " << number << ": " << what << "\n";
}

// Does not add to the failures; the stop is told by the false it returns, which lets callers write
// `return stop(...)`. The message is also kept in error_.
bool ScriptRunner::stop(int number, const std::string& why) {
    error_ = "line " + std::to_string(number) + ": " + why;
    out_ << error_ << "\n";
    return false;
}

bool ScriptRunner::execute(Line& line) {
    const std::string& command = line[0];
    const int n = line.number;
    // The count takes in the command word itself: `wait 2` has two. The message is already out
    // when this returns false, so the caller only has to return false too.
    auto needs = [&](std::size_t count, const char* usage) {
        if (line.size() == count) return true;
        stop(n, std::string("usage: ") + usage);
        return false;
    };
    // Reports the missing object itself. Callers return true on null, so the script goes on after
    // the counted failure.
    auto needObject = [&](const std::string& name) -> GameObject* {
        GameObject* object = resolve(name);
        if (!object) fail(n, "no object " + inQuotes(name) + " in scene " + inQuotes(engine_.activeSceneName()));
        return object;
    };

    if (command == "boot") {
        if (!needs(1, "boot")) return false;
        if (checking_) return true;
        // A game that cannot show its first scene has nothing to check.
        if (!engine_.loadNow(0)) return stop(n, "boot: the first scene of the build could not be loaded");
        return true;
    }
    if (command == "load") {
        if (!needs(2, "load NAME | load #N")) return false;
        // A name that begins with '#' is taken as a build index even in quotes, so such a scene
        // can be loaded only by its number.
        if (line[1].size() > 1 && line[1][0] == '#') {
            int64_t index;
            // The number is read as 64 bits and then held to the int range, so 3000000000 is
            // refused instead of wrapping in the cast below.
            if (!parseInt(line[1].substr(1), index) || index < INT32_MIN || index > INT32_MAX)
                return stop(n, "load #N needs a whole number, got " + inQuotes(line[1]));
            if (checking_) return true;
            engine_.loadScene(static_cast<int>(index));
        } else if (!checking_) {
            engine_.loadScene(line[1]);
        }
        return true;
    }
    if (command == "frames") {
        int64_t frames;
        if (!needs(2, "frames N")) return false;
        if (!parseInt(line[1], frames) || frames < 0) return stop(n, "frames needs a whole number of 0 or more");
        if (checking_) return true;
        // Clamped before the cast: 3000000000 becomes 2147483647 frames, where a plain cast could
        // turn negative. The hook goes along so that it can follow the frames while they play.
        engine_.stepFrames(static_cast<int>(std::min<int64_t>(frames, INT32_MAX)), frameHook_);
        return true;
    }
    if (command == "wait") {
        double seconds;
        if (!needs(2, "wait S")) return false;
        if (!parseFloat(line[1], seconds) || seconds < 0) return stop(n, "wait needs a number of seconds of 0 or more");
        if (checking_) return true;
        engine_.stepSeconds(seconds, frameHook_);
        return true;
    }
    if (command == "seed") {
        int64_t seed;
        if (!needs(2, "seed N")) return false;
        if (!parseInt(line[1], seed) || seed < 0 || seed > UINT32_MAX) return stop(n, "seed needs a whole number from 0 to 4294967295");
        if (checking_) return true;
        engine_.random().seed(static_cast<uint32_t>(seed));
        return true;
    }
    if (command == "press") {
        if (!needs(2, "press NAME")) return false;
        if (checking_) return true;
        GameObject* object = needObject(line[1]);
        if (!object) return true;
        // The button is clicked directly, whatever is drawn over it; `tap` is the command that
        // minds what lies on top.
        Button* button = object->getComponent<Button>();
        if (!button) fail(n, "object " + inQuotes(line[1]) + " has no button");
        else button->click();
        return true;
    }
    if (command == "tap") {
        // A finger at the middle of the element: whatever is drawn on top
        // there takes it, as in the window (a lock or a panel over a button
        // keeps the button from the tap).
        if (!needs(2, "tap NAME")) return false;
        if (checking_) return true;
        GameObject* object = needObject(line[1]);
        if (!object) return true;
        const auto rect = rectOf(*object);
        if (!rect) {
            fail(n, "object " + inQuotes(line[1]) + " is not on the screen");
            return true;
        }
        const TapTarget target = tapAt(engine_, rect->centreX(), rect->centreY());
        // When neither a button nor a touch control takes the tap, nothing happens and no failure
        // is counted. A script that cares must follow with an expectation.
        if (target.button) {
            target.button->click();
        } else if (target.touch) {
            // No frame plays between press and release; a control that must stay down over several
            // frames needs `hold` and `release`.
            engine_.input().press(target.touch->controlName());
            engine_.input().release(target.touch->controlName());
        }
        return true;
    }
    if (command == "call") {
        if (line.size() != 3 && line.size() != 4) return stop(n, "usage: call TYPE HANDLER [INT]");
        // The type and handler are looked up in the registry, not in the scene, so a check pass
        // can catch a misspelled one with nothing loaded.
        const TypeInfo* type = ComponentRegistry::instance().find(line[1]);
        if (!type) return stop(n, "no component type " + inQuotes(line[1]));
        const HandlerInfo* handler = type->handler(line[2]);
        if (!handler) return stop(n, line[1] + " has no handler " + inQuotes(line[2]));
        // A handler that takes a number gets 0 when the line gives none.
        int64_t argument = 0;
        if (line.size() == 4 && (!parseInt(line[3], argument) || argument < INT32_MIN || argument > INT32_MAX))
            return stop(n, "the argument must be a 32-bit whole number, got " + inQuotes(line[3]));
        if (line.size() == 4 && !handler->takesInt) return stop(n, inQuotes(line[2]) + " takes no argument");
        if (checking_) return true;
        if (!engine_.hasScene()) return stop(n, "no scene is loaded");
        for (const auto& object : engine_.scene().objects()) {
            if (object->destroyed() || !object->activeInHierarchy()) continue;
            for (const auto& component : object->components()) {
                // Types are compared by the address of their TypeInfo. Disabled components are
                // passed over, and the first match in scene order is the one called.
                if (&component->type() != type || !component->enabled) continue;
                auto keep = component;  // the handler may load or destroy
                handler->call(*keep, static_cast<int32_t>(argument));
                // Leaving at once matters: the handler may have changed the lists these loops
                // walk, so they must not go on.
                return true;
            }
        }
        fail(n, "no live " + line[1] + " in scene " + inQuotes(engine_.activeSceneName()));
        return true;
    }
    if (command == "hold") {
        if (!needs(2, "hold CONTROL")) return false;
        if (checking_) return true;
        engine_.input().press(line[1]);
        return true;
    }
    if (command == "release") {
        if (!needs(2, "release CONTROL")) return false;
        if (checking_) return true;
        // Pressing first gives the input a press to end even when no `hold` came before.
        engine_.input().press(line[1]);
        engine_.input().release(line[1]);
        return true;
    }
    if (command == "axis") {
        double value;
        if (!needs(3, "axis NAME VALUE")) return false;
        if (!parseFloat(line[2], value)) return stop(n, "axis needs a number, got " + inQuotes(line[2]));
        if (checking_) return true;
        engine_.input().setAxis(line[1], static_cast<float>(value));
        return true;
    }
    if (command == "approach" || command == "look") {
        if (!needs(2, command == "look" ? "look NAME" : "approach NAME")) return false;
        if (checking_) return true;
        GameObject* target = needObject(line[1]);
        // Looked up before the target is tested, but a missing target has already been reported,
        // so only that one failure is counted for the line.
        GameObject* player = engine_.findWithTag(playerTag);
        if (!target) return true;
        if (!player) {
            fail(n, "no live object tagged \"Player\" to move");
            return true;
        }
        const Vec3 centre = centreOf(*target);
        if (command == "approach") {
            // Points from the target to the player, flattened so that the player keeps its height.
            // With the target's centre at (4, 1, 0) and the player at (10, 0, 0), it becomes (1,
            // 0, 0) and the player lands at (6, 0, 0).
            Vec3 away = player->position() - centre;
            away.y = 0;
            // A player right above or on the centre gives no direction, so the side opposite the
            // target's forward is used. If that is vertical, flattening leaves nothing again and
            // the world's -z is taken; normalizing a zero vector would give no usable position.
            if (length(away) < 1e-4f) away = -target->forward();
            away.y = 0;
            away = length(away) < 1e-4f ? Vec3{0, 0, -1} : normalized(away);
            player->setPosition({centre.x + away.x * approachDistance, player->position().y,
                                 centre.z + away.z * approachDistance});
        }
        GameObject* camera = nullptr;
        // The last active match wins. With none, the view is reckoned from the player's own
        // position.
        for (auto* o : engine_.scene().matchPath(viewCamera))
            if (o->activeInHierarchy()) camera = o;
        // Read after the move above, because a camera carried by the player has moved with it.
        const Vec3 eye = camera ? camera->position() : player->position();
        const Vec3 to = centre - eye;
        // Yaw 0 looks along +z and 90 along +x, hence x before z: an offset of (3, 0, 3) gives 45
        // degrees. The factor turns radians into degrees.
        const float yaw = std::atan2(to.x, to.z) * 57.2957795f;
        // Negated because looking up is a negative pitch: an offset of (0, 1, 1) gives -45.
        const float pitch = -std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * 57.2957795f;
        // A first-person player keeps its own view and would turn back next frame.
        if (auto* walker = player->getComponent<FirstPersonController>(); walker && walker->camera.get() == camera) {
            walker->setView(yaw, pitch);
            return true;
        }
        // The body turns about the vertical axis only, so looking up or down does not tip the
        // player over; the camera takes both angles.
        player->setRotation(Quat::euler({0, yaw, 0}));
        if (camera && camera != player) camera->setRotation(Quat::euler({pitch, yaw, 0}));
        return true;
    }
    if (command == "enter") {
        if (!needs(3, "enter NAME TRIGGER")) return false;
        if (checking_) return true;
        GameObject* object = needObject(line[1]);
        GameObject* trigger = object ? needObject(line[2]) : nullptr;
        if (!object || !trigger) return true;
        // Brings the two centres together, not the two origins. An object at (0, 0, 0) with its
        // centre at (0, 1, 0), sent to a trigger centred at (5, 1, 0), moves by (5, 0, 0). No
        // frame is played here, so the script needs `frames` or `wait` before it looks for an
        // effect.
        const Vec3 shift = centreOf(*trigger) - centreOf(*object);
        object->setPosition(object->position() + shift);
        return true;
    }
    if (command == "set") {
        if (!needs(4, "set KEY int V | set KEY text \"T\"")) return false;
        if (line[2] == "int") {
            int64_t value;
            if (!parseInt(line[3], value) || value < INT32_MIN || value > INT32_MAX)
                return stop(n, "set KEY int needs a 32-bit whole number, got " + inQuotes(line[3]));
            // checking_ is tested inside each branch rather than ahead of them, so that a check
            // pass still refuses an unknown kind of value.
            if (!checking_) engine_.prefs().setInt(line[1], static_cast<int32_t>(value));
        } else if (line[2] == "text") {
            if (!checking_) engine_.prefs().setString(line[1], line[3]);
        } else {
            return stop(n, "set KEY int V | set KEY text \"T\"");
        }
        return true;
    }
    if (command == "echo") {
        // A line of the script's own on the output, at once: whoever watches
        // the run (a test that kills the game, say) learns how far it got.
        if (!needs(2, "echo \"TEXT\"")) return false;
        if (!checking_) out_ << line[1] << std::endl;
        return true;
    }
    if (command == "screenshot") {
        if (!needs(2, "screenshot NAME")) return false;
        if (!screenshotNameValid(line[1]))
            return stop(n, "a screenshot's name is letters, digits, '-', '_' and '.', got " + inQuotes(line[1]));
        if (checking_) return true;
        // Headless, there is no picture to take; the window's runner takes it.
        if (!screenshot_) return true;
        std::string error;
        // A picture taken counts as a passed check, while the other commands in this function add
        // to the counts only when they fail.
        if (!screenshot_(line[1], error)) fail(n, "screenshot " + inQuotes(line[1]) + ": " + error);
        else pass();
        return true;
    }
    if (command == "expect") return expect(line);
    return stop(n, "unknown command " + inQuotes(command));
}

// The second word picks the expectation, and the word counts below include both it and `expect`. A
// wrong form stops the script; an unmet expectation only counts as failed.
bool ScriptRunner::expect(Line& line) {
    const int n = line.number;
    const std::string what = line.size() > 1 ? line[1] : "";
    // Returns true even on a failure, so that `return check(...)` lets the script go on to its
    // next line.
    auto check = [&](bool ok, const std::string& expected, const std::string& found) {
        if (ok) pass();
        else fail(n, "expected " + expected + ", found " + found);
        return true;
    };
    auto boolWord = [](bool b) { return std::string(b ? "true" : "false"); };

    if (what == "pref") {
        // expect pref KEY = V | = "T" | absent
        const bool absent = line.size() == 4 && line[3] == "absent";
        if (!absent && !(line.size() == 5 && line[3] == "=")) return stop(n, "usage: expect pref KEY = V | = \"T\" | absent");
        const std::string& key = line[2];
        int64_t number = 0;
        // `absent` is tested first because that form has only four words, and index 4 would lie
        // past the end.
        if (!absent && !line.quotedWords[4] && !parseInt(line[4], number))
            return stop(n, "expect pref needs a whole number or a \"quoted text\", got " + line[4]);
        if (checking_) return true;
        auto& prefs = engine_.prefs();
        if (absent) return check(!prefs.hasKey(key), inQuotes(key) + " absent", "it stored");
        // The quotes choose which kind of value is read: = "5" compares the stored text, = 5 the
        // stored number.
        if (line.quotedWords[4])
            return check(prefs.getString(key) == line[4], inQuotes(key) + " = " + inQuotes(line[4]),
                         inQuotes(prefs.getString(key)));
        return check(prefs.getInt(key) == number, inQuotes(key) + " = " + line[4], std::to_string(prefs.getInt(key)));
    }
    if (what == "active") {
        bool want;
        if (line.size() != 4 || !parseBool(line[3], want)) return stop(n, "usage: expect active NAME true|false");
        if (checking_) return true;
        // A path of names ("Lair 2/vEnemyAI_Mobile") tells apart objects of one name.
        const GameObject* object = resolve(line[2]);
        // A missing object counts as not live, so `expect active NAME false` also holds for one
        // that was destroyed or never existed.
        const bool live = object && object->activeInHierarchy();
        return check(live == want, inQuotes(line[2]) + (want ? " live" : " not live"), live ? "live" : "not live");
    }
    if (what == "enabled") {
        bool want;
        if (line.size() != 5 || !parseBool(line[4], want) || !knownKind(line[3]))
            return stop(n, "usage: expect enabled NAME canvas|image|text|button|camera|collider|audio|animator|renderer|touch true|false");
        if (checking_) return true;
        GameObject* object = resolve(line[2]);
        // Unlike `active`, a missing object fails here even when false is expected, and so does a
        // missing component below.
        if (!object) return check(false, inQuotes(line[2]), "no such object");
        auto enabled = componentEnabled(*object, line[3]);
        if (!enabled) return check(false, inQuotes(line[2]) + " with a " + line[3], "none");
        return check(*enabled == want, line[3] + " of " + inQuotes(line[2]) + " " + (want ? "enabled" : "disabled"),
                     *enabled ? "enabled" : "disabled");
    }
    if (what == "interactable") {
        bool want;
        if (line.size() != 4 || !parseBool(line[3], want)) return stop(n, "usage: expect interactable NAME true|false");
        if (checking_) return true;
        GameObject* object = resolve(line[2]);
        Button* button = object ? object->getComponent<Button>() : nullptr;
        if (!button) return check(false, "a button " + inQuotes(line[2]), "none");
        return check(button->interactable == want, inQuotes(line[2]) + " interactable " + boolWord(want),
                     boolWord(button->interactable));
    }
    if (what == "tag") {
        if (line.size() != 4) return stop(n, "usage: expect tag NAME TAG");
        if (checking_) return true;
        GameObject* object = resolve(line[2]);
        if (!object) return check(false, inQuotes(line[2]), "no such object");
        return check(object->tag() == line[3], inQuotes(line[2]) + " tagged " + inQuotes(line[3]), inQuotes(object->tag()));
    }
    if (what == "scene") {
        if (line.size() != 3) return stop(n, "usage: expect scene NAME");
        if (checking_) return true;
        return check(engine_.activeSceneName() == line[2], "scene " + inQuotes(line[2]),
                     inQuotes(engine_.activeSceneName()));
    }
    if (what == "timescale") {
        double value;
        if (line.size() != 3 || !parseFloat(line[2], value)) return stop(n, "usage: expect timescale V");
        if (checking_) return true;
        // Compared within a small tolerance, since a scale such as 0.1 has no exact binary form.
        return check(std::abs(engine_.timeScale() - value) < 1e-6, "time scale " + line[2],
                     std::to_string(engine_.timeScale()));
    }
    if (what == "log") {
        if (line.size() != 3) return stop(n, "usage: expect log \"TEXT\"");
        if (checking_) return true;
        // The search starts after the last line matched, so expectations must follow the order of
        // the log. With lines A, B, C, expecting B moves the cursor to 2; C can then still be
        // found, but A cannot. A miss leaves the cursor where it was.
        for (std::size_t i = logCursor_; i < logLines_.size(); ++i) {
            if (logLines_[i] == line[2]) {
                logCursor_ = i + 1;
                pass();
                return true;
            }
        }
        return check(false, "a log line " + inQuotes(line[2]) + " after log line " + std::to_string(logCursor_),
                     "none");
    }
    if (what == "text") {
        if (line.size() != 4) return stop(n, "usage: expect text NAME \"TEXT\"");
        if (checking_) return true;
        GameObject* object = resolve(line[2]);
        Text* shown = object ? object->getComponent<Text>() : nullptr;
        if (!shown) return check(false, "a text " + inQuotes(line[2]), "none");
        // The whole text has to match, case and spaces included; a part of it is not enough.
        return check(shown->text == line[3], inQuotes(line[2]) + " showing " + inQuotes(line[3]), inQuotes(shown->text));
    }
    if (what == "state") {
        if (line.size() != 4) return stop(n, "usage: expect state NAME \"STATE\"");
        if (checking_) return true;
        GameObject* object = resolve(line[2]);
        Animator* animator = object ? object->getComponent<Animator>() : nullptr;
        if (!animator) return check(false, "an animator on " + inQuotes(line[2]), "none");
        return check(animator->currentState() == line[3], inQuotes(line[2]) + " in state " + inQuotes(line[3]),
                     inQuotes(animator->currentState()));
    }
    if (what == "clean") {
        // No fault of the content or the game so far in the run.
        if (line.size() != 2) return stop(n, "usage: expect clean");
        if (checking_) return true;
        // Goes through the log from its start, whatever the cursor of `expect log` has passed, and
        // includes lines from before the runner was made. Only the first fault is shown.
        for (const auto& logged : logLines_)
            if (logged.starts_with("error: ") || logged.starts_with("warning: "))
                return check(false, "no error or warning in the log", inQuotes(logged));
        pass();
        return true;
    }
    return stop(n, "unknown expectation " + inQuotes(what));
}

}  // namespace fk
