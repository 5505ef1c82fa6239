#pragma once
// Where the interaction kit asks the running level which objectives are done.
// The level's controller implements it; the kit finds it in the active scene,
// so neither needs to know the other's type.
namespace fk {

class Engine;

class LevelObjectives {
public:
    virtual ~LevelObjectives() = default;
    // Whether the objective of level position `position` (1 ... 5) is done.
    virtual bool objectiveDone(int position) const = 0;
};

// The live, enabled component of the active scene that implements it, or null.
const LevelObjectives* findLevelObjectives(Engine& engine);

}  // namespace fk
