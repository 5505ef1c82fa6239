#include "platform/kits/screen_taps.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk {

std::optional<Rect> rectOf(const GameObject& object) {
    const RectTransform* rect = object.getComponent<RectTransform>();
    if (!rect) return std::nullopt;
    const Vec3 scale = object.lossyScale();
    const float w = std::abs(rect->size.x * scale.x), h = std::abs(rect->size.y * scale.y);
    if (w < 1 || h < 1) return std::nullopt;
    const Vec3 c = rect->anchoredPosition;
    return Rect{c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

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

namespace {

// Whether the object shows a picture or a text that a finger can land on.
bool isGraphic(const GameObject& object) {
    const Image* image = object.getComponent<Image>();
    const Text* text = object.getComponent<Text>();
    return (image && image->enabled) || (text && text->enabled);
}

// The outermost shown canvases below `object`, in hierarchy order.
void collectCanvases(GameObject& object, std::vector<GameObject*>& out) {
    if (object.destroyed() || !object.activeSelf()) return;
    if (const Canvas* canvas = object.getComponent<Canvas>()) {
        if (canvas->enabled) out.push_back(&object);
        return;
    }
    for (GameObject* child : object.children()) collectCanvases(*child, out);
}

// The last graphic drawn at (x, y) below `object` (children after their parent).
void topGraphicIn(GameObject& object, float x, float y, GameObject*& top, bool isRoot) {
    if (object.destroyed() || !object.activeSelf()) return;
    if (!isRoot) {
        if (const Canvas* canvas = object.getComponent<Canvas>(); canvas && !canvas->enabled) return;
    }
    if (isGraphic(object)) {
        if (auto rect = rectOf(object); rect && rect->contains(x, y)) top = &object;
    }
    for (GameObject* child : object.children()) topGraphicIn(*child, x, y, top, false);
}

}  // namespace

TapTarget tapAt(Engine& engine, float x, float y) {
    std::vector<GameObject*> canvases;
    for (const auto& object : engine.scene().objects())
        if (!object->parent()) collectCanvases(*object, canvases);
    std::stable_sort(canvases.begin(), canvases.end(), [](GameObject* a, GameObject* b) {
        return a->getComponent<Canvas>()->sortOrder < b->getComponent<Canvas>()->sortOrder;
    });
    TapTarget target;
    for (GameObject* canvas : canvases) topGraphicIn(*canvas, x, y, target.graphic, true);
    for (GameObject* o = target.graphic; o; o = o->parent()) {
        if (Button* button = o->getComponent<Button>(); button && button->enabled) {
            target.button = button;
            break;
        }
        if (TouchButton* touch = o->getComponent<TouchButton>(); touch && touch->enabled) {
            target.touch = touch;
            break;
        }
    }
    return target;
}

}  // namespace fk
