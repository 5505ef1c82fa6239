// Scene content: how objects and fields are read, and how faults are told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "support/game_fixture.hpp"
#include "support/probe.hpp"

namespace fk::test {
namespace {

using ::testing::HasSubstr;

// Feeds scene JSON to a running engine and checks either the objects that come out or the exact
// message that goes with a refusal. TestGame takes pairs of scene name and text, and load(0)
// brings up the first pair. The refusal tests load a good scene beforehand, mostly this one, so
// they can also check that a failed load leaves the active scene alone. Faulty text goes in
// through loadFromText, whose second argument is the file name the messages quote. The last test
// builds its own Engine instead, to hook in a content check.
const char* goodScene = R"({"objects": [{"name": "Keep", "components": [{"type": "Probe", "label": "kept"}]}]})";

TEST(SceneLoader, ReadsObjectsTransformsAndFieldsOfEveryKind) {
    TestGame game({{"s", R"({"objects": [
      {"name": "House", "tag": "Home", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "children": [
         {"name": "Door", "position": [1, 0, 0], "active": false,
          "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 0.5], "size": [1, 2, 0.1]}]},
         {"name": "Hall", "children": [{"name": "Door"}]}]},
      {"name": "Lamp", "components": [
        {"type": "Light", "kind": "Spot", "color": "#ff800080", "intensity": 2},
        {"type": "Image", "sprite": {"name": "key", "width": 0.5, "height": 0.25}, "color": [0, 0.5, 1]},
        {"type": "Probe", "label": "lamp", "other": "House/Door", "total": -2147483648, "enabled": false}]}
    ]})"}});
    game.load(0);
    GameObject& house = game.object("House");
    EXPECT_EQ(house.tag(), "Home");
    // Two objects are named "Door", one under House and one under Hall, so the full path picks the
    // one meant.
    GameObject* door = game->scene().matchPath("House/Door").front();
    EXPECT_FALSE(door->activeSelf());
    // A child one unit along x of a house turned a quarter about y, scaled 2.
    Vec3 p = door->position();
    // The local offset (1, 0, 0) doubles to (2, 0, 0), the quarter turn about y takes +x to -z and
    // gives (0, 0, -2), and adding the house's (1, 2, 3) gives (1, 2, 1).
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_NEAR(p.z, 1, 1e-5);
    auto& box = *door->getComponent<BoxCollider>();
    EXPECT_TRUE(box.isTrigger);
    // The scene gives two numbers, [0, 0.5]; the missing z is read as 0.
    EXPECT_EQ(box.center, (Vec3{0, 0.5f, 0}));

    GameObject& lamp = game.object("Lamp");
    auto& light = *lamp.getComponent<Light>();
    EXPECT_EQ(light.kind, Light::Kind::Spot);
    // The text "#ff800080" holds two hex digits each for red, green, blue and alpha, so green and
    // alpha are both 0x80, which is 128 of 255.
    EXPECT_NEAR(light.color.g, 128.0f / 255.0f, 1e-6);
    EXPECT_NEAR(light.color.a, 128.0f / 255.0f, 1e-6);
    auto& image = *lamp.getComponent<Image>();
    EXPECT_EQ(image.sprite.name, "key");
    EXPECT_EQ(image.sprite.height, 0.25f);
    // A colour may also be a list; with three numbers the alpha becomes 1.
    EXPECT_EQ(image.color, (Color{0, 0.5f, 1, 1}));
    auto& probe = *lamp.getComponent<Probe>();
    EXPECT_FALSE(probe.enabled);
    // The text "House/Door" must resolve to the very same object, not to the second Door under
    // Hall.
    EXPECT_EQ(probe.other.get(), door);
    // The lowest 32-bit value is still accepted; the error table holds the value one past the
    // highest, 2147483648, which is refused.
    EXPECT_EQ(probe.total, INT32_MIN);
}

struct BadScene {
    // Labels the case in failure output and becomes part of the test's name, so it must stay
    // unique even after everything but letters and digits turns into '_'.
    const char* what;
    const char* json;
    // The whole expected log line without its leading "error: ", which the test puts in front.
    const char* message;
};

class SceneLoaderErrors : public ::testing::TestWithParam<BadScene> {};

// Runs once for each row of the table below. The message is compared in full, so a change of
// wording in the loader has to be made in the table too.
TEST_P(SceneLoaderErrors, NameTheFileObjectFieldAndExpectationAndKeepTheCurrentScene) {
    const BadScene& bad = GetParam();
    TestGame game({{"keep", goodScene}});
    game.load(0);
    ASSERT_FALSE(game->loadFromText(bad.json, "scenes/bad.json")) << bad.what;
    // The good load before it logs no error, so a count of 1 means that the refused load reported
    // its fault exactly once.
    EXPECT_EQ(game->errorCount(), 1);
    EXPECT_EQ(game->log().last(), std::string("error: ") + bad.message) << bad.what;
    // Both the name and the object are checked: a loader that cleared the old scene before it had
    // validated the new one would fail here.
    EXPECT_EQ(game->activeSceneName(), "keep");
    EXPECT_NE(game->find("Keep"), nullptr);
}

// Each row holds one fault, from broken JSON through object keys and component fields to
// references and button handlers. The byte position counts from 1: in {"objects": [1,, 2]} the
// second comma is byte 16. Nested objects are named by their path, as in "A/B", and a nameless one
// appears as "?". For an ambiguous reference the message suggests the path of a real match, here
// "P/B".
INSTANTIATE_TEST_SUITE_P(
    Table, SceneLoaderErrors,
    ::testing::Values(
        BadScene{"invalid JSON", R"({"objects": [1,, 2]})", "scenes/bad.json: not valid JSON at byte 16"},
        BadScene{"not an object", R"([1, 2])", "scenes/bad.json: expected an object {\"objects\": [...]}, got an array [1,2]"},
        BadScene{"unknown top key", R"({"things": []})", "scenes/bad.json: unknown key \"things\" (expected \"objects\")"},
        BadScene{"nameless object", R"({"objects": [{"tag": "x"}]})",
                 "scenes/bad.json: object \"?\": \"name\": expected a text that is not empty"},
        BadScene{"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})",
                 "scenes/bad.json: object \"A\": \"colour\": unknown key (expected name, tag, active, position, rotation, "
                 "scale, components, children)"},
        BadScene{"bad position", R"({"objects": [{"name": "A", "children": [{"name": "B", "position": [1, "2", 3]}]}]})",
                 "scenes/bad.json: object \"A/B\": \"position\": expected [x, y, z] (or [x, y]) of numbers, got an array "
                 "[1,\"2\",3]"},
        BadScene{"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Ghost"}]}]})",
                 "scenes/bad.json: object \"A\": unknown component type \"Ghost\""},
        BadScene{"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "BoxCollider", "sise": [1, 1, 1]}]}]})",
                 "scenes/bad.json: object \"A\": BoxCollider has no field \"sise\" (fields: isTrigger, center, size)"},
        BadScene{"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "total": 1.5}]}]})",
                 "scenes/bad.json: object \"A\": Probe field \"total\": expected a whole number from -2147483648 to "
                 "2147483647, got the number 1.5"},
        BadScene{"out of range", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "total": 2147483648}]}]})",
                 "scenes/bad.json: object \"A\": Probe field \"total\": expected a whole number from -2147483648 to "
                 "2147483647, got the number 2147483648"},
        BadScene{"bad enum", R"({"objects": [{"name": "A", "components": [{"type": "Light", "kind": "Laser"}]}]})",
                 "scenes/bad.json: object \"A\": Light field \"kind\": expected one of \"Directional\", \"Point\", "
                 "\"Spot\" (or 0 to 2), got the text \"Laser\""},
        BadScene{"missing reference", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "other": "B"}]}]})",
                 "scenes/bad.json: object \"A\": Probe field \"other\": expected an object \"B\" in the scene, found none"},
        BadScene{"ambiguous reference",
                 R"({"objects": [{"name": "P", "children": [{"name": "B"}]}, {"name": "Q", "children": [{"name": "B"}]},
                     {"name": "A", "components": [{"type": "Probe", "other": "B"}]}]})",
                 "scenes/bad.json: object \"A\": Probe field \"other\": expected one object \"B\", found 2; name it by a "
                 "path such as \"P/B\""},
        BadScene{"unknown handler",
                 R"({"objects": [{"name": "A", "components": [{"type": "Probe"},
                     {"type": "Button", "onClick": [{"target": "A", "handler": "pong"}]}]}]})",
                 "scenes/bad.json: object \"A\": Button field \"onClick\": element 0: \"handler\": expected a component "
                 "of \"A\" with a handler \"pong\", found none"},
        BadScene{"argument to a handler without one",
                 R"({"objects": [{"name": "A", "components": [{"type": "Probe"},
                     {"type": "Button", "onClick": [{"target": "A", "handler": "ping", "argument": 2}]}]}]})",
                 "scenes/bad.json: object \"A\": Button field \"onClick\": element 0: \"argument\": expected none, "
                 "handler \"ping\" takes no argument"},
        BadScene{"component reference to an object without it",
                 R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]},
                     {"name": "B", "components": [{"type": "Button", "onClick": [{"target": "A", "component": "Text", "handler": "x"}]}]}]})",
                 "scenes/bad.json: object \"B\": Button field \"onClick\": element 0: \"component\": expected object "
                 "\"A\" to carry a Text"}),
    [](const auto& info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores here, so "not an object" becomes
        // "not_an_object". The cast matters because isalnum is undefined for a negative char.
        for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// "First" names an object that stands after it in the text, so a reference can be resolved only
// once the whole tree has been built.
TEST(SceneLoader, ReferencesMayPointForwardAndAcrossTheTree) {
    TestGame game({{"s", R"({"objects": [
      {"name": "First", "components": [{"type": "Probe", "other": "Later/Deep"}]},
      {"name": "Later", "active": false, "children": [{"name": "Deep"}]}
    ]})"}});
    game.load(0);
    auto& probe = *game.object("First").getComponent<Probe>();
    // Stops the test here if the reference is empty, since the next lines dereference it.
    ASSERT_TRUE(probe.other);
    EXPECT_EQ(probe.other->path(), "Later/Deep");
    // Deep is not switched off itself, but its parent Later is; an inactive target can still be
    // referenced.
    EXPECT_FALSE(probe.other->activeInHierarchy());
}

TEST(SceneLoader, AnUnreadableSceneFileIsRefused) {
    TestGame game({{"keep", goodScene}, {"gone", goodScene}});
    game.load(0);
    // Scene files are numbered from 0 in the order given, so "gone" is scene1.json. It is deleted
    // after the game has started, which leaves the scene known by name but its file missing when
    // the load comes.
    std::filesystem::remove(game.contentDir() / "scenes/scene1.json");
    EXPECT_FALSE(game->loadNow("gone"));
    EXPECT_THAT(game->log().last(), HasSubstr("scene1.json: cannot be read; load refused"));
    EXPECT_EQ(game->activeSceneName(), "keep");
}

// Objects nested `depth` deep, each the only child of the one before.
std::string nestedObjects(int depth) {
    std::string json = R"({"objects": [)";
    // Every level opens an object and its children list, and the second loop closes both. The
    // innermost list stays empty, so depth 2 gives n holding n holding [].
    for (int level = 0; level < depth; ++level) json += R"({"name": "n", "children": [)";
    for (int level = 0; level < depth; ++level) json += "]}";
    return json + "]}";
}

// A damaged file can hold nesting far deeper than any scene: it is refused
// with its message, where it used to run the game out of stack (20000
// levels of objects, and 100000 levels of brackets in a field, crash a
// debug build).
TEST(SceneLoader, NestingThatDeepIsRefusedNotACrash) {
    TestGame game({{"keep", goodScene}});
    game.load(0);

    // Exactly 100 levels is the deepest nesting that loads. This load succeeds and replaces
    // "keep".
    EXPECT_TRUE(game->loadFromText(nestedObjects(100), "scenes/deep.json")) << game->log().last();
    // Builds "n/n/.../n" with 100 names. It finds the deepest object of the accepted scene, and is
    // also the path that the refusals below must blame.
    std::string path = "n";
    for (int level = 1; level < 100; ++level) path += "/n";
    EXPECT_EQ(game->scene().matchPath(path).size(), 1u);

    // 101 is the first depth past the limit. At 20000 the message still names the object at level
    // 100, so the reader has to stop there instead of going down to the bottom first.
    for (int depth : {101, 20000}) {
        EXPECT_FALSE(game->loadFromText(nestedObjects(depth), "scenes/deep.json")) << depth;
        EXPECT_EQ(game->log().last(), "error: scenes/deep.json: object \"" + path +
                                          "\": \"children\": objects nested more than 100 deep")
            << depth;
    }

    const std::string brackets = std::string(100000, '[') + std::string(100000, ']');
    // One field expects a list and the other a text, so both kinds of reader meet the deep value
    // and have to describe it in their message.
    for (const char* field : {"position", "tag"}) {
        const std::string json = R"({"objects": [{"name": "A", ")" + std::string(field) + R"(": )" + brackets + "}]}";
        EXPECT_FALSE(game->loadFromText(json, "scenes/deep.json")) << field;
        // A long value is cut to 37 bytes plus "...", 40 in all, so 37 of the 100000 brackets
        // show.
        EXPECT_THAT(game->log().last(), HasSubstr("got an array " + std::string(37, '[') + "...")) << field;
    }
    // The same depth inside a component's field, which is read by other rules than the object's
    // own keys.
    const std::string json = R"({"objects": [{"name": "A", "components": [{"type": "Probe", "total": )" + brackets + "}]}]}";
    EXPECT_FALSE(game->loadFromText(json, "scenes/deep.json"));
    EXPECT_THAT(game->log().last(), HasSubstr("Probe field \"total\""));
    // The active scene is still the 100-deep one, which loadFromText brought up under the name
    // "test"; none of the refusals after it replaced it.
    EXPECT_EQ(game->activeSceneName(), "test");
}

TEST(SceneLoader, AWrongValueIsShownShortWhateverItsSize) {
    TestGame game({{"keep", goodScene}});
    const std::string text(1 << 20, 'x');
    std::string accents;
    for (int i = 0; i < 20; ++i) accents += "\u00e9";  // two bytes each
    struct Case {
        // Raw JSON, pasted in unquoted as the value of "active"; texts therefore bring their own
        // quotes.
        std::string value;
        std::string shown;
    };
    // The cut counts the opening quote: 1 + 36 letters make the 37 bytes. The object is 30 bytes
    // long and shows whole, without spaces and with its keys sorted. In the last case 1 + 31 + 2 +
    // 2 leaves room for one byte, so the third accent is split and only its first byte, \xc3,
    // remains.
    const Case cases[] = {
        {"\"" + text + "\"", "the text \"" + std::string(36, 'x') + "..."},
        {R"({"b": [1, 2, {"c": null}], "a": "z"})", R"(an object {"a":"z","b":[1,2,{"c":null}]})"},
        {R"([1.5, -2, true, "q\"r"])", R"(an array [1.5,-2,true,"q\"r"])"},
        // Cut short inside a character, it still shows.
        {"\"" + std::string(31, 'a') + accents + "\"", "the text \"" + std::string(31, 'a') + "\u00e9\u00e9\xc3..."},
    };
    for (const auto& c : cases) {
        // "active" takes true or false, so each value in the table is of a wrong type and its
        // description ends up in the message.
        const std::string json = R"({"objects": [{"name": "A", "active": )" + c.value + "}]}";
        EXPECT_FALSE(game->loadFromText(json, "scenes/big.json"));
        EXPECT_EQ(game->log().last(),
                  "error: scenes/big.json: object \"A\": \"active\": expected true or false, got " + c.shown)
            << c.value.substr(0, 60);
    }
}

}  // namespace
}  // namespace fk::test

namespace fk::test {
namespace {

// A front end's own check of what a scene names (the renderer's meshes,
// materials and pictures) refuses a load as any fault of the content does,
// and the current scene stays.
TEST(SceneContentCheck, AFaultItFindsRefusesTheLoadAndKeepsTheCurrentScene) {
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    // Filled by the hook through a reference. It is declared before the engine, so it outlives the
    // engine that holds the hook.
    std::vector<std::string> checked;
    options.contentCheck = [&](const nlohmann::json& scene, std::string_view file) {
        checked.emplace_back(file);
        std::vector<std::string> faults;
        if (file == "scenes/stage.json" && scene.contains("objects"))
            faults = {"scenes/stage.json: object \"Wall\": field \"mesh\": no mesh \"brick\"", "second"};
        // An empty list lets the load go on, as it does for "main"; one fault or more refuses it.
        return faults;
    };
    Engine engine(options);
    ASSERT_TRUE(engine.loadNow("main")) << engine.log().last();
    EXPECT_FALSE(engine.loadNow("stage"));
    // Only the first fault is written out and the others are counted, so two faults give "(and 1
    // more)".
    EXPECT_EQ(engine.log().last(),
              "error: scenes/stage.json: object \"Wall\": field \"mesh\": no mesh \"brick\" (and 1 more); load refused");
    EXPECT_EQ(engine.activeSceneName(), "main");
    // The hook ran once for each load, in order, with the file's path relative to the content
    // folder, and not at all while the engine was being built.
    EXPECT_EQ(checked, (std::vector<std::string>{"scenes/main.json", "scenes/stage.json"}));
}

}  // namespace
}  // namespace fk::test
