/*
 * Eases object transforms from a captured start to a fixed end. The public calls go through add(),
 * which stamps each tween with now_; advance() then runs apply() on it until it ends or its target
 * is gone. Progress comes from now_ and not from summed frame steps, so setNow() must come before
 * advance() in a frame. Targets are held weakly, so a tween keeps no object alive.
 */
#include "platform/engine/tween.hpp"

#include <algorithm>

#include "platform/engine/object.hpp"

namespace fk {

float defaultEase(float t) {
    // Ease-out quadratic: fast start, gentle arrival.
    return 1.0f - (1.0f - t) * (1.0f - t);
}

void Tweens::add(GameObject& object, Kind kind, int axis, Vec3 to, float duration, float delay) {
    Tween t;
    t.target = object.weak_from_this();
    t.kind = kind;
    t.axis = axis;
    t.to = to;
    if (kind == Kind::LocalRotation || kind == Kind::Rotation) t.toRotation = Quat::euler(to);
    // A negative time counts as zero, and a zero duration jumps to the end in the first step after
    // the delay.
    t.duration = std::max(duration, 0.0f);
    t.delay = std::max(delay, 0.0f);
    t.createdAt = now_;
    tweens_.push_back(t);
}

void Tweens::move(GameObject& o, Vec3 to, float d, float delay) { add(o, Kind::Position, 0, to, d, delay); }
void Tweens::moveLocal(GameObject& o, Vec3 to, float d, float delay) { add(o, Kind::LocalPosition, 0, to, d, delay); }
void Tweens::moveLocalAxis(GameObject& o, int axis, float v, float d, float delay) {
    Vec3 to{};
    to[std::clamp(axis, 0, 2)] = v;
    add(o, Kind::LocalAxis, std::clamp(axis, 0, 2), to, d, delay);
}
void Tweens::rotateLocal(GameObject& o, Vec3 e, float d, float delay) { add(o, Kind::LocalRotation, 0, e, d, delay); }
void Tweens::rotate(GameObject& o, Vec3 e, float d, float delay) { add(o, Kind::Rotation, 0, e, d, delay); }
void Tweens::scale(GameObject& o, Vec3 to, float d, float delay) { add(o, Kind::Scale, 0, to, d, delay); }

// Returns true once the tween has reached its end.
bool Tweens::apply(Tween& t, GameObject& o, double now) {
    double elapsed = now - t.createdAt - t.delay;
    if (elapsed < -1e-6) return false;
    // The start value is read this late so that a tween delayed until an earlier one ends carries
    // on from where that one left the object.
    if (!t.started) {
        t.started = true;
        switch (t.kind) {
            case Kind::Position: t.from = o.position(); break;
            case Kind::LocalPosition: t.from = o.localPosition(); break;
            case Kind::LocalAxis: t.from = o.localPosition(); break;
            case Kind::LocalRotation: t.fromRotation = o.localRotation(); break;
            case Kind::Rotation: t.fromRotation = o.rotation(); break;
            case Kind::Scale: t.from = o.localScale(); break;
        }
    }
    float progress = t.duration <= 0 ? 1.0f : static_cast<float>(std::clamp(elapsed / t.duration, 0.0, 1.0));
    // Absorbs rounding in the time sums, so the last step lands on the end value and not just
    // short of it.
    if (t.duration > 0 && elapsed >= t.duration - 1e-6) progress = 1.0f;
    float eased = progress >= 1.0f ? 1.0f : defaultEase(progress);
    switch (t.kind) {
        case Kind::Position: o.setPosition(lerp(t.from, t.to, eased)); break;
        case Kind::LocalPosition: o.setLocalPosition(lerp(t.from, t.to, eased)); break;
        case Kind::LocalAxis: {
            // Reads the position afresh and changes one coordinate, so tweens of x and y can run
            // on the same object together.
            Vec3 p = o.localPosition();
            p[t.axis] = t.from[t.axis] + (t.to[t.axis] - t.from[t.axis]) * eased;
            o.setLocalPosition(p);
            break;
        }
        case Kind::LocalRotation: o.setLocalRotation(slerp(t.fromRotation, t.toRotation, eased)); break;
        case Kind::Rotation: o.setRotation(slerp(t.fromRotation, t.toRotation, eased)); break;
        case Kind::Scale: o.setLocalScale(lerp(t.from, t.to, eased)); break;
    }
    return progress >= 1.0f;
}

void Tweens::advance() {
    // Tweens created while we walk count from this frame and start next frame.
    std::size_t count = tweens_.size();
    // Survivors slide down over finished tweens: of A, B, C with B done, C moves to slot 1 and
    // slot 2 is erased.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Tween& t = tweens_[i];
        auto object = t.target.lock();
        bool done = !object || object->destroyed() || apply(t, *object, now_);
        if (!done) {
            if (kept != i) tweens_[kept] = tweens_[i];
            ++kept;
        }
    }
    // Stops at count, so tweens appended during the walk are kept.
    tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(kept),
                  tweens_.begin() + static_cast<std::ptrdiff_t>(count));
}

void Tweens::dropOrphans() {
    std::erase_if(tweens_, [](const Tween& t) {
        auto o = t.target.lock();
        return !o || o->destroyed();
    });
}

}  // namespace fk
