// The canvas layout on screens of other sizes than the 1920x1080 design, and
// the tap hit-test that goes with it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/components.hpp"
#include "platform/kits/screen_taps.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

const char* corners = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform", "anchoredPosition": [960, 540], "size": [1920, 1080]}],
   "children": [
    {"name": "Backdrop", "components": [{"type": "RectTransform", "anchoredPosition": [960, 540], "size": [1920, 1080]}, {"type": "Image"}]},
    {"name": "Pause", "components": [{"type": "RectTransform", "anchoredPosition": [1840, 1000], "size": [150, 150]}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "Stick", "components": [{"type": "RectTransform", "anchoredPosition": [260, 260], "size": [420, 420]}, {"type": "Image"}, {"type": "Button"}]}]}
]})";

TEST(CanvasLayout, AtTheDesignSizeNothingMoves) {
    const CanvasLayout layout;
    const Rect r{100, 200, 300, 260};
    const Rect placed = layout.place(r);
    EXPECT_EQ(placed.x0, r.x0);
    EXPECT_EQ(placed.y0, r.y0);
    EXPECT_EQ(placed.x1, r.x1);
    EXPECT_EQ(placed.y1, r.y1);
    EXPECT_FLOAT_EQ(layout.scale(), 1);
}

TEST(CanvasLayout, ScalesByWidthAndHeightHalfwayAndKeepsEveryElementInside) {
    struct Case {
        float width, height;
    };
    const Case screens[] = {{1280, 720}, {800, 600}, {2560, 720}, {720, 1280}, {3840, 2160}, {640, 360}};
    const Rect elements[] = {{1765, 925, 1915, 1075}, {50, 50, 470, 470}, {710, 585, 1210, 715}, {0, 0, 150, 150}};
    for (const Case& s : screens) {
        const CanvasLayout layout{s.width, s.height};
        EXPECT_NEAR(layout.scale(), std::sqrt(s.width / 1920 * (s.height / 1080)), 1e-5);
        for (const Rect& e : elements) {
            const Rect p = layout.place(e);
            EXPECT_GE(p.x0, -0.01f) << s.width << "x" << s.height;
            EXPECT_GE(p.y0, -0.01f) << s.width << "x" << s.height;
            EXPECT_LE(p.x1, s.width + 0.01f) << s.width << "x" << s.height;
            EXPECT_LE(p.y1, s.height + 0.01f) << s.width << "x" << s.height;
            // The element keeps its shape and scales with the screen.
            EXPECT_NEAR((p.x1 - p.x0) / (e.x1 - e.x0), layout.scale(), 1e-4);
            EXPECT_NEAR((p.y1 - p.y0) / (e.y1 - e.y0), layout.scale(), 1e-4);
        }
        // A panel as large as the design covers the whole screen.
        const Rect full = layout.place({0, 0, 1920, 1080});
        EXPECT_FLOAT_EQ(full.x0, 0);
        EXPECT_FLOAT_EQ(full.y0, 0);
        EXPECT_FLOAT_EQ(full.x1, s.width);
        EXPECT_FLOAT_EQ(full.y1, s.height);
    }
    // Away from the edges an element keeps its centre's share of the screen.
    const Rect middle = CanvasLayout{800, 600}.place({910, 490, 1010, 590});
    EXPECT_NEAR(middle.centreX(), 400, 1e-3);
    EXPECT_NEAR(middle.centreY(), 300, 1e-3);
}

TEST(CanvasLayout, TapsLandWhereTheLayoutDrawsOnAnyScreen) {
    TestGame game({{"corners", corners}});
    game.load("corners");
    for (const CanvasLayout layout : {CanvasLayout{}, CanvasLayout{800, 600}, CanvasLayout{2560, 720}}) {
        for (const char* name : {"Pause", "Stick"}) {
            const Rect r = layout.place(*rectOf(game.object(name)));
            const TapTarget hit = tapAt(game.engine(), r.centreX(), r.centreY(), layout);
            ASSERT_NE(hit.button, nullptr) << name << " at " << layout.width;
            EXPECT_EQ(hit.button->gameObject().name(), name);
        }
    }
    // On a small screen the top right corner of the design is off the screen;
    // the pause button is found where it shows, not where the design put it.
    const CanvasLayout small{800, 600};
    const TapTarget old = tapAt(game.engine(), 1840, 1000, small);
    EXPECT_EQ(old.button, nullptr);
    EXPECT_EQ(old.graphic, nullptr);
}

}  // namespace
}  // namespace fk::test
