// The first-person body against the walls: a seeded run of walks among
// random boxes (walls, steps, volumes, doors that move, boxes switched off
// and on), each frame's new place checked against a plain walk of every box
// of the scene, as the body found its walls before the scene's collider index.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/first_person.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

constexpr float skin = 0.001f;  // as the body keeps it

bool liveByWalk(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (!o->activeSelf()) return false;
    return true;
}

// How far the body may go along one axis, looking at every box of the scene.
float clearanceByWalk(const Scene& scene, const FirstPersonController& body, Vec3 from, int axis, float move) {
    const int across = axis == 0 ? 2 : 0;
    float allowed = move;
    for (const auto& object : scene.objects()) {
        if (object->destroyed() || !liveByWalk(*object) || object.get() == &body.gameObject()) continue;
        for (const auto& c : object->components()) {
            auto* box = dynamic_cast<BoxCollider*>(c.get());
            if (!box || !box->enabled || box->isTrigger) continue;
            Vec3 min, max;
            box->worldBounds(min, max);
            if (max.y <= from.y + body.stepHeight || min.y >= from.y + body.height) continue;
            if (max[across] <= from[across] - body.radius || min[across] >= from[across] + body.radius) continue;
            if (move > 0) {
                const float gap = min[axis] - (from[axis] + body.radius);
                if (gap >= -skin) allowed = std::min(allowed, std::max(0.0f, gap - skin));
            } else {
                const float gap = (from[axis] - body.radius) - max[axis];
                if (gap >= -skin) allowed = std::max(allowed, -std::max(0.0f, gap - skin));
            }
        }
    }
    return allowed;
}

TEST(FirstPersonWalls, TheBodyStopsWhereAPlainWalkOfTheBoxesSays) {
    std::mt19937 random(7);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto grid = [&](float extent) { return std::round(uniform(-extent, extent) * 4) / 4; };

    TestGame game({{"s", emptyScene()}});
    game.load(0);
    Scene& scene = game->scene();
    GameObject& player = scene.createObject("Player");
    player.setTag("Player");
    auto& body = player.addComponent<FirstPersonController>();
    player.addComponent<BoxCollider>().center = {0, 0.9f, 0};  // its own box never stops it

    std::vector<GameObject*> boxes;
    for (int i = 0; i < 80; ++i) {
        GameObject& o = scene.createObject("Box");
        o.setPosition({grid(6), below(2) == 0 ? 0 : grid(1), grid(6)});
        if (below(3) == 0) o.setLocalEulerAngles({0, uniform(0, 90), 0});
        auto& box = o.addComponent<BoxCollider>();
        box.size = {0.25f * static_cast<float>(1 + below(8)), 0.25f * static_cast<float>(1 + below(10)),
                    0.25f * static_cast<float>(1 + below(8))};
        box.center = {0, box.size.y / 2, 0};
        box.isTrigger = below(6) == 0;
        boxes.push_back(&o);
    }

    const char* arrows[] = {"RightArrow", "LeftArrow", "UpArrow", "DownArrow"};
    int stopped = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        // Doors swing and slide; boxes go and come back.
        GameObject& some = *boxes[static_cast<std::size_t>(below(static_cast<int>(boxes.size())))];
        switch (below(4)) {
            case 0: some.setPosition(some.position() + Vec3{grid(0.5f), 0, grid(0.5f)}); break;
            case 1: some.setLocalEulerAngles({0, uniform(0, 360), 0}); break;
            case 2: some.setActive(!some.activeSelf()); break;
            case 3: some.getComponent<BoxCollider>()->enabled = !some.getComponent<BoxCollider>()->enabled; break;
        }
        // Wandering back when far out, so the walk stays among the boxes.
        if (length(player.position()) > 7) player.setPosition({0, 0, 0});
        body.setView(uniform(0, 360), 0);
        for (const char* arrow : arrows) {
            if (below(3) == 0) game->input().press(arrow);
            else game->input().release(arrow);
        }

        // What the walk should do, worked out before the frame.
        const Input& input = game->input();
        const float h = (input.held("RightArrow") ? 1.0f : 0.0f) - (input.held("LeftArrow") ? 1.0f : 0.0f);
        const float v = (input.held("UpArrow") ? 1.0f : 0.0f) - (input.held("DownArrow") ? 1.0f : 0.0f);
        Vec3 expected = player.position();
        if (h != 0 || v != 0) {
            Vec3 forward = player.forward(), right = player.right();
            forward.y = 0;
            right.y = 0;
            Vec3 move = normalized(forward) * v + normalized(right) * h;
            if (length(move) > 1) move = normalized(move);
            move = move * (body.walkSpeed * game->fixedFrameTime());
            for (int axis : {0, 2}) {
                if (move[axis] == 0) continue;
                const float allowed = clearanceByWalk(scene, body, expected, axis, move[axis]);
                stopped += allowed != move[axis];
                expected[axis] += allowed;
            }
        }
        game->step();
        const Vec3 at = player.position();
        ASSERT_TRUE(at.x == expected.x && at.y == expected.y && at.z == expected.z) << "frame " << frame;
    }
    EXPECT_GT(stopped, 50);  // the walls did stop the body, often
}

}  // namespace
}  // namespace fk::test
