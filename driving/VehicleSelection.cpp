/*
 * Runs a showroom in which one entry of GOList is active at a time. start hides the vehicles and
 * shows index 0; from then on the arrow keys and the browse buttons both go through ShowNext and
 * ShowPrevious, which move _currentID, work out the lock and store the choice. update redraws
 * bars, price and score from _currentID and totalEarning each frame. isVehicleLocked makes Play
 * open the dialog instead of loading the next scene, and isBusLocked halts update and browsing
 * while it is set.
 */
#include "driving/VehicleSelection.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/services/localization.hpp"
#include "state/keys.hpp"

namespace fk {

namespace {

// The bars of each vehicle on display: top speed, handling, acceleration.
struct Bars {
    float topSpeed, handling, acceleration;
};
// Indexed by vehicle, so the range check in UiManager must match the number of rows. Vehicle 1,
// for example, shows top speed 40, handling 60 and acceleration 70.
constexpr std::array<Bars, 5> bars = {{{30, 30, 40}, {40, 60, 70}, {70, 80, 50}, {80, 90, 60}, {80, 90, 60}}};

// Vehicles 1 to 3 are the ones bought with score.
bool isPriced(int32_t id) { return id >= 1 && id <= 3; }

}  // namespace

Ref<VehicleSelection> VehicleSelection::Instance;

// Scene files name fields and handlers by these strings, so spellings such as accelration and
// bus5price must stay as the scenes have them. hand, top and accel are listed too, but start
// overwrites them with the sliders it finds.
void VehicleSelection::describe(TypeBuilder<VehicleSelection>& t) {
    t.field("GOList", &VehicleSelection::GOList);
    t.field("_currentID", &VehicleSelection::_currentID);
    t.field("handle", &VehicleSelection::handle);
    t.field("topspeed", &VehicleSelection::topspeed);
    t.field("accelration", &VehicleSelection::accelration);
    t.field("hand", &VehicleSelection::hand);
    t.field("top", &VehicleSelection::top);
    t.field("accel", &VehicleSelection::accel);
    t.field("GOLocationSpot", &VehicleSelection::GOLocationSpot);
    t.field("totalCash", &VehicleSelection::totalCash);
    t.field("handling", &VehicleSelection::handling);
    t.field("suspension", &VehicleSelection::suspension);
    t.field("topSpeed", &VehicleSelection::topSpeed);
    t.field("price", &VehicleSelection::price);
    t.field("totalEarning", &VehicleSelection::totalEarning);
    t.field("lockedInfo", &VehicleSelection::lockedInfo);
    t.field("lockedBuses", &VehicleSelection::lockedBuses);
    t.field("bus1Price", &VehicleSelection::bus1Price);
    t.field("bus2Price", &VehicleSelection::bus2Price);
    t.field("bus3Price", &VehicleSelection::bus3Price);
    t.field("bus4Price", &VehicleSelection::bus4Price);
    t.field("bus5price", &VehicleSelection::bus5price);
    t.field("car1spec", &VehicleSelection::car1spec);
    t.field("car2spec", &VehicleSelection::car2spec);
    t.field("car3spec", &VehicleSelection::car3spec);
    t.field("diaBusLocked", &VehicleSelection::diaBusLocked);
    t.field("isBusLocked", &VehicleSelection::isBusLocked);
    t.field("isPlayTrue", &VehicleSelection::isPlayTrue);
    t.field("isVehicleLocked", &VehicleSelection::isVehicleLocked);
    t.handler("Show_Next", &VehicleSelection::Show_Next);
    t.handler("Show_Previous", &VehicleSelection::Show_Previous);
    t.handler("UnlockButton", &VehicleSelection::UnlockButton);
    t.handler("Play", &VehicleSelection::Play);
    t.handler("BackButton", &VehicleSelection::BackButton);
    t.handler("ButtonOK", &VehicleSelection::ButtonOK);
    t.handler("UiManager", &VehicleSelection::UiManager);
}

void VehicleSelection::awake() {
    if (!Instance) Instance = ref<VehicleSelection>();
}

void VehicleSelection::start() {
    // Reports an unset holder and a holder without a Slider differently; both give an empty
    // reference, which UiManager checks before use.
    auto sliderOf = [this](const Ref<GameObject>& holder, const char* name) -> Ref<Slider> {
        if (!holder) {
            reportMissing(name);
            return {};
        }
        Ref<Slider> slider = holder->getRef<Slider>();
        if (!slider) reportMissing(std::string("the Slider on ") + name);
        return slider;
    };
    hand = sliderOf(handle, "handle");
    accel = sliderOf(accelration, "accelration");
    top = sliderOf(topspeed, "topspeed");
    isVehicleLocked = false;
    PreferenceStore& prefs = engine().prefs();
    totalEarning = prefs.getInt(keys::totalScore);
    prefs.setInt(keys::SelectedTruck, 0);
    _currentID = 0;
    if (!GOLocationSpot) GOLocationSpot = gameObject().ref();
    // ShowID hides only the vehicle at _currentID, so all of them are switched off first.
    for (const auto& vehicle : GOList)
        if (vehicle) vehicle->setActive(false);
    ShowID(0);
}

void VehicleSelection::update() {
    if (isBusLocked) return;
    // Runs before the arrow keys are read, so bars and price follow a key press one frame later.
    UiManager(_currentID);
    if (totalCash) totalCash->text = std::to_string(totalEarning);
    else reportMissing("totalCash");
    const Input& input = engine().input();
    if (input.down("RightArrow")) ShowNext();
    if (input.down("LeftArrow")) ShowPrevious();
}

// ---- buttons ---------------------------------------------------------------------

void VehicleSelection::Show_Next() { ShowNext(); }

void VehicleSelection::Show_Previous() { ShowPrevious(); }

void VehicleSelection::UnlockButton() { unlockFunction(); }

void VehicleSelection::Play() {
    if (isVehicleLocked) {
        if (diaBusLocked) diaBusLocked->setActive(true);
        else reportMissing("diaBusLocked");
        isBusLocked = true;
        return;
    }
    // The choice is already in the preferences, written by start or by the last browse step, so
    // only the next scene in build order has to be loaded.
    engine().loadScene(engine().activeBuildIndex() + 1);
}

void VehicleSelection::BackButton() { engine().loadScene(engine().activeBuildIndex() - 1); }

void VehicleSelection::ButtonOK() {
    if (diaBusLocked) diaBusLocked->setActive(false);
    else reportMissing("diaBusLocked");
    isBusLocked = false;
}

void VehicleSelection::UiManager(int32_t n) {
    // Keeps n inside the five rows of bars; for any other index the bars and price stay as they
    // were.
    if (n < 0 || n > 4) return;
    const Bars& row = bars[static_cast<std::size_t>(n)];
    if (top) top->setValue(row.topSpeed);
    else reportMissing("top");
    if (hand) hand->setValue(row.handling);
    else reportMissing("hand");
    if (accel) accel->setValue(row.acceleration);
    else reportMissing("accel");
    if (n == 0) {
        if (car1spec) car1spec->setActive(true);
        else reportMissing("car1spec");
    }
    static const std::string free = "Free";
    // The price fields count from 1 and the vehicles from 0: index 1 shows bus2Price, index 3
    // shows bus4Price. unlockFunction repeats this mapping for indices 1 to 3, and the two must
    // agree or the price charged differs from the one shown.
    const std::string shown = n == 0   ? engine().localization().text(free)
                              : n == 1 ? std::to_string(bus2Price)
                              : n == 2 ? std::to_string(bus3Price)
                              : n == 3 ? std::to_string(bus4Price)
                                       : std::to_string(bus5price);
    if (price) price->text = shown;
    else reportMissing("price");
}

// ---- browsing and locks ------------------------------------------------------------

void VehicleSelection::ShowID(int32_t ID) {
    const auto count = static_cast<int32_t>(GOList.size());
    if (count == 0) {
        reportMissing("GOList (it holds no vehicle)");
        return;
    }
    // Browsing wraps at both ends: with five vehicles, 5 from ShowNext becomes 0 and -1 from
    // ShowPrevious becomes 4.
    if (ID == count) ID = 0;
    else if (ID < 0) ID = count - 1;
    if (ID > count - 1) return;  // only a shown vehicle's neighbours come here, never farther ones
    // The old vehicle goes off before the new one comes on. With a single vehicle both are index
    // 0, and the reverse order would leave it hidden.
    if (_currentID >= 0 && _currentID < count) {
        if (const auto& shown = GOList[static_cast<std::size_t>(_currentID)]) shown->setActive(false);
        else reportMissing("GOList[" + std::to_string(_currentID) + "]");
    }
    _currentID = ID;
    if (const auto& next = GOList[static_cast<std::size_t>(ID)]) next->setActive(true);
    else reportMissing("GOList[" + std::to_string(ID) + "]");
    engine().log().write(std::to_string(ID));
}

void VehicleSelection::ShowNext() {
    if (isBusLocked) return;
    // ShowID has to come first: it moves _currentID, which setLocks and the stored choice then
    // read.
    ShowID(_currentID + 1);
    setLocks();
    engine().prefs().setInt(keys::SelectedTruck, _currentID);
}

void VehicleSelection::ShowPrevious() {
    if (isBusLocked) return;
    setLocks();
    ShowID(_currentID - 1);
    setLocks();
    engine().prefs().setInt(keys::SelectedTruck, _currentID);
}

void VehicleSelection::setLocks() {
    engine().log().write("currnt id = " + std::to_string(_currentID));
    if (_currentID == 0) {
        setOverlay(false);
        isVehicleLocked = false;
        return;
    }
    // From index 4 on there is no stored flag: the lock stays as it was.
    if (!isPriced(_currentID)) return;
    // The flags have no entry for vehicle 0, hence the shift: vehicle 1 reads vehicleUnlocks[0]. A
    // stored value other than 0 or 1 changes neither the overlay nor the lock.
    const int32_t unlocked = engine().prefs().getInt(keys::vehicleUnlocks[static_cast<std::size_t>(_currentID - 1)]);
    if (unlocked == 0) {
        setOverlay(true);
        isVehicleLocked = true;
    } else if (unlocked == 1) {
        setOverlay(false);
        isVehicleLocked = false;
    }
}

void VehicleSelection::unlockFunction() {
    if (!isPriced(_currentID)) return;
    PreferenceStore& prefs = engine().prefs();
    const std::string_view unlockKey = keys::vehicleUnlocks[static_cast<std::size_t>(_currentID - 1)];
    // Already bought: buying it again would take the score for nothing.
    if (prefs.getInt(unlockKey) == 1) return;
    const int32_t cost = _currentID == 1 ? bus2Price : _currentID == 2 ? bus3Price : bus4Price;
    if (prefs.getInt(keys::totalScore) > cost) {
        engine().log().write(_currentID == 1 ? "Unlocked" : "Unlocked2");
        // A negative price adds to the score; keep the sum inside the store's range.
        const int64_t left = int64_t{prefs.getInt(keys::totalScore)} - cost;
        // A score of 2147483647 less a cost of -10 gives 2147483657 in 64 bits and is stored as
        // 2147483647. No lower clamp is needed, because a score above the cost leaves at least 1.
        prefs.setInt(keys::totalScore, static_cast<int32_t>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max())));
        // update prints totalEarning, not the stored score, so the copy has to be refreshed here.
        totalEarning = prefs.getInt(keys::totalScore);
        prefs.setInt(unlockKey, 1);
        setOverlay(false);
        isBusLocked = false;
        isVehicleLocked = false;
    } else {
        engine().log().write(_currentID == 1 ? "locked" : "locked1");
        if (diaBusLocked) diaBusLocked->setActive(true);
        else reportMissing("diaBusLocked");
        isBusLocked = true;
    }
}

// One overlay, the first entry of lockedBuses, serves all the vehicles; further entries are not
// touched.
void VehicleSelection::setOverlay(bool shown) {
    if (!lockedBuses.empty() && lockedBuses.front()) lockedBuses.front()->setActive(shown);
    else reportMissing("lockedBuses[0]");
}

FK_REGISTER_COMPONENT(VehicleSelection);

}  // namespace fk
