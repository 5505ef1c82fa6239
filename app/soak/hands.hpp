#pragma once
// What every part of the soak's player shares: the engine it plays, the clock
// in frames, the seeded dice, the digest of what it does, and the finger on
// the look area.
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/soak/report.hpp"
#include "platform/engine/engine.hpp"

namespace fk {

class FirstPersonController;

class Hands {
public:
    Hands(Engine& engine, SoakReport& report) : engine_(&engine), report_(report) {}

    Engine& engine() const { return *engine_; }
    // The game started again: the hands play the new engine.
    void rebind(Engine& engine) { engine_ = &engine; }
    SoakReport& report() const { return report_; }

    uint64_t frame() const { return report_.frames; }
    uint64_t framesFor(float seconds) const;
    // A frame between `minSeconds` and `maxSeconds` from now.
    uint64_t soon(float minSeconds, float maxSeconds);
    float random() { return engine_->random().value(); }
    int pick(int count) { return engine_->random().range(0, count); }
    // An index into `weights`, chosen by them.
    int weighted(const std::vector<float>& weights);

    void note(std::string_view what) { noteAction(report_, what); }

    // The first-person body the player walks, if the scene has one with an eye.
    FirstPersonController* walker() const;

    void holdLook();
    void releaseLook();

private:
    Engine* engine_;
    SoakReport& report_;
    bool lookHeld_ = false;  // the soak holds the look area
};

// Where the player turns to: a collider's centre, or the object's position.
Vec3 centreOf(const GameObject& object);
// An angle brought into -180 ... 180 degrees.
float wrapDegrees(float degrees);
constexpr float radiansToDegrees = 57.2957795f;

}  // namespace fk
