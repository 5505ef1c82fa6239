/*
 * Searches the active scene's components for one that also implements LevelObjectives, using
 * dynamic_cast because that interface is not a Component.
 */
#include "platform/level_objectives.hpp"

#include "platform/engine.hpp"

namespace fk {

const LevelObjectives* findLevelObjectives(Engine& engine) {
    if (!engine.hasScene()) return nullptr;
    for (Component* component : engine.scene().findAll<Component>())
        if (const auto* objectives = dynamic_cast<const LevelObjectives*>(component)) return objectives;
    return nullptr;
}

}  // namespace fk
