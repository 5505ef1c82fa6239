#pragma once
// The game's rules on the interaction kit's pause key and inventory view:
// both tell the level's prompts, through the stored "pause", that play is
// interrupted, and the inventory view shows the keys collected so far.
#include <cstdint>
#include <optional>

#include "platform/kits/interaction_kit.hpp"

namespace fk {

template <class T>
class TypeBuilder;

// The kit's control manager with the pause key's writes.
class ControlManager : public KitControlManager {
public:
    static void describe(TypeBuilder<ControlManager>& t);

protected:
    void onKitPause(bool paused) override;
};

// The kit's inventory manager with the level's view: the controls that would
// get in its way are switched off, and the key icons "KI1" ... "KI4" show
// the keys of the chapter-one levels before the current one.
class InventoryManager : public KitInventoryManager {
public:
    static void describe(TypeBuilder<InventoryManager>& t);

protected:
    void whileViewOpen() override;
    void whileViewShut() override;

private:
    // What opening the view took away, given back when it closes: the game
    // pad, the kit's pause button and the stored "pause" as they were.
    struct Taken {
        bool gamePadShown;
        bool pauseButtonShown;
        int32_t pause;
    };
    std::optional<Taken> taken_;
};

}  // namespace fk
