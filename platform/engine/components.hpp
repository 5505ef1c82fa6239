#pragma once
// The engine's own components: cameras, colliders and bodies, UI elements,
// audio, animation, particles and renderers. A renderer will draw from the
// same fields; the headless engine keeps the state the game reads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;
struct HandlerInfo;

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

class Camera : public Component {
public:
    static void describe(TypeBuilder<Camera>& t);

    bool orthographic = false;
    float fieldOfView = 60;  // vertical, degrees
    float orthographicSize = 5;  // half the visible height, world units
    float nearClip = 0.3f;
    float farClip = 1000;

    // Viewport (0,0) is the bottom left, (1,1) the top right. A perspective
    // ray starts on the near plane.
    Ray viewportPointToRay(float vx, float vy) const;
    // Pixels from the bottom left; z is the depth in front of the camera
    // (negative behind it).
    Vec3 worldToScreenPoint(Vec3 world) const;
    float aspect() const;
};

class Collider : public Component {
public:
    bool isTrigger = false;
};

class BoxCollider : public Collider {
public:
    static void describe(TypeBuilder<BoxCollider>& t);

    // Content, like isTrigger: the scene's collider index reads them when the
    // collider is indexed (after colliders came or went) and `center` and
    // `size` again whenever its object moves. Whether it is enabled may change at any time.
    Vec3 center{};
    Vec3 size{1, 1, 1};

    // Corners of the box in the world, as an axis-aligned bound.
    void worldBounds(Vec3& min, Vec3& max) const;
    // Distance along the ray to this box (0 when the ray starts inside it),
    // or a negative number when the ray misses it within maxDistance.
    float raycast(const Ray& ray, float maxDistance) const;
};

class Rigidbody : public Component {
public:
    static void describe(TypeBuilder<Rigidbody>& t);

    bool useGravity = true;
    bool isKinematic = false;
    Vec3 velocity{};
    bool resting = false;
};

class Canvas : public Component {
public:
    static void describe(TypeBuilder<Canvas>& t);
    int sortOrder = 0;
    // A canvas that belongs to one camera's view (the player's read-outs over
    // the eyes they see through) shows only while the view is drawn from that
    // camera's object; a canvas bound to none shows over any view.
    Ref<GameObject> camera;
    bool shownOver(const Camera* viewing) const;
};

// Where a UI element sits on its canvas, in canvas pixels from the bottom
// left; turning and scaling use the object's transform.
class RectTransform : public Component {
public:
    static void describe(TypeBuilder<RectTransform>& t);
    Vec3 anchoredPosition{};
    Vec3 size{100, 100, 0};
};

class Image : public Component {
public:
    static void describe(TypeBuilder<Image>& t);
    Color color{};
    Sprite sprite;
};

class Text : public Component {
public:
    static void describe(TypeBuilder<Text>& t);
    std::string text;
    Color color{};
    int fontSize = 24;
};

// A click binding: a handler of a component, with one integer argument where
// the handler takes one.
struct ClickBinding {
    Ref<Component> target;
    const HandlerInfo* handler = nullptr;
    int32_t argument = 0;
    void invoke() const;
};

class Button : public Component {
public:
    static void describe(TypeBuilder<Button>& t);
    bool interactable = true;
    std::vector<ClickBinding> onClick;

    // A press as a player makes it: only a live, enabled, interactable button
    // calls its handlers. Returns whether it did.
    bool click();
    // The button whose handlers are running now, or null.
    static Button* clicking();
    // Drawn pressed from now until its scene goes: a press whose answer
    // comes later (a scene loaded after a wait) shows that it counted.
    bool staysPressed = false;
};

class Slider : public Component {
public:
    static void describe(TypeBuilder<Slider>& t);
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    void setValue(float v);
};

class AudioSource : public Component {
public:
    static void describe(TypeBuilder<AudioSource>& t);
    std::string clip;
    float clipLength = 0;  // seconds; 0 = unknown, plays until stopped
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1;
    // A sound of the interface: it plays on while the game is paused (time
    // scale 0); every other sound pauses with the game.
    bool ignorePause = false;

    void awake() override;
    void update() override;
    void play();  // from the start
    void stop();
    // A disabled source or one on a dead object makes no sound.
    bool isPlaying() const;
    float playTime() const { return playTime_; }
    // Counts the plays from the start, so a listener hears a restart.
    int playCount() const { return playCount_; }

private:
    bool playing_ = false;
    float playTime_ = 0;
    int playCount_ = 0;
};

// Plays the audio source of an object, or of the nearest of its parents that
// has one: how a door, a button, a footfall or a falling lock is heard, the
// content choosing the sound. Nothing happens without a source.
void playSoundOn(GameObject* object);

class Animator : public Component {
public:
    static void describe(TypeBuilder<Animator>& t);
    std::vector<std::string> states;  // empty: any state name is accepted
    std::string defaultState;

    void awake() override;
    void update() override;
    // Plays a state at once; an unknown state is logged and ignored.
    void play(const std::string& state);
    const std::string& currentState() const { return current_; }
    int playCount() const { return playCount_; }
    // The scaled game time at which the current state began, for whoever
    // shows the motion (a renderer draws the state's pose that much later).
    // An animator that was off (disabled, or on an inactive object) starts
    // its state again when it comes back: a chest's lid opens from closed
    // when its animator is switched on.
    double stateStartedAt() const { return startedAt_; }
    // Where the animated thing is looking (a point in the world), for whoever
    // shows it to turn its head there; nothing when it looks where it goes.
    void lookAt(Vec3 point) {
        looking_ = true;
        lookTarget_ = point;
    }
    void lookAhead() { looking_ = false; }
    bool looking() const { return looking_; }
    Vec3 lookTarget() const { return lookTarget_; }

private:
    std::string current_;
    bool looking_ = false;
    Vec3 lookTarget_{};
    int playCount_ = 0;
    double startedAt_ = 0;
    uint64_t lastFrame_ = 0;  // the last frame it was stepped in (or woke)
};

class ParticleSystem : public Component {
public:
    static void describe(TypeBuilder<ParticleSystem>& t);
    bool playOnAwake = false;
    float duration = 1;
    bool loop = false;

    void awake() override;
    void update() override;
    void play();
    bool isPlaying() const { return playing_ && isActiveAndEnabled(); }
    int playCount() const { return playCount_; }

private:
    bool playing_ = false;
    float age_ = 0;
    int playCount_ = 0;
};

// A mist lying on the floor of a scene: thickest on the boards, thinning to
// nothing at `height` metres, drifting slowly. The first enabled one counts.
class Mist : public Component {
public:
    static void describe(TypeBuilder<Mist>& t);
    float height = 0.5f;    // metres above y = 0 where it thins to nothing
    float density = 0.35f;  // per metre of the way through it, at the floor
    Color color{0.55f, 0.6f, 0.7f, 1};
};

class SpriteRenderer : public Component {
public:
    static void describe(TypeBuilder<SpriteRenderer>& t);
    Sprite sprite;
    Color color{};

    // The drawn sprite's corners in the world (centred on the object, facing
    // along its z axis), as an axis-aligned bound; false without a sprite.
    bool bounds(Vec3& min, Vec3& max) const;
};

class MeshRenderer : public Component {
public:
    static void describe(TypeBuilder<MeshRenderer>& t);
    std::string mesh = "cube";
    std::string material;
    Color color{};
};

class Light : public Component {
public:
    static void describe(TypeBuilder<Light>& t);
    enum class Kind { Directional, Point, Spot };
    Kind kind = Kind::Point;
    Color color{};
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
};

}  // namespace fk
