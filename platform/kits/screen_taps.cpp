#include "platform/kits/screen_taps.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk {

// The sign of the scale is dropped, so a mirrored element still gets x0 below x1, which
// Rect::contains relies on.
std::optional<Rect> rectOf(const GameObject& object) {
    const RectTransform* rect = object.getComponent<RectTransform>();
    if (!rect) return std::nullopt;
    const Vec3 scale = object.lossyScale();
    const float w = std::abs(rect->size.x * scale.x), h = std::abs(rect->size.y * scale.y);
    // Less than one unit either way counts as not showing: a 200 wide element scaled by 0.004 is
    // 0.8 wide and gives no rectangle.
    if (w < 1 || h < 1) return std::nullopt;
    const Vec3 c = rect->anchoredPosition;
    return Rect{c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

// Climbs to the root and needs at least one canvas on the way. Active flags are not looked at
// here; litButtons tests those itself.
bool onShownCanvas(const GameObject& object) {
    bool any = false;
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (const Canvas* canvas = o->getComponent<Canvas>()) {
            if (!canvas->enabled) return false;
            any = true;
        }
    }
    return any;
}

float CanvasLayout::scale() const {
    if (fitted > 0) return fitted;
    return std::sqrt((width / 1920.0f) * (height / 1080.0f));
}

namespace {

// One axis of CanvasLayout::place: the centre keeps its fraction of the
// screen, the size scales, and a span of the whole layout fills the screen.
void placeAxis(float lo, float hi, float reference, float screen, float scale, float& outLo, float& outHi) {
    // The half unit absorbs rounding in elements meant to fill the layout. On a screen 1280 wide,
    // 0 to 1920 becomes 0 to 1280, whatever the scale.
    if (hi - lo >= reference - 0.5f) {
        outLo = lo <= 0.5f ? 0 : lo / reference * screen;
        outHi = outLo + screen * (hi - lo) / reference;
        return;
    }
    // On a 1080 by 1080 screen the scale is 0.75. An element from 1720 to 1920 gets its centre at
    // 1023.75 and a half width of 75, so it would end at 1098.75; the shift of -18.75 puts it at
    // 930 to 1080.
    const float centre = (lo + hi) / 2 / reference * screen;
    const float half = (hi - lo) / 2 * scale;
    float shift = 0;
    // Only an element that fits is shifted, and then at most one of the two edges can be crossed.
    // A larger one stays centred on its fraction of the screen.
    if (half * 2 <= screen) {
        if (centre - half < 0) shift = half - centre;
        if (centre + half > screen) shift = screen - (centre + half);
    }
    outLo = centre - half + shift;
    outHi = centre + half + shift;
}

}  // namespace

Rect CanvasLayout::place(const Rect& rect) const {
    if (width == 1920 && height == 1080 && fitted <= 0) return rect;
    const float s = scale();
    Rect out{};
    placeAxis(rect.x0, rect.x1, 1920, width, s, out.x0, out.x1);
    placeAxis(rect.y0, rect.y1, 1080, height, s, out.y0, out.y1);
    return out;
}

namespace {

// What forScene found for the scene last asked about, so that a frame's
// drawing and every finger reuse it.
// Kept as a share of the natural scale for a screen's shape, the same at any
// count of pixels: the page draws in the device's pixels and takes fingers
// in the page's.
struct FittedLayout {
    const Scene* scene = nullptr;
    std::string name;
    float aspect = 0, share = 1;
};

bool pressable(GameObject& object) {
    if (object.getComponent<Button>() || object.getComponent<TouchJoystick>()) return true;
    TouchButton* touch = object.getComponent<TouchButton>();
    return touch && !componentCast<TouchLookArea>(touch);
}

bool overlap(const Rect& a, const Rect& b) {
    constexpr float slack = 0.01f;  // edges that meet do not overlap
    return a.x0 < b.x1 - slack && b.x0 < a.x1 - slack && a.y0 < b.y1 - slack && b.y0 < a.y1 - slack;
}

// The lowest scale at which no two of the buttons' design rectangles that
// stand apart overlap on the screen, or the natural one when none do there.
float fitButtons(const std::vector<Rect>& buttons, float width, float height) {
    std::vector<std::pair<std::size_t, std::size_t>> apart;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            if (!overlap(buttons[i], buttons[j])) apart.emplace_back(i, j);
    const float natural = CanvasLayout{width, height}.scale();
    // At this scale a rectangle inside the design never leaves the screen
    // and gaps only grow, so what stands apart stays apart.
    const float floor = std::min(width / 1920.0f, height / 1080.0f);
    const auto collide = [&](float s) {
        const CanvasLayout at{width, height, s};
        for (auto [i, j] : apart)
            if (overlap(at.place(buttons[i]), at.place(buttons[j]))) return true;
        return false;
    };
    float s = natural;
    while (s > floor && collide(s)) s = std::max(floor, s * 0.98f);
    return s;
}

}  // namespace

CanvasLayout CanvasLayout::forScene(Engine& engine, float width, float height) {
    CanvasLayout layout{width, height};
    if (!engine.hasScene() || layout.upright() || !(width > 0) || !(height > 0)) return layout;
    FittedLayout& memo = engine.runState<FittedLayout>();
    const Scene& scene = engine.scene();
    const float aspect = width / height;
    if (memo.scene != &scene || memo.name != scene.name() || std::abs(memo.aspect - aspect) > 1e-4f * aspect) {
        // Every button of the scene, shown now or not: a panel opened later
        // finds the layout as it was, and nothing jumps when it opens.
        std::vector<Rect> buttons;
        for (const auto& object : scene.objects()) {
            if (object->destroyed() || !pressable(*object)) continue;
            if (auto r = rectOf(*object)) buttons.push_back(*r);
        }
        const float fitted = fitButtons(buttons, width, height);
        memo = {&scene, scene.name(), aspect, std::min(1.0f, fitted / layout.scale())};
    }
    if (memo.share < 1) layout.fitted = layout.scale() * memo.share;
    return layout;
}

namespace {

void shiftRects(GameObject& object, float dx, float dy) {
    if (RectTransform* rect = object.getComponent<RectTransform>()) {
        rect->anchoredPosition.x += dx;
        rect->anchoredPosition.y += dy;
    }
    for (GameObject* child : object.children()) shiftRects(*child, dx, dy);
}

}  // namespace

// The layout keeps an element's centre at the same fraction of the screen,
// so the screen point's fraction is the centre to give it.
void placeOverScreenPoint(GameObject& element, float x, float y, float screenWidth, float screenHeight) {
    const RectTransform* rect = element.getComponent<RectTransform>();
    if (!rect || screenWidth <= 0 || screenHeight <= 0 || !std::isfinite(x) || !std::isfinite(y)) return;
    const float cx = x / screenWidth * 1920.0f, cy = y / screenHeight * 1080.0f;
    shiftRects(element, cx - rect->anchoredPosition.x, cy - rect->anchoredPosition.y);
}

namespace {

// Whether the object shows a picture or a text, or is a touch control, that a
// finger can land on.
bool isGraphic(const GameObject& object) {
    const Image* image = object.getComponent<Image>();
    const Text* text = object.getComponent<Text>();
    const TouchButton* touch = object.getComponent<TouchButton>();
    const TouchJoystick* stick = object.getComponent<TouchJoystick>();
    return (image && image->enabled) || (text && text->enabled) || (touch && touch->enabled) ||
           (stick && stick->enabled);
}

// The outermost shown canvases below `object`, in hierarchy order.
void collectCanvases(GameObject& object, std::vector<GameObject*>& out) {
    // The descent ends at the first canvas, enabled or not: a disabled one hides all below it, and
    // nested canvases are left to topGraphicIn, so no graphic is visited twice.
    if (object.destroyed() || !object.activeSelf()) return;
    if (const Canvas* canvas = object.getComponent<Canvas>()) {
        if (canvas->enabled) out.push_back(&object);
        return;
    }
    for (GameObject* child : object.children()) collectCanvases(*child, out);
}

// The last graphic drawn at (x, y) below `object` (children after their parent).
void topGraphicIn(GameObject& object, float x, float y, const CanvasLayout& layout, GameObject*& top, bool isRoot) {
    // Parents are tested before their children and a later match overwrites an earlier one, which
    // mirrors the drawing order. A nested canvas takes its place in the hierarchy; its sort order
    // is not consulted.
    if (object.destroyed() || !object.activeSelf()) return;
    if (!isRoot) {
        if (const Canvas* canvas = object.getComponent<Canvas>(); canvas && !canvas->enabled) return;
    }
    if (isGraphic(object)) {
        if (auto rect = rectOf(object); rect && layout.place(*rect).contains(x, y)) top = &object;
    }
    for (GameObject* child : object.children()) topGraphicIn(*child, x, y, layout, top, false);
}

}  // namespace

TapTarget tapAt(Engine& engine, float x, float y, const CanvasLayout& layout) {
    if (layout.upright()) return {};
    std::vector<GameObject*> canvases;
    for (const auto& object : engine.scene().objects())
        if (!object->parent()) collectCanvases(*object, canvases);
    std::stable_sort(canvases.begin(), canvases.end(), [](GameObject* a, GameObject* b) {
        return a->getComponent<Canvas>()->sortOrder < b->getComponent<Canvas>()->sortOrder;
    });
    TapTarget target;
    for (GameObject* canvas : canvases) topGraphicIn(*canvas, x, y, layout, target.graphic, true);
    for (GameObject* o = target.graphic; o; o = o->parent()) {
        if (Button* button = o->getComponent<Button>(); button && button->enabled) {
            target.button = button;
            break;
        }
        if (TouchButton* touch = o->getComponent<TouchButton>(); touch && touch->enabled) {
            target.touch = touch;
            break;
        }
        if (TouchJoystick* stick = o->getComponent<TouchJoystick>(); stick && stick->enabled) {
            target.joystick = stick;
            break;
        }
    }
    return target;
}

std::vector<GameObject*> litButtons(Engine& engine) {
    std::vector<GameObject*> lit;
    if (!engine.hasScene()) return lit;
    // An object without a picture passes; only a disabled picture rules it out.
    const auto pictureShows = [](const GameObject& object) {
        const Image* image = object.getComponent<Image>();
        return !image || image->enabled;
    };
    for (const auto& object : engine.scene().objects()) {
        GameObject& o = *object;
        if (o.destroyed() || !o.activeInHierarchy() || !onShownCanvas(o) || !pictureShows(o)) continue;
        const Button* button = o.getComponent<Button>();
        TouchButton* touch = o.getComponent<TouchButton>();
        const bool buttonLit = button && button->enabled && button->interactable;
        const bool touchLit = touch && touch->shown() && !componentCast<TouchLookArea>(touch);
        const TouchJoystick* stick = o.getComponent<TouchJoystick>();
        if (buttonLit || touchLit || (stick && stick->shown())) lit.push_back(&o);
    }
    return lit;
}


}  // namespace fk
