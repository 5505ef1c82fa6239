#pragma once
// The camera-flight cutscene: eight cameras take turns, the live one flies
// or turns, a relay of seven objects passes one "on" along, two pictures
// come and go, and after 28 s the main menu takes over.
#include <string_view>
#include <vector>

#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/sequence.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class cutscene1 : public Component {
public:
    static void describe(TypeBuilder<cutscene1>& t);

    std::vector<Ref<GameObject>> enemy;  // the relay, elements 0 to 6

    void start() override;

private:
    Sequence delay();

    // Scene objects are found by name at every use; a missing one is
    // reported once and its actions skipped.
    GameObject* named(std::string_view name);
    void setCamera(std::string_view name, bool live);
    void switchCamera(std::string_view from, std::string_view to);
    void setPicture(std::string_view name, bool shown);
    void setRelay(std::size_t index, bool on);
    void moveLocalX(std::string_view name, float x, float duration);
    void moveLocalZ(std::string_view name, float z, float duration);
    void moveLocal(std::string_view name, Vec3 target, float duration);
    void turn(std::string_view name, Vec3 euler, float duration, float delay = 0);
};

}  // namespace fk
