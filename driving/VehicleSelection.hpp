#pragma once
// The vehicle showroom: browse the vehicles one at a time, see their bars and
// price, buy the priced ones with the stored score and drive off with the one
// on show. Vehicle 0 is free; vehicles 1 to 3 stay bought through stored flags.
#include <cstdint>
#include <vector>

#include "platform/engine/components.hpp"
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class VehicleSelection : public Component {
public:
    static void describe(TypeBuilder<VehicleSelection>& t);

    static Ref<VehicleSelection> Instance;

    std::vector<Ref<GameObject>> GOList;  // the vehicles, one per index
    int32_t _currentID = 0;
    Ref<GameObject> handle;
    Ref<GameObject> topspeed;
    Ref<GameObject> accelration;
    Ref<Slider> hand;
    Ref<Slider> top;
    Ref<Slider> accel;
    Ref<GameObject> GOLocationSpot;
    Ref<Text> totalCash;
    Ref<Text> handling;
    Ref<Text> suspension;
    Ref<Text> topSpeed;
    Ref<Text> price;
    int32_t totalEarning = 0;
    Ref<GameObject> lockedInfo;
    std::vector<Ref<GameObject>> lockedBuses;  // [0]: the lock overlay
    int32_t bus1Price = 0;
    int32_t bus2Price = 0;
    int32_t bus3Price = 0;
    int32_t bus4Price = 0;
    int32_t bus5price = 0;
    Ref<GameObject> car1spec;
    Ref<GameObject> car2spec;
    Ref<GameObject> car3spec;
    Ref<GameObject> diaBusLocked;  // the locked dialog
    bool isBusLocked = false;      // the locked dialog is open
    bool isPlayTrue = false;
    bool isVehicleLocked = false;  // the vehicle on show is locked

    void awake() override;
    void start() override;
    void update() override;

    // Buttons.
    void Show_Next();
    void Show_Previous();
    void UnlockButton();
    void Play();
    void BackButton();
    void ButtonOK();
    void UiManager(int32_t n);

    void ShowID(int32_t ID);
    void ShowNext();
    void ShowPrevious();
    void setLocks();
    void unlockFunction();

private:
    void setOverlay(bool shown);
};

}  // namespace fk
