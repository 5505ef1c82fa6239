#pragma once
// The key marker: an icon over the key the player has to find, with the
// distance to it in whole units, shown while the key is in front of the camera.
#include <vector>

#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Camera;
class Image;
class Text;

class waypointt : public Component {
public:
    static void describe(TypeBuilder<waypointt>& t);

private:
    Ref<Image> iconimg;       // the icon, on the marker's own object
    Ref<Text> distancetext;   // the distance read-out, on the object or below it

public:
    Ref<GameObject> player;
    std::vector<Ref<GameObject>> keys;  // the keys of levels 1 ... 5

private:
    Ref<GameObject> target;  // the key followed; empty when no level is chosen

public:
    Ref<Camera> cam;
    float closeEnoughdistance = 0;

    void start() override;
    void update() override;

    // The key being followed, or null.
    GameObject* followed() const { return target.get(); }

private:
    void Getdistance();
    void checkonscreen();
    void toggleui(bool _value);
};

// Half-way cases go to the even neighbour: 2.5 -> 2, 3.5 -> 4.
double roundHalfToEven(double value);

}  // namespace fk
