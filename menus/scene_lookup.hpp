#pragma once
// Lookups by name for the menus: the object named, live in the active scene,
// or null with the miss logged once for the asking component.
#include <string>
#include <string_view>

#include "platform/engine/engine.hpp"

namespace fk::menus {

inline GameObject* findLive(Component& asking, std::string_view name) {
    GameObject* found = asking.engine().find(name);
    if (!found) asking.reportMissing("live scene object \"" + std::string(name) + "\"");
    return found;
}

// The component of type T on `object`, or null with the miss logged once.
template <class T>
T* componentOf(Component& asking, GameObject* object, std::string_view what) {
    if (!object) return nullptr;
    T* found = object->getComponent<T>();
    if (!found) asking.reportMissing(std::string(what) + " on \"" + object->path() + "\"");
    return found;
}

}  // namespace fk::menus
