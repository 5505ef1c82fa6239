/*
 * Gives the built-in components their behaviour and tells the reflection layer, through
 * describe(), which of their fields it may handle by name. The engine drives them: its frame wakes
 * a component once and then updates it while it is switched on, so the timers here count in
 * update() from the engine's clocks and stand still while a component is off. Geometry goes
 * through the owning object's transform, and camera rays and box raycasts share the Ray type. A
 * click runs from a Button through bindings whose handlers were looked up when the content was
 * read.
 */
#include "platform/engine/components.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

namespace {
// fieldOfView is kept in degrees while std::tan takes radians: half of 60 degrees becomes about
// 0.524.
constexpr float degreesToRadians = 3.14159265358979f / 180.0f;
}

// ---- Camera ----------------------------------------------------------------

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("orthographic", &Camera::orthographic);
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("orthographicSize", &Camera::orthographicSize);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
}

// Width over height of the engine's screen, read afresh on each call so that a resize shows at
// once. A screen without height counts as square instead of dividing by zero.
float Camera::aspect() const {
    const Engine& e = engine();
    return e.screenHeight() > 0 ? static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight()) : 1.0f;
}

// Only the object's position and rotation count here; its scale does not change the view.
Ray Camera::viewportPointToRay(float vx, float vy) const {
    const GameObject& o = gameObject();
    const Quat rotation = o.rotation();
    // From 0..1 across the viewport to -1..1 around its middle: 0.5 becomes 0, 1 becomes 1.
    const float sx = vx * 2 - 1, sy = vy * 2 - 1;
    if (orthographic) {
        // Parallel rays: the viewport point moves the start, not the direction. With
        // orthographicSize 5 and an aspect of 2, the top right corner starts 10 to the right and 5
        // up, on the near plane.
        Vec3 local{sx * orthographicSize * aspect(), sy * orthographicSize, nearClip};
        return {o.position() + rotation * local, rotation * Vec3{0, 0, 1}};
    }
    const float tanHalf = std::tan(fieldOfView * 0.5f * degreesToRadians);
    // A point on the plane one unit ahead. At 60 degrees tanHalf is about 0.577, so the top edge
    // lies at y 0.577. Because z is 1, multiplying by nearClip lands exactly on the near plane;
    // that has to use the vector before it is normalized.
    Vec3 local{sx * tanHalf * aspect(), sy * tanHalf, 1};
    return {o.position() + rotation * (local * nearClip), normalized(rotation * local)};
}

// The reverse of viewportPointToRay: the point is taken into the camera's space, divided by the
// half extents of the view at its depth to give -1..1, then stretched to pixels. On a 1920 by 1080
// screen a point straight ahead at depth 10 gives (960, 540, 10). Points outside the view are not
// clamped, and behind a perspective camera x and y come out mirrored, so check z before using
// them.
Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const GameObject& o = gameObject();
    const Vec3 local = o.rotation().inverse() * (world - o.position());
    const float w = static_cast<float>(engine().screenWidth()), h = static_cast<float>(engine().screenHeight());
    float nx, ny;
    if (orthographic) {
        nx = local.x / (orthographicSize * aspect());
        ny = local.y / orthographicSize;
    } else {
        const float tanHalf = std::tan(fieldOfView * 0.5f * degreesToRadians);
        // Keeps the division finite for a point in the camera's own plane. The returned z is still
        // the true depth.
        const float depth = std::abs(local.z) > 1e-6f ? local.z : 1e-6f;
        nx = local.x / (depth * tanHalf * aspect());
        ny = local.y / (depth * tanHalf);
    }
    return {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h, local.z};
}

FK_REGISTER_COMPONENT(Camera);

// ---- colliders and bodies ----------------------------------------------------

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.field("isTrigger", &BoxCollider::isTrigger);
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
}

void BoxCollider::worldBounds(Vec3& min, Vec3& max) const {
    // The box's centre carried into the world, and its half extents along each world axis.
    const Affine& toWorld = gameObject().localToWorld();
    const Vec3 half = size * 0.5f;
    const Vec3 middle = toWorld.apply(center);
    // Taking absolute values picks, for each world axis, the corner that reaches furthest, without
    // visiting all eight. A unit cube turned 45 degrees about y has an x row of (0.707, 0, 0.707),
    // so it reaches 0.707 along x but still 0.5 along y.
    Vec3 reach;
    for (int i = 0; i < 3; ++i) {
        const Vec3 r = toWorld.row[i];
        reach[i] = std::abs(r.x) * half.x + std::abs(r.y) * half.y + std::abs(r.z) * half.z;
    }
    min = middle - reach;
    max = middle + reach;
}

namespace {
// Distance along a ray to a box in the box's own space, or a negative number.
float slab(Vec3 origin, Vec3 direction, Vec3 min, Vec3 max) {
    // The ray is inside the box where its spans between the three pairs of faces overlap. Starting
    // tNear at 0 cuts off what lies behind the origin: a start inside the box gives 0, and a box
    // wholly behind gives a negative tFar and so a miss. From z = -3 along +z, a box from -0.5 to
    // 0.5 has the span 2.5 to 3.5 and the answer is 2.5.
    float tNear = 0, tFar = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float o = origin[axis], d = direction[axis];
        // Parallel to this pair of faces: the ray is between them for its whole length or never,
        // and dividing by d would blow up.
        if (std::abs(d) < 1e-12f) {
            if (o < min[axis] || o > max[axis]) return -1;
            continue;
        }
        float t1 = (min[axis] - o) / d, t2 = (max[axis] - o) / d;
        // A ray running towards the negative side meets the max face first.
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return -1;
    }
    return tNear;
}
}  // namespace

float BoxCollider::raycast(const Ray& ray, float maxDistance) const {
    // In the box's own space the ray stays a line with the same parameter.
    const Affine& toLocal = gameObject().worldToLocal();
    const Vec3 origin = toLocal.apply(ray.origin);
    // Not normalized again, on purpose: the scale left in the direction keeps t a world distance.
    // With an object scale of 2, a ray from z = -3 becomes origin -1.5 and direction 0.5; the unit
    // box is met at t = (-0.5 + 1.5) / 0.5 = 2, the true distance to its world face at z = -1.
    const Vec3 direction = toLocal.linear(ray.direction);
    const Vec3 half = size * 0.5f;
    const float t = slab(origin, direction, center - half, center + half);
    return t > maxDistance ? -1 : t;
}

FK_REGISTER_COMPONENT(BoxCollider);

// `resting` is left out because it is not content: the physics step sets it anew for the bodies it
// moves.
void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
    t.field("useGravity", &Rigidbody::useGravity);
    t.field("isKinematic", &Rigidbody::isKinematic);
    t.field("velocity", &Rigidbody::velocity);
}

FK_REGISTER_COMPONENT(Rigidbody);

// ---- UI ----------------------------------------------------------------------

void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field("sortOrder", &Canvas::sortOrder);
    t.field("camera", &Canvas::camera);
}

bool Canvas::shownOver(const Camera* viewing) const {
    // A camera object that was never set or no longer exists ties the canvas to nothing, so it
    // shows everywhere. Past this line the object is alive, and a view without a camera does not
    // show the canvas.
    if (!camera.weak().lock()) return true;
    return viewing && camera.get() == &viewing->gameObject();
}
FK_REGISTER_COMPONENT(Canvas);

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
    t.field("anchoredPosition", &RectTransform::anchoredPosition);
    t.field("size", &RectTransform::size);
}
FK_REGISTER_COMPONENT(RectTransform);

void Image::describe(TypeBuilder<Image>& t) {
    t.field("color", &Image::color);
    t.field("sprite", &Image::sprite);
}
FK_REGISTER_COMPONENT(Image);

void Text::describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text);
    t.field("color", &Text::color);
    t.field("fontSize", &Text::fontSize);
}
FK_REGISTER_COMPONENT(Text);

// Does nothing when the target has gone or the binding was never filled in, so a stale binding is
// harmless to press.
void ClickBinding::invoke() const {
    if (Component* component = target.get(); component && handler) handler->call(*component, argument);
}

// A click binding in content:
//   {"target": "Canvas/Menu", "component": "uiscript", "handler": "stage1", "argument": 0}
// "component" may be left out when one component of the target has the handler.
template <>
struct FieldCodec<ClickBinding> {
    // Returns an empty string on success and otherwise the reason in words. `out` is written only
    // once everything has been checked, so a failed read leaves it as it was. Keys may come in any
    // order, which is why the target is searched after the loop.
    static std::string read(const nlohmann::json& j, ClickBinding& out, const LoadContext& ctx) {
        const std::string shape =
            "expected {\"target\": object, \"component\": type, \"handler\": name, \"argument\": whole number}, got ";
        if (!j.is_object()) return shape + describeJson(j);
        std::shared_ptr<GameObject> object;
        std::string componentName, handlerName;
        int32_t argument = 0;
        bool hasArgument = false;
        for (const auto& [key, value] : j.items()) {
            std::string error;
            if (key == "target") error = readObjectRef(value, object, ctx);
            else if (key == "component") error = FieldCodec<std::string>::read(value, componentName, ctx);
            else if (key == "handler") error = FieldCodec<std::string>::read(value, handlerName, ctx);
            else if (key == "argument") {
                error = FieldCodec<int32_t>::read(value, argument, ctx);
                // Remembered apart from the value, so that an argument of 0 written out can be
                // told from none at all.
                hasArgument = true;
            } else
                return shape + describeJson(j);
            if (!error.empty()) return "\"" + key + "\": " + error;
        }
        if (!object) return "\"target\": expected an object name, got none";
        if (handlerName.empty()) return "\"handler\": expected a handler name, got none";
        for (const auto& component : object->components()) {
            // With a type name given, the first component of that type decides, and lacking the
            // handler is an error. Without one, components lacking the handler are passed over and
            // the first that has it wins.
            if (!componentName.empty() && component->type().name != componentName) continue;
            const HandlerInfo* handler = component->type().handler(handlerName);
            if (!handler) {
                if (!componentName.empty())
                    return "\"handler\": expected a handler of " + componentName + ", got \"" + handlerName + "\"";
                continue;
            }
            if (hasArgument && !handler->takesInt)
                return "\"argument\": expected none, handler \"" + handlerName + "\" takes no argument";
            out.target = component->ref<Component>();
            out.handler = handler;
            out.argument = argument;
            return {};
        }
        if (!componentName.empty())
            return "\"component\": expected object \"" + object->path() + "\" to carry a " + componentName;
        return "\"handler\": expected a component of \"" + object->path() + "\" with a handler \"" + handlerName +
               "\", found none";
    }
};

// `staysPressed` is left out: it is set while the game runs and is not part of the content.
void Button::describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
}

namespace {
// Shared by all buttons; set only while click() is running handlers.
Button* buttonClicking = nullptr;
}

Button* Button::clicking() { return buttonClicking; }

bool Button::click() {
    if (!isActiveAndEnabled() || !interactable) return false;
    playSoundOn(&gameObject());  // the tap of the button's canvas
    auto bindings = onClick;  // a handler may change the button
    // Clicks can nest. If a handler of A clicks B, clicking() answers B meanwhile and A again
    // afterwards; resetting to null would lose A.
    Button* outer = buttonClicking;
    buttonClicking = this;
    for (const auto& binding : bindings) binding.invoke();
    buttonClicking = outer;
    return true;
}
FK_REGISTER_COMPONENT(Button);

void Slider::describe(TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("value", &Slider::value);
}

// std::clamp needs its lower bound first, so the ends are sorted: with minValue 10 and maxValue 0,
// setting 12 gives 10.
void Slider::setValue(float v) { value = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue)); }
FK_REGISTER_COMPONENT(Slider);

// ---- audio -------------------------------------------------------------------

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip);
    t.field("clipLength", &AudioSource::clipLength);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("volume", &AudioSource::volume);
    t.field("ignorePause", &AudioSource::ignorePause);
}

void AudioSource::awake() {
    if (playOnAwake) play();
}

// Game sounds play in scaled time and stand still while the game is paused;
// the interface's sounds play in real time.
void AudioSource::update() {
    if (!playing_) return;
    playTime_ += ignorePause ? engine().unscaledDeltaTime() : engine().deltaTime();
    if (clipLength > 0 && playTime_ >= clipLength) {
        // The overrun is carried into the next round, so a loop keeps time: a 2 second clip at 2.1
        // goes on from 0.1. A clip that ends without looping keeps its last playTime_; only stop()
        // and play() set it back.
        if (loop) playTime_ = std::fmod(playTime_, clipLength);
        else playing_ = false;
    }
}

void AudioSource::play() {
    playing_ = true;
    playTime_ = 0;
    ++playCount_;
}

void AudioSource::stop() {
    playing_ = false;
    playTime_ = 0;
}

// playing_ itself survives being switched off, and since update() is not called meanwhile, the
// sound goes on from where it stood when the source returns.
bool AudioSource::isPlaying() const { return playing_ && isActiveAndEnabled(); }

void playSoundOn(GameObject* object) {
    for (; object; object = object->parent())
        if (auto* source = object->getComponent<AudioSource>()) {
            source->play();
            return;
        }
}
FK_REGISTER_COMPONENT(AudioSource);

// ---- animation and effects -----------------------------------------------------

void Animator::describe(TypeBuilder<Animator>& t) {
    t.field("states", &Animator::states);
    t.field("defaultState", &Animator::defaultState);
}

void Animator::awake() {
    // Set before the early return below, so that the first update in the next frame does not look
    // like a comeback.
    lastFrame_ = engine().frameCount();
    // play() was called before the animator woke; the default state must not replace it.
    if (!current_.empty()) return;
    current_ = defaultState;
    startedAt_ = engine().time();
}

void Animator::update() {
    const uint64_t frame = engine().frameCount();
    // Updates in unbroken succession are one frame apart. Last stepped in frame 100 and now in 150
    // means the animator was off in between, so its state begins again.
    if (frame != lastFrame_ + 1) startedAt_ = engine().time();
    lastFrame_ = frame;
}

// Playing the current state again restarts it and counts as a new play. The default state taken in
// awake() is neither checked against the list nor counted.
void Animator::play(const std::string& state) {
    if (!states.empty() && std::find(states.begin(), states.end(), state) == states.end()) {
        engine().log().warn("Animator on \"" + gameObject().path() + "\" has no state \"" + state + "\"");
        return;
    }
    current_ = state;
    ++playCount_;
    startedAt_ = engine().time();
}
FK_REGISTER_COMPONENT(Animator);

void Mist::describe(TypeBuilder<Mist>& t) {
    t.field("height", &Mist::height);
    t.field("density", &Mist::density);
    t.field("color", &Mist::color);
}
FK_REGISTER_COMPONENT(Mist);

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.field("duration", &ParticleSystem::duration);
    t.field("loop", &ParticleSystem::loop);
}

void ParticleSystem::awake() {
    if (playOnAwake) play();
}

void ParticleSystem::update() {
    // A looping system never ages, so it plays on without end; the others run in scaled time and
    // wait while the game is paused.
    if (!playing_ || loop) return;
    age_ += engine().deltaTime();
    if (age_ >= duration) playing_ = false;
}

void ParticleSystem::play() {
    playing_ = true;
    age_ = 0;
    ++playCount_;
}
FK_REGISTER_COMPONENT(ParticleSystem);

void SpriteRenderer::describe(TypeBuilder<SpriteRenderer>& t) {
    t.field("sprite", &SpriteRenderer::sprite);
    t.field("color", &SpriteRenderer::color);
}
bool SpriteRenderer::bounds(Vec3& min, Vec3& max) const {
    // min and max are left untouched when there is no sprite.
    if (!sprite.valid()) return false;
    const GameObject& o = gameObject();
    const float hx = sprite.width * 0.5f, hy = sprite.height * 0.5f;
    const Vec3 corners[4] = {{-hx, -hy, 0}, {hx, -hy, 0}, {-hx, hy, 0}, {hx, hy, 0}};
    for (int i = 0; i < 4; ++i) {
        const Vec3 p = o.transformPoint(corners[i]);
        // The first corner starts both bounds, and the others widen them. A sprite 2 wide and 1
        // high, unturned and unscaled at the origin, gives (-1, -0.5, 0) to (1, 0.5, 0).
        if (i == 0) {
            min = max = p;
            continue;
        }
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    return true;
}
FK_REGISTER_COMPONENT(SpriteRenderer);

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh);
    t.field("material", &MeshRenderer::material);
    t.field("color", &MeshRenderer::color);
}
FK_REGISTER_COMPONENT(MeshRenderer);

void Light::describe(TypeBuilder<Light>& t) {
    // The names follow the order of the enumerators in Light::Kind; change the two together.
    t.enumField("kind", &Light::kind, {"Directional", "Point", "Spot"});
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    t.field("range", &Light::range);
    t.field("spotAngle", &Light::spotAngle);
}
FK_REGISTER_COMPONENT(Light);

}  // namespace fk
