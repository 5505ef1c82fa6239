// The level's benchmarks.
//
// BM_ControllerFrame: the level controller's per-frame step in a furnished
// house of about 200 colliders, the centre ray on a key. Reports its time and
// allocs_per_op (goal 0).
//
// BM_EnemyFrame: one frame of the monster hunting the player through a house
// of 4 by 4 rooms (40 waypoints: a centre per room and one per doorway, 52
// walls, open doors on the middle doorways). The player keeps walking a loop
// round the outer rooms a little faster than the monster, which hears them
// everywhere, so the chase never ends: mostly by the waypoints, now and then
// straight at the player in view. Reported: the time of the enemy's frame,
// allocs_per_op, and the same for the frames without a new path search.
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "alloc_counter.hpp"
#include "level/raycastscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/engine/engine.hpp"
#include "state/keys.hpp"

namespace {

std::string furnishedHouse() {
    using nlohmann::json;
    json house = json::parse(R"({"objects": [
      {"name": "Controller", "components": [{"type": "raycastscript", "key1": "k1"}]},
      {"name": "First Person Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "KX4-Canvas", "components": [{"type": "Canvas"}],
       "children": [{"name": "openbox", "components": [{"type": "Button"}, {"type": "Image"}]}]},
      {"name": "k1", "active": false, "position": [0, 0, 3], "components": [{"type": "BoxCollider"}]}
    ]})");
    json& objects = house["objects"];
    // Walls, floors and furniture all round the player, none in the way.
    for (int i = 0; i < 200; ++i) {
        const float angle = static_cast<float>(i) * 0.0314f;
        const float radius = 8.0f + static_cast<float>(i % 7);
        objects.push_back({{"name", "Furniture" + std::to_string(i)},
                           {"position", {radius * std::sin(angle + 0.6f), static_cast<float>(i % 3), -radius * std::cos(angle)}},
                           {"rotation", {0, static_cast<float>(i * 13 % 360), 0}},
                           {"components", {{{"type", "BoxCollider"}, {"size", {1.5, 2, 0.5}}}}}});
    }
    return house.dump();
}

void BM_ControllerFrame(benchmark::State& state) {
    fk::Engine::Options options;
    options.contentDir = fk::Engine::defaultContentDir();
    fk::Engine engine(options);
    engine.prefs().setString(fk::keys::Chapter, "One");
    engine.prefs().setInt(fk::keys::level(1), 1);
    if (!engine.loadFromText(furnishedHouse(), "furnished house", "stage", 5)) {
        state.SkipWithError("the house did not load");
        return;
    }
    auto* controller = engine.find("Controller")->getComponent<fk::raycastscript>();
    controller->update();  // the first write of the token makes its entry
    engine.debugLines().clear();
    if (engine.prefs().getString(fk::keys::Trap) != "key1") {
        state.SkipWithError("the ray does not meet the key");
        return;
    }

    const uint64_t before = fk::bench::allocations();
    for (auto _ : state) {
        controller->update();
        engine.debugLines().clear();  // as every frame begins
    }
    const uint64_t made = fk::bench::allocations() - before;
    state.counters["allocs_per_op"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.counters["colliders"] = static_cast<double>(engine.scene().findAll<fk::BoxCollider>().size());
}
BENCHMARK(BM_ControllerFrame);

}  // namespace

namespace fk {
namespace {

constexpr int rooms = 4;
constexpr float roomSize = 6;
constexpr float wallHeight = 2.5f;

nlohmann::json box(const std::string& name, Vec3 centre, Vec3 size) {
    return {{"name", name},
            {"position", {centre.x, centre.y, centre.z}},
            {"components", {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}}}};
}

// A waypoint's name: a letter for its kind, then the room's column and row.
std::string waypointName(char kind, int i, int j) {
    std::string name(1, kind);
    name += std::to_string(i);
    name += std::to_string(j);
    return name;
}
std::string centreName(int i, int j) { return waypointName('C', i, j); }
// The doorway in the wall on the west (x = 6i) or the south (z = 6j) of room (i, j).
std::string westDoor(int i, int j) { return waypointName('W', i, j); }
std::string southDoor(int i, int j) { return waypointName('S', i, j); }

Vec3 centre(int i, int j) { return {roomSize * i + 3, 0, roomSize * j + 3}; }

std::string houseScene() {
    const float side = roomSize * rooms;
    const float h = wallHeight / 2;
    nlohmann::json walls = nlohmann::json::array();
    walls.push_back(box("North", {side / 2, h, side}, {side + 0.2f, wallHeight, 0.2f}));
    walls.push_back(box("South", {side / 2, h, 0}, {side + 0.2f, wallHeight, 0.2f}));
    walls.push_back(box("West", {0, h, side / 2}, {0.2f, wallHeight, side}));
    walls.push_back(box("East", {side, h, side / 2}, {0.2f, wallHeight, side}));
    // Inner walls, each 6 long with a doorway 2 wide in its middle.
    for (int line = 1; line < rooms; ++line) {
        for (int k = 0; k < rooms; ++k) {
            const float at = roomSize * line, from = roomSize * k;
            const std::string n = std::to_string(line) + std::to_string(k);
            walls.push_back(box("X" + n + "a", {at, h, from + 1}, {0.2f, wallHeight, 2}));
            walls.push_back(box("X" + n + "b", {at, h, from + 5}, {0.2f, wallHeight, 2}));
            walls.push_back(box("Z" + n + "a", {from + 1, h, at}, {2, wallHeight, 0.2f}));
            walls.push_back(box("Z" + n + "b", {from + 5, h, at}, {2, wallHeight, 0.2f}));
        }
    }

    nlohmann::json objects = nlohmann::json::array();
    objects.push_back({{"name", "Walls"}, {"children", walls}});
    // Open doors, swung back into the rooms, on the doorways of the middle wall.
    for (int j = 0; j < rooms; ++j) {
        nlohmann::json panel = box("Panel", {0, 1, 1}, {0.1f, 2, 2});
        objects.push_back({{"name", "Door" + std::to_string(j)},
                           {"position", {roomSize * 2, 0, roomSize * j + 2}},
                           {"rotation", {0, 90, 0}},
                           {"children", {panel}}});
    }

    nlohmann::json waypoints = nlohmann::json::array();
    for (int i = 0; i < rooms; ++i) {
        for (int j = 0; j < rooms; ++j) {
            nlohmann::json links = nlohmann::json::array();
            if (i > 0) {
                if (i == 2) links.push_back({{"to", westDoor(i, j)}, {"door", "Door" + std::to_string(j)}});
                else links.push_back(westDoor(i, j));
            }
            if (j > 0) links.push_back(southDoor(i, j));
            if (i + 1 < rooms) links.push_back(westDoor(i + 1, j));
            if (j + 1 < rooms) links.push_back(southDoor(i, j + 1));
            const Vec3 c = centre(i, j);
            waypoints.push_back({{"name", centreName(i, j)},
                                 {"position", {c.x, c.y, c.z}},
                                 {"components", {{{"type", "Waypoint"}, {"links", links}}}}});
            if (i > 0)
                waypoints.push_back({{"name", westDoor(i, j)},
                                     {"position", {roomSize * i, 0, c.z}},
                                     {"components", {{{"type", "Waypoint"}}}}});
            if (j > 0)
                waypoints.push_back({{"name", southDoor(i, j)},
                                     {"position", {c.x, 0, roomSize * j}},
                                     {"components", {{{"type", "Waypoint"}}}}});
        }
    }
    objects.push_back({{"name", "Navigation"}, {"components", {{{"type", "WaypointGraph"}}}}, {"children", waypoints}});

    for (const char* name : {"Sound", "Sound1"})
        objects.push_back({{"name", name},
                           {"components", {{{"type", "AudioSource"}, {"clipLength", 10}, {"loop", true}}}}});
    const Vec3 start = centre(2, 0);
    objects.push_back({{"name", "Player"},
                       {"tag", "Player"},
                       {"position", {start.x, start.y, start.z}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {0.5, 2, 0.5}}, {"center", {0, 1, 0}}}}}});
    const Vec3 lair = centre(0, 3);
    objects.push_back(
        {{"name", "vEnemyAI_Mobile"},
         {"position", {lair.x, lair.y, lair.z}},
         {"components",
          {{{"type", "Enemy"},
            {"hearingDistance", 100},
            {"sightDistance", 15},
            {"chaseSpeed", 3.5},
            {"strafeDistance", 1.5},
            {"sidewaysStrafe", true},
            {"roarTime", 1}},
           {{"type", "EnemyRules"}},
           {{"type", "BoxCollider"}, {"size", {0.8, 2, 0.8}}, {"center", {0, 1, 0}}},
           {{"type", "Animator"}, {"states", {"Look Around", "Roar", "Walk"}}}}}});
    return nlohmann::json{{"objects", objects}}.dump();
}

// The player's loop round the outer rooms, by their centres and doorways.
std::vector<Vec3> playerLoop() {
    const int ring[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3},
                           {2, 3}, {1, 3}, {0, 3}, {0, 2}, {0, 1}, {0, 0}};
    std::vector<Vec3> loop;
    for (std::size_t k = 0; k + 1 < std::size(ring); ++k) {
        const Vec3 a = centre(ring[k][0], ring[k][1]), b = centre(ring[k + 1][0], ring[k + 1][1]);
        loop.push_back(a);
        loop.push_back((a + b) * 0.5f);  // the doorway between them
    }
    return loop;
}

void BM_EnemyFrame(benchmark::State& state) {
    Engine::Options options;
    options.contentDir = "/nonexistent";  // the house is built from text; no build list needed
    Engine engine(options);
    if (!engine.loadFromText(houseScene(), "bench house")) {
        state.SkipWithError(engine.log().last().c_str());
        return;
    }
    engine.step();  // sets the frame time the enemy reads
    GameObject* player = engine.find("Player");
    Enemy* enemy = engine.find("vEnemyAI_Mobile")->getComponent<Enemy>();
    const std::vector<Vec3> loop = playerLoop();
    const float dt = engine.fixedFrameTime();
    const float playerSpeed = 4;
    std::size_t leg = 0;

    auto frame = [&] {
        // The player walks on along the loop.
        float step = playerSpeed * dt;
        while (step > 0) {
            const Vec3 to = loop[(leg + 1) % loop.size()] - player->position();
            const float d = length(to);
            if (d <= step) {
                player->setPosition(loop[(leg + 1) % loop.size()]);
                leg = (leg + 1) % loop.size();
                step -= d;
            } else {
                player->setPosition(player->position() + to * (step / d));
                step = 0;
            }
        }
        enemy->update();
    };
    for (int i = 0; i < (getenv("FK_TRACE") ? 30000 : 3600); ++i) {
        frame();
        if (getenv("FK_TRACE") && i % 600 == 0) {
            Vec3 p = enemy->gameObject().position(), q = player->position();
            fprintf(stderr, "%d enemy %.2f %.2f player %.2f %.2f routine %d knows %d searches %lu\n", i, p.x, p.z, q.x, q.z,
                    (int)enemy->routine(), (int)enemy->knowsTarget(), (unsigned long)enemy->pathSearches());
        }
    }

    uint64_t allocs = 0, steadyAllocs = 0, steadyFrames = 0, searches = 0;
    for (auto _ : state) {
        const uint64_t a0 = bench::allocations(), s0 = enemy->pathSearches();
        frame();
        const uint64_t a = bench::allocations() - a0, s = enemy->pathSearches() - s0;
        allocs += a;
        searches += s;
        if (s == 0) {
            steadyAllocs += a;
            ++steadyFrames;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_op"] = static_cast<double>(allocs) / n;
    state.counters["steady_allocs_per_op"] = steadyFrames ? static_cast<double>(steadyAllocs) / steadyFrames : 0;
    state.counters["path_searches_per_op"] = static_cast<double>(searches) / n;
    state.counters["chasing"] = enemy->routine() == Enemy::Routine::Chase ? 1 : 0;
    if (engine.errorCount() > 1) state.SkipWithError("the house has content errors");
}
BENCHMARK(BM_EnemyFrame);

}  // namespace
}  // namespace fk

BENCHMARK_MAIN();
