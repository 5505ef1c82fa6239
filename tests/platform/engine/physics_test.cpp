// Rays, trigger volumes, falling bodies and the camera's projections.
#include <functional>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "support/game_fixture.hpp"
#include "support/probe.hpp"

namespace fk::test {
namespace {

using ::testing::ElementsAre;

// Checks rays, trigger entries, falls, camera projections and sprite bounds against numbers that
// can be worked out from the scenes. Each test loads its scene into a game of its own. Rays,
// projections and bounds are asked directly, while triggers and gravity need frames to pass. A box
// without a size is one unit wide, so Near at z = 3 is met at 2.5.
const char* rayScene = R"({"objects": [
  {"name": "Near", "position": [0, 0, 3], "components": [{"type": "BoxCollider"}]},
  {"name": "Far", "position": [0, 0, 6], "components": [{"type": "BoxCollider"}]},
  {"name": "Mist", "position": [0, 0, 1.5], "components": [{"type": "BoxCollider", "isTrigger": true}]},
  {"name": "Body", "position": [5, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false}],
   "children": [{"name": "Handle", "position": [0, 0, 4], "components": [{"type": "BoxCollider"}]}]},
  {"name": "Turned", "position": [-5, 0, 4], "rotation": [0, 45, 0], "scale": [2, 1, 1],
   "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}
]})";

TEST(Raycast, ReportsTheNearestSolidHitWithinReach) {
    TestGame game({{"s", rayScene}});
    game.load(0);
    struct Case {
        Ray ray;
        float reach;
        const char* object;  // null: no hit
        float distance;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {0, 0, 1}}, 100, "Near", 2.5f},       // the trigger in front is passed through
        {{{0, 0, 0}, {0, 0, 1}}, 2.4f, nullptr, 0},        // just short of the near box
        {{{0, 0, 4}, {0, 0, 1}}, 100, "Far", 1.5f},        // beyond the near box
        {{{0, 0, 3}, {0, 0, 1}}, 100, "Near", 0},          // from inside a box: hit at once
        {{{0, 0, 0}, {0, 0, -1}}, 100, nullptr, 0},        // nothing behind
        {{{5, 0, 0}, {0, 0, 1}}, 100, "Body", 3.5f},       // a child's collider names the body's object
    };
    for (const auto& c : cases) {
        auto hit = game->raycast(c.ray, c.reach);
        if (!c.object) {
            // The name is read only when the check fails, which is just when there is a hit to
            // read.
            EXPECT_FALSE(hit) << "hit " << hit->object->name();
            continue;
        }
        // An ASSERT, because the lines below read through the hit.
        ASSERT_TRUE(hit) << c.object;
        EXPECT_EQ(hit->object->name(), c.object);
        EXPECT_NEAR(hit->distance, c.distance, 1e-4) << c.object;
        // The point must lie on the ray at the reported distance: for Far, 4 + 1.5 = 5.5, its
        // front face.
        EXPECT_NEAR(hit->point.z, c.ray.origin.z + hit->distance * c.ray.direction.z, 1e-4);
    }
}

TEST(Raycast, AgreesWithTheTurnedBoxsCorner) {
    TestGame game({{"s", rayScene}});
    game.load(0);
    // Turned's box spans x in [-1, 1] (scale 2) and z in [-0.5, 0.5]. Turned
    // 45 degrees about y, a point s along world z from its centre sits at
    // s / sqrt(2) on both its axes, so the ray enters where s / sqrt(2) = 0.5.
    auto hit = game->raycast({{-5, 0, 0}, {0, 0, 1}}, 100);
    ASSERT_TRUE(hit);
    // That is 4 - 0.7071, about 3.293.
    EXPECT_NEAR(hit->distance, 4 - 0.5f * std::sqrt(2.0f), 1e-4);
}

// With Near switched off the ray goes on to Far. With Far's collider disabled as well, nothing is
// left on the line.
TEST(Raycast, IgnoresDeadObjectsAndDisabledColliders) {
    TestGame game({{"s", rayScene}});
    game.load(0);
    game.object("Near").setActive(false);
    EXPECT_EQ(game->raycast({{0, 0, 0}, {0, 0, 1}}, 100)->object->name(), "Far");
    game.object("Far").getComponent<BoxCollider>()->enabled = false;
    EXPECT_FALSE(game->raycast({{0, 0, 0}, {0, 0, 1}}, 100));
}

// The steps build on one another, so their order matters. Each cast follows a change that moves
// the box or its place in the hierarchy, and a box remembered from before would give a wrong
// distance or name.
TEST(Raycast, FollowsAColliderWhoseParentMovesTurnsScalesOrChanges) {
    TestGame game({{"s", rayScene}});
    game.load(0);
    const Ray ahead{{5, 0, 0}, {0, 0, 1}};
    ASSERT_NEAR(game->raycast(ahead, 100)->distance, 3.5f, 1e-4);  // the box is remembered where it stands now

    GameObject& body = game.object("Body");
    GameObject& handle = game.object("Handle");
    struct Step {
        const char* what;
        std::function<void()> change;
        std::optional<float> distance;  // none: the ray misses
    };
    // The distance is the box's centre less half its depth. With Body at z = 2, the centre is 2 +
    // 4 = 6 and the hit at 5.5. Scaling z by 2 gives 2 + 4 * 2 = 10, less a half depth of 1, so 9.
    // Moving the child to 1 gives 2 + 2 - 1 = 3. That place is kept while it is loose and when it
    // is hung back, so moving the parent by 10 then gives 13.
    const Step steps[] = {
        {"parent moved on", [&] { body.setPosition({5, 0, 2}); }, 5.5f},
        {"parent turned about y", [&] { body.setLocalEulerAngles({0, 90, 0}); }, std::nullopt},
        {"parent turned back", [&] { body.setLocalEulerAngles({0, 0, 0}); }, 5.5f},
        {"parent scaled along z", [&] { body.setLocalScale({1, 1, 2}); }, 9},
        {"child moved in its parent", [&] { handle.setLocalPosition({0, 0, 1}); }, 3},
        {"child hung from the root", [&] { handle.setParent(nullptr); }, 3},
        {"old parent moved away", [&] { body.setPosition({5, 0, 50}); }, 3},
        {"child hung back, keeping its place", [&] { handle.setParent(&body); }, 3},
        {"new parent moved", [&] { body.setPosition({5, 0, 60}); }, 13},
    };
    for (const auto& step : steps) {
        step.change();
        auto hit = game->raycast(ahead, 100);
        if (!step.distance) {
            EXPECT_FALSE(hit) << step.what;
            continue;
        }
        ASSERT_TRUE(hit) << step.what;
        // A hit names the object of the body above the collider. Once Handle hangs from the root,
        // no body is above it and it is named itself.
        EXPECT_EQ(hit->object->name(), handle.parent() ? "Body" : "Handle") << step.what;
        EXPECT_NEAR(hit->distance, *step.distance, 1e-3) << step.what;
    }
}

// Zone reaches from z = 9 to 11 and Wall from 10 to 11. They overlap all the time, but neither has
// a Rigidbody, so that pair is never reported.
const char* triggerScene = R"({"objects": [
  {"name": "Zone", "position": [0, 0, 10], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "Probe", "label": "zone"}]},
  {"name": "Walker", "components": [
     {"type": "BoxCollider"}, {"type": "Rigidbody", "useGravity": false}, {"type": "Probe", "label": "walker"}]},
  {"name": "Wall", "position": [0, 0, 10.5], "components": [{"type": "BoxCollider"}]}
]})";

// An entry is told to both sides, the trigger's object first. Staying inside for more frames adds
// nothing.
TEST(Triggers, ReportAnEntryOncePerEnteringCollider) {
    TestGame game({{"s", triggerScene}});
    game.load(0);
    // There is no fixture here to empty the shared journal, so the test does it.
    auto& journal = Probe::journal();
    journal.clear();
    GameObject& walker = game.object("Walker");
    auto entries = [&] {
        std::vector<std::string> out;
        for (const auto& line : journal)
            if (line.rfind("enter", 0) == 0) out.push_back(line);
        return out;
    };
    game->stepFrames(3);
    EXPECT_TRUE(entries().empty());  // the wall without a body never counts
    // Walker now spans z = 9 to 10 and so meets Zone.
    walker.setPosition({0, 0, 9.5f});
    game->stepFrames(5);
    EXPECT_THAT(entries(), ElementsAre("enter zone <- Walker", "enter walker <- Zone"));
    walker.setPosition({0, 0, 0});
    // A frame must pass outside the zone, since entries are found by comparing what touches from
    // one frame to the next.
    game->step();
    walker.setPosition({0, 0, 9.8f});
    game->step();
    EXPECT_EQ(entries().size(), 4u);  // walking out and back in is a new entry
}

// The floor's centre is at -0.5 and it is 1 high, so its top is at 0, and a crate of half height
// 0.5 rests at 0.5. The kinematic body is left where it stands.
TEST(Gravity, ABodyFallsAndComesToRestOnTheFloor) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "scale": [10, 1, 10], "components": [{"type": "BoxCollider"}]},
      {"name": "Crate", "position": [0, 3, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]},
      {"name": "Float", "position": [3, 3, 0], "components": [{"type": "Rigidbody", "isKinematic": true}]}
    ]})"}});
    game.load(0);
    GameObject& crate = game.object("Crate");
    // After a sixth of a second the crate is on its way down but still above the floor.
    game->stepFrames(10);
    EXPECT_LT(crate.position().y, 3);
    EXPECT_GT(crate.position().y, 0.5f);
    game->stepSeconds(3);
    EXPECT_NEAR(crate.position().y, 0.5f, 1e-4);  // its box sits on the floor's top
    EXPECT_TRUE(crate.getComponent<Rigidbody>()->resting);
    EXPECT_EQ(game.object("Float").position().y, 3);
    // Paused time moves nothing.
    crate.setPosition({0, 2, 0});
    game->setTimeScale(0);
    game->stepFrames(30);
    EXPECT_EQ(crate.position().y, 2);
}

// Casts a ray through a viewport point, takes a point 7 units along it and projects that back.
// Both kinds of camera must return the pixel they began with: viewport (0.1, 0.9) is pixel (160,
// 810) on this screen.
TEST(CameraProjection, RaysAndScreenPointsAgree) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [1, 2, 3], "rotation": [10, 30, 0],
       "components": [{"type": "Camera", "fieldOfView": 60}]},
      {"name": "Flat", "tag": "MainCamera", "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 4}]}
    ]})"}});
    game.load(0);
    game->setScreenSize(1600, 900);
    // Both cameras carry the MainCamera tag; the first in scene order is the main one.
    ASSERT_EQ(game->mainCamera(), game.object("Eye").getComponent<Camera>());
    for (Camera* camera : {game.object("Eye").getComponent<Camera>(), game.object("Flat").getComponent<Camera>()}) {
        for (auto [vx, vy] : {std::pair{0.5f, 0.5f}, {0.1f, 0.9f}, {1.0f, 0.0f}}) {
            Ray ray = camera->viewportPointToRay(vx, vy);
            Vec3 screen = camera->worldToScreenPoint(ray.origin + ray.direction * 7);
            EXPECT_NEAR(screen.x, vx * 1600, 0.05f);
            EXPECT_NEAR(screen.y, vy * 900, 0.05f);
            EXPECT_GT(screen.z, 0);
        }
    }
    Camera& eye = *game.object("Eye").getComponent<Camera>();
    Ray centre = eye.viewportPointToRay(0.5f, 0.5f);
    Vec3 forward = eye.gameObject().forward();
    // The dot product of two unit vectors is 1 only when they point the same way.
    EXPECT_NEAR(dot(centre.direction, forward), 1, 1e-5);
    EXPECT_LT(eye.worldToScreenPoint(eye.gameObject().position() - forward).z, 0);  // behind
}

}  // namespace
}  // namespace fk::test

namespace fk::test {
namespace {

// The sprite is 4 by 2, so its half size is 2 by 1, and scaled by 2 and 3 it is 4 by 3. Around (1,
// 2) that gives -3 to 5 in x and -1 to 5 in y. A sprite has no depth, so both z are 3. Without a
// sprite there are no bounds and the answer is false.
TEST(SpriteBounds, FollowTheSpritesSizeAndTheObjectsTransform) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Poster", "position": [1, 2, 3], "scale": [2, 3, 1],
       "components": [{"type": "SpriteRenderer", "sprite": {"name": "moon", "width": 4, "height": 2}}]},
      {"name": "Blank", "components": [{"type": "SpriteRenderer"}]}
    ]})"}});
    game.load(0);
    Vec3 min, max;
    ASSERT_TRUE(game.object("Poster").getComponent<SpriteRenderer>()->bounds(min, max));
    EXPECT_EQ(min, (Vec3{-3, -1, 3}));
    EXPECT_EQ(max, (Vec3{5, 5, 3}));
    EXPECT_FALSE(game.object("Blank").getComponent<SpriteRenderer>()->bounds(min, max));
}

}  // namespace
}  // namespace fk::test
