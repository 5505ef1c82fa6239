// Pictures of the game in a real window (under Xvfb, Mesa's software
// renderer), checked by measurement: the scenario scripts beside this file
// take them, and every picture is kept in build/screens for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "app/runner.hpp"
#include "app/save_notice.hpp"
#include "app/window_front.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/kits/touch_controls.hpp"
#include "platform/render/gl.hpp"
#include "platform/render/shaders.hpp"
#include "state/keys.hpp"
#include "support/temp_dir.hpp"

namespace fk {
namespace {

struct Region {
    double mean = 0;        // luminance, 0..255
    double saturation = 0;  // max - min channel, 0..255
    double bright = 0;      // share of pixels brighter than 160
};

// A rectangle of a picture, in pixels from the bottom left as the canvas
// layout gives them.
Region measure(const render::Image& image, Rect r) {
    const int x0 = std::clamp(static_cast<int>(r.x0), 0, image.width), x1 = std::clamp(static_cast<int>(r.x1), 0, image.width);
    const int y0 = std::clamp(static_cast<int>(r.y0), 0, image.height), y1 = std::clamp(static_cast<int>(r.y1), 0, image.height);
    Region out;
    double n = 0;
    for (int y = y0; y < y1; ++y) {
        const int row = image.height - 1 - y;
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &image.rgba[(static_cast<std::size_t>(row) * image.width + x) * 4];
            const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            out.mean += l;
            out.saturation += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            out.bright += l > 160;
            ++n;
        }
    }
    if (n > 0) {
        out.mean /= n;
        out.saturation /= n;
        out.bright /= n;
    }
    return out;
}

// The same region of two pictures: the mean difference per pixel and channel.
double difference(const render::Image& a, const render::Image& b, Rect r) {
    double sum = 0, n = 0;
    for (int y = std::max(0, static_cast<int>(r.y0)); y < std::min(a.height, static_cast<int>(r.y1)); ++y)
        for (int x = std::max(0, static_cast<int>(r.x0)); x < std::min(a.width, static_cast<int>(r.x1)); ++x) {
            const std::size_t i = (static_cast<std::size_t>(a.height - 1 - y) * a.width + x) * 4;
            for (int c = 0; c < 3; ++c) sum += std::abs(static_cast<int>(a.rgba[i + c]) - static_cast<int>(b.rgba[i + c]));
            n += 3;
        }
    return n > 0 ? sum / n : 0;
}

// How much the luminance varies over a region: a painted picture's grain and
// light against a bare screen's one flat colour.
double spread(const render::Image& image, Rect r) {
    double sum = 0, squares = 0, n = 0;
    for (int y = std::max(0, static_cast<int>(r.y0)); y < std::min(image.height, static_cast<int>(r.y1)); ++y)
        for (int x = std::max(0, static_cast<int>(r.x0)); x < std::min(image.width, static_cast<int>(r.x1)); ++x) {
            const uint8_t* p = &image.rgba[(static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4];
            const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += l;
            squares += l * l;
            ++n;
        }
    if (n == 0) return 0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

Rect around(float x, float y, float half) { return {x - half, y - half, x + half, y + half}; }

class Screens : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowFront::Options options;
        options.screenshots = FIVEKEYS_SCREENS_DIR;
        options.vsync = false;
        std::string error;
        front_ = WindowFront::open(options, error).release();
        if (!front_) std::fprintf(stderr, "no window: %s\n", error.c_str());
    }
    static void TearDownTestSuite() {
        delete front_;
        front_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(front_, nullptr) << "the picture tests need a display with OpenGL ES 3";
        front_->window().resize(1280, 720);
        front_->renderer().setInterface(true);
        front_->renderer().setRenderScale(0);
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        options.dataDir = data_.path();
        engine_ = std::make_unique<Engine>(options);
        runner_ = std::make_unique<ScriptRunner>(*engine_, std::cout);
        runner_->setScreenshotHook([this](const std::string& name, std::string& error) {
            const bool ok = front_->screenshot(*engine_, name, error);
            pictures_[name] = front_->lastPicture();
            return ok;
        });
    }
    void TearDown() override {
        runner_.reset();
        if (engine_) engine_->quit();
        engine_.reset();
    }

    void play(const std::string& scenario) {
        std::ifstream in(std::string(FIVEKEYS_SCREENS_SCRIPTS) + "/" + scenario + ".script");
        ASSERT_TRUE(in) << scenario;
        std::stringstream text;
        text << in.rdbuf();
        playLines(text.str());
    }
    void playLines(const std::string& script) {
        ASSERT_TRUE(runner_->run(script)) << runner_->error();
        ASSERT_EQ(runner_->failed(), 0);
    }
    render::Image shot(const std::string& name) {
        EXPECT_TRUE(runner_->runLine("screenshot " + name, 0)) << runner_->error();
        return pictures_[name];
    }
    Rect placed(const std::string& name) {
        GameObject* o = engine_->find(name);
        EXPECT_NE(o, nullptr) << name;
        auto r = o ? rectOf(*o) : std::nullopt;
        EXPECT_TRUE(r.has_value()) << name;
        return layout().place(r.value_or(Rect{0, 0, 0, 0}));
    }
    // The window takes a new shape, and the game sees it from the next frame on.
    void resize(int w, int h) {
        front_->window().resize(w, h);
        ASSERT_EQ(front_->window().width(), w);
        engine_->setScreenSize(w, h);
        ASSERT_TRUE(runner_->runLine("frames 1", 0));
    }
    CanvasLayout layout() const {
        return CanvasLayout::forScene(*engine_, static_cast<float>(front_->window().width()),
                                      static_cast<float>(front_->window().height()));
    }
    // Where a point of the world shows in the picture.
    Vec3 onScreen(Vec3 world) {
        engine_->setScreenSize(front_->window().width(), front_->window().height());
        return engine_->mainCamera()->worldToScreenPoint(world);
    }

    static WindowFront* front_;
    test::TempDir data_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<ScriptRunner> runner_;
    std::map<std::string, render::Image> pictures_;
};
WindowFront* Screens::front_ = nullptr;

// Programs are asked of the driver as a batch before any answer is read: a
// shader that does not build still says which it is and why, and the others
// of the batch build.
TEST_F(Screens, AShaderThatDoesNotBuildIsNamedWithTheCompilersWords) {
    render::ShaderSource good = render::spriteShader();
    render::ShaderSource broken = good;
    broken.name = "broken";
    broken.fragment += "\nthis is not a shader;\n";
    render::PendingProgram first = render::startProgram(good), second = render::startProgram(broken),
                           third = render::startProgram(good);
    std::string error;
    const GLuint built = render::finishProgram(first, error);
    EXPECT_NE(built, 0u);
    EXPECT_EQ(error, "");
    EXPECT_EQ(render::finishProgram(second, error), 0u);
    EXPECT_NE(error.find("shader \"broken\" (fragment) does not compile"), std::string::npos) << error;
    std::string after;
    const GLuint again = render::finishProgram(third, after);
    EXPECT_NE(again, 0u) << after;
    glDeleteProgram(built);
    glDeleteProgram(again);
}

TEST_F(Screens, MainMenuPlayButtonStandsOutAndHoldsItsLabel) {
    play("main_menu");
    const render::Image picture = pictures_["main_menu"];
    ASSERT_FALSE(picture.rgba.empty());
    const Rect button = placed("Play");
    const float w = button.x1 - button.x0, h = button.y1 - button.y0;
    const Region inside = measure(picture, button);
    const Region left = measure(picture, {button.x0 - w * 0.5f, button.y0, button.x0 - 4, button.y1});
    const Region right = measure(picture, {button.x1 + 4, button.y0, button.x1 + w * 0.5f, button.y1});
    const double backdrop = (left.mean + right.mean) / 2;
    EXPECT_GT(std::abs(inside.mean - backdrop), 12) << "the button is lost in the backdrop: " << inside.mean << " on " << backdrop << " at " << button.x0 << "," << button.y0 << " " << picture.width;
    // The label: light letters on the button, a small share of its middle.
    const Region label = measure(picture, {button.x0 + w * 0.3f, button.y0 + h * 0.2f, button.x1 - w * 0.3f, button.y1 - h * 0.2f});
    EXPECT_GT(label.bright, 0.04) << "no text on the button";
    EXPECT_LT(label.bright, 0.7) << "the label is a blot, not letters";
}

TEST_F(Screens, LevelOneBeamLightsTheMiddleAndTheKeyShowsWhereItStands) {
    front_->renderer().setInterface(false);  // the view alone
    play("level_one");
    const render::Image beam = pictures_["level_one_beam"], key = pictures_["level_one_key"];
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());

    // The beam: its middle far brighter than the corners.
    const float cw = w * 0.1f, ch = h * 0.1f;
    const double corners = (measure(beam, {0, 0, cw, ch}).mean + measure(beam, {w - cw, 0, w, ch}).mean +
                            measure(beam, {0, h - ch, cw, h}).mean + measure(beam, {w - cw, h - ch, w, h}).mean) / 4;
    const double middle = measure(beam, around(w / 2, h / 2, ch)).mean;
    EXPECT_GT(middle, corners * 3 + 10) << "middle " << middle << ", corners " << corners;

    // Turned to the key: where it stands differs from the same view without it.
    GameObject* k1 = engine_->find("k1");
    ASSERT_NE(k1, nullptr);
    const Vec3 at = onScreen(k1->position());
    ASSERT_GT(at.z, 0) << "the key is behind the camera";
    k1->setActive(false);
    const render::Image without = shot("level_one_without_key");
    const double changed = difference(key, without, around(at.x, at.y, h * 0.03f));
    const double elsewhere = difference(key, without, around(w * 0.15f, h * 0.8f, h * 0.03f));
    EXPECT_GT(changed, 6) << "the key does not show";
    EXPECT_LT(elsewhere, 3) << "the rest of the view changed too";

    // The light switched off (the key and its glow still away): nearly black.
    ASSERT_TRUE(runner_->runLine("release flashlight", 1));
    ASSERT_TRUE(runner_->runLine("wait 1.5", 2));
    ASSERT_TRUE(runner_->runLine("expect active \"Flashlight Beam\" false", 3));
    const render::Image dark = shot("level_one_light_off");
    const double darkMean = measure(dark, {0, 0, w, h}).mean;
    EXPECT_LT(darkMean, 14) << "the house is not dark without the light";
    const double darkMiddle = measure(dark, around(w / 2, h / 2, ch)).mean, litMiddle = measure(without, around(w / 2, h / 2, ch)).mean;
    EXPECT_LT(darkMiddle, litMiddle * 0.35) << "the light's circle stays: " << darkMiddle << " against " << litMiddle;
}

// The mean brightness of each cell of a coarse grid over a picture: what
// stays of a view when its fine detail is left out.
std::vector<double> coarse(const render::Image& image, int cells) {
    std::vector<double> out;
    const float cw = static_cast<float>(image.width) / cells, ch = static_cast<float>(image.height) / cells;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) out.push_back(measure(image, {x * cw, y * ch, (x + 1) * cw, (y + 1) * ch}).mean);
    return out;
}

TEST_F(Screens, TheViewDrawnAtHalfScaleIsTheSameViewAndTheTextStaysSharp) {
    play("level_one");
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    const render::CaptionLine lines[] = {{"Something breathes behind the door", 1.0f}};
    front_->renderer().setCaptions(lines);
    // High brings the view up to the screen through the sharp filter, Low
    // through one firm bilinear tap: each the same view as its own full scale.
    for (render::Quality level : {render::Quality::High, render::Quality::Low}) {
        SCOPED_TRACE(render::qualityName(level));
        const std::string suffix = level == render::Quality::High ? "" : std::string("_") + render::qualityName(level);
        engine_->prefs().setInt(keys::quality, static_cast<int>(level));
        front_->renderer().setRenderScale(1.0f);
        const render::Image full = shot("scale_full" + suffix);
        front_->renderer().setRenderScale(0.5f);
        const render::Image half = shot("scale_half" + suffix);
        const render::FrameStats stats = front_->renderer().stats();
        EXPECT_EQ(stats.drawnWidth, static_cast<int>(w / 2));
        EXPECT_EQ(stats.drawnHeight, static_cast<int>(h / 2));

        // The same view, only softer: the beam's circle and the rooms' light
        // where they were, cell by cell.
        const std::vector<double> a = coarse(full, 12), b = coarse(half, 12);
        double worst = 0, total = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            worst = std::max(worst, std::abs(a[i] - b[i]));
            total += a[i];
        }
        EXPECT_GT(total / static_cast<double>(a.size()), 5) << "the view is black";
        EXPECT_LT(worst, 6) << "the view drawn at half scale is not the same view";
        // The caption is drawn at the screen's own resolution: its letters the same
        // pixels at either scale (the band beneath them lets a little of the view through).
        const Rect band{w * 0.2f, 0, w * 0.8f, h * 0.14f};
        EXPECT_GT(measure(full, band).bright, 0.01) << "no caption";
        const double captionChange = difference(full, half, band);
        std::printf("%s: caption band %.2f, worst cell %.2f\n", render::qualityName(level), captionChange, worst);
        EXPECT_LT(captionChange, 1.5) << "the caption's letters changed with the view's scale";
    }
    front_->renderer().setCaptions({});
    front_->renderer().setRenderScale(0);
}

// Every level keeps what the player must read: the beam's circle, the key
// where it stands, and the rest of the room in the dark.
TEST_F(Screens, EveryQualityLevelShowsTheBeamAndTheKey) {
    front_->renderer().setInterface(false);
    play("level_one");
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    GameObject* k1 = engine_->find("k1");
    ASSERT_NE(k1, nullptr);
    const Vec3 at = onScreen(k1->position());
    ASSERT_GT(at.z, 0) << "the key is behind the camera";
    const render::Image high = shot("quality_high");
    for (render::Quality level : {render::Quality::Low, render::Quality::Medium, render::Quality::High}) {
        SCOPED_TRACE(render::qualityName(level));
        const std::string name = std::string("quality_") + render::qualityName(level);
        engine_->prefs().setInt(keys::quality, static_cast<int>(level));
        k1->setActive(true);
        const render::Image with = shot(name);
        k1->setActive(false);
        const render::Image without = shot(name + "_without_key");
        k1->setActive(true);
        const double changed = difference(with, without, around(at.x, at.y, h * 0.03f));
        EXPECT_GT(changed, 6) << "the key does not show";
        const float cw = w * 0.1f, ch = h * 0.1f;
        const double corners = (measure(with, {0, 0, cw, ch}).mean + measure(with, {w - cw, 0, w, ch}).mean) / 2;
        const double middle = measure(with, around(w / 2, h / 2, ch)).mean;
        EXPECT_GT(middle, corners * 3 + 10) << "the beam: middle " << middle << ", corners " << corners;
        // The same room at every level: cheaper, never another picture.
        const std::vector<double> a = coarse(high, 8), b = coarse(with, 8);
        double worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
        EXPECT_LT(worst, 25) << "the level changes the picture, not only its detail";
    }
}

TEST_F(Screens, TheBeamLightsAWallThePlayerStandsAgainst) {
    front_->renderer().setInterface(false);
    play("level_one");
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    // Face to the house's long north wall (its inner face at z = 15.5), the
    // player's body touching it: the lamp in the hand reaches past the face.
    GameObject* player = engine_->findWithTag("Player");
    ASSERT_NE(player, nullptr);
    player->setPosition({11.0f, 0, 15.5f - 0.31f});
    player->getComponent<FirstPersonController>()->setView(0, 0);
    ASSERT_TRUE(runner_->runLine("frames 2", 1));
    const render::Image against = shot("level_one_against_the_wall");
    // The beam throws its circle on the wall: a few per cent of the view bright.
    EXPECT_GT(measure(against, {0, 0, w, h}).bright, 0.01) << "the wall in front of the player is black";
}

// Luminance of a pixel, bottom-left origin.
double luminance(const render::Image& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4];
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

// The luminance of each pixel of a region (bottom-left origin) that a thing
// makes its own, as `own` judges by the pixel's luminance with the thing
// and without it; sorted, dimmest first.
std::vector<double> ownPixels(const render::Image& with, const render::Image& without, const Rect& r,
                              const std::function<bool(double with, double without)>& own) {
    std::vector<double> out;
    for (int y = std::max(0, static_cast<int>(r.y0)); y < std::min(with.height, static_cast<int>(r.y1)); ++y)
        for (int x = std::max(0, static_cast<int>(r.x0)); x < std::min(with.width, static_cast<int>(r.x1)); ++x) {
            const double l = luminance(with, x, y);
            if (own(l, luminance(without, x, y))) out.push_back(l);
        }
    std::sort(out.begin(), out.end());
    return out;
}

// The beam's circle on a plain wall, measured: the share of the picture it
// lights (above half way from the dark to its middle) and the width of its
// edge (from 80 % down to 20 %) as a share of its radius. A light without a
// cone lights the whole wall with no edge; a cone twice as wide lights four
// times the share.
struct BeamCircle {
    double share = 0, edge = 1e9, radius = 0;
};
BeamCircle measureBeam(const render::Image& image) {
    const int w = image.width, h = image.height;
    // The dark: the dimmest tenth of the picture's columns' ends; the middle: the brightest spot.
    double dark = 1e9, peak = 0;
    const int cell = std::max(4, h / 40);
    for (int y = 0; y + cell <= h; y += cell)
        for (int x = 0; x + cell <= w; x += cell) {
            const double m = measure(image, {float(x), float(y), float(x + cell), float(y + cell)}).mean;
            dark = std::min(dark, m);
            peak = std::max(peak, m);
        }
    BeamCircle out;
    if (peak - dark < 10) return out;
    const double half = dark + 0.5 * (peak - dark);
    double lit = 0, litSum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double l = luminance(image, x, y);
            if (l > half) lit += 1, litSum += l;
        }
    out.share = lit / (double(w) * h);
    // The circle's own brightness: the mean of what it lights, not its hot middle.
    peak = litSum / std::max(1.0, lit);
    // The edge, from the mean brightness of rings about the circle's
    // centroid (the wall's grain averages out around a ring).
    double sx = 0, sy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (luminance(image, x, y) > half) sx += x, sy += y;
    const double mx = sx / std::max(1.0, lit), my = sy / std::max(1.0, lit);
    const int rings = static_cast<int>(std::hypot(w, h));
    std::vector<double> sum(static_cast<std::size_t>(rings), 0), count(static_cast<std::size_t>(rings), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto r = static_cast<std::size_t>(std::hypot(x - mx, y - my));
            sum[r] += luminance(image, x, y);
            count[r] += 1;
        }
    int r80 = -1, r50 = -1, r20 = -1;
    for (int r = 0; r < rings; ++r) {
        if (count[std::size_t(r)] == 0) continue;
        const double level = (sum[std::size_t(r)] / count[std::size_t(r)] - dark) / (peak - dark);
        if (r80 < 0 && level < 0.8) r80 = r;
        if (r50 < 0 && level < 0.5) r50 = r;
        if (r20 < 0 && level < 0.2) r20 = r;
    }
    if (r80 >= 0 && r20 >= 0 && r50 > 0) {
        out.edge = double(r20 - r80) / r50;
        out.radius = r50;
    }
    return out;
}

// Standing three metres from the house's long north wall, looking at it.
void faceTheNorthWall(ScriptRunner& runner, Engine& engine, float metres) {
    ASSERT_TRUE(runner.run("seed 1\nboot\nset Chapter text \"One\"\nset level1 int 1\nload \"stage\"\nframes 2\n")) << runner.error();
    if (GameObject* scares = engine.find("JumpScares")) scares->setActive(false);
    if (GameObject* monster = engine.find("vEnemyAI_Mobile")) monster->setActive(false);
    GameObject* player = engine.findWithTag("Player");
    ASSERT_NE(player, nullptr);
    player->setPosition({11.0f, 0, 15.5f - metres});
    player->getComponent<FirstPersonController>()->setView(0, 0);
    ASSERT_TRUE(runner.run("frames 2\n")) << runner.error();
}

// The beam is a cone of light with an edge: on a wall three metres away it
// lights a circle of about a thirteenth of the view (0.077 measured), and
// fades out over less than half its radius (0.29 measured).
TEST_F(Screens, TheBeamThrowsACircleWithAnEdgeOnAWall) {
    front_->renderer().setInterface(false);
    faceTheNorthWall(*runner_, *engine_, 3.0f);
    const render::Image wall = shot("beam_circle_on_the_wall");
    const BeamCircle circle = measureBeam(wall);
    std::printf("the beam on a wall 3 m away: %.3f of the view lit, edge %.2f of the radius (%.0f px)\n", circle.share,
                circle.edge, circle.radius);
    EXPECT_GT(circle.share, 0.04) << "the beam lights too little of the wall";
    EXPECT_LT(circle.share, 0.11) << "the beam lights too much of the wall: no cone, or too wide a one";
    EXPECT_LT(circle.edge, 0.5) << "the beam's circle has no edge";
}

// The monster in the beam: where it stands differs from the same view
// without it, and the rest of the view does not.
TEST_F(Screens, TheMonsterShowsInTheBeam) {
    front_->renderer().setInterface(false);
    faceTheNorthWall(*runner_, *engine_, 3.0f);
    GameObject* monster = runner_->resolve("vEnemyAI_Mobile");
    ASSERT_NE(monster, nullptr);
    GameObject* player = engine_->findWithTag("Player");
    // Stood still between the player and the wall, a metre and a half ahead, facing the player.
    for (auto& c : monster->components())
        if (c.get() != static_cast<Component*>(monster->getComponent<MeshRenderer>())) c->enabled = false;
    monster->setActive(true);
    monster->setParent(nullptr);
    const Vec3 feet{player->position().x, 0, player->position().z + 1.5f};
    monster->setPosition(feet);
    monster->setRotation(Quat::euler({0, 180, 0}));
    ASSERT_TRUE(runner_->runLine("frames 2", 0));
    const render::Image with = shot("monster_in_the_beam");
    std::vector<MeshRenderer*> meshes;
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        if (auto* m = o.getComponent<MeshRenderer>()) meshes.push_back(m);
        for (GameObject* child : o.children()) collect(*child);
    };
    collect(*monster);
    for (MeshRenderer* m : meshes) m->enabled = false;
    const render::Image without = shot("monster_in_the_beam_without");
    for (MeshRenderer* m : meshes) m->enabled = true;

    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    const Vec3 chest = onScreen(feet + Vec3{0, 1.3f, 0});
    ASSERT_GT(chest.z, 0);
    const double changed = difference(with, without, around(chest.x, chest.y, h * 0.04f));
    std::printf("the monster's chest: %.1f of difference\n", changed);
    EXPECT_GT(changed, 10) << "the monster is not drawn";
    EXPECT_LT(difference(with, without, around(w * 0.9f, h * 0.9f, h * 0.03f)), 3) << "the rest of the view changed too";
}

// What the renderer leaves out as unseen is unseen: round the study of
// level 3, with the monster walking (its pose reaches past its mesh at rest),
// and in the hall, every view drawn with what the eye and the beam see is
// the same picture, pixel for pixel, as the view drawn with every mesh of
// the house in every pass (the small ones, a padlock or a book, left out of
// the depth-only pass, still hide what stands behind them); and the culled
// views draw far fewer triangles.
TEST_F(Screens, TheCulledViewIsTheViewWithEverythingDrawn) {
    front_->renderer().setInterface(false);
    ASSERT_TRUE(runner_->run("seed 1\nboot\nset Chapter text \"One\"\nset level3 int 1\nload \"stage\"\nframes 2\n"))
        << runner_->error();
    if (GameObject* scares = engine_->find("JumpScares")) scares->setActive(false);
    GameObject* player = engine_->findWithTag("Player");
    ASSERT_NE(player, nullptr);
    auto* walker = player->getComponent<FirstPersonController>();
    GameObject* monster = runner_->resolve("vEnemyAI_Mobile");
    ASSERT_NE(monster, nullptr);
    // The monster mid-stride in the study, standing still for the pictures.
    if (auto* enemy = monster->getComponent<Enemy>()) enemy->enabled = false;
    monster->setActive(true);
    monster->setParent(nullptr);
    monster->setPosition({10.0f, 0, 12.0f});
    struct View {
        Vec3 at;
        float yaw, pitch;
    };
    // The monster at the view's left edge, then in the beam; the study's
    // corners, up and down; the hall.
    const View views[] = {{{11.5f, 0, 9.5f}, 0, 0},    {{11.5f, 0, 9.5f}, -30, 10}, {{11.5f, 0, 9.5f}, 90, -20},
                          {{9.0f, 0, 13.5f}, 135, 5}, {{11.0f, 0, 3.0f}, 270, 0}};
    int64_t culled = 0, everything = 0;
    for (std::size_t i = 0; i < std::size(views); ++i) {
        player->setPosition(views[i].at);
        walker->setView(views[i].yaw, views[i].pitch);
        ASSERT_TRUE(runner_->runLine("frames 2", 0));
        const std::string name = "culled_view_" + std::to_string(i);
        const render::Image seen = shot(name);
        culled += front_->renderer().stats().triangles;
        front_->renderer().setCulling(false);
        const render::Image all = shot(name + "_everything");
        everything += front_->renderer().stats().triangles;
        front_->renderer().setCulling(true);
        ASSERT_EQ(seen.rgba.size(), all.rgba.size());
        // A lost mesh shows as a patch of pixels far from the full view's; a
        // pixel where two surfaces meet at one depth may come out a shade
        // apart when fewer meshes are drawn (seen in the study with another
        // bed in the house), which no eye tells.
        std::size_t differ = 0, shades = 0;
        for (std::size_t p = 0; p < seen.rgba.size(); ++p) {
            const int apart = std::abs(int{seen.rgba[p]} - int{all.rgba[p]});
            differ += apart > 2;
            shades += apart > 0;
        }
        EXPECT_EQ(differ, 0u) << "view " << i << ": the culled view lost something the eye or the beam sees";
        EXPECT_LE(shades, 16u) << "view " << i << ": the culled view is not the view with everything drawn";
        EXPECT_GT(measure(seen, {0, 0, static_cast<float>(seen.width), static_cast<float>(seen.height)}).mean, 2)
            << "view " << i << " is black";
    }
    std::printf("triangles: %lld culled, %lld with everything drawn\n", static_cast<long long>(culled),
                static_cast<long long>(everything));
    EXPECT_LT(culled * 2, everything) << "the culling leaves out little";
}

// Where the driver has timer queries, the GPU's own time for a frame comes
// in a few frames later, and it is no more than the frame took to draw and
// read back; the frames are not held up waiting for it.
TEST_F(Screens, TheGpuTimesItsFramesWhereTheDriverCan) {
    if (!front_->renderer().timesGpu()) GTEST_SKIP() << "the driver has no timer queries";
    play("level_one");
    const int w = front_->window().width(), h = front_->window().height();
    std::vector<uint8_t> rgba;
    double longest = 0;
    for (int i = 0; i < 24; ++i) {
        const auto started = std::chrono::steady_clock::now();
        front_->renderer().draw(*engine_, w, h);
        front_->renderer().readPixels(w, h, rgba);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    const double gpu = front_->renderer().gpuMillis();
    std::printf("the GPU's frame: %.2f ms (the longest drawn and read back: %.2f ms)\n", gpu, longest);
    EXPECT_GT(gpu, 0.0) << "no answer came from the timer";
    EXPECT_LT(gpu, longest * 1.5) << "the GPU's time is longer than the frame";
}

// A thing held in the beam throws its shadow on the wall behind: where the
// beam's middle meets the wall, out of the thing's own outline as the eye
// sees it (the lamp is in the hand, below and right of the eye), the wall is
// darker with the thing there than without it.
TEST_F(Screens, AThingInTheBeamThrowsItsShadowOnTheWall) {
    front_->renderer().setInterface(false);
    faceTheNorthWall(*runner_, *engine_, 3.0f);
    GameObject* lamp = engine_->find("Flashlight Beam");
    ASSERT_NE(lamp, nullptr);
    const Vec3 from = lamp->position(), along = lamp->forward();
    const float wallFace = 15.5f;
    ASSERT_GT(along.z, 0.5f);
    // A 12 cm cube 70 cm along the beam: near enough the lamp that its shadow
    // falls clear of where the eye sees it.
    const float half = 0.06f;
    const Vec3 centre = from + along * 0.7f;
    GameObject& caster = engine_->scene().createObject("Caster");
    caster.addComponent<MeshRenderer>().material = "old plaster";
    caster.setPosition(centre);
    caster.setLocalScale({2 * half, 2 * half, 2 * half});
    ASSERT_TRUE(runner_->runLine("frames 2", 0));
    // Where the beam's middle meets the wall: the middle of the shadow.
    const Vec3 shadowAt = onScreen(from + along * ((wallFace - from.z) / along.z));
    // The cube's outline as the eye sees it.
    Rect outline{1e9f, 1e9f, -1e9f, -1e9f};
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p = onScreen(centre + Vec3{corner & 1 ? half : -half, corner & 2 ? half : -half, corner & 4 ? half : -half});
        outline = {std::min(outline.x0, p.x), std::min(outline.y0, p.y), std::max(outline.x1, p.x), std::max(outline.y1, p.y)};
    }
    const float h = static_cast<float>(front_->window().height());
    const Rect probe = around(shadowAt.x, shadowAt.y, h * 0.015f);
    ASSERT_TRUE(probe.x1 < outline.x0 || probe.x0 > outline.x1 || probe.y1 < outline.y0 || probe.y0 > outline.y1)
        << "the shadow's middle is hidden behind the cube itself";
    const render::Image with = shot("caster_in_the_beam");
    caster.getComponent<MeshRenderer>()->enabled = false;
    const render::Image without = shot("caster_in_the_beam_without");
    const double lit = measure(without, probe).mean, shaded = measure(with, probe).mean;
    std::printf("the wall where the shadow falls: %.1f without the cube, %.1f with it\n", lit, shaded);
    EXPECT_GT(lit, 40) << "the beam does not reach the wall";
    EXPECT_LT(shaded, lit * 0.5) << "the cube throws no shadow";
}

// A level of chapter one, the player put `distance` metres east of its
// objective and looking at it.
void standBefore(ScriptRunner& runner, Engine& engine, int level, const std::string& objective, float distance) {
    std::string setUp = "seed 1\nboot\nset Chapter text \"One\"\n";
    for (int n = 1; n <= 5; ++n) setUp += "set level" + std::to_string(n) + " int " + (n == level ? "1" : "0") + "\n";
    ASSERT_TRUE(runner.run(setUp + "load \"stage\"\nframes 2\n")) << runner.error();
    GameObject* player = engine.findWithTag("Player");
    GameObject* thing = engine.find(objective);
    ASSERT_TRUE(player && thing) << objective;
    const Vec3 at = thing->position();
    player->setPosition({at.x + distance, 0, at.z});
    // The house's scares away: the player put down by the key would walk into one.
    if (GameObject* scares = engine.find("JumpScares")) scares->setActive(false);
    ASSERT_TRUE(runner.run("look " + objective + "\nframes 2\n")) << runner.error();
}
void standBeforeTheKey(ScriptRunner& runner, Engine& engine, float distance) { standBefore(runner, engine, 1, "k1", distance); }

// The key in the beam catches the light as brass does: where it stands is
// brighter than the same place without it, and some of it shines.
TEST_F(Screens, TheKeyCatchesTheBeamAsBrass) {
    front_->renderer().setInterface(false);
    standBeforeTheKey(*runner_, *engine_, 1.2f);
    GameObject* key = engine_->find("k1");
    ASSERT_NE(key, nullptr);
    // The sparkles away, so the key is measured and not its glitter.
    GameObject* sparkle = engine_->find("k1 Sparkle");
    ASSERT_NE(sparkle, nullptr);
    sparkle->setActive(false);
    const float h = static_cast<float>(front_->window().height());
    const Vec3 at = onScreen(key->position());
    ASSERT_GT(at.z, 0);
    const render::Image with = shot("key_in_the_beam");
    key->getComponent<MeshRenderer>()->enabled = false;
    const render::Image without = shot("key_in_the_beam_without");
    key->getComponent<MeshRenderer>()->enabled = true;
    const Rect where = around(at.x, at.y, h * 0.05f);
    const Region shown = measure(with, where), behind = measure(without, where);
    EXPECT_GT(difference(with, without, where), 8) << "the key does not show";
    EXPECT_GT(shown.mean, behind.mean + 6) << "the key is darker than what is behind it: " << shown.mean << " on " << behind.mean;
    EXPECT_GT(shown.saturation, behind.saturation + 4) << "the key is not the colour of brass";
    EXPECT_GT(shown.bright, 0.01) << "no glint on the key";
    // Polished brass throws the beam back in a small near-white highlight
    // well above its golden body: the key's own pixels (those it lights up,
    // not its shadow), their middle and their brightest few.
    const std::vector<double> own = ownPixels(with, without, where, [](double l, double behind) { return l > behind + 20; });
    ASSERT_GT(own.size(), 200u) << "too little of the key to measure";
    const double body = own[own.size() / 2], glint = own[own.size() - 1 - own.size() / 200];
    std::printf("the key's body %.0f, its brightest half percent from %.0f\n", body, glint);
    EXPECT_GT(glint, 230) << "the key's highlight is not near white";
    EXPECT_GT(glint, body + 50) << "the key's highlight does not stand above its body";
}

// Each tool is a head and a handle of two materials, both drawn where the
// tool lies in the beam.
TEST_F(Screens, TheToolsShowTheirHeadsAndHandles) {
    front_->renderer().setInterface(false);
    struct Piece {
        const char* name;
        Vec3 middle;  // in the piece's own space
    };
    struct Tool {
        int level;
        const char* holder;
        Piece first, second;
    };
    for (const Tool& tool : {Tool{2, "k2", {"Hammer", {0.16f, 0, 0.02f}}, {"Hammer Handle", {-0.05f, 0, 0}}},
                             Tool{3, "k3", {"Screw", {-0.11f, 0, 0}}, {"Screwdriver Shank", {0.06f, 0, 0}}}}) {
        SCOPED_TRACE(tool.first.name);
        standBefore(*runner_, *engine_, tool.level, tool.holder, 1.0f);
        if (GameObject* sparkle = engine_->find(std::string(tool.holder) + " Sparkle")) sparkle->setActive(false);
        const float h = static_cast<float>(front_->window().height());
        const render::Image all = shot(std::string("tool_") + tool.first.name);
        for (const Piece& piece : {tool.first, tool.second}) {
            GameObject* o = engine_->find(piece.name);
            ASSERT_NE(o, nullptr) << piece.name;
            auto* renderer = o->getComponent<MeshRenderer>();
            ASSERT_NE(renderer, nullptr) << piece.name;
            const Vec3 at = onScreen(o->localToWorld().apply(piece.middle));
            renderer->enabled = false;
            std::string name = std::string("tool_without_") + piece.name;
            std::replace(name.begin(), name.end(), ' ', '_');
            const render::Image without = shot(name);
            renderer->enabled = true;
            EXPECT_GT(difference(all, without, around(at.x, at.y, h * 0.02f)), 8) << piece.name << " does not show";
        }
    }
}

// The pale glint of the monster's eyes: pixels bright and yellow-white in one
// picture that are not in the other (the same view without the monster).
struct Glint {
    int count = 0;
    float x = 0, y = 0;  // their middle, from the bottom left
};
Glint eyesIn(const render::Image& with, const render::Image& without) {
    Glint g;
    double sx = 0, sy = 0;
    const auto pale = [](const uint8_t* p) { return p[0] > 200 && p[1] > 180 && p[2] > 90; };
    for (int row = 0; row < with.height; ++row)
        for (int x = 0; x < with.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(row) * with.width + x) * 4;
            if (!pale(&with.rgba[i]) || pale(&without.rgba[i])) continue;
            ++g.count;
            sx += x;
            sy += with.height - 1 - row;
        }
    if (g.count > 0) {
        g.x = static_cast<float>(sx / g.count);
        g.y = static_cast<float>(sy / g.count);
    }
    return g;
}

// The monster standing still and facing the player `distance` metres down
// the farmhouse's long line of rooms (the living room's open doorway and
// beyond), the player looking at it.
GameObject* monsterFacingThePlayer(ScriptRunner& runner, Engine& engine, float distance) {
    std::string setUp = "seed 1\nboot\nset Chapter text \"One\"\n";
    for (int n = 1; n <= 5; ++n) setUp += "set level" + std::to_string(n) + " int " + (n == 3 ? "1" : "0") + "\n";
    EXPECT_TRUE(runner.run(setUp + "load \"stage\"\nframes 2\n")) << runner.error();
    GameObject* player = engine.findWithTag("Player");
    GameObject* monster = nullptr;
    for (GameObject* o : engine.scene().matchPath("Lair 3/vEnemyAI_Mobile"))
        if (o->activeInHierarchy()) monster = o;
    if (!player || !monster) return nullptr;
    if (GameObject* scares = engine.find("JumpScares")) scares->setActive(false);
    if (auto* enemy = monster->getComponent<Enemy>()) enemy->enabled = false;
    player->setPosition({12.75f, 0, 3.25f});
    monster->setPosition({12.75f - distance, 0, 3.25f});
    monster->setRotation(Quat::euler({0, 90, 0}));
    auto* walker = player->getComponent<FirstPersonController>();
    walker->setView(270, 0);
    EXPECT_TRUE(runner.run("look \"Lair 3/vEnemyAI_Mobile\"\nframes 2\n")) << runner.error();
    // Near, a player raises the beam to what looms over them: its head and
    // shoulders, not the middle of its height.
    if (distance < 4) {
        const float eye = 1.6f, shoulders = 1.8f;
        walker->setView(270, std::atan2(eye - shoulders, distance) * 57.2957795f);
        EXPECT_TRUE(runner.run("frames 2\n")) << runner.error();
    }
    return monster;
}

// The monster stands out in the beam near and far: where it stands differs
// from the same view without it, by its brightness and not only its grain;
// and its eyes throw the light back, a few bright pixels even ten metres off.
TEST_F(Screens, TheMonsterStandsOutInTheBeamNearAndFar) {
    front_->renderer().setInterface(false);
    struct Case {
        float distance;
        double differs, contrast;
    };
    for (const Case& c : {Case{2, 12, 8}, Case{10, 2, 0}}) {
        SCOPED_TRACE(c.distance);
        GameObject* monster = monsterFacingThePlayer(*runner_, *engine_, c.distance);
        ASSERT_NE(monster, nullptr);
        const std::string name = "monster_at_" + std::to_string(static_cast<int>(c.distance)) + "m";
        const render::Image with = shot(name);
        const Vec3 feet = onScreen(monster->position() + Vec3{0, 0.1f, 0}), head = onScreen(monster->position() + Vec3{0, 2.0f, 0});
        const Vec3 side = onScreen(monster->position() + Vec3{0, 1.0f, 0.35f});
        const float half = std::fabs(side.x - feet.x);
        const Rect body{feet.x - half, std::min(feet.y, head.y), feet.x + half, std::max(feet.y, head.y)};
        // Its head, thrust out ahead of its shoulders.
        const Vec3 chin = onScreen(monster->position() + Vec3{0.45f, 1.7f, 0}), crown = onScreen(monster->position() + Vec3{0.45f, 2.2f, 0});
        const Rect eyeBox{chin.x - half * 0.6f, std::min(chin.y, crown.y), chin.x + half * 0.6f, std::max(chin.y, crown.y)};
        auto* renderer = monster->getComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        renderer->enabled = false;
        const render::Image without = shot(name + "_without");
        renderer->enabled = true;
        EXPECT_GT(difference(with, without, body), c.differs) << "the monster does not show";
        EXPECT_GT(std::fabs(measure(with, body).mean - measure(without, body).mean), c.contrast) << "the monster is lost in the dark behind it";
        EXPECT_GT(measure(with, eyeBox).bright, measure(without, eyeBox).bright + 0.005) << "its eyes do not catch the light at " << c.distance << " m";
        if (c.distance > 4) continue;
        // Near, its head is lit, not a black hood round two glints: round
        // its eyes (found by their shine, wherever its gait has carried its
        // head) the skull's own pixels, where it changes the view and the
        // eyeshine left out, are mostly grey in the beam.
        const Glint eyes = eyesIn(with, without);
        ASSERT_GT(eyes.count, 0) << "no eyes to find its head by";
        const float skullHalf = std::fabs(onScreen(monster->position() + Vec3{0.55f, 1.92f, 0.1f}).x -
                                          onScreen(monster->position() + Vec3{0.55f, 1.92f, 0}).x);
        const Rect skullBox = around(eyes.x, eyes.y - skullHalf * 0.3f, skullHalf);
        const std::vector<double> own = ownPixels(
            with, without, skullBox, [](double l, double behind) { return l < 170 && std::fabs(l - behind) > 12; });
        ASSERT_GT(own.size(), 100u) << "too little of its head in the view to measure";
        const double middle = own[own.size() / 2];
        std::printf("its head at %.0f m: %zu pixels, their middle %.0f (box %.0f %.0f %.0f %.0f)\n", c.distance, own.size(), middle, skullBox.x0, skullBox.y0, skullBox.x1, skullBox.y1);
        EXPECT_GT(middle, 40) << "its head is black in the beam at " << c.distance << " m";
    }
}

// The rooms' set dressing is drawn where it stands: each piece, seen in the
// beam from a couple of steps into its room, changes the view where it is.
TEST_F(Screens, TheRoomsDressingShowsWhereItStands) {
    front_->renderer().setInterface(false);
    struct Piece {
        const char* name;
        const char* room;  // the player stands `out` metres from it towards this room's rug, or
        float out;         // along the piece's own forward when there is no room
        float y;           // the height looked at, above the piece's origin
        Vec3 inside{};     // or above this point in the piece's own space
    };
    const Piece pieces[] = {
        {"Living Room Window 1", nullptr, 2.0f, 1.5f},     {"Kitchen Picture 1", nullptr, 2.0f, 0.0f},
        {"Living Room Skirting 1", nullptr, 1.5f, 0.05f},  {"Hall Rug 1", nullptr, -2.0f, 0.0f},
        {"Living Room Cobweb 1", "Living Room", 1.6f, -0.06f},
        {"Kitchen Books 1", "Kitchen Rug 1", 1.4f, 0.1f},  {"Living Room Bottles 1", "Living Room", 1.4f, 0.1f},
        // A door frame's post, a rug and the table on it, a beam overhead, a chair on its side.
        {"Frame Door Hall-Kitchen", "WP Hall", 1.8f, 0.0f, {0.795f, 1.2f, 0}},  {"Living Room Rug 1", nullptr, 1.8f, 0.0f},
        {"Hall Beam 2", "Hall Rug 1", 1.0f, -0.09f},
        {"Kitchen Fallen Chair 1", "Kitchen Rug 1", 1.5f, 0.0f, {0, 0.43f, 0}},
    };
    standBeforeTheKey(*runner_, *engine_, 2.0f);
    GameObject* player = engine_->findWithTag("Player");
    ASSERT_NE(player, nullptr);
    auto* walker = player->getComponent<FirstPersonController>();
    const float h = static_cast<float>(front_->window().height());
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.name);
        GameObject* o = engine_->find(p.name);
        ASSERT_NE(o, nullptr);
        Vec3 forward = o->forward();
        if (p.room) {
            GameObject* middle = engine_->find(p.room);
            ASSERT_NE(middle, nullptr) << p.room;
            forward = middle->position() - o->position();
        }
        forward.y = 0;
        const Vec3 origin = o->localToWorld().apply(p.inside);
        const Vec3 at = origin + Vec3{0, p.y, 0};
        Vec3 stand = origin + normalized(forward) * p.out;
        stand.y = 0;
        player->setPosition(stand);
        const Vec3 eye = stand + Vec3{0, 1.6f, 0}, to = at - eye;
        walker->setView(std::atan2(to.x, to.z) * 57.2957795f, -std::atan2(to.y, std::hypot(to.x, to.z)) * 57.2957795f);
        ASSERT_TRUE(runner_->runLine("frames 2", 1));
        std::string file = std::string("dressing_") + p.name;
        std::replace(file.begin(), file.end(), ' ', '_');
        const render::Image with = shot(file);
        const Vec3 where = onScreen(at);
        ASSERT_GT(where.z, 0);
        auto* renderer = o->getComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        renderer->enabled = false;
        const render::Image without = shot(file + "_without");
        renderer->enabled = true;
        EXPECT_GT(difference(with, without, around(where.x, where.y, h * 0.02f)), 3) << p.name << " does not show";
    }
}

// A picture on the wall is a painting of someone: seen in the beam from two
// steps off, the sitter's head is darker than the canvas's ground beside it.
TEST_F(Screens, APictureOnTheWallShowsItsSitter) {
    front_->renderer().setInterface(false);
    standBeforeTheKey(*runner_, *engine_, 2.0f);
    GameObject* player = engine_->findWithTag("Player");
    GameObject* picture = engine_->find("Kitchen Picture 1");
    ASSERT_TRUE(player && picture);
    Vec3 stand = picture->position() + picture->forward() * 2.0f;
    stand.y = 0;
    player->setPosition(stand);
    const Vec3 to = picture->position() - (stand + Vec3{0, 1.6f, 0});
    player->getComponent<FirstPersonController>()->setView(std::atan2(to.x, to.z) * 57.2957795f,
                                                           -std::atan2(to.y, std::hypot(to.x, to.z)) * 57.2957795f);
    ASSERT_TRUE(runner_->runLine("frames 2", 1));
    const render::Image painting = shot("picture_and_its_sitter");
    const float h = static_cast<float>(front_->window().height());
    const auto at = [&](float x, float y) {
        const Vec3 p = onScreen(picture->localToWorld().apply({x, y, 0.014f}));
        return measure(painting, around(p.x, p.y, h * 0.012f)).mean;
    };
    const double head = at(0, 0.07f), ground = (at(-0.18f, 0.12f) + at(0.18f, 0.12f)) / 2;
    std::printf("the sitter's head %.1f, the ground beside it %.1f\n", head, ground);
    EXPECT_GT(ground, 30) << "the beam does not reach the picture";
    EXPECT_LT(head, ground * 0.85) << "the canvas is bare";
}

// The hand holding the flashlight shows at the lower right of the view, lit
// softly by what the beam lands on rather than a white blot of its own beam.
TEST_F(Screens, TheHandHoldsTheFlashlightAtTheLowerRight) {
    front_->renderer().setInterface(false);
    standBeforeTheKey(*runner_, *engine_, 2.0f);
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    const render::Image with = shot("hand_with_the_flashlight");
    GameObject* hand = engine_->find("Hand");
    GameObject* torch = engine_->find("Flashlight");
    ASSERT_TRUE(hand && torch);
    hand->getComponent<MeshRenderer>()->enabled = false;
    torch->getComponent<MeshRenderer>()->enabled = false;
    const render::Image without = shot("hand_without_the_flashlight");
    hand->getComponent<MeshRenderer>()->enabled = true;
    torch->getComponent<MeshRenderer>()->enabled = true;
    const Rect lowerRight{w * 0.64f, 0, w * 0.84f, h * 0.22f}, lowerLeft{0, 0, w * 0.38f, h * 0.3f};
    EXPECT_GT(difference(with, without, lowerRight), 6) << "no hand at the lower right";
    EXPECT_LT(difference(with, without, lowerLeft), 1) << "the hand shows at the lower left";
    const Region held = measure(with, lowerRight);
    EXPECT_LT(held.bright, 0.02) << "the hand is lit white by its own beam";
    EXPECT_GT(held.mean, measure(without, lowerRight).mean + 3) << "the hand is black: nothing lights it";
    // The lamp in the hand reads as a lamp out of the beam: its body, where
    // it alone changes the view, is a grey a player sees, not black on black.
    torch->getComponent<MeshRenderer>()->enabled = false;
    const render::Image handAlone = shot("hand_without_its_lamp");
    torch->getComponent<MeshRenderer>()->enabled = true;
    const Rect whole{0, 0, static_cast<float>(with.width), static_cast<float>(with.height)};
    const std::vector<double> lamp =
        ownPixels(with, handAlone, whole, [](double l, double handOnly) { return std::fabs(l - handOnly) > 6; });
    ASSERT_GT(lamp.size(), 1000u) << "no lamp in the hand";
    std::printf("the lamp in the hand: %zu pixels, their middle %.0f\n", lamp.size(), lamp[lamp.size() / 2]);
    EXPECT_GT(lamp[lamp.size() / 2], 24) << "the lamp is black in the dark";

    // Against a wall the lamp reaches past the wall's face: the hand and the
    // lamp still show in front of it, not sunk into the paper.
    GameObject* player = engine_->findWithTag("Player");
    ASSERT_NE(player, nullptr);
    player->setPosition({11.0f, 0, 15.5f - 0.31f});
    player->getComponent<FirstPersonController>()->setView(0, 20);
    ASSERT_TRUE(runner_->runLine("frames 2", 1));
    const render::Image against = shot("hand_against_the_wall");
    hand->getComponent<MeshRenderer>()->enabled = false;
    torch->getComponent<MeshRenderer>()->enabled = false;
    const render::Image againstWithout = shot("hand_against_the_wall_without");
    hand->getComponent<MeshRenderer>()->enabled = true;
    torch->getComponent<MeshRenderer>()->enabled = true;
    const Vec3 head = onScreen(torch->position() + torch->forward() * 0.1f);
    EXPECT_GT(difference(against, againstWithout, around(head.x, head.y, h * 0.02f)), 6) << "the lamp sinks into the wall";
    EXPECT_LT(measure(against, lowerRight).bright, 0.05) << "the hand is lit white by its own beam against a wall";
}

// Whether the player's read-outs are drawn over what is on screen now: the
// same picture with the read-outs' canvas taken away, compared where the
// battery and the centre dot stand.
void expectNoReadOuts(Engine& engine, const std::function<render::Image(const std::string&)>& shot, const std::string& name,
                      const std::function<Rect(const std::string&)>& placed) {
    const Rect battery = placed("BatteryDisplay"), dot = placed("Pointer");
    const render::Image with = shot(name);
    GameObject* hud = engine.find("HUD");
    ASSERT_NE(hud, nullptr);
    hud->setActive(false);
    const render::Image without = shot(name + "_without_readouts");
    hud->setActive(true);
    const double onBattery = difference(with, without, battery), onDot = difference(with, without, dot);
    std::printf("%s: %.2f of difference on the battery, %.2f on the centre dot\n", name.c_str(), onBattery, onDot);
    EXPECT_LT(onBattery, 1) << "the battery read-out is drawn over " << name;
    EXPECT_LT(onDot, 1) << "the centre dot is drawn over " << name;
}

// Caught: the monster stands over the player, its face in the middle of the
// view, its eyes on theirs; the player's own read-outs are gone with their view.
TEST_F(Screens, TheCaughtPlayerLooksTheMonsterInTheFace) {
    for (const auto& [chapter, scene, flag] : {std::tuple{"One", "stage", 1}, std::tuple{"One", "stage", 3},
                                               std::tuple{"Two", "Chapter2 Scene", 10}}) {
        SCOPED_TRACE(std::string(scene) + " level" + std::to_string(flag));
        std::string set = "boot\nset Chapter text \"" + std::string(chapter) + "\"\n";
        for (int k = 1; k <= 10; ++k) set += "set level" + std::to_string(k) + " int " + (k == flag ? "1" : "0") + "\n";
        playLines(set + "load \"" + scene + "\"\nframes 2\n");
        // The level's opening scare is long over by the time a monster catches anyone.
        if (GameObject* scares = engine_->find("JumpScares")) scares->setActive(false);
        playLines("set dead int 1\nframes 2\nwait 1\n");
        const int position = (flag - 1) % 5 + 1;
        GameObject* monster = engine_->find("Caught " + std::to_string(position) + " Monster");
        ASSERT_NE(monster, nullptr);
        const std::string name = "caught_" + std::string(chapter) + "_" + std::to_string(position);
        const render::Image with = shot(name);
        monster->setActive(false);
        const render::Image without = shot(name + "_without_monster");
        monster->setActive(true);
        const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
        const Glint eyes = eyesIn(with, without);
        std::printf("%s: %d pixels of eyeshine, their middle at %.2f, %.2f of the view\n", name.c_str(), eyes.count, eyes.x / w,
                    eyes.y / h);
        EXPECT_GT(eyes.count, 0.0004 * w * h) << "the monster's eyes are not in the view";
        EXPECT_GT(eyes.x, w * 0.35f);
        EXPECT_LT(eyes.x, w * 0.65f);
        EXPECT_GT(eyes.y, h * 0.3f) << "its eyes are too low in the view";
        EXPECT_LT(eyes.y, h * 0.8f) << "its eyes are at the top edge, the head out of the view";
        // The face drawn round the eyes, not only two glints.
        const double face = difference(with, without, around(eyes.x, eyes.y - h * 0.06f, h * 0.07f));
        std::printf("%s: the face differs by %.1f from the room behind it\n", name.c_str(), face);
        EXPECT_GT(face, 15) << "no face round the eyes";
        expectNoReadOuts(
            *engine_, [this](const std::string& n) { return shot(n); }, name + "_readouts",
            [this](const std::string& n) { return placed(n); });
    }
}

// The share of a region that is gold: warm, bright and strongly coloured.
double goldIn(const render::Image& image, Rect r) {
    const int x0 = std::clamp(static_cast<int>(r.x0), 0, image.width), x1 = std::clamp(static_cast<int>(r.x1), 0, image.width);
    const int y0 = std::clamp(static_cast<int>(r.y0), 0, image.height), y1 = std::clamp(static_cast<int>(r.y1), 0, image.height);
    double gold = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &image.rgba[(static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4];
            gold += p[0] > 120 && p[1] > 80 && p[0] >= p[1] && p[1] > p[2] + 40;
            ++n;
        }
    return n > 0 ? gold / n : 0;
}

// The end of a chapter: the box opens on its gold, the chapter ends on the
// open box in its light while the freedom theme plays, without the player's
// read-outs, and the panel says the chapter is over.
TEST_F(Screens, TheChapterEndsOnTheOpenBoxAndItsGold) {
    playLines("boot\nset Chapter text \"One\"\nset level1 int 0\nset level5 int 1\nload \"stage\"\nframes 2\n"
              "approach treasurebox\nlook treasurebox\nframes 2\nexpect interactable openbox true\n");
    audio::AudioSystem::Options options = playerSound();
    options.output = audio::AudioSystem::Output::None;
    audio::AudioSystem sound(*engine_, options);
    std::vector<std::string> heard;
    const auto play = [&](double seconds) {
        for (double t = 0; t < seconds; t += engine_->fixedFrameTime()) {
            engine_->step();
            sound.update();
            for (std::string_view c : sound.startedCaptions()) heard.emplace_back(c);
        }
    };
    ASSERT_TRUE(runner_->runLine("press openbox", 0));
    play(1.7);
    const float h = static_cast<float>(front_->window().height());

    // The lid up: gold where the box's top is.
    GameObject* box = engine_->find("treasurebox");
    GameObject* gold = engine_->find("Treasure");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(gold, nullptr);
    const Vec3 top = onScreen(box->transformPoint({0, 0.5f, 0}));
    ASSERT_GT(top.z, 0);
    const Rect inBox = around(top.x, top.y, h * 0.05f);
    const render::Image open = shot("chapter_end_box_open");
    gold->setActive(false);
    const render::Image empty = shot("chapter_end_box_open_empty");
    gold->setActive(true);
    std::printf("the open box: %.2f of its top gold, %.2f without what it holds\n", goldIn(open, inBox), goldIn(empty, inBox));
    EXPECT_GT(goldIn(open, inBox), 0.3) << "the box opens on nothing";

    // The view the chapter ends on: the open box and its gold, and nothing of the player's.
    play(2);
    ASSERT_TRUE(engine_->find("EndView"));
    GameObject* endGold = engine_->find("EndView Treasure");
    ASSERT_NE(endGold, nullptr);
    const Vec3 heap = onScreen(endGold->transformPoint({0, 0.5f, 0}));
    ASSERT_GT(heap.z, 0);
    const Rect onHeap = around(heap.x, heap.y, h * 0.1f);
    const render::Image view = shot("chapter_end_view");
    endGold->setActive(false);
    const render::Image viewEmpty = shot("chapter_end_view_empty");
    endGold->setActive(true);
    std::printf("the end view: %.2f of the heap gold, %.2f without it\n", goldIn(view, onHeap), goldIn(viewEmpty, onHeap));
    EXPECT_GT(goldIn(view, onHeap), 0.4) << "the chapter does not end on the box's gold";
    EXPECT_LT(goldIn(viewEmpty, onHeap), 0.1);
    expectNoReadOuts(
        *engine_, [this](const std::string& n) { return shot(n); }, "chapter_end_view_readouts",
        [this](const std::string& n) { return placed(n); });
    const std::string freedom = "[gentle music: you are free]";
    EXPECT_NE(std::find(heard.begin(), heard.end(), freedom), heard.end()) << "the freedom theme does not play";

    // The panel of the chapter's end, over the end view.
    play(5.6);
    EXPECT_TRUE(engine_->find("LevelComplete"));
    EXPECT_TRUE(engine_->find("ChapterEnd")) << "the chapter's end shows the level's panel";
    EXPECT_FALSE(engine_->find("LevelComplete Title"));
    const render::Image panel = shot("chapter_end_panel");
    const Region title = measure(panel, placed("ChapterEnd Title")), words = measure(panel, placed("ChapterEnd Text"));
    const double golden = goldIn(panel, placed("ChapterEnd Title"));
    std::printf("the chapter's panel: title %.2f bright and %.2f gold, words %.2f bright\n", title.bright, golden, words.bright);
    EXPECT_GT(title.bright, 0.04) << "no title on the chapter's panel";
    EXPECT_GT(golden, 0.03) << "the title is not in gold";
    EXPECT_GT(words.bright, 0.04) << "no words on the chapter's panel";
    EXPECT_EQ(engine_->prefs().getInt(keys::level(1)), 1);
    EXPECT_EQ(engine_->prefs().getInt(keys::level(5)), 0);
}

TEST_F(Screens, LitAndGreyedActionButtonsDiffer) {
    play("level_one");
    const render::Image lit = pictures_["level_one_key"];
    GameObject* action = engine_->find("openbox");
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->getComponent<Button>()->interactable) << "the key in view lights the action button";
    const Rect r = placed("openbox");
    const Region litLook = measure(lit, r);

    // Greyed: shown but not to be pressed.
    action->getComponent<Button>()->interactable = false;
    action->getComponent<Image>()->enabled = true;
    const render::Image greyed = shot("action_button_greyed");
    const Region greyLook = measure(greyed, r);
    EXPECT_LT(greyLook.saturation, litLook.saturation * 0.6 + 1) << "a greyed button keeps its colours";
    EXPECT_LT(greyLook.mean, litLook.mean - 8) << "a greyed button is as bright as a lit one";

    // Unlit, as the game leaves it when nothing is in view: not shown at all.
    action->getComponent<Image>()->enabled = false;
    const render::Image unlit = shot("action_button_unlit");
    EXPECT_GT(difference(lit, unlit, r), 15);
}

TEST_F(Screens, TheTreasureBoxOpensWhereItStands) {
    front_->renderer().setInterface(false);
    play("treasure_box");
    const render::Image closed = pictures_["treasure_box_closed"], open = pictures_["treasure_box_open"];
    const float h = static_cast<float>(front_->window().height());
    GameObject* box = engine_->find("treasurebox");
    ASSERT_NE(box, nullptr);
    const Vec3 at = onScreen(box->position());
    // The lid rises above the box; the floor far to the side stays as it was.
    const double lid = difference(closed, open, {at.x - h * 0.15f, at.y, at.x + h * 0.15f, at.y + h * 0.35f});
    const double aside = difference(closed, open, around(front_->window().width() * 0.9f, h * 0.1f, h * 0.05f));
    // (The film grain differs from frame to frame everywhere, a little.)
    EXPECT_GT(lid, aside * 2 + 4) << "the lid did not move: " << lid << " against " << aside << " aside";
}

TEST_F(Screens, AMirroredThingShowsItsOutside) {
    front_->renderer().setInterface(false);
    playLines("boot\nset Chapter text \"One\"\nset level1 int 0\nset level5 int 1\nload \"stage\"\n"
              "frames 2\napproach treasurebox\nlook treasurebox\nframes 2\n");
    GameObject* box = engine_->find("treasurebox");
    ASSERT_NE(box, nullptr);
    const float h = static_cast<float>(front_->window().height());
    const Vec3 at = onScreen(box->position());
    const Rect chest = {at.x - h * 0.12f, at.y - h * 0.05f, at.x + h * 0.12f, at.y + h * 0.12f};
    const render::Image closed = shot("treasure_box_facing");
    // Turned inside out along its width: a chest is the same either way
    // round, so the picture barely changes; drawn with its faces wound the
    // wrong way, the eye would see into it.
    box->setLocalScale({-1, 1, 1});
    ASSERT_TRUE(runner_->runLine("frames 2", 1));
    const render::Image mirrored = shot("treasure_box_mirrored");
    box->getComponent<MeshRenderer>()->enabled = false;
    ASSERT_TRUE(runner_->runLine("frames 2", 1));
    const render::Image gone = shot("treasure_box_gone");
    const double turned = difference(closed, mirrored, chest), missing = difference(closed, gone, chest);
    EXPECT_GT(missing, 10) << "the chest does not show where it stands";
    EXPECT_LT(turned, missing * 0.25) << "the mirrored chest shows its inside: " << turned << " against " << missing;
}

TEST_F(Screens, TheNextRoomShowsThroughADoorway) {
    front_->renderer().setInterface(false);
    playLines("boot\nset Chapter text \"One\"\nset level1 int 1\nload \"stage\"\nframes 2\n"
              "approach \"WP Hall\"\nlook \"Living Room\"\nframes 2\n");
    // The living room's floor, seen from the hall through the open doorway
    // between them, lit by the beam; then the same view without that floor.
    GameObject* floor = engine_->find("Living Room Floor");
    GameObject* beyond = engine_->find("WP Living Room at Doorway Living Room-Hall");
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(beyond, nullptr);
    const Vec3 at = onScreen(beyond->position());
    const float h = static_cast<float>(front_->window().height());
    const render::Image with = shot("doorway_from_the_hall");
    floor->getComponent<MeshRenderer>()->enabled = false;
    ASSERT_TRUE(runner_->runLine("frames 2", 1));
    const render::Image without = shot("doorway_without_the_floor_beyond");
    const double through = difference(with, without, around(at.x, at.y, h * 0.03f));
    const double aside = difference(with, without, around(front_->window().width() * 0.9f, h * 0.1f, h * 0.05f));
    EXPECT_GT(through, aside * 2 + 4) << "the doorway is papered over: " << through << " against " << aside << " aside";
}

TEST_F(Screens, CaptionsShowAtTheBottomAndDebugLinesOnlyWhenAsked) {
    play("main_menu");
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    const Rect band{w * 0.2f, 0, w * 0.8f, h * 0.14f};
    const render::Image plain = shot("captions_none");
    const render::CaptionLine lines[] = {{"A door creaks somewhere upstairs", 1.0f}};
    front_->renderer().setCaptions(lines);
    const render::Image captioned = shot("captions_one");
    front_->renderer().setCaptions({});
    EXPECT_GT(measure(captioned, band).bright, measure(plain, band).bright + 0.01) << "no caption text";
    EXPECT_GT(difference(plain, captioned, band), 4);

    // A line the game draws for its developers, across the middle of the view.
    Camera* camera = engine_->mainCamera();
    ASSERT_NE(camera, nullptr);
    const Ray middle = camera->viewportPointToRay(0.5f, 0.5f);
    const Vec3 from = middle.origin + middle.direction * 5;
    auto drawLine = [&] { engine_->debugLines().ray(from - camera->gameObject().right() * 3, camera->gameObject().right() * 6, Color{1, 0, 0, 1}); };
    front_->renderer().setInterface(false);
    drawLine();
    const render::Image hidden = shot("debug_lines_off");
    front_->renderer().setDebugLines(true);
    drawLine();
    const render::Image shown = shot("debug_lines_on");
    front_->renderer().setDebugLines(false);
    const Rect across{w * 0.3f, h * 0.5f - 3, w * 0.7f, h * 0.5f + 3};
    EXPECT_GT(measure(shown, across).saturation, measure(hidden, across).saturation + 20);
}

// The farmhouse's sounds as the player reads them: the sound's own captions
// (the wind, the monster's growl) drawn at the bottom of the view.
TEST_F(Screens, TheHousesSoundsAreCaptionedAtTheBottom) {
    play("level_one");
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    const Rect band{w * 0.2f, 0, w * 0.8f, h * 0.14f};
    front_->renderer().setCaptions({});
    const render::Image plain = shot("house_captions_none");
    audio::AudioSystem::Options silent = playerSound();
    silent.output = audio::AudioSystem::Output::None;
    audio::AudioSystem sound(*engine_, silent);
    for (int i = 0; i < 3; ++i) {
        engine_->step();
        sound.update();
    }
    ASSERT_GE(sound.captions().size(), 1u);
    front_->showCaptions(sound.captions());
    const render::Image captioned = shot("house_captions");
    front_->renderer().setCaptions({});
    EXPECT_GT(measure(captioned, band).bright, measure(plain, band).bright + 0.005) << "no caption text";
    EXPECT_GT(difference(plain, captioned, band), 2);
}

// A panel opened over the game covers the captions as it covers the game:
// the pause panel's lowest button reads the same with captions showing.
TEST_F(Screens, APanelCoversTheCaptions) {
    play("level_one");
    ASSERT_TRUE(runner_->runLine("tap PauseButton", 1)) << runner_->error();
    ASSERT_TRUE(runner_->runLine("frames 2", 2));
    GameObject* panel = engine_->find("PausePanel");
    ASSERT_TRUE(panel && panel->activeInHierarchy()) << "the pause panel did not open";
    front_->renderer().setCaptions({});
    const render::Image plain = shot("paused_captions_none");
    const render::CaptionLine lines[] = {{"The wind moans through a broken pane", 1.0f},
                                         {"Something heavy drags across the floor above", 1.0f},
                                         {"A door creaks somewhere upstairs", 1.0f}};
    front_->renderer().setCaptions(lines);
    const render::Image captioned = shot("paused_captions");
    front_->renderer().setCaptions({});
    const float w = static_cast<float>(front_->window().width());
    const Rect sound = placed("PauseSoundButton");
    const Rect band{w * 0.2f, 0, w * 0.8f, placed("PausePanel").y0};  // below the panel
    EXPECT_GT(difference(plain, captioned, band), 4) << "no captions to cover";
    EXPECT_LT(difference(plain, captioned, sound), 1) << "the captions are drawn over the panel's button";
}

// In a cutscene, with the game's time running, the captions show over its
// black bars.
TEST_F(Screens, CaptionsShowOverACutscenesBars) {
    playLines("boot\nframes 3\nexpect scene \"opening\"\n");
    const Rect bar = placed("BottomBar");
    const float w = static_cast<float>(front_->window().width());
    const Rect band{w * 0.3f, bar.y0, w * 0.7f, bar.y1};
    front_->renderer().setCaptions({});
    const render::Image plain = shot("opening_captions_none");
    const render::CaptionLine lines[] = {{"The wind howls in the eaves", 1.0f}};
    front_->renderer().setCaptions(lines);
    const render::Image captioned = shot("opening_captions");
    front_->renderer().setCaptions({});
    EXPECT_GT(measure(captioned, band).bright, measure(plain, band).bright + 0.01) << "the bar covers the caption";
}

TEST_F(Screens, ResizedWindowKeepsEveryButtonInside) {
    play("main_menu");
    for (auto [w, h] : {std::pair{800, 600}, std::pair{1600, 600}, std::pair{2560, 1080}}) {
        resize(w, h);
        const render::Image picture = shot("main_menu_" + std::to_string(w) + "x" + std::to_string(h));
        int buttons = 0;
        engine_->scene().forEachEnabled<Button>([&](Button& b) {
            if (!onShownCanvas(b.gameObject())) return;
            auto rect = rectOf(b.gameObject());
            if (!rect) return;
            ++buttons;
            const Rect r = layout().place(*rect);
            EXPECT_GE(r.x0, 0) << b.gameObject().name() << " at " << w << "x" << h;
            EXPECT_GE(r.y0, 0) << b.gameObject().name();
            EXPECT_LE(r.x1, w) << b.gameObject().name();
            EXPECT_LE(r.y1, h) << b.gameObject().name();
        });
        EXPECT_GT(buttons, 5);
        // And the Play button is still drawn where it is hit.
        const Rect play = placed("Play");
        const Region inside = measure(picture, play);
        const Region beside = measure(picture, {play.x0 - (play.x1 - play.x0) * 0.3f, play.y0, play.x0 - 3, play.y1});
        EXPECT_GT(std::abs(inside.mean - beside.mean), 8) << w << "x" << h;
        const TapTarget tap = tapAt(*engine_, play.centreX(), play.centreY(), layout());
        ASSERT_NE(tap.button, nullptr);
        EXPECT_EQ(tap.button->gameObject().name(), "Play");
    }
}

// Away from 16:9 the menu keeps its buttons apart and its backdrop fills the
// screen; on a screen higher than wide the view is dimmed and the player is
// asked, in their language, to turn the phone.
TEST_F(Screens, EveryScreenShapeKeepsButtonsApartAndAnUprightOneAsksToTurnThePhone) {
    play("main_menu");
    ASSERT_TRUE(runner_->runLine("tap Language", 1));
    ASSERT_TRUE(runner_->runLine("frames 1", 2));
    for (auto [w, h] : {std::pair{800, 600}, std::pair{2560, 1080}}) {
        resize(w, h);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const render::Image picture = shot("shape_language_" + size);
        // Side by side, the language buttons are drawn apart: the gap between
        // two of them shows the panel, not a button.
        const Rect english = placed("English"), portuguese = placed("Portuguese (Brazil)");
        ASSERT_LT(english.x1, portuguese.x0) << size << ": English and Portuguese run into each other";
        const Rect gap{english.x1 + 1, english.y0 + 4, portuguese.x0 - 1, english.y1 - 4};
        const Region between = measure(picture, gap), button = measure(picture, english);
        EXPECT_GT(std::abs(between.mean - button.mean), 6) << size << ": no gap shows between the buttons";
    }
    ASSERT_TRUE(runner_->runLine("tap English", 4)) << runner_->error();
    ASSERT_TRUE(runner_->runLine("expect active \"LanguagePanel\" false", 4)) << runner_->error();
    for (auto [w, h] : {std::pair{800, 600}, std::pair{2560, 1080}}) {
        resize(w, h);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const render::Image picture = shot("shape_main_" + size);
        // The backdrop reaches both edges: the outer strips show the painting's
        // grain and shading, not the bare screen's one flat colour.
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        const double leftEdge = spread(picture, {0, fh * 0.3f, fw * 0.015f, fh * 0.95f});
        const double rightEdge = spread(picture, {fw * 0.985f, fh * 0.3f, fw, fh * 0.95f});
        EXPECT_GT(rightEdge, 0.8) << size << ": the right of the screen is bare";
        EXPECT_GT(leftEdge, 0.8) << size << ": the left of the screen is bare";

        const Rect drive = placed("Drive"), controls = placed("Controls");
        EXPECT_LE(drive.x1, controls.x0) << "DRIVE and CONTROLS touch at " << w << "x" << h;
    }

    // Upright: the interface gives way to the word to turn the phone.
    resize(720, 1280);
    const render::Image english = shot("shape_upright_en");
    ASSERT_TRUE(engine_->localization().setCurrentLanguage("ru"));
    const render::Image russian = shot("shape_upright_ru");
    ASSERT_TRUE(engine_->localization().setCurrentLanguage("en"));
    const Rect all{0, 0, 720, 1280};
    const Rect words{40, 1280 * 0.25f, 680, 1280 * 0.5f};
    // Dim all over, light words in the middle: no button shows where the
    // landscape layout would put Play.
    const Rect play = CanvasLayout{720, 1280}.place(*rectOf(*engine_->find("Play")));
    for (const char* name : {"Exit", "Settings", "Monster"}) {
        const Rect r = CanvasLayout{720, 1280}.place(*rectOf(*engine_->find(name)));
        EXPECT_LT(measure(english, r).mean, 30) << name << " still shows upright";
    }
    EXPECT_GT(measure(english, words).bright, 0.01) << "no words to turn the phone";
    EXPECT_LT(measure(english, all).mean, 40) << "the view is not dimmed";
    // In the chosen language: the Russian words are other letters.
    EXPECT_GT(difference(english, russian, words), 1.5) << "the words stay English in Russian";
    EXPECT_LT(difference(english, russian, {0, 0, 720, 1280 * 0.2f}), 0.5);
    const TapTarget tap = tapAt(*engine_, play.centreX(), play.centreY(), layout());
    EXPECT_EQ(tap.button, nullptr) << "Play takes a tap while upright";
    resize(1280, 720);
}

// Progress not being kept is said on the screen, in the player's language,
// where it covers no button, picture or text; it goes once saving works again.
TEST_F(Screens, ASaveProblemIsShownWhereItCoversNothingUntilSavingWorks) {
    runner_.reset();
    const std::filesystem::path folder = data_.path() / "five-keys";
    { std::ofstream(folder) << "a file where the folder should be"; }
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    options.dataDir = folder;
    engine_ = std::make_unique<Engine>(options);
    runner_ = std::make_unique<ScriptRunner>(*engine_, std::cout);
    runner_->setScreenshotHook([this](const std::string& name, std::string& error) {
        const bool ok = front_->screenshot(*engine_, name, error);
        pictures_[name] = front_->lastPicture();
        return ok;
    });
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
        front_->window().resize(w, h);
        // Russian, and German, whose line is long enough to wrap on a crowded menu.
        for (const char* scene : {"main", "stage"})
        for (const char* language : {"ru", "de"}) {
            ASSERT_TRUE(engine_->localization().setCurrentLanguage(language));
            SCOPED_TRACE(std::string(scene) + " " + language + " " + std::to_string(w) + "x" + std::to_string(h));
            playLines(std::string("set Chapter text \"One\"\nset level1 int 1\nload \"") + scene + "\"\nframes 2\nwait 2.2\n");
            ASSERT_NE(engine_->saveProblem(), "");
            const render::Image shown = shot(std::string("save_problem_") + scene + "_" + language + "_" + std::to_string(w));
            const auto box = front_->renderer().noticeBox();
            const Rect notice{box[0], box[1], box[2], box[3]};
            ASSERT_GT(notice.x1 - notice.x0, 50) << "no notice drawn";
            EXPECT_GE(notice.y0, 0);
            EXPECT_LE(notice.y1, h);
            // Over nothing the player reads or presses.
            for (const auto& object : engine_->scene().objects()) {
                if (!object->activeInHierarchy() || !onShownCanvas(*object)) continue;
                const Image* image = object->getComponent<Image>();
                const Text* text = object->getComponent<Text>();
                if (!(image && image->enabled) && !(text && text->enabled && !text->text.empty())) continue;
                auto rect = rectOf(*object);
                if (!rect || rect->x1 - rect->x0 >= 1800 || rect->y1 - rect->y0 >= 1000) continue;  // backdrops, veils
                const Rect r = layout().place(*rect);
                const bool overlaps = r.x0 < notice.x1 && r.x1 > notice.x0 && r.y0 < notice.y1 && r.y1 > notice.y0;
                EXPECT_FALSE(overlaps) << object->name() << " lies under the notice";
            }
            // Its words, light on dark, readable.
            EXPECT_GT(measure(shown, notice).bright, 0.03);
        }
    }
    front_->window().resize(1280, 720);
    std::filesystem::remove(folder);
    playLines("wait 2.2\n");
    EXPECT_EQ(engine_->saveProblem(), "");
    shot("save_problem_gone");
    const auto box = front_->renderer().noticeBox();
    EXPECT_EQ(box[2] - box[0], 0) << "saving works again, the notice stays";
}

// A panel opened over another hides what is beneath it, and a panel's
// buttons stand inside its border.
TEST_F(Screens, APanelOverAnotherHidesItAndButtonsStayInsideTheirPanels) {
    play("level_one");
    ASSERT_TRUE(runner_->runLine("tap PauseButton", 1)) << runner_->error();
    ASSERT_TRUE(runner_->runLine("frames 1", 2));
    for (const char* name : {"PausePanel"}) {
        GameObject* panel = engine_->find(name);
        ASSERT_NE(panel, nullptr);
        const Rect outer = *rectOf(*panel);
        for (GameObject* child : panel->children()) {
            if (!child->getComponent<Button>()) continue;
            const Rect r = *rectOf(*child);
            EXPECT_GE(r.y0, outer.y0 + 30) << child->name() << " sits on the border of " << name;
            EXPECT_LE(r.y1, outer.y1 - 30) << child->name();
            EXPECT_GE(r.x0, outer.x0 + 30) << child->name();
            EXPECT_LE(r.x1, outer.x1 - 30) << child->name();
        }
    }
    ASSERT_TRUE(runner_->runLine("tap PauseSoundButton", 3)) << runner_->error();
    ASSERT_TRUE(runner_->runLine("frames 1", 4));
    GameObject* sound = engine_->find("SoundPanel");
    ASSERT_NE(sound, nullptr);
    const render::Image over = shot("sound_over_pause");
    GameObject* pause = engine_->find("PausePanel");
    ASSERT_NE(pause, nullptr);
    pause->setActive(false);
    const render::Image alone = shot("sound_alone");
    pause->setActive(true);
    const Rect r = placed("SoundPanel");
    const float inset = (r.x1 - r.x0) * 0.05f;
    const double through = difference(over, alone, {r.x0 + inset, r.y0 + inset, r.x1 - inset, r.y1 - inset});
    EXPECT_LT(through, 0.3) << "the pause menu shows through the sound panel";
}

// The contrast of a text with what lies behind it: the picture with the text
// and without, over the pixels the text's letters cover.
double textContrast(const render::Image& with, const render::Image& without, Rect r) {
    auto linear = [](uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto luminance = [&](const uint8_t* p) { return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]); };
    std::vector<std::pair<double, std::pair<double, double>>> changed;  // change, (letter, behind)
    for (int y = std::max(0, static_cast<int>(r.y0)); y < std::min(with.height, static_cast<int>(r.y1)); ++y)
        for (int x = std::max(0, static_cast<int>(r.x0)); x < std::min(with.width, static_cast<int>(r.x1)); ++x) {
            const std::size_t i = (static_cast<std::size_t>(with.height - 1 - y) * with.width + x) * 4;
            const double a = luminance(&with.rgba[i]), b = luminance(&without.rgba[i]);
            changed.push_back({std::abs(a - b), {a, b}});
        }
    std::sort(changed.begin(), changed.end(), [](auto& p, auto& q) { return p.first > q.first; });
    // The letters: the pixels they change well; each side taken at its
    // median, so that a few marks behind the letters do not decide.
    if (changed.empty()) return 1;
    const double core = changed.front().first * 0.3;
    std::vector<double> letters, behinds;
    for (const auto& c : changed) {
        if (c.first < core) break;
        letters.push_back(c.second.first);
        behinds.push_back(c.second.second);
    }
    std::nth_element(letters.begin(), letters.begin() + letters.size() / 2, letters.end());
    std::nth_element(behinds.begin(), behinds.begin() + behinds.size() / 2, behinds.end());
    const double letter = letters[letters.size() / 2], behind = behinds[behinds.size() / 2];
    return (std::max(letter, behind) + 0.05) / (std::min(letter, behind) + 0.05);
}

// Every panel's words read against what is behind them (4.5 to 1 at least):
// the letter's page, the pause menu, the sound settings, a level's end.
TEST_F(Screens, TheWordsOnEveryPanelStandOutFromWhatIsBehindThem) {
    const struct {
        const char* setup;
        std::vector<const char*> texts;
    } cases[] = {
        {"set level5 int 1\nload \"stage\"\nframes 2\ncall TextPages ShowText\nframes 2\n", {"page01 Text", "NextPageButton Caption"}},
        {"set level1 int 1\nload \"stage\"\nframes 2\ntap PauseButton\nframes 1\n", {"PausePanel Title", "ResumeButton Caption", "PauseSoundButton Caption"}},
        {"set level1 int 1\nload \"stage\"\nframes 2\ntap PauseButton\nframes 1\ntap PauseSoundButton\nframes 1\n", {"SoundPanel Title", "SoundVolume", "SoundBackButton Caption"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        playLines(std::string("boot\nset Chapter text \"One\"\n") + c.setup);
        for (const char* name : c.texts) {
            GameObject* object = engine_->find(name);
            ASSERT_NE(object, nullptr) << name;
            Text* text = object->getComponent<Text>();
            const Rect r = placed(name);
            std::string file = std::string("contrast_") + name;
            std::replace(file.begin(), file.end(), ' ', '_');
            const render::Image with = shot(file);
            text->enabled = false;
            const render::Image without = shot("contrast_without");
            text->enabled = true;
            const double contrast = textContrast(with, without, r);
            EXPECT_GE(contrast, 4.5) << name << " reads " << contrast << " to 1 against what is behind it";
        }
    }
}

// Play answers after a wait: until the chapters show, the button looks pressed.
TEST_F(Screens, APressedPlayButtonLooksPressedUntilTheChaptersShow) {
    play("main_menu");
    const Rect r = placed("Play");
    const Region before = measure(pictures_["main_menu"], r);
    playLines("tap Play\nframes 2\nexpect scene \"main\"\n");
    const Region waiting = measure(shot("main_menu_play_pressed"), r);
    EXPECT_LT(waiting.mean, before.mean * 0.9) << "the press does not show: " << waiting.mean << " against " << before.mean;
    playLines("wait 1.5\nexpect scene \"main\"\n");
    EXPECT_LT(measure(shot("main_menu_play_still_pressed"), r).mean, before.mean * 0.9) << "the press shows only a moment";
}

// One run of the window through every scene and panel a player can open:
// each picture drawn as it should be (no picture left a plain rectangle for
// want of room, no sprite missing) and nothing for the renderer to report.
TEST_F(Screens, ATourOfEveryScreenDrawsEveryPicture) {
    const std::size_t reportedBefore = front_->renderer().reports().size();
    std::vector<std::string> faults;
    runner_->setScreenshotHook([&](const std::string& name, std::string& error) {
        const bool ok = front_->screenshot(*engine_, name, error);
        pictures_[name] = front_->lastPicture();
        if (int plain = front_->renderer().stats().plainPictures; plain > 0)
            faults.push_back(name + ": " + std::to_string(plain) + " pictures drawn as plain rectangles");
        return ok;
    });
    play("tour");
    // The drive's end, as the finish line opens it.
    GameObject* complete = nullptr;
    for (const auto& object : engine_->scene().objects())
        if (object->name() == "Complete") complete = object.get();
    ASSERT_NE(complete, nullptr);
    complete->setActive(true);
    shot("tour_drive_complete");
    if (int plain = front_->renderer().stats().plainPictures; plain > 0)
        faults.push_back("tour_drive_complete: " + std::to_string(plain) + " pictures drawn as plain rectangles");
    const auto& reports = front_->renderer().reports();
    for (std::size_t i = reportedBefore; i < reports.size(); ++i) faults.push_back("render: " + reports[i]);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    EXPECT_GE(pictures_.size(), 30u);
}

// Hiding in the farmhouse's first wardrobe: from inside, the player sees the
// backs of its doors in the dark, the flashlight off.
TEST_F(Screens, FromInsideAWardrobeThePlayerSeesTheDoorsInTheDark) {
    front_->renderer().setInterface(false);
    play("level_one");
    GameObject* player = engine_->findWithTag("Player");
    GameObject* wardrobe = engine_->find("Wardrobe 1");
    GameObject* door = engine_->find("Wardrobe 1 Door");
    ASSERT_TRUE(player && wardrobe && door);
    if (GameObject* monster = engine_->find("vEnemyAI_Mobile")) monster->setActive(false);
    const Vec3 out = wardrobe->forward();
    player->setPosition(wardrobe->position() + Vec3{out.x, 0, out.z} * 1.3f);
    const Vec3 to = door->position() - player->position();
    player->getComponent<FirstPersonController>()->setView(std::atan2(to.x, to.z) * 57.2957795f, 0);
    ASSERT_TRUE(runner_->runLine("frames 2", 1));
    const render::Image before = shot("wardrobe_before");
    GameObject* slide = engine_->find("slide");
    ASSERT_NE(slide, nullptr);
    ASSERT_TRUE(slide->getComponent<Button>()->click());
    ASSERT_TRUE(runner_->runLine("frames 150", 1));  // the doors swung and drawn back ajar
    const render::Image inside = shot("wardrobe_inside");
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    ASSERT_GT(measure(before, {0, 0, w, h}).bright, 0.005) << "the beam on the doors from outside";
    EXPECT_GT(difference(before, inside, {0, 0, w, h}), 5) << "the view has not moved inside";
    EXPECT_LT(measure(inside, {0, 0, w, h}).bright, 0.002) << "the beam still shines from inside";
    // The doors drawn back ajar: a narrow slit of the room between them,
    // brighter than their backs on either side (above the hand).
    const int bands = 32;
    std::vector<double> column(bands);
    for (int b = 0; b < bands; ++b) column[b] = measure(inside, {w * b / bands, h * 0.35f, w * (b + 1) / bands, h * 0.95f}).mean;
    std::vector<double> sorted = column;
    std::sort(sorted.begin(), sorted.end());
    // Against the door backs (the middle band) and the darkest corner of the
    // view: wide open, the room shows across most of it.
    const double doors = sorted[bands / 2], slit = sorted.back(), darkest = sorted.front();
    const auto open = std::count_if(column.begin(), column.end(), [&](double m) { return m > darkest * 2 + 0.5; });
    std::printf("from inside the wardrobe: the slit %.1f, the doors %.1f, %d of %d bands open\n", slit, doors, static_cast<int>(open), bands);
    EXPECT_GT(slit, doors * 1.6 + 1) << "no slit of the room between the doors";
    EXPECT_GE(open, 1);
    EXPECT_LE(open, 5) << "the doors stand wide open";
}

// Under the bedroom's bed: the view gone from the bed seen from beside it
// to the dark under its frame, the beam off.
TEST_F(Screens, FromUnderABedThePlayerLooksOutUnderTheFrame) {
    front_->renderer().setInterface(false);
    play("level_one");
    GameObject* player = engine_->findWithTag("Player");
    GameObject* bed = engine_->find("Bed 2");
    ASSERT_TRUE(player && bed);
    if (GameObject* monster = engine_->find("vEnemyAI_Mobile")) monster->setActive(false);
    if (GameObject* scares = engine_->find("JumpScares")) scares->setActive(false);
    // The side open to the room: the bed's other side stands against the wall.
    Vec3 side = bed->right();
    side = Vec3{side.x, 0, side.z};
    if (engine_->raycast(Ray{bed->position() + side * 0.8f + Vec3{0, 0.4f, 0}, side}, 1.0f)) side = side * -1.0f;
    player->setPosition(bed->position() + side * 1.5f);
    auto* walker = player->getComponent<FirstPersonController>();
    const Vec3 to = bed->position() - player->position();
    walker->setView(std::atan2(to.x, to.z) * 57.2957795f, 40);
    ASSERT_TRUE(runner_->runLine("frames 2", 1));
    const render::Image before = shot("bed_before");
    GameObject* slide = engine_->find("slide");
    ASSERT_NE(slide, nullptr);
    ASSERT_TRUE(slide->getComponent<Button>()->click());
    ASSERT_TRUE(runner_->runLine("frames 30", 1));
    const render::Image under = shot("bed_under");
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    EXPECT_GT(difference(before, under, {0, 0, w, h}), 5) << "the view has not moved under the bed";
    EXPECT_LT(measure(under, {0, 0, w, h}).bright, 0.002) << "the beam still shines under the bed";
}

// Specks of light: the pixels of a region a good deal brighter in one
// picture than in the other.
int specks(const render::Image& with, const render::Image& without, Rect r, double by) {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(r.y0)); y < std::min(with.height, static_cast<int>(r.y1)); ++y)
        for (int x = std::max(0, static_cast<int>(r.x0)); x < std::min(with.width, static_cast<int>(r.x1)); ++x)
            n += luminance(with, x, y) - luminance(without, x, y) > by;
    return n;
}

// Dust hangs in the beam: between the lamp and the wall it lights, specks
// of light that are not there without the air, and none outside the cone.
TEST_F(Screens, DustHangsInTheBeam) {
    front_->renderer().setInterface(false);
    faceTheNorthWall(*runner_, *engine_, 3.0f);
    GameObject* lamp = engine_->find("Flashlight Beam");
    ASSERT_NE(lamp, nullptr);
    const Vec3 from = lamp->position(), along = lamp->forward();
    ASSERT_TRUE(runner_->runLine("frames 2", 0));
    const render::Image with = shot("dust_in_the_beam");
    front_->renderer().setAir(false);
    const render::Image without = shot("dust_in_the_beam_without");
    front_->renderer().setAir(true);
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    const Vec3 middle = onScreen(from + along * 1.5f);
    ASSERT_GT(middle.z, 0);
    const Rect beam = around(middle.x, middle.y, h * 0.2f);
    const int inBeam = specks(with, without, beam, 6);
    const int outside = specks(with, without, {0, h * 0.85f, w * 0.15f, h}, 6);
    std::printf("dust in the beam: %d specks in its middle, %d in a dark corner\n", inBeam, outside);
    EXPECT_GT(inBeam, 40) << "no dust in the beam";
    EXPECT_EQ(outside, 0) << "dust shows where the beam does not reach";
    EXPECT_LT(difference(with, without, beam), 4) << "the dust covers the view rather than hanging in it";
}

// A level of chapter two, the school, with its monsters and scares away.
void inTheSchool(ScriptRunner& runner, Engine& engine) {
    std::string setUp = "seed 1\nboot\nset Chapter text \"Two\"\n";
    for (int n = 1; n <= 10; ++n) setUp += "set level" + std::to_string(n) + " int " + (n == 6 ? "1" : "0") + "\n";
    ASSERT_TRUE(runner.run(setUp + "load \"Chapter2 Scene\"\nframes 2\n")) << runner.error();
    if (GameObject* scares = engine.find("JumpScares")) scares->setActive(false);
    engine.scene().forEachEnabled<Enemy>([](Enemy& e) { e.gameObject().setActive(false); });
}

// A breath of mist lies on the school's floors: looking down the floor
// ahead, the boards in the beam are veiled by it, and the view above the
// mist is not touched; without the mist the floor is the floor.
TEST_F(Screens, MistLiesOnTheSchoolsFloor) {
    front_->renderer().setInterface(false);
    inTheSchool(*runner_, *engine_);
    GameObject* player = engine_->findWithTag("Player");
    ASSERT_NE(player, nullptr);
    GameObject* mistObject = engine_->find("Floor Mist");
    ASSERT_NE(mistObject, nullptr) << "the school has no mist";
    Mist* mist = mistObject->getComponent<Mist>();
    ASSERT_NE(mist, nullptr);
    // Along the classroom's floor, from behind its middle, looking a little down.
    GameObject* room = engine_->find("Classroom Rug 1");
    ASSERT_NE(room, nullptr);
    player->setPosition({room->position().x, 0, room->position().z - 1.5f});
    player->getComponent<FirstPersonController>()->setView(0, 22);
    ASSERT_TRUE(runner_->runLine("frames 2", 0));
    const render::Image with = shot("mist_on_the_school_floor");
    mist->enabled = false;
    const render::Image without = shot("mist_on_the_school_floor_without");
    mist->enabled = true;
    const float w = static_cast<float>(front_->window().width()), h = static_cast<float>(front_->window().height());
    // The floor and what stands on it, in the lower half of the view.
    const Rect floor{0, 0, w, h * 0.5f};
    const double veiled = measure(with, floor).mean - measure(without, floor).mean;
    std::printf("the lower half of the view: %.1f with the mist, %.1f without\n", measure(with, floor).mean, measure(without, floor).mean);
    EXPECT_GT(veiled, 1.5) << "no mist on the floor";
    EXPECT_LT(veiled, 25) << "the mist hides the floor";
    EXPECT_LT(difference(with, without, {0, h * 0.9f, w, h}), 0.5) << "the mist rises to the top of the view";
}

// The moonlight falls through a window: a shaft in the air and a pale
// patch on the floor under it, which are not there without the air.
TEST_F(Screens, MoonlightFallsThroughTheWindow) {
    front_->renderer().setInterface(false);
    standBeforeTheKey(*runner_, *engine_, 2.0f);
    GameObject* window = engine_->find("Living Room Window 1");
    GameObject* player = engine_->findWithTag("Player");
    ASSERT_TRUE(window && player);
    // Beside the window, looking at where its light lands.
    const Vec3 in = window->forward(), side = cross(Vec3{0, 1, 0}, in);
    const Vec3 patch = window->position() + in * 1.7f;
    player->setPosition(window->position() + in * 0.6f + side * 1.6f);
    const Vec3 to = patch - (player->position() + Vec3{0, 1.6f, 0});
    auto* walker = player->getComponent<FirstPersonController>();
    walker->setView(std::atan2(to.x, to.z) * 57.2957795f, -std::atan2(to.y, std::hypot(to.x, to.z)) * 57.2957795f);
    // In the dark, so the moon is what lights it.
    GameObject* beam = engine_->find("Flashlight Beam");
    ASSERT_NE(beam, nullptr);
    beam->setActive(false);
    ASSERT_TRUE(runner_->runLine("frames 2", 1));
    const render::Image with = shot("moonlight_through_the_window");
    front_->renderer().setAir(false);
    const render::Image without = shot("moonlight_through_the_window_without");
    front_->renderer().setAir(true);
    beam->setActive(true);
    const float h = static_cast<float>(front_->window().height());
    const Vec3 at = onScreen(patch);
    ASSERT_GT(at.z, 0);
    const Rect where = around(at.x, at.y, h * 0.03f);
    std::printf("the floor under the window: %.1f in the moonlight, %.1f without it\n", measure(with, where).mean,
                measure(without, where).mean);
    EXPECT_GT(measure(with, where).mean, measure(without, where).mean + 4) << "no moonlight on the floor";
}


// ---- out of doors ----------------------------------------------------------

// Two seconds into the opening flight: the camera on the road before the
// fence, the farmhouse ahead.
const char* const kIntoTheOpening = "seed 1\nboot\nframes 3\nexpect scene \"opening\"\nwait 2\n";

// A picture taken with an object's model switched off.
render::Image withoutModel(Engine& engine, const std::string& object, const std::function<render::Image()>& take) {
    GameObject* o = engine.find(object);
    EXPECT_NE(o, nullptr) << object;
    auto* renderer = o ? o->getComponent<MeshRenderer>() : nullptr;
    EXPECT_NE(renderer, nullptr) << object;
    if (!renderer) return {};
    renderer->enabled = false;
    render::Image out = take();
    renderer->enabled = true;
    return out;
}

// By moonlight the farmhouse reads as a dark shape against a paler sky: its
// roof and its wall are darker than the sky over the ridge, and without the
// house the roof's place is sky.
TEST_F(Screens, TheFarmhouseStandsOutAgainstTheNightSky) {
    front_->renderer().setInterface(false);
    playLines(kIntoTheOpening);
    const float h = static_cast<float>(front_->window().height());
    const render::Image with = shot("outside_farmhouse");
    const Vec3 roof = onScreen({28, 8.8f, -3.0f}), wall = onScreen({30, 3.8f, -6.0f}), sky = onScreen({28, 15.5f, 0});
    for (const Vec3& p : {roof, wall, sky}) ASSERT_GT(p.z, 0);
    const double roofMean = measure(with, around(roof.x, roof.y, h * 0.02f)).mean;
    const double wallMean = measure(with, around(wall.x, wall.y, h * 0.02f)).mean;
    const double skyMean = measure(with, around(sky.x, sky.y, h * 0.02f)).mean;
    std::printf("the farmhouse by moonlight: roof %.1f, wall %.1f, sky %.1f\n", roofMean, wallMean, skyMean);
    EXPECT_GT(skyMean, 25) << "the sky is as dark as the night without it";
    EXPECT_GT(skyMean, roofMean * 2 + 8) << "the roof does not stand out against the sky";
    EXPECT_GT(skyMean, wallMean * 2 + 8) << "the wall does not stand out against the sky";
    const render::Image gone = withoutModel(*engine_, "Farmhouse", [&] { return shot("outside_farmhouse_without"); });
    EXPECT_GT(measure(gone, around(roof.x, roof.y, h * 0.02f)).mean, roofMean + 8) << "the roof is not drawn";
}

// Each thing that stands out of doors is drawn where it stands: seen from the
// opening's road, from the showroom's camera and behind the truck on the
// drive, the view where it stands changes without it.
TEST_F(Screens, WhatStandsOutOfDoorsShowsWhereItStands) {
    front_->renderer().setInterface(false);
    struct Piece {
        const char* setUp;   // runner lines that bring the view
        const char* object;  // the object whose model is switched off
        Vec3 at;             // a point of it, in the world
    };
    const char* showroom = "seed 1\nboot\nload \"showroom\"\nframes 2\n";
    const Piece pieces[] = {
        {kIntoTheOpening, "Farmhouse", {31, 1.6f, -6.0f}},
        {kIntoTheOpening, "School", {-18, 9.5f, 24}},
        {kIntoTheOpening, "Fence", {32, 0.85f, -25.92f}},
        {kIntoTheOpening, "Dead Tree (1)", {40, 2.0f, -4}},
        {kIntoTheOpening, "Night Sky", {24, 15.5f, 0}},
        {showroom, "Farm Truck Body", {0, 1.2f, 0}},
        {"seed 1\nboot\nload \"showroom\"\nframes 2\npress \"Next\"\nframes 1\n", "Buggy Body", {0, 0.9f, 0}},
        {"seed 1\nboot\nload \"showroom\"\nframes 2\npress \"Previous\"\npress \"Previous\"\nframes 1\n", "Pickup Body", {0, 1.0f, 0}},
        {"seed 1\nboot\nload \"showroom\"\nframes 2\npress \"Previous\"\nframes 1\n", "Sports Car Body", {0, 0.7f, 0}},
        {"seed 1\nboot\nload \"drive\"\nframes 2\n", "Body", {0, 1.4f, 0}},
    };
    const float h = static_cast<float>(front_->window().height());
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.object);
        playLines(p.setUp);
        std::string file = std::string("outdoors_") + p.object;
        std::replace_if(file.begin(), file.end(), [](char c) { return c == ' ' || c == '(' || c == ')'; }, '_');
        const render::Image with = shot(file);
        const Vec3 where = onScreen(p.at);
        ASSERT_GT(where.z, 0);
        ASSERT_TRUE(where.x > 0 && where.y > 0 && where.x < front_->window().width() && where.y < h) << where.x << ", " << where.y;
        const render::Image gone = withoutModel(*engine_, p.object, [&] { return shot(file + "_without"); });
        const double changed = difference(with, gone, around(where.x, where.y, h * 0.03f));
        std::printf("%s at (%.0f, %.0f): %.1f\n", p.object, where.x, where.y, changed);
        EXPECT_GT(changed, 2.5) << p.object << " does not show";
    }
}

// The showroom's four are four different shapes: seen on the turntable from
// the same place, no two leave the same picture (the film's grain alone,
// which moves from frame to frame, makes a difference of about 4).
TEST_F(Screens, TheShowroomsVehiclesLookUnlikeEachOther) {
    front_->renderer().setInterface(false);
    playLines("seed 1\nboot\nload \"showroom\"\nframes 2\n");
    std::vector<render::Image> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(shot("showroom_vehicle_" + std::to_string(i)));
        playLines("press \"Next\"\nframes 1\n");
    }
    const Vec3 middle = onScreen({0, 1.0f, 0});
    const float h = static_cast<float>(front_->window().height());
    const Rect turntable = around(middle.x, middle.y, h * 0.2f);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const double d = difference(seen[i], seen[j], turntable);
            std::printf("vehicles %d and %d: %.1f\n", i, j, d);
            EXPECT_GT(d, 7) << "vehicles " << i << " and " << j << " look alike";
        }
}

}  // namespace
}  // namespace fk
