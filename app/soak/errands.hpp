#pragma once
// Errands: walking through a house by its waypoints to something sought (a
// key, a tool, a lock, the treasure box), looking at a lock on a door that
// holds the way up so that its prompt comes up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/soak/hands.hpp"

namespace fk {

class WaypointGraph;

// Whether the player hunts for the object: a key, the treasure box or a tool.
bool isSought(const GameObject& object);
// The house's waypoints, if the scene has them.
WaypointGraph* houseGraph(Scene& scene);

class Errand {
public:
    // Starts for one of the live sought objects, mostly the level's key, tool
    // or box and now and then a lock. False when there is none or no way to it.
    bool start(Hands& hands);
    bool on() const { return !way_.empty(); }

    // One frame of the errand: the object it went for when this frame reached
    // it. Given up or reached, the errand is over.
    GameObject* walk(Hands& hands);

    // Stops the joystick; false when there was no errand to stop.
    bool stop(Hands& hands);

private:
    bool startFor(Hands& hands, GameObject& target);

    Ref<GameObject> target_;
    std::vector<Vec3> way_;    // the waypoints still to reach, in walking order
    std::size_t leg_ = 0;
    uint64_t until_ = 0;       // given up then
    float best_ = 0;           // the nearest the player came to the waypoint ahead
    uint64_t gain_ = 0;        // the frame of that
};

}  // namespace fk
