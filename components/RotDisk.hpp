#pragma once
// A puzzle disk that the player turns by dragging up and down on it.
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class RotDisk : public Component {
public:
    static void describe(TypeBuilder<RotDisk>& t);

    enum class RotAxisEnum { X = 0, Y = 1, Z = 2 };
    float sensitivity = 5;
    RotAxisEnum rotAxis = RotAxisEnum::X;

    void update() override;
    // Every frame while the pointer that went down on the disk is held.
    void drag();

private:
    bool grabbed_ = false;
};

}  // namespace fk
