// The assets the game makes at start.
//
// BM_StartAssets: what the window needs before its first frame: every
// mesh and material, the font atlas, and every sprite of the main menu at
// the size it shows in a 1280 x 720 window, its backdrop too. Goal: well
// under 100 ms. Other sprites are drawn when first shown, and kept.
// BM_EverySprite draws all the interface's sprites at their 1080p sizes, for
// comparison; the others time each kind alone, to see where the time goes.
#include <fstream>
#include <functional>
#include <set>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "platform/render/assets/assets.hpp"

namespace fk::render {
namespace {

struct SpriteSize {
    const char* name;
    int w, h;
};

// The interface's sprites at the sizes the scenes give their rectangles.
std::vector<SpriteSize> interfaceSprites() {
    std::vector<SpriteSize> out;
    for (const std::string& name : knownSpriteNames()) {
        int w = 150, h = 150;
        if (name == "ui/panel" || name == "panel" || name == "ui/inventory" || name == "panel-dialog") w = 1000, h = 700;
        else if (name == "ui/paper" || name.rfind("notes/", 0) == 0) w = 800, h = 800;
        else if (name == "dim") w = 64, h = 64;
        else if (name.find("button") != std::string::npos) w = 420, h = 120;
        else if (name.rfind("ui/battery", 0) == 0) w = 120, h = 60;
        else if (name == "card") w = 580, h = 540;
        else if (name == "house at night" || name == "stairs" || name == "dark hallway" || name == "cellar door" || name == "garage-backdrop" ||
                 name == "loading-backdrop" || name == "the house" || name == "the cellar")
            continue;  // backdrops are timed on their own
        out.push_back({name.c_str(), w, h});
    }
    return out;
}

void BM_BuildAllMeshes(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& name : knownMeshNames()) benchmark::DoNotOptimize(buildMesh(name));
}
BENCHMARK(BM_BuildAllMeshes)->Unit(benchmark::kMillisecond);

void BM_EverySprite(benchmark::State& state) {
    const auto sprites = interfaceSprites();
    for (auto _ : state)
        for (const SpriteSize& s : sprites) benchmark::DoNotOptimize(drawSprite(s.name, s.w, s.h));
    state.counters["sprites"] = static_cast<double>(sprites.size());
}
BENCHMARK(BM_EverySprite)->Unit(benchmark::kMillisecond);

void BM_DrawBackdrop(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(drawSprite("house at night", 1280, 720));
}
BENCHMARK(BM_DrawBackdrop)->Unit(benchmark::kMillisecond);

void BM_BakeFont(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FontAtlas::bake(48));
}
BENCHMARK(BM_BakeFont)->Unit(benchmark::kMillisecond);

void BM_LayoutText(benchmark::State& state) {
    const auto font = FontAtlas::bake(48);
    TextLayout layout;
    for (auto _ : state) {
        font->layout("Find the five keys before the batteries die. Беги! Kapıyı aç.", 40, 900, TextAlign::Center, layout);
        benchmark::DoNotOptimize(layout.quads.data());
    }
}
BENCHMARK(BM_LayoutText);

// The main menu's sprites and their sizes in a 1280 x 720 window.
std::set<std::tuple<std::string, int, int>> mainMenuSprites() {
    std::set<std::tuple<std::string, int, int>> out;
    std::ifstream in(std::string(FIVEKEYS_CONTENT_DIR) + "/scenes/main.json");
    const auto scene = nlohmann::json::parse(in);
    const float scale = 720.f / 1080;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        nlohmann::json size = {100, 100};
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "RectTransform" && c.contains("size")) size = c["size"];
        for (const auto& c : o.value("components", nlohmann::json::array())) {
            if (c.value("type", "") == "Image" && c.contains("sprite"))
                out.insert({c["sprite"].get<std::string>(), static_cast<int>(size[0].get<float>() * scale), static_cast<int>(size[1].get<float>() * scale)});
            if (c.value("type", "") == "SpriteRenderer") out.insert({c["sprite"]["name"].get<std::string>(), 1280, 720});
        }
        for (const auto& child : o.value("children", nlohmann::json::array())) walk(child);
    };
    for (const auto& o : scene["objects"]) walk(o);
    return out;
}

void BM_StartAssets(benchmark::State& state) {
    const auto menu = mainMenuSprites();
    for (auto _ : state) {
        for (const std::string& name : knownMeshNames()) benchmark::DoNotOptimize(buildMesh(name));
        for (const std::string& name : knownMaterialNames()) benchmark::DoNotOptimize(materialFor(name));
        for (const auto& [name, w, h] : menu) benchmark::DoNotOptimize(drawSprite(name, w, h));
        benchmark::DoNotOptimize(FontAtlas::bake(48));
    }
    state.counters["menu_sprites"] = static_cast<double>(menu.size());
}
BENCHMARK(BM_StartAssets)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fk::render

BENCHMARK_MAIN();
