#pragma once
// Keeps its object alive across scene loads; every later copy of it removes
// its own object as soon as it wakes.
#include "platform/engine/object.hpp"

namespace fk {

class Empty : public Component {
public:
    // The surviving instance.
    static Ref<Empty> Instance;

    void awake() override;
};

}  // namespace fk
