#pragma once
// Turns the spinner of a loading overlay, in scaled time.
#include "platform/engine/components.hpp"
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class Loading : public Component {
public:
    static void describe(TypeBuilder<Loading>& t);

    Ref<RectTransform> rectComponent;  // the element that turns
    float rotateSpeed = 200;           // degrees per second; positive is counter-clockwise on screen

    void update() override;
};

}  // namespace fk
