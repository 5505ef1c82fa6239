#pragma once
// Footsteps: each stride its object walks, a step is heard. With a `source`
// (a monster's heavy tread) that source plays; without one, the floor under
// the object decides: the audio source of the floor's own object plays, so
// boards, tiles and stone each sound their own way. Standing, turning on the
// spot or a frozen game make no steps; a jump of more than a few strides in
// one frame is a move of the scene, not a walk.
#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class AudioSource;

class Footsteps : public Component {
public:
    static void describe(TypeBuilder<Footsteps>& t);

    float stride = 1.4f;  // units walked between two steps
    Ref<AudioSource> source;

    void start() override;
    void update() override;
    int steps() const { return steps_; }

private:
    void step();

    Vec3 last_{};
    float walked_ = 0;
    int steps_ = 0;
    bool stepped_ = false;
};

}  // namespace fk
