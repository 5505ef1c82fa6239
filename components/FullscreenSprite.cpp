#include "components/FullscreenSprite.hpp"

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

void FullscreenSprite::awake() { fill(); }

void FullscreenSprite::update() {
    if (scaledForWidth_ == 0) return;  // a fault of the content, reported once
    if (engine().screenWidth() != scaledForWidth_ || engine().screenHeight() != scaledForHeight_) fill();
}

void FullscreenSprite::fill() {
    auto* renderer = gameObject().getComponent<SpriteRenderer>();
    if (!renderer) return;
    // A fault of the content leaves the object as it was made.
    const Sprite& sprite = renderer->sprite;
    if (!sprite.valid() || !(sprite.width > 0) || !(sprite.height > 0)) {
        reportMissing("a sprite of some size on the SpriteRenderer");
        return;
    }
    const Camera* camera = engine().mainCamera();
    if (!camera) {
        reportMissing("the main camera (a live camera tagged \"MainCamera\")");
        return;
    }

    scaledForWidth_ = engine().screenWidth();
    scaledForHeight_ = engine().screenHeight();
    gameObject().setLocalScale({1, 1, 1});
    const float w = sprite.width;
    const float h = sprite.height;
    const float H = 2 * camera->orthographicSize;
    const float W = H / static_cast<float>(engine().screenHeight()) * static_cast<float>(engine().screenWidth());
    // The depth scale goes to 0: a flat picture.
    gameObject().setLocalScale({W / w, H / h, 0});
}

FK_REGISTER_COMPONENT(FullscreenSprite);

}  // namespace fk
