// Every scene and panel a player can open (the tour of the picture tests,
// played here without a window) laid out on screens of many shapes: no two
// buttons a finger can press overlap, backdrops cover the whole screen, and
// an upright screen asks to turn the phone, in the player's language, with
// nothing left to press.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/runner.hpp"
#include "components/FullscreenSprite.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/kits/touch_controls.hpp"
#include "platform/services/localization.hpp"

namespace fk {
namespace {

struct Screen {
    const char* shape;
    int width, height;
};
const Screen landscape[] = {
    {"4:3", 800, 600},          {"4:3", 1024, 768},       {"16:10", 1280, 800},    {"16:9", 1280, 720},
    {"16:9", 1920, 1080},       {"19.5:9 phone", 2340, 1080}, {"19.5:9 phone", 844, 390}, {"21:9", 2560, 1080},
    {"21:9", 3440, 1440},       {"3:2", 1080, 720},
};
const Screen upright[] = {{"portrait phone", 720, 1280}, {"portrait phone", 390, 844}, {"portrait 4:3", 768, 1024}};

bool overlap(const Rect& a, const Rect& b) {
    constexpr float slack = 0.01f;
    return a.x0 < b.x1 - slack && b.x0 < a.x1 - slack && a.y0 < b.y1 - slack && b.y0 < a.y1 - slack;
}

std::string describe(const Rect& r) {
    std::ostringstream out;
    out << "[" << r.x0 << "," << r.y0 << " - " << r.x1 << "," << r.y1 << "]";
    return out.str();
}

// The main camera's view, in world units, covered by the sprite of a
// full-screen backdrop: its rectangle against the camera's view.
void expectBackdropFills(Engine& engine, SpriteRenderer& sprite, const Screen& s, const std::string& where) {
    const Camera* camera = engine.mainCamera();
    ASSERT_NE(camera, nullptr) << where;
    const Affine& world = sprite.gameObject().localToWorld();
    const float hx = sprite.sprite.width * 0.5f, hy = sprite.sprite.height * 0.5f;
    const Vec3 lo = camera->worldToScreenPoint(world.apply({-hx, -hy, 0}));
    const Vec3 hi = camera->worldToScreenPoint(world.apply({hx, hy, 0}));
    const float x0 = std::min(lo.x, hi.x), x1 = std::max(lo.x, hi.x), y0 = std::min(lo.y, hi.y), y1 = std::max(lo.y, hi.y);
    EXPECT_LE(x0, 0.5f) << where << ": the backdrop leaves the left of the screen bare";
    EXPECT_LE(y0, 0.5f) << where << ": the backdrop leaves the bottom bare";
    EXPECT_GE(x1, s.width - 0.5f) << where << ": the backdrop leaves the right of the screen bare, it ends at " << x1;
    EXPECT_GE(y1, s.height - 0.5f) << where << ": the backdrop leaves the top bare";
}

class ScreenShapes : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        engine_ = std::make_unique<Engine>(options);
        runner_ = std::make_unique<ScriptRunner>(*engine_, out_);
    }

    // Plays the tour, and at each of its pictures lays the screen out at every shape.
    void tour(const std::function<void(const std::string& picture)>& atEachPicture) {
        std::ifstream in(Engine::defaultContentDir().parent_path() / "tests" / "screens" / "tour.script");
        ASSERT_TRUE(in) << "the tour's script";
        std::stringstream text;
        text << in.rdbuf();
        runner_->setScreenshotHook([&](const std::string& name, std::string&) {
            atEachPicture(name);
            resize(1920, 1080);
            return true;
        });
        ASSERT_TRUE(runner_->run(text.str())) << runner_->error() << out_.str();
        EXPECT_EQ(runner_->failed(), 0) << out_.str();
    }

    // The screen changes shape: what follows the screen follows it, as the next frame would.
    void resize(int width, int height) {
        engine_->setScreenSize(width, height);
        engine_->scene().forEachEnabled<FullscreenSprite>([](FullscreenSprite& f) { f.update(); });
    }

    // The buttons a finger presses now: lit, and not under a panel (at the
    // design's size a tap at the middle reaches them).
    std::vector<GameObject*> liveButtons() {
        std::vector<GameObject*> live;
        for (GameObject* o : litButtons(*engine_)) {
            const auto r = rectOf(*o);
            if (!r) continue;
            const TapTarget hit = tapAt(*engine_, r->centreX(), r->centreY());
            if (pressedBy(hit) == o) live.push_back(o);
        }
        return live;
    }
    static const GameObject* pressedBy(const TapTarget& hit) {
        return hit.button ? &hit.button->gameObject()
               : hit.touch ? &hit.touch->gameObject()
               : hit.joystick ? &hit.joystick->gameObject() : nullptr;
    }

    std::ostringstream out_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<ScriptRunner> runner_;
};

TEST_F(ScreenShapes, NoTwoLiveButtonsOverlapAndBackdropsCoverTheScreenAtAnyLandscapeShape) {
    std::set<std::string> pictures;
    int pairs = 0;
    tour([&](const std::string& picture) {
        pictures.insert(picture);
        for (const Screen& s : landscape) {
            resize(s.width, s.height);
            const std::string where = picture + " at " + std::to_string(s.width) + "x" + std::to_string(s.height) + " (" + s.shape + ")";
            const CanvasLayout layout = CanvasLayout::forScene(*engine_, static_cast<float>(s.width), static_cast<float>(s.height));
            // The design's size, matched halfway between width and height, is
            // kept unless buttons would meet, and never falls below the size
            // at which the whole design fits.
            EXPECT_LE(layout.scale(), std::sqrt(s.width / 1920.0 * s.height / 1080.0) + 1e-4) << where;
            EXPECT_GE(layout.scale(), std::min(s.width / 1920.0, s.height / 1080.0) - 1e-4) << where;

            std::vector<std::pair<GameObject*, Rect>> live;
            for (GameObject* o : liveButtons()) live.emplace_back(o, layout.place(*rectOf(*o)));
            for (std::size_t i = 0; i < live.size(); ++i) {
                const Rect& a = live[i].second;
                EXPECT_TRUE(a.x0 >= -0.5f && a.y0 >= -0.5f && a.x1 <= s.width + 0.5f && a.y1 <= s.height + 0.5f)
                    << where << ": " << live[i].first->name() << " leaves the screen " << describe(a);
                for (std::size_t j = i + 1; j < live.size(); ++j) {
                    ++pairs;
                    EXPECT_FALSE(overlap(a, live[j].second))
                        << where << ": " << live[i].first->name() << " " << describe(a) << " overlaps "
                        << live[j].first->name() << " " << describe(live[j].second);
                }
                // And a finger at its middle presses it.
                const TapTarget hit = tapAt(*engine_, a.centreX(), a.centreY(), layout);
                EXPECT_EQ(pressedBy(hit), live[i].first) << where << ": a tap on " << live[i].first->name() << " lands elsewhere";
            }

            // Backdrops: a picture made to fill the design fills the screen.
            for (const auto& object : engine_->scene().objects()) {
                if (!object->activeInHierarchy() || !onShownCanvas(*object)) continue;
                const Image* image = object->getComponent<Image>();
                auto r = rectOf(*object);
                if (!image || !image->enabled || !r || r->x1 - r->x0 < 1900 || r->y1 - r->y0 < 1060) continue;
                const Rect p = layout.place(*r);
                EXPECT_TRUE(p.x0 <= 0.5f && p.y0 <= 0.5f && p.x1 >= s.width - 0.5f && p.y1 >= s.height - 0.5f)
                    << where << ": the backdrop " << object->name() << " covers only " << describe(p);
            }
            engine_->scene().forEachEnabled<FullscreenSprite>([&](FullscreenSprite& f) {
                if (auto* sprite = f.gameObject().getComponent<SpriteRenderer>(); sprite && f.gameObject().activeInHierarchy())
                    expectBackdropFills(*engine_, *sprite, s, where + " " + f.gameObject().name());
            });
        }
    });
    // The tour went everywhere it goes: the menus' panels, the levels, the drive.
    for (const char* p : {"tour_main", "tour_main_language", "tour_main_settings", "tour_stage_pause", "tour_stage_sound",
                          "tour_drive_buttons", "tour_drive_pause", "tour_showroom_locked", "tour_controls"})
        EXPECT_TRUE(pictures.count(p)) << p;
    EXPECT_GT(pairs, 1000);
}

TEST_F(ScreenShapes, AnUprightScreenLeavesNothingToPressAndAsksToTurnThePhoneInTheChosenLanguage) {
    std::set<std::string> said;
    int lit = 0;
    tour([&](const std::string& picture) {
        for (const Screen& s : upright) {
            resize(s.width, s.height);
            const CanvasLayout layout = CanvasLayout::forScene(*engine_, static_cast<float>(s.width), static_cast<float>(s.height));
            EXPECT_TRUE(layout.upright()) << picture;
            // Not one button answers a finger, wherever the layout would put it.
            for (GameObject* o : litButtons(*engine_)) {
                ++lit;
                const Rect r = CanvasLayout{static_cast<float>(s.width), static_cast<float>(s.height)}.place(*rectOf(*o));
                const TapTarget hit = tapAt(*engine_, r.centreX(), r.centreY(), layout);
                EXPECT_EQ(hit.button, nullptr) << picture << ": " << o->name() << " takes a tap on an upright screen";
                EXPECT_EQ(hit.touch, nullptr) << picture << ": " << o->name();
                EXPECT_EQ(hit.joystick, nullptr) << picture << ": " << o->name();
            }
        }
    });
    EXPECT_GT(lit, 50);
    // The words, in every language the game offers, each its own.
    Localization& languages = engine_->localization();
    std::size_t offered = 0;
    for (const auto& language : languages.languages()) {
        if (!language.enabled) continue;
        ++offered;
        ASSERT_TRUE(languages.setCurrentLanguage(language.code)) << language.code;
        const std::string words = languages.text(turnThePhoneText);
        EXPECT_FALSE(words.empty()) << language.code;
        if (language.code != "en") {
            EXPECT_NE(words, turnThePhoneText) << language.code << " is not translated";
        }
        said.insert(words);
    }
    EXPECT_EQ(said.size(), offered);
    EXPECT_GE(offered, 7u);
}

}  // namespace
}  // namespace fk
