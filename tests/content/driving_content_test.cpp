// The driving mode's scenes as the build holds them: where they sit in the
// build, what their buttons are bound to, the controls the truck reads, and
// a rectangle on the canvas for every element of the screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driving/VehicleSelection.hpp"
#include "driving/finishpoint.hpp"
#include "driving/gamemanager.hpp"
#include "menus/Exc_LevelSelection.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/touch_controls.hpp"
#include "platform/kits/vehicle.hpp"

namespace fk {
namespace {

// The canvas every screen is laid out on: a landscape phone.
constexpr float canvasWidth = 1920, canvasHeight = 1080;

// GoogleTest builds a new fixture for each test, so every test starts with its own engine over the
// default content directory, and nothing one test loads or logs reaches the next.
class DrivingContent : public ::testing::Test {
protected:
    DrivingContent() : engine_(options()) {}
    // Static because the constructor calls it while engine_ is still being built, when there is no
    // finished object to use.
    static Engine::Options options() {
        Engine::Options o;
        o.contentDir = Engine::defaultContentDir();
        return o;
    }
    // ASSERT macros need a function returning void, so a failed load is only recorded here and the
    // test runs on.
    Scene& load(const char* name) {
        const int index = engine_.buildIndexOf(name);
        EXPECT_GE(index, 0) << name;
        EXPECT_TRUE(engine_.loadNow(index)) << engine_.log().last();
        return engine_.scene();
    }
    int index(const char* name) const { return engine_.buildIndexOf(name); }
    // Requires exactly one match, so a second object at the same path fails the test even though
    // the first is still returned.
    GameObject& only(Scene& scene, const char* path) {
        auto found = scene.matchPath(path);
        EXPECT_EQ(found.size(), 1u) << path;
        return *found.front();
    }
    // Every component of a kind in the scene, live or not.
    template <class T>
    static std::vector<T*> all(Scene& scene) {
        // The cast also accepts types derived from T. Results keep the order of the scene's
        // objects, then of their components, which the chooser test relies on. The pointers are
        // borrowed from the scene.
        std::vector<T*> out;
        for (const auto& object : scene.objects())
            for (const auto& component : object->components())
                if (auto* t = dynamic_cast<T*>(component.get())) out.push_back(t);
        return out;
    }
    // The walk starts at the object itself, so an object counts as under itself; it gives false
    // once it runs out of parents.
    static bool under(const GameObject& object, const GameObject& root) {
        for (const GameObject* o = &object; o; o = o->parent())
            if (o == &root) return true;
        return false;
    }

    Engine engine_;
};

const char* const drivingScenes[] = {"controls", "drives", "showroom", "drive"};

TEST_F(DrivingContent, EachScreenSitsBetweenTheScenesItLeadsBackToAndOnTo) {
    // Two positions are pinned outright and the differences below fix the rest: with the grid at
    // 8, the showroom must be at 9 and the drive at 10.
    EXPECT_EQ(index("controls"), 7);
    EXPECT_EQ(index("drives"), 8);
    // The grid and the showroom go back by one; the showroom plays the next.
    EXPECT_EQ(index("drives") - 1, index("controls"));
    EXPECT_EQ(index("showroom") - 1, index("drives"));
    EXPECT_EQ(index("showroom") + 1, index("drive"));
}

TEST_F(DrivingContent, EveryElementOfTheScreensHasARectangleOnItsCanvas) {
    for (const char* name : drivingScenes) {
        SCOPED_TRACE(name);
        Scene& scene = load(name);
        int elements = 0;
        for (const auto& object : scene.objects()) {
            bool onCanvas = false;
            // The search begins with the object itself, so the canvas object is held to the same
            // rectangle rules as the elements below it.
            for (const GameObject* o = object.get(); o && !onCanvas; o = o->parent()) onCanvas = o->getComponent<Canvas>();
            if (!onCanvas) continue;
            ++elements;
            const auto* rect = object->getComponent<RectTransform>();
            ASSERT_NE(rect, nullptr) << object->path();
            const Vec3 p = rect->anchoredPosition, s = rect->size;
            EXPECT_GT(s.x, 0) << object->path();
            EXPECT_GT(s.y, 0) << object->path();
            // The position is taken as the rectangle's centre, measured from the canvas corner at
            // 0, 0. A width of 200 at x = 100 spans 0 to 200 and passes; at x = 99 its left edge
            // is -1 and it fails.
            EXPECT_GE(p.x - s.x / 2, 0) << object->path();
            EXPECT_GE(p.y - s.y / 2, 0) << object->path();
            EXPECT_LE(p.x + s.x / 2, canvasWidth) << object->path();
            EXPECT_LE(p.y + s.y / 2, canvasHeight) << object->path();
        }
        // Without this count, a scene with no canvas would pass by skipping every object.
        EXPECT_GT(elements, 0);
        EXPECT_NE(engine_.mainCamera(), nullptr);
        for (Button* button : all<Button>(scene)) {
            ASSERT_FALSE(button->onClick.empty()) << button->gameObject().path();
            for (const auto& binding : button->onClick) {
                EXPECT_TRUE(binding.target) << button->gameObject().path();
                EXPECT_NE(binding.handler, nullptr) << button->gameObject().path();
            }
        }
    }
    // Checked once after the loop, since all four scenes are loaded into the same engine.
    EXPECT_EQ(engine_.errorCount(), 0) << engine_.log().last();
}

TEST_F(DrivingContent, TheChooserOffersTheThreeSchemes) {
    Scene& scene = load("controls");
    // Bindings to other component types are passed over, so further buttons may exist on the
    // screen without breaking the comparison below.
    std::vector<std::string> handlers;
    for (Button* button : all<Button>(scene))
        for (const auto& binding : button->onClick)
            if (binding.target->type().name == "MAINMENUSCRIPT") handlers.push_back(binding.handler->name);
    // Compares whole lists, so a missing, repeated or reordered scheme fails as well as a renamed
    // one.
    EXPECT_EQ(handlers, (std::vector<std::string>{"accelometer", "buttons", "steering"}));
}

// With no count of open drives stored, the first is open and the rest stay as the content has them.
TEST_F(DrivingContent, EveryDriveOfTheGridOpensTheShowroomAndTheRestStartClosed) {
    Scene& scene = load("drives");
    auto* grid = only(scene, "Grid").getComponent<Exc_LevelSelection>();
    ASSERT_NE(grid, nullptr);
    ASSERT_FALSE(grid->levels.empty());
    // Together these two keep totalLevels a valid index into levels: for a list of ten, 0 to 9
    // passes and 10 fails.
    EXPECT_GE(grid->totalLevels, 0);
    EXPECT_LT(grid->totalLevels, static_cast<int32_t>(grid->levels.size()));
    for (std::size_t i = 0; i < grid->levels.size(); ++i) {
        ASSERT_TRUE(grid->levels[i]);
        const Button& button = *grid->levels[i];
        const auto* image = button.gameObject().getComponent<Image>();
        ASSERT_NE(image, nullptr) << button.gameObject().path();
        // Both sides are truth values: the first drive must show newImage and the others must not.
        // At i = 3, a sprite equal to newImage gives true against false and fails.
        EXPECT_EQ(image->sprite.name == grid->newImage.name, i == 0) << button.gameObject().path();
        EXPECT_EQ(button.enabled, i == 0) << button.gameObject().path();
        ASSERT_EQ(button.onClick.size(), 1u);
        EXPECT_EQ(button.onClick[0].handler->name, "OpenLevel");
        // The argument is the build index to open, so moving the showroom in the build means
        // updating every button of the grid.
        EXPECT_EQ(button.onClick[0].argument, index("showroom")) << button.gameObject().path();
        EXPECT_TRUE(under(button.gameObject(), *grid->Levelpage1) || under(button.gameObject(), *grid->Levelpage2));
    }
    // The truck that crosses the overlay is found by name once the overlay is up.
    ASSERT_TRUE(grid->loading);
    EXPECT_FALSE(grid->loading->activeSelf());
    GameObject& truck = only(scene, "Truck");
    EXPECT_TRUE(under(truck, *grid->loading));
    ASSERT_NE(truck.getComponent<Animator>(), nullptr);
}

TEST_F(DrivingContent, TheShowroomShowsFourVehiclesAndHidesItsDialog) {
    Scene& scene = load("showroom");
    auto* room = only(scene, "Showroom").getComponent<VehicleSelection>();
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->GOList.size(), 4u);
    for (const auto& vehicle : room->GOList) {
        ASSERT_TRUE(vehicle);
        EXPECT_NE(vehicle->getComponentInChildren<MeshRenderer>(true), nullptr) << vehicle->path();
    }
    // Dearer the further along the row.
    EXPECT_LT(0, room->bus2Price);
    // Strict comparisons, so two vehicles at the same price fail too.
    EXPECT_LT(room->bus2Price, room->bus3Price);
    EXPECT_LT(room->bus3Price, room->bus4Price);
    ASSERT_FALSE(room->lockedBuses.empty());
    ASSERT_TRUE(room->lockedBuses[0]);
    ASSERT_TRUE(room->diaBusLocked);
    EXPECT_FALSE(room->diaBusLocked->activeSelf());
    // Loops over the addresses of the fields, hence the double dereference to reach each object.
    for (const auto* holder : {&room->handle, &room->topspeed, &room->accelration}) {
        ASSERT_TRUE(*holder);
        EXPECT_NE((*holder)->getComponent<Slider>(), nullptr);
    }
    EXPECT_TRUE(room->totalCash);
    EXPECT_TRUE(room->price);
    EXPECT_TRUE(room->car1spec);
}

TEST_F(DrivingContent, TheTruckReadsControlsThatAreOnTheGamepadAndCrossesTheFinishAsThePlayer) {
    Scene& scene = load("drive");
    auto players = scene.findAllWithTag("Player");
    ASSERT_EQ(players.size(), 1u);
    GameObject& truck = *players.front();
    auto* controller = truck.getComponent<VehicleController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(truck.getComponent<Rigidbody>(), nullptr);
    // The finish line reads the tag of the object whose collider enters it.
    int colliders = 0;
    // Looks through the truck's whole hierarchy, itself included. A collider on a child would
    // present the child's tag to the finish line instead of "Player", so the single one must sit
    // on the tagged object.
    for (BoxCollider* box : all<BoxCollider>(scene))
        if (under(box->gameObject(), truck)) {
            ++colliders;
            EXPECT_EQ(&box->gameObject(), &truck);
        }
    EXPECT_EQ(colliders, 1);

    auto finishes = all<finishpoint>(scene);
    ASSERT_EQ(finishes.size(), 1u);
    const finishpoint& finish = *finishes.front();
    const auto* trigger = finish.gameObject().getComponent<BoxCollider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);
    ASSERT_TRUE(finish.script);
    ASSERT_TRUE(finish.script->complete);
    EXPECT_FALSE(finish.script->complete->activeSelf());
    ASSERT_TRUE(finish.gamepad);
    // The temporary string supplies a null-terminated path and lives until the call returns, which
    // is enough because only() returns the object and keeps no path.
    GameObject& canvas = only(scene, std::string(touch::controlsCanvas).c_str());
    ASSERT_NE(canvas.getComponent<Canvas>(), nullptr);
    EXPECT_TRUE(under(*finish.gamepad, canvas));

    // The names come from the controller's own fields, so renaming a control on one side alone
    // leaves it with no matching button and fails here.
    for (const std::string& control : {controller->throttleControl, controller->brakeControl, controller->leftControl,
                                       controller->rightControl, controller->wheelControl}) {
        int buttons = 0;
        for (TouchButton* button : all<TouchButton>(scene))
            if (button->controlName() == control) {
                ++buttons;
                EXPECT_TRUE(under(button->gameObject(), *finish.gamepad)) << control;
            }
        // None would leave the truck reading a control that no button drives; two would have
        // separate buttons share one name.
        EXPECT_EQ(buttons, 1) << control;
    }
    ASSERT_TRUE(controller->wheelGraphic);
    // The graphic must belong to the same gamepad object as the buttons, so that hiding that
    // object takes the wheel with it.
    EXPECT_TRUE(under(*controller->wheelGraphic, *finish.gamepad));
    EXPECT_EQ(all<VehicleSettings>(scene).size(), 1u);
    EXPECT_EQ(all<gamemanager>(scene).size(), 1u);
}

}  // namespace
}  // namespace fk
