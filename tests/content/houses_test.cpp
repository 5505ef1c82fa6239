// The two haunted houses as shipped: every level of both chapters can be won
// on foot. The player walks with the joystick (the first-person controller
// stops at every wall and shut door), turns to face the way, opens doors
// through the interaction kit's prompts, breaks the padlock and opens the
// screw lock with the tools of the earlier levels, and takes each level's
// objective with the action button; the monster is kept out of the way.
// Each house also holds every object the level's components look up by name
// or tag, which no loader can check: a missing one is silently skipped.
#include <algorithm>
#include <cmath>
#include <array>
#include <deque>
#include <iostream>
#include <functional>
#include <set>
#include <sstream>
#include <map>
#include <optional>
#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "level/raycastscript.hpp"
#include "menus/uiscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/kits/navigation.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/kits/touch_controls.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"
#include "state/scenes.hpp"

namespace fk {
namespace {

struct HouseCase {
    std::string_view scene;
    int buildIndex;
    Chapter chapter;
    std::string_view chapterText;
    bool marker;  // whether the key marker points the way
};
// The marker picks its key by chapter one's flags, so only chapter one's house has one.
const HouseCase houses[] = {{scenes::stage, scenes::chapterOneIndex, Chapter::One, values::One, true},
                            {scenes::chapterTwoStage, scenes::chapterTwoIndex, Chapter::Two, values::Two, false}};

std::string chapterName(Chapter chapter) { return chapter == Chapter::One ? "ChapterOne" : "ChapterTwo"; }
void PrintTo(const HouseCase& house, std::ostream* os) { *os << '"' << house.scene << '"'; }
std::string caseName(const ::testing::TestParamInfo<HouseCase>& info) { return chapterName(info.param.chapter); }

// The real game over the real content, preferences in memory.
class Visit {
public:
    Visit() {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        engine_ = std::make_unique<Engine>(options);
        engine_->log().setListener([this](const std::string& line) {
            if (line.rfind("warning: ", 0) == 0 || line.rfind("error: ", 0) == 0) faults.push_back(line);
        });
    }
    Engine& e() { return *engine_; }
    PreferenceStore& prefs() { return engine_->prefs(); }

    GameObject& live(std::string_view name) {
        GameObject* o = engine_->find(name);
        if (!o) throw std::runtime_error("no live object \"" + std::string(name) + "\"");
        return *o;
    }
    GameObject& player() { return live("Player"); }
    FirstPersonController& walker() { return *player().getComponent<FirstPersonController>(); }
    GameObject& eye() { return live("First Person Camera"); }

    // Every frame passes through here, so that `afterFrame` sees each one.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine_->stepFrames(1);
            if (afterFrame) afterFrame();
        }
    }
    void run(double seconds) {
        const double end = engine_->unscaledTime() + seconds;
        while (engine_->unscaledTime() + 1e-6 < end) step();
    }
    std::function<void()> afterFrame;

    // The monster of the level stays in its lair and hears nothing.
    void calmMonster() {
        if (GameObject* monster = engine_->find("vEnemyAI_Mobile")) monster->getComponent<Enemy>()->enabled = false;
    }
    // The live monster's lair: "Lair N" for level position N.
    std::string monsterLair() {
        GameObject* monster = engine_->find("vEnemyAI_Mobile");
        return monster && monster->parent() ? monster->parent()->name() : "";
    }

    // Turns the player (body and camera) to look at a point.
    void face(Vec3 point) {
        const Vec3 to = point - eye().position();
        const float yaw = std::atan2(to.x, to.z) * 57.2957795f;
        const float pitch = -std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * 57.2957795f;
        walker().setView(yaw, pitch);
    }
    static Vec3 centre(const GameObject& o) {
        if (auto* box = o.getComponentInChildren<BoxCollider>(true)) {
            Vec3 min, max;
            box->worldBounds(min, max);
            return (min + max) * 0.5f;
        }
        return o.position();
    }

    // Walks straight towards `point` on the joystick until within `stop`;
    // false when the walls stop the player first.
    bool walkTo(Vec3 point, float stop = 0.15f) {
        GameObject& body = player();
        float best = groundDistance(body.position(), point);
        int stuck = 0;
        for (int frame = 0; frame < 60 * 40; ++frame) {
            const float left = groundDistance(body.position(), point);
            if (left <= stop) break;
            if (left < best - 0.01f) {
                best = left;
                stuck = 0;
            } else if (++stuck > 60) {
                engine_->input().setAxis("Joystick Y", 0);
                return false;
            }
            face({point.x, eye().position().y, point.z});
            // Slow down for the last steps, as a thumb would.
            engine_->input().setAxis("Joystick Y", std::min(1.0f, std::max(0.2f, left)));
            step();
        }
        engine_->input().setAxis("Joystick Y", 0);
        step();
        return groundDistance(body.position(), point) <= stop + 0.05f;
    }

    // The way from where the player stands to the waypoint nearest `target`,
    // over every link, shut or not: waypoint objects, with the door of each link.
    struct Leg {
        GameObject* waypoint;
        GameObject* door;  // the door on the link leading to this waypoint, or null
    };
    std::vector<Leg> route(const GameObject& target) {
        WaypointGraph& graph = *live("Navigation").getComponent<WaypointGraph>();
        std::map<GameObject*, std::vector<std::pair<GameObject*, GameObject*>>> links;
        engine_->scene().forEachEnabled<Waypoint>([&](Waypoint& w) {
            for (const WaypointLink& l : w.links) {
                links[&w.gameObject()].push_back({l.to.get(), l.door.get()});
                links[l.to.get()].push_back({&w.gameObject(), l.door.get()});
            }
        });
        const GameObject* ignoreTarget[] = {&target, &player()};
        const GameObject* ignorePlayer[] = {&player()};
        const int to = graph.nearestReachable(centre(target), ignoreTarget);
        const int from = graph.nearestReachable(player().position(), ignorePlayer);
        if (to < 0 || from < 0) return {};
        GameObject* goal = graph.waypoint(to);
        std::map<GameObject*, Leg> cameFrom;
        std::deque<GameObject*> open{graph.waypoint(from)};
        cameFrom[open.front()] = {nullptr, nullptr};
        while (!open.empty()) {
            GameObject* w = open.front();
            open.pop_front();
            if (w == goal) break;
            for (auto [next, door] : links[w]) {
                if (cameFrom.count(next)) continue;
                cameFrom[next] = {w, door};
                open.push_back(next);
            }
        }
        if (!cameFrom.count(goal)) return {};
        std::vector<Leg> legs;
        for (GameObject* w = goal; w; w = cameFrom[w].waypoint) legs.insert(legs.begin(), {w, cameFrom[w].door});
        return legs;
    }

    bool shown(std::string_view prompt) {
        GameObject* o = engine_->find(prompt);
        if (!o) return false;
        if (auto* t = o->getComponent<TouchButton>()) return t->enabled;
        auto* b = o->getComponent<Button>();
        auto* i = o->getComponent<Image>();
        return b && i && b->enabled && b->interactable && i->enabled;
    }
    bool actionButtonLit() { return shown("openbox"); }
    void tap(std::string_view control) {
        engine_->input().press(control);
        step();
        engine_->input().release(control);
        step();
    }
    bool click(std::string_view name) { return live(name).getComponent<Button>()->click(); }

    // A shut door on the way: the locks give way to the tools, then the kit opens it.
    void openDoor(GameObject& door) {
        SCOPED_TRACE("door \"" + door.name() + "\"");
        for (auto [lockName, lockToken] : {std::pair{"Lock", "Lock"}, std::pair{"Lock2", "Lock2"}}) {
            GameObject* lock = engine_->find(lockName);
            if (!lock || lock->parent() != &door) continue;
            face(centre(*lock));
            step();
            ASSERT_EQ(prefs().getString(keys::Trap), lockToken) << "the lock is in view and targetable";
            ASSERT_TRUE(actionButtonLit());
            ASSERT_TRUE(click("openbox"));
            run(2.6);
            ASSERT_EQ(engine_->find(lockName), nullptr) << "the lock has come off";
        }
        face(centre(door));
        step(2);
        if (door.compareTag("DoorObject")) {
            ASSERT_TRUE(shown("opendoor")) << "the kit offers to open it";
            tap("opendoor");
        } else if (door.compareTag("DoorObject1") || door.compareTag("DoorObject2")) {
            const char* prompt = door.compareTag("DoorObject1") ? "Opendoor1" : "Opendoor2";
            ASSERT_TRUE(live(prompt).getComponent<Button>()->enabled) << prompt << " is offered";
            ASSERT_TRUE(click(prompt));
        } else {
            FAIL() << "tagged \"" << door.tag() << "\": it cannot be opened";
        }
        run(1.2);
        ASSERT_TRUE(door.getComponent<Door>()->isOpen());
    }

    // Walks to the objective by the waypoints, opening what is shut on the way.
    void walkUpTo(GameObject& target) {
        const auto legs = route(target);
        ASSERT_FALSE(legs.empty()) << "no way to \"" << target.name() << "\"";
        WaypointGraph& graph = *live("Navigation").getComponent<WaypointGraph>();
        for (std::size_t i = 0; i < legs.size(); ++i) {
            const Leg& leg = legs[i];
            if (i > 0 && leg.door && !graph.linkOpen(graph.indexOf(*legs[i - 1].waypoint), graph.indexOf(*leg.waypoint))) {
                // Stop in front of the door, on this side of it, and open it.
                const Vec3 here = player().position(), doorway = centre(*leg.door);
                const Vec3 before = doorway - normalized(Vec3{doorway.x - here.x, 0, doorway.z - here.z}) * 1.2f;
                ASSERT_TRUE(walkTo(before)) << "stopped short of \"" << leg.door->name() << "\"";
                ASSERT_NO_FATAL_FAILURE(openDoor(*leg.door));
            }
            ASSERT_TRUE(walkTo(leg.waypoint->position())) << "walls in the way to \"" << leg.waypoint->name() << "\" at "
                                                         << player().position().x << ", " << player().position().z;
        }
        const Vec3 goal = centre(target);
        ASSERT_TRUE(walkTo(goal, 1.3f)) << "cannot reach \"" << target.name() << "\"";
    }

    // Looks at the objective and takes it with the action button.
    void take(GameObject& target, std::string_view token) {
        face(centre(target));
        step();
        ASSERT_EQ(prefs().getString(keys::Trap), token);
        ASSERT_TRUE(actionButtonLit());
        ASSERT_TRUE(click("openbox"));
    }

    std::vector<std::string> faults;

private:
    std::unique_ptr<Engine> engine_;
};

// The objective of each level and the token the gaze gives it: a key, the
// hammer, the screwdriver, a key, and in the last level the last key or the
// treasure box.
struct Objective {
    const char* object;
    const char* token;
};
const Objective objectives[5] = {{"k1", "key1"}, {"Hammer", "Hammer"}, {"Screw", "Screw"}, {"k4", "key4"}, {"k5", "key5"}};
const Objective treasureBox{"treasurebox", "tb"};

// Walks up to a level's objective, takes it, and sees the level won: the
// complete panel after 5 s, or after the chapter's end 8.5 s.
void winLevel(Visit& v, const HouseCase& house, int level, const Objective& objective) {
    v.step();
    ASSERT_EQ(levelflags::current(v.prefs(), house.chapter), level);
    EXPECT_EQ(v.monsterLair(), "Lair " + std::to_string(level)) << "the level's own monster is out";
    v.calmMonster();
    GameObject& target = v.live(objective.object);
    ASSERT_NO_FATAL_FAILURE(v.walkUpTo(target));
    ASSERT_NO_FATAL_FAILURE(v.take(target, objective.token));
    v.run(level < 5 ? 5.1 : 8.6);
    ASSERT_TRUE(v.live("LevelComplete").activeSelf()) << "the level is won";
    EXPECT_EQ(levelflags::current(v.prefs(), house.chapter), level < 5 ? level + 1 : 1);
}

class HousePlaythrough : public ::testing::TestWithParam<HouseCase> {};

// A new game: the chapter from its first level to its end, each level
// continued into the next with the complete panel's button, the treasure box
// ending it.
TEST_P(HousePlaythrough, EveryLevelIsWonOnFoot) {
    const HouseCase& house = GetParam();
    Visit v;
    v.prefs().setString(keys::Chapter, house.chapterText);
    levelflags::select(v.prefs(), house.chapter, 1);
    ASSERT_TRUE(v.e().loadNow(house.scene));
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_NO_FATAL_FAILURE(winLevel(v, house, level, level < 5 ? objectives[level - 1] : treasureBox));
        ASSERT_TRUE(v.click("NextButton"));
        v.step();
        ASSERT_EQ(v.e().activeSceneName(), house.scene);
    }
    EXPECT_EQ(v.prefs().getString(keys::Lock), values::Broke);
    if (house.chapter == Chapter::One) {
        EXPECT_EQ(v.prefs().getString(keys::Hammer), values::Pick);
        EXPECT_EQ(v.prefs().getString(keys::Screw), values::Broke);
    } else {
        EXPECT_EQ(v.prefs().getString(keys::Hammer), values::Null);
        EXPECT_EQ(v.prefs().getString(keys::Screw), values::Null);
    }
    EXPECT_THAT(v.faults, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Houses, HousePlaythrough, ::testing::ValuesIn(houses), caseName);

// ---- each level from its own start ------------------------------------------------

// What the stored tools hold when a level starts depends on what came before
// the chapter: nothing yet, or the end of either chapter (chapter one's end
// leaves every tool and lock as it was, chapter two's puts the hammer and the
// screwdriver back), and then on the chapter's own earlier levels; or the
// other chapter may have been finished midway through this one, putting back
// the tools its earlier levels gave.
enum class Before { NewGame, ChapterOneFinished, ChapterTwoFinished, ChapterTwoFinishedMidway };

struct Tools {
    std::optional<std::string_view> hammer, lock, screw;
    bool operator==(const Tools&) const = default;
};

Tools toolsAtStart(Before before, int level) {
    Tools t;
    if (before == Before::ChapterOneFinished) t = {values::Pick, values::Broke, values::Broke};
    if (before == Before::ChapterTwoFinished) t = {values::Null, values::Broke, values::Null};
    if (level > 2) t.hammer = values::Pick;  // taken in level 2
    if (level > 3) t.lock = values::Broke, t.screw = values::Find;  // the padlock broken for the screwdriver in level 3
    if (level > 4) t.screw = values::Broke;  // the screw lock opened for key 4
    if (before == Before::ChapterTwoFinishedMidway) t = {values::Null, values::Broke, values::Null};
    return t;
}

struct LevelCase {
    HouseCase house;
    int level;
    Before before;
};

std::string beforeName(Before b) {
    switch (b) {
        case Before::NewGame: return "NewGame";
        case Before::ChapterOneFinished: return "AfterChapterOne";
        case Before::ChapterTwoFinished: return "AfterChapterTwo";
        case Before::ChapterTwoFinishedMidway: return "ChapterTwoFinishedMidway";
    }
    return "";
}
void PrintTo(const LevelCase& c, std::ostream* os) { *os << '"' << c.house.scene << "\" level " << c.level << ", " << beforeName(c.before); }

// Every level of both houses, once for each way of arriving at it that leaves different tools.
std::vector<LevelCase> levelCases() {
    std::vector<LevelCase> cases;
    for (const HouseCase& house : houses)
        for (int level = 1; level <= 5; ++level) {
            std::vector<Tools> seen;
            for (Before before : {Before::NewGame, Before::ChapterOneFinished, Before::ChapterTwoFinished,
                                  Before::ChapterTwoFinishedMidway}) {
                const Tools tools = toolsAtStart(before, level);
                if (std::find(seen.begin(), seen.end(), tools) != seen.end()) continue;
                seen.push_back(tools);
                cases.push_back({house, level, before});
            }
        }
    return cases;
}

class HouseLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(HouseLevel, IsWonOnFootFromItsOwnStart) {
    const LevelCase& c = GetParam();
    Visit v;
    PreferenceStore& prefs = v.prefs();
    // What the earlier chapter's end left of its flags.
    if (c.before == Before::ChapterOneFinished) levelflags::select(prefs, Chapter::One, 1);
    if (c.before == Before::ChapterTwoFinished || c.before == Before::ChapterTwoFinishedMidway)
        levelflags::select(prefs, Chapter::Two, 1);
    const Tools tools = toolsAtStart(c.before, c.level);
    if (tools.hammer) prefs.setString(keys::Hammer, *tools.hammer);
    if (tools.lock) prefs.setString(keys::Lock, *tools.lock);
    if (tools.screw) prefs.setString(keys::Screw, *tools.screw);
    // The chapter and level selections, as their buttons store them.
    prefs.setString(keys::Chapter, c.house.chapterText);
    levelflags::select(prefs, c.house.chapter, c.level);
    ASSERT_TRUE(v.e().loadNow(c.house.scene));
    EXPECT_EQ(v.e().activeSceneName(), c.house.scene);

    v.step(2);
    if (c.house.marker) {
        // The marker reads out the way to the level's key.
        const Vec3 to = v.live("k" + std::to_string(c.level)).position() - v.player().position();
        const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        EXPECT_EQ(v.live("marktext").getComponent<Text>()->text, std::to_string(static_cast<int>(std::nearbyint(distance))));
    } else {
        // No marker in this house: its icon and read-out stay hidden.
        EXPECT_FALSE(v.live("mark").getComponent<Image>()->enabled);
        EXPECT_FALSE(v.live("marktext").getComponent<Text>()->enabled);
    }

    ASSERT_NO_FATAL_FAILURE(winLevel(v, c.house, c.level, objectives[c.level - 1]));
    if (c.level == 2) { EXPECT_EQ(prefs.getString(keys::Hammer), values::Pick); }
    if (c.level == 3) { EXPECT_EQ(prefs.getString(keys::Screw), values::Find); }
    if (c.level >= 3) { EXPECT_EQ(prefs.getString(keys::Lock), values::Broke); }
    if (c.level == 4) { EXPECT_EQ(prefs.getString(keys::Screw), values::Broke); }
    EXPECT_THAT(v.faults, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Houses, HouseLevel, ::testing::ValuesIn(levelCases()),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             return chapterName(info.param.house.chapter) + "_Level" + std::to_string(info.param.level) + "_" +
                                    beforeName(info.param.before);
                         });

// ---- every stored state the game can reach ------------------------------------------

// The stored progress: the chapter chosen last, both chapters' level flags,
// and the tools and locks. Everything else a level starts from is made anew.
struct Saved {
    std::string chapter;
    std::array<int32_t, 10> flags{};
    std::string hammer, lock, screw;
    auto operator<=>(const Saved&) const = default;

    static Saved read(const PreferenceStore& prefs) {
        Saved s{prefs.getString(keys::Chapter), {}, prefs.getString(keys::Hammer), prefs.getString(keys::Lock),
                prefs.getString(keys::Screw)};
        for (int n = 1; n <= 10; ++n) s.flags[static_cast<std::size_t>(n - 1)] = prefs.getInt(keys::level(n));
        return s;
    }
    void write(PreferenceStore& prefs) const {
        if (!chapter.empty()) prefs.setString(keys::Chapter, chapter);
        for (int n = 1; n <= 10; ++n)
            if (flags[static_cast<std::size_t>(n - 1)]) prefs.setInt(keys::level(n), flags[static_cast<std::size_t>(n - 1)]);
        if (!hammer.empty()) prefs.setString(keys::Hammer, hammer);
        if (!lock.empty()) prefs.setString(keys::Lock, lock);
        if (!screw.empty()) prefs.setString(keys::Screw, screw);
    }
    std::string describe() const {
        std::ostringstream out;
        out << "Chapter \"" << chapter << "\", flags";
        for (int32_t f : flags) out << ' ' << f;
        out << ", Hammer \"" << hammer << "\" Lock \"" << lock << "\" Screw \"" << screw << '"';
        return out.str();
    }
};

const HouseCase* houseOf(std::string_view chapter) {
    for (const HouseCase& house : houses)
        if (house.chapterText == chapter) return &house;
    return nullptr;
}

// From a fresh store, every state that wins, losses, retries and the choice
// of chapter can leave behind, in any order: the player chooses a chapter
// (and may go back), the level selection frees the chapter's current level
// (its first when none is), and that level is won, or lost after any of its
// tool actions (a retry then starts from what they wrote); the driving
// mode's finish line puts chapter one back to its first level. From every
// state whose chapter is chosen, the current level is played on foot to its
// win: a state from which it cannot be won is a save the player is stuck in.
int failuresSoFar() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

TEST(Houses, EveryLevelCanBeWonFromEveryStoredStateTheGameCanReach) {
    std::set<Saved> seen;
    std::deque<Saved> open;
    const auto reach = [&](const Saved& s) {
        if (seen.insert(s).second) open.push_back(s);
    };
    reach(Saved{});
    std::vector<std::string> stuck;
    int played = 0;
    while (!open.empty()) {
        const Saved s = open.front();
        open.pop_front();
        for (std::string_view chapter : {values::One, values::Two}) {
            Saved chosen = s;
            chosen.chapter = chapter;
            reach(chosen);
        }
        Saved finished = s;
        for (int n = 1; n <= 5; ++n) finished.flags[static_cast<std::size_t>(n - 1)] = n == 1;
        reach(finished);

        const HouseCase* house = houseOf(s.chapter);
        if (!house) continue;
        SCOPED_TRACE(s.describe());
        ++played;
        Visit v;
        s.write(v.prefs());
        const int level = std::max(1, levelflags::current(v.prefs(), house->chapter));
        levelflags::select(v.prefs(), house->chapter, level);
        const Saved atStart = Saved::read(v.prefs());
        ASSERT_TRUE(v.e().loadNow(house->scene));
        // A tool used, then caught: the retry starts from what it wrote.
        Saved last = atStart;
        v.afterFrame = [&] {
            const Saved now = Saved::read(v.prefs());
            // Once the flags move on the level is won: what the win wrote
            // with them is written in the same step, and no loss comes between.
            if (now.flags == atStart.flags && now != last) reach(last = now);
        };
        const Objective& objective = level < 5 ? objectives[level - 1] : treasureBox;
        const int reported = failuresSoFar();
        winLevel(v, *house, level, objective);
        v.afterFrame = nullptr;
        // The trace above names the state; the walk goes on from the others.
        if (failuresSoFar() > reported) stuck.push_back(s.describe());
        else reach(Saved::read(v.prefs()));
    }
    std::cout << "[ states   ] " << seen.size() << " stored states reached, " << played
              << " of them played to the current level's win\n";
    EXPECT_THAT(stuck, ::testing::IsEmpty());
    EXPECT_LT(seen.size(), 5000u) << "the reachable states should stay a few thousand at most";
}

// ---- what the houses hold ------------------------------------------------------------

class HouseContent : public ::testing::TestWithParam<HouseCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(v.e().loadNow(GetParam().scene));
        for (const auto& object : v.e().scene().objects()) byName[object->name()].push_back(object.get());
    }
    // The one object of that name, live or not.
    GameObject* only(const std::string& name) {
        const auto& found = byName[name];
        EXPECT_EQ(found.size(), 1u) << "objects named \"" << name << "\"";
        return found.size() == 1 ? found.front() : nullptr;
    }
    std::vector<GameObject*> tagged(std::string_view tag) {
        std::vector<GameObject*> out;
        for (const auto& object : v.e().scene().objects())
            if (object->compareTag(tag)) out.push_back(object.get());
        return out;
    }
    Visit v;
    std::map<std::string, std::vector<GameObject*>> byName;
};

// Every object that the level's components and the kits look up by name, and the tag it must carry.
TEST_P(HouseContent, HoldsEveryObjectTheLevelLooksUpByName) {
    const struct {
        const char* name;
        const char* tag;  // null: any
    } named[] = {
        {"k1", nullptr}, {"k2", nullptr}, {"k3", nullptr}, {"k4", nullptr}, {"k5", nullptr},
        {"Hammer", nullptr}, {"Screw", nullptr}, {"Lock", "Lock"}, {"Lock2", "ScrewLock"},
        {"My_Door1", nullptr}, {"My_Door2", nullptr}, {"treasurebox", nullptr}, {"Boy", nullptr},
        {"mark", nullptr}, {"marktext", nullptr}, {"Sound", nullptr}, {"Sound1", nullptr},
        {"First Person Camera", "MainCamera"}, {"Player", "Player"}, {"KX4-Canvas", nullptr},
        {"pickup", nullptr}, {"opendoor", nullptr}, {"stairmenu", nullptr}, {"dialogs", nullptr},
        {"Opendoor1", nullptr}, {"Opendoor2", nullptr}, {"slide", nullptr}, {"openbox", nullptr},
        {"Joystick", nullptr}, {"pause", nullptr}, {"U", nullptr},
        {"KI1", nullptr}, {"KI2", nullptr}, {"KI3", nullptr}, {"KI4", nullptr},
        {"king1", nullptr}, {"king2", nullptr}, {"king3", nullptr}, {"king4", nullptr}, {"king5", nullptr},
    };
    for (const auto& n : named) {
        GameObject* o = only(n.name);
        if (o && n.tag) { EXPECT_EQ(o->tag(), n.tag) << n.name; }
    }
    EXPECT_EQ(byName["vEnemyAI_Mobile"].size(), 5u) << "one monster per level";

    // The action button and the prompts that are images with buttons.
    for (const char* name : {"openbox", "Opendoor1", "Opendoor2", "slide"})
        if (GameObject* o = only(name)) { EXPECT_TRUE(o->getComponent<Image>() && o->getComponent<Button>()) << name; }
    for (const char* name : {"pickup", "opendoor", "stairmenu", "dialogs"})
        if (GameObject* o = only(name)) { EXPECT_TRUE(o->getComponent<TouchButton>()) << name; }
    // Each special door is opened by its prompt.
    EXPECT_EQ(tagged("DoorObject1").size(), 1u);
    EXPECT_EQ(tagged("DoorObject2").size(), 1u);
}

// The locks, the treasure box and the objects the level shows later start as
// the level controller expects them to.
TEST_P(HouseContent, TheLevelsThingsStartAsTheControllerExpects) {
    v.step();  // no level chosen: nothing set up
    GameObject* padlock = only("Lock");
    GameObject* screwLock = only("Lock2");
    GameObject* box = only("treasurebox");
    ASSERT_TRUE(padlock && screwLock && box);
    EXPECT_FALSE(padlock->getComponent<BoxCollider>()->enabled) << "untargetable until the hammer is taken";
    EXPECT_FALSE(screwLock->getComponent<BoxCollider>()->enabled) << "untargetable until the screwdriver is taken";
    EXPECT_EQ(padlock->parent(), only("My_Door1"));
    EXPECT_EQ(screwLock->parent(), only("My_Door2"));
    EXPECT_FALSE(screwLock->getComponent<Rigidbody>()->useGravity);
    const auto parts = tagged("Lockpart2");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_FALSE(parts[0]->getComponent<Rigidbody>()->useGravity) << "the padlock's part waits to fall";
    EXPECT_FALSE(box->getComponent<BoxCollider>()->enabled) << "targetable only in the last level";
    EXPECT_FALSE(box->getComponent<Animator>()->enabled) << "enabling it opens the box";
    for (const char* door : {"My_Door1", "My_Door2"}) EXPECT_NE(only(door)->tag(), "DoorObject") << door << " starts locked";

    const raycastscript& level = *v.live("GameController").getComponent<raycastscript>();
    const GameObject* keyFields[] = {level.key1.get(), level.key2.get(), level.key3.get(), level.key4.get(), level.key5.get()};
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(keyFields[n - 1]) << "key" << n;
        EXPECT_FALSE(keyFields[n - 1]->activeSelf()) << "key" << n << " waits for its level";
        // The level's key field brings its gaze target with it.
        const GameObject* k = only("k" + std::to_string(n));
        bool within = false;
        for (const GameObject* o = k; o; o = o->parent()) within = within || o == keyFields[n - 1];
        EXPECT_TRUE(within) << "\"k" << n << "\" is shown with key" << n;
    }
    ASSERT_EQ(level.enemies.size(), 5u);
    ASSERT_EQ(level.finish.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(level.enemies[i].get() && level.finish[i].get());
        EXPECT_EQ(level.enemies[i]->name(), "vEnemyAI_Mobile");
        EXPECT_FALSE(level.enemies[i]->activeSelf());
        EXPECT_FALSE(level.finish[i]->activeSelf());
    }
    ASSERT_GE(level.jumpscare.size(), 3u);
    int scaresShown = 0;
    for (const auto& scare : level.jumpscare) scaresShown += scare->activeSelf();
    EXPECT_EQ(scaresShown, 1) << "one jump-scare chosen at the start";
    for (const GameObject* later : {level.Hammeranimation.get(), level.scredriveranimation.get(), level.Empty.get()}) {
        ASSERT_TRUE(later);
        EXPECT_FALSE(later->activeSelf()) << later->name();
    }
    ASSERT_TRUE(level.script.get());
    for (const GameObject* panel : {level.script->complete.get(), level.script->fail.get(), level.script->PausePanel.get()}) {
        ASSERT_TRUE(panel);
        EXPECT_FALSE(panel->activeSelf()) << panel->name();
    }
    EXPECT_FALSE(level.BATTERY.empty());
    for (const auto& battery : level.BATTERY) EXPECT_TRUE(battery->compareTag("BatteryObject") && battery->getComponent<BatteryItem>());
}

// The jump scare chosen at the start shrieks and lunges, and is gone, ghost
// and light, when its shriek ends: it does not stand in its room, a pale
// shape at the edge of the view, for the rest of the level.
TEST_P(HouseContent, TheJumpScareIsGoneWhenItsShriekEnds) {
    v.step();
    const raycastscript& level = *v.live("GameController").getComponent<raycastscript>();
    const GameObject* chosen = nullptr;
    for (const auto& scare : level.jumpscare)
        if (scare->activeSelf()) chosen = scare.get();
    ASSERT_TRUE(chosen);
    const AudioSource* shriek = chosen->getComponent<AudioSource>();
    ASSERT_TRUE(shriek);
    v.e().stepSeconds(shriek->clipLength - 0.5);
    EXPECT_TRUE(chosen->activeSelf()) << chosen->name() << " went before its shriek ended";
    v.e().stepSeconds(1);
    EXPECT_FALSE(chosen->activeSelf()) << chosen->name() << " stays in the house after its shriek";
    for (const auto& scare : level.jumpscare) EXPECT_FALSE(scare->activeSelf()) << scare->name();
}

// The drawers and wardrobes the kit's "slide" opens, and the letter of the last level.
TEST_P(HouseContent, FurnitureOpensAndTheLetterHasTwoPages) {
    for (auto [tag, state] : {std::pair{"Respawn", "daraz"}, std::pair{"elmari", "almarianim"}}) {
        const auto fronts = tagged(tag);
        EXPECT_FALSE(fronts.empty()) << "nothing tagged \"" << tag << "\"";
        for (const GameObject* front : fronts) {
            ASSERT_TRUE(front->getComponent<BoxCollider>()) << front->path() << ": the kit's ray meets it";
            const GameObject* holder = front->parent() ? front->parent()->parent() : nullptr;
            const Animator* animator = holder ? holder->getComponent<Animator>() : nullptr;
            ASSERT_TRUE(animator) << front->path() << ": the animator is two levels up";
            EXPECT_THAT(animator->states, ::testing::Contains(state)) << front->path();
        }
    }
    const auto letters = tagged("ShowTextObject");
    ASSERT_EQ(letters.size(), 1u);
    ASSERT_TRUE(letters[0]->getComponent<TextPages>());
    EXPECT_EQ(letters[0]->getComponent<TextPages>()->pages.size(), 2u);
    for (const char* page : {"page01", "page02"})
        if (GameObject* o = only(page)) { EXPECT_TRUE(o->getComponentInChildren<Text>(true)) << page; }
}

// The inventory view stays open under a pause, a catch or a level's end, and
// it only closes through a touch control that the pause menu hides: every
// button of those panels must be drawn over it, or the player is stuck.
TEST_P(HouseContent, ThePanelsButtonsAreTappedOverAnOpenInventoryView) {
    v.prefs().setString(keys::Chapter, std::string(GetParam().chapterText));
    v.prefs().setInt(keys::level(GetParam().chapter == Chapter::One ? 1 : 6), 1);
    ASSERT_TRUE(v.e().loadNow(GetParam().scene));
    v.calmMonster();
    v.step();
    // The objects of this load, live or not.
    const auto panel = [&](const char* name) -> GameObject& { return *v.e().scene().matchPath(name).front(); };
    const auto tapCentre = [&](const std::string& name) {
        const auto rect = rectOf(v.live(name));
        return rect ? tapAt(v.e(), rect->centreX(), rect->centreY()) : TapTarget{};
    };
    const auto release = [&](const std::string& control) {
        v.e().input().press(control);
        v.step();
        v.e().input().release(control);
        v.step();
    };
    TapTarget opener = tapCentre("inventorySprite");
    ASSERT_TRUE(opener.touch) << "the inventory's touch control is drawn over the level";
    release(opener.touch->controlName());
    ASSERT_TRUE(v.e().find("InventoryView")) << "the inventory view opens";

    // The pause button is still there, and the pause menu it opens is on top.
    const TapTarget pause = tapCentre("PauseButton");
    ASSERT_TRUE(pause.button);
    EXPECT_EQ(&pause.button->gameObject(), &v.live("PauseButton"));
    pause.button->click();
    v.step();
    ASSERT_TRUE(v.e().find("PausePanel"));
    const auto expectReachable = [&](const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const TapTarget hit = tapCentre(name);
            EXPECT_TRUE(hit.button && &hit.button->gameObject() == &v.live(name))
                << "a tap on \"" << name << "\" lands on \"" << (hit.graphic ? hit.graphic->name() : "nothing") << "\"";
        }
    };
    expectReachable({"ResumeButton", "PauseRestartButton", "BackToMainButton", "PauseHomeButton", "PauseSoundButton"});

    // The pause menu's sound settings open over it, and close back to it.
    tapCentre("PauseSoundButton").button->click();
    ASSERT_TRUE(v.e().find("SoundPanel"));
    expectReachable({"SoundCaptionsButton", "SoundOnOffButton", "SoundVolumeDown", "SoundVolumeUp", "SoundBackButton"});
    tapCentre("SoundCaptionsButton").button->click();
    EXPECT_EQ(v.prefs().getInt(keys::captions), 0);
    EXPECT_EQ(v.live("SoundCaptionsButton Caption").getComponent<Text>()->text, "Captions: off");
    tapCentre("SoundBackButton").button->click();
    EXPECT_FALSE(v.e().find("SoundPanel"));
    expectReachable({"ResumeButton"});

    // A catch or a level's end with the view open: the same.
    v.live("PausePanel").setActive(false);
    panel("LevelFailed").setActive(true);
    expectReachable({"RestartButton", "FailHomeButton"});
    panel("LevelFailed").setActive(false);
    panel("LevelComplete").setActive(true);
    expectReachable({"NextButton", "CompleteHomeButton"});
}

INSTANTIATE_TEST_SUITE_P(Houses, HouseContent, ::testing::ValuesIn(houses), caseName);

// The level scenes stand where the level controller and the level selections expect them.
TEST(Houses, StandAtTheirPlacesInTheBuild) {
    Visit v;
    for (const HouseCase& house : houses) {
        EXPECT_EQ(v.e().buildIndexOf(house.scene), house.buildIndex);
        ASSERT_TRUE(v.e().loadNow(house.buildIndex));
        EXPECT_EQ(v.e().activeSceneName(), house.scene);
        v.step();
        EXPECT_EQ(v.live("GameController").getComponent<raycastscript>()->Name, house.buildIndex);
    }
}

}  // namespace
}  // namespace fk
