// The content against the assets: every name a scene uses resolves, the
// models fit the boxes the scenes give them, and the font writes every
// letter the content holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/render/assets/assets.hpp"
#include "platform/render/assets/content_check.hpp"

namespace fk::render {

namespace {

// The build passes the folder in as a macro, and the tests join their paths to it, so they don't
// depend on the directory they are started from.
const std::string kContent = FIVEKEYS_CONTENT_DIR;

// Parsing is told not to throw: a file that is missing, empty or malformed comes back as a
// discarded value, which a caller has to ask about with is_discarded before it trusts the content.
nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

// The scenes the game builds, from the build list.
std::vector<std::string> sceneFiles() {
    // The paths stay in the build list's order and relative to the content folder, so a caller
    // puts kContent in front before opening one.
    std::vector<std::string> out;
    const auto build = readJson(kContent + "/build.json");
    for (const auto& s : build["scenes"]) out.push_back(s["file"].get<std::string>());
    return out;
}

// Depth first, the object itself before its children, so a callback sees a parent ahead of what
// hangs under it. An object without children ends the recursion.
void forEachObject(const nlohmann::json& o, const std::function<void(const nlohmann::json&)>& f) {
    f(o);
    if (o.contains("children"))
        for (const auto& c : o["children"]) forEachObject(c, f);
}

}  // namespace

TEST(ContentNames, EveryNameInEveryScenResolves) {
    const auto files = sceneFiles();
    // A floor on the count: with an empty or shortened list the loop below would check little or
    // nothing and still pass.
    ASSERT_GE(files.size(), 12u);
    for (const std::string& file : files) {
        const auto scene = readJson(kContent + "/" + file);
        // An unreadable scene ends the test here, while a wrong name is only added as a failure,
        // so one run lists all the unresolved names of the scenes it reaches. The "content/"
        // prefix is a label for the messages, not the path that was opened.
        ASSERT_FALSE(scene.is_discarded()) << file;
        for (const std::string& error : checkSceneAssetNames(scene, "content/" + file)) ADD_FAILURE() << error;
    }
}

TEST(ContentNames, AnUnknownNameIsOneMessageNamingFileObjectFieldAndName) {
    // Good and bad names are mixed on purpose: "dusty glass", "ui/hand" and "ui/battery 0" must
    // pass in silence, a renderer without a mesh is no error, and neither is a sprite that is a
    // number. A sprite given as an object is looked up by its "name".
    const auto scene = nlohmann::json::parse(R"({"objects": [
        {"name": "Hall", "children": [
            {"name": "Lamp", "components": [{"type": "MeshRenderer", "mesh": "bulbb", "material": "dusty glass"}]},
            {"name": "Box", "components": [{"type": "MeshRenderer", "material": "velvet"}]}]},
        {"name": "Kit", "components": [{"type": "PlayerRay", "interactIcon": "ui/hand", "standardIcon": "ui/dott"},
                                       {"type": "FlashlightBatteryManager", "batterySprites": ["ui/battery 0", "ui/battery 9"]}]},
        {"name": "Back", "components": [{"type": "SpriteRenderer", "sprite": {"name": "house by day", "width": 1, "height": 1}},
                                        {"type": "Image", "sprite": 42}]}]})");
    const auto errors = checkSceneAssetNames(scene, "content/scenes/test.json");
    // Whole vectors are compared, so order and number count as well as wording: messages follow
    // the scene from top to bottom, parents are joined to the object with a slash, and a list
    // field reports just its wrong entry.
    const std::vector<std::string> expected = {
        "content/scenes/test.json: object \"Hall/Lamp\", MeshRenderer.mesh: no mesh is called \"bulbb\"",
        "content/scenes/test.json: object \"Hall/Box\", MeshRenderer.material: no material is called \"velvet\"",
        "content/scenes/test.json: object \"Kit\", PlayerRay.standardIcon: no sprite is called \"ui/dott\"",
        "content/scenes/test.json: object \"Kit\", FlashlightBatteryManager.batterySprites: no sprite is called \"ui/battery 9\"",
        "content/scenes/test.json: object \"Back\", SpriteRenderer.sprite: no sprite is called \"house by day\"",
    };
    EXPECT_EQ(errors, expected);
    // Whatever shape the file has, the check says nothing rather than fail.
    for (const char* odd : {"null", "[]", "{\"objects\": 3}", "{\"objects\": [1, {\"components\": [2, {\"type\": 5}]}]}"})
        EXPECT_TRUE(checkSceneAssetNames(nlohmann::json::parse(odd), "x").empty()) << odd;
}

// A model is about the size of the box its object collides with, and stands
// where that box stands (furniture on the floor, small things centred).
TEST(ContentNames, ModelsFitTheirCollidersInTheScenes) {
    // Counts the objects that get through all the early returns below, for the check at the end.
    int checked = 0;
    for (const std::string& file : sceneFiles()) {
        const auto scene = readJson(kContent + "/" + file);
        for (const auto& top : scene["objects"])
            forEachObject(top, [&](const nlohmann::json& o) {
                // This return leaves the lambda, not the walk: the object is skipped and its
                // children are still visited. Objects with a scale of their own aren't measured.
                if (!o.contains("components") || o.contains("scale")) return;
                const nlohmann::json* renderer = nullptr;
                const nlohmann::json* box = nullptr;
                // If an object carries two components of one type, the last one is used.
                for (const auto& c : o["components"]) {
                    if (c.value("type", "") == "MeshRenderer") renderer = &c;
                    if (c.value("type", "") == "BoxCollider") box = &c;
                }
                if (!renderer || !box || !box->contains("size")) return;
                const std::string mesh = renderer->value("mesh", "cube");
                auto m = buildMesh(mesh);
                // Inside the lambda a failed ASSERT leaves just this call, so the walk goes on to
                // the next object with the failure recorded.
                ASSERT_TRUE(m) << mesh;
                if (m->fitToCollider) return;  // stretched to the box by the renderer
                const auto& s = (*box)["size"];
                const Vec3 size{s[0].get<float>(), s[1].get<float>(), s[2].get<float>()};
                // A collider without a centre, or with one that isn't an array, is taken to stand
                // at the object's origin.
                Vec3 centre{};
                if (box->contains("center") && (*box)["center"].is_array()) {
                    const auto& c = (*box)["center"];
                    centre = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>()};
                }
                // A model of two pieces (a tool's head and handle): the pieces that
                // are children standing where their parent stands count with it.
                if (o.contains("children"))
                    for (const auto& child : o["children"]) {
                        // Bounds are merged below without being moved, which is right only for a
                        // child that has no transform of its own. Only direct children are looked
                        // at.
                        if (child.contains("position") || child.contains("rotation") || child.contains("scale") ||
                            !child.contains("components"))
                            continue;
                        for (const auto& c : child["components"]) {
                            if (c.value("type", "") != "MeshRenderer") continue;
                            auto piece = buildMesh(c.value("mesh", "cube"));
                            // The bounds of a piece that is stretched to its collider don't tell
                            // the size it is drawn at, so they would spoil the sum.
                            if (!piece || piece->fitToCollider) continue;
                            for (int a = 0; a < 3; ++a) {
                                m->boundsMin[a] = std::min(m->boundsMin[a], piece->boundsMin[a]);
                                m->boundsMax[a] = std::max(m->boundsMax[a], piece->boundsMax[a]);
                            }
                        }
                    }
                const Vec3 extent = m->boundsMax - m->boundsMin;
                // Longest side against longest side, whichever axes they lie on. For a box of 1 x
                // 2 x 0.5 the model's longest side must be over 1 and under 2.7.
                const float longest = std::max({extent.x, extent.y, extent.z});
                const float boxLongest = std::max({size.x, size.y, size.z});
                SCOPED_TRACE(file + ": " + o.value("name", "?") + " (" + mesh + ")");
                EXPECT_GT(longest, 0.5f * boxLongest);
                EXPECT_LT(longest, 1.35f * boxLongest);
                const Vec3 mid = (m->boundsMin + m->boundsMax) * 0.5f;
                // The tolerance is the same on all three axes and grows with the box: with a
                // longest side of 2, the middles may lie 0.5 apart on each axis.
                for (int a = 0; a < 3; ++a) EXPECT_NEAR(mid[a], centre[a], 0.25f * boxLongest) << "axis " << a;
                ++checked;
            });
    }
    // Without this floor, a change in the scenes' format that sent every object into an early
    // return would leave the test green with nothing measured.
    EXPECT_GT(checked, 50);
}

TEST(ContentNames, TheFontWritesEveryLetterOfTheContent) {
    auto font = FontAtlas::bake(32);
    ASSERT_TRUE(font);
    std::vector<std::string> files = {kContent + "/languages.json"};
    for (const std::string& f : sceneFiles()) files.push_back(kContent + "/" + f);
    int letters = 0;
    for (const std::string& path : files) {
        std::ifstream in(path);
        // The raw text is read rather than the parsed JSON, so keys and punctuation are checked
        // along with the words.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The loop has no step of its own: nextCodepoint moves i past the bytes of the character
        // it returns.
        for (std::size_t i = 0; i < text.size();) {
            const char32_t c = nextCodepoint(text, i);
            // Line breaks, tabs and other control characters have no glyph to ask for.
            if (c < 0x20) continue;
            EXPECT_TRUE(font->covers(c)) << path << ": U+" << std::hex << static_cast<uint32_t>(c);
            ++letters;
        }
    }
    // A file that can't be opened reads as empty text and fails nothing above; the total is what
    // shows that real content went through. Repeated letters count each time.
    EXPECT_GT(letters, 10000);
}

// The showroom's vehicles look their figures (the bars it shows for them,
// top speed, handling and acceleration, in the order of its list): the
// fastest sits lowest, the slowest stands tallest and longest, the quickest
// off the mark is the shortest, and the surest handler is the widest for its
// height. Each is measured whole, its glass, lamps and wheels with it.
TEST(ContentNames, TheShowroomsVehiclesLookTheirFigures) {
    struct Figures {
        float top, handling, acceleration;
    };
    // Rows follow the order of GOList, so an index means the same vehicle here, in list and in
    // sizes. Row 3 is fastest (80) and surest (90), row 0 slowest (30), and row 1 quickest off the
    // mark (70).
    const Figures figures[] = {{30, 30, 40}, {40, 60, 70}, {70, 80, 50}, {80, 90, 60}};
    const auto scene = readJson(kContent + "/scenes/showroom.json");
    std::vector<std::string> list;
    for (const auto& o : scene["objects"])
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "VehicleSelection")
                for (const auto& name : c["GOList"]) list.push_back(name.get<std::string>());
    // Exactly four, because figures has four rows and most() walks the indices 0 to 3.
    ASSERT_EQ(list.size(), 4u);
    struct Size {
        float height, length, width;
    };
    std::vector<Size> sizes;
    for (const std::string& vehicle : list) {
        SCOPED_TRACE(vehicle);
        std::string mesh;
        // The name is matched among the top objects, then the mesh is sought through everything
        // under the match; if several renderers are found, the last one gives the mesh.
        for (const auto& o : scene["objects"])
            if (o.value("name", "") == vehicle)
                forEachObject(o, [&](const nlohmann::json& child) {
                    for (const auto& c : child.value("components", nlohmann::json::array()))
                        if (c.value("type", "") == "MeshRenderer") mesh = c.value("mesh", "cube");
                });
        auto m = buildMesh(mesh);
        ASSERT_TRUE(m) << mesh;
        ASSERT_FALSE(m->fitToCollider) << vehicle << " is a box stretched to a size, not a vehicle";
        // Copies, so that the overlays can widen them and leave the mesh's own bounds alone.
        Vec3 lo = m->boundsMin, hi = m->boundsMax;
        EXPECT_GE(m->overlays.size(), 3u) << "no glass, lamps or tyres of their own";
        for (const auto& [overlay, material] : m->overlays) {
            auto piece = buildMesh(overlay);
            ASSERT_TRUE(piece) << overlay;
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], piece->boundsMin[a]), hi[a] = std::max(hi[a], piece->boundsMax[a]);
        }
        const Vec3 d = hi - lo;
        // Height is the top above the model's zero level, not d.y, so the gap under a raised body
        // counts as height too.
        sizes.push_back({hi.y, d.z, d.x});
    }
    // Gives the index of the greatest key; a tie goes to the earlier vehicle. The least is found
    // by negating the key: for top speed the keys -30, -40, -70 and -80 give index 0, the slowest.
    const auto most = [&](auto key) {
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (key(i) > key(best)) best = i;
        return best;
    };
    const int fastest = most([&](int i) { return figures[i].top; }), slowest = most([&](int i) { return -figures[i].top; });
    EXPECT_EQ(most([&](int i) { return -sizes[i].height; }), fastest) << "the fastest is not the lowest";
    EXPECT_EQ(most([&](int i) { return sizes[i].height; }), slowest) << "the slowest is not the tallest";
    EXPECT_EQ(most([&](int i) { return sizes[i].length; }), slowest) << "the slowest is not the longest";
    EXPECT_EQ(most([&](int i) { return -sizes[i].length; }), most([&](int i) { return figures[i].acceleration; }))
        << "the quickest off the mark is not the shortest";
    // A ratio, so a big vehicle doesn't win by size alone: 2.0 wide and 1.25 high gives 1.6, which
    // beats 2.2 wide and 1.6 high at about 1.38.
    EXPECT_EQ(most([&](int i) { return sizes[i].width / sizes[i].height; }), most([&](int i) { return figures[i].handling; }))
        << "the surest handler is not the widest for its height";
}

}  // namespace fk::render
