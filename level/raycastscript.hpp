#pragma once
// The level controller of a haunted-house scene: sets the house up from the
// stored progress, watches the centre of the view for things to take or use,
// acts when the action button is pressed, and runs the success, chapter-end
// and caught sequences.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/object.hpp"
#include "platform/engine/sequence.hpp"
#include "state/level_flags.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class uiscript;

class raycastscript : public Component {
public:
    static void describe(TypeBuilder<raycastscript>& t);

    // The registered controller (the interaction kit's ray reads B1 ... B4).
    static Ref<raycastscript> Instance;

    Ref<GameObject> Empty;  // shown by the chapter end

private:
    bool EmptyFalse = false;  // the treasure box is open: the gaze is over
    bool objectiveTaken_ = false;  // the level's key, tool or box has been taken

public:
    std::vector<Ref<GameObject>> finish;  // caught scenes, one per level position
    Ref<GameObject> gamepad;              // on-screen controls, hidden at a level's end
    Ref<GameObject> key1;
    Ref<GameObject> key2;
    Ref<GameObject> key3;
    Ref<GameObject> key4;
    Ref<GameObject> key5;
    Ref<uiscript> script;                  // the scene's panels
    std::vector<Ref<GameObject>> BATTERY;  // held for the scene
    std::vector<Ref<GameObject>> enemies;  // the monster of each level position
    std::vector<Ref<GameObject>> jumpscare;
    bool end = false;  // the caught sequence has taken over
    // Objectives: B<n> is done once level position n's objective is taken or lies behind.
    bool B1 = false;
    bool B2 = false;
    bool B3 = false;
    bool B4 = false;
    bool B5 = false;
    bool Afalse = false;  // a key or the treasure box has been in view
    Ref<GameObject> Hammeranimation;
    // How far along the house the monster hears a lock fall, in metres.
    float lockNoiseReach = 14;
    Ref<GameObject> scredriveranimation;
    int32_t Name = 0;  // build index of the level scene

    void awake() override;
    void start() override;
    void update() override;

    // The action button.
    void openbox();

    // The level's key, tool or box has been taken: its marker has nothing left to point at.
    bool objectiveTaken() const { return objectiveTaken_; }

    // The objective flag of level position 1 ... 5 (B1 ... B5).
    bool objectiveDone(int levelPosition) const {
        const bool flags[] = {B1, B2, B3, B4, B5};
        return levelPosition >= 1 && levelPosition <= 5 && flags[levelPosition - 1];
    }

private:
    Sequence delay2();
    Sequence delay3();
    Sequence GC();
    Sequence delay1();
    Sequence endfunc();

    // The chapter whose flags this scene's end sequences move: by build index.
    std::optional<Chapter> sceneChapter() const;
    void setUpLevel(Chapter chapter);
    void restoreToolsOfEarlierLevels(int level);
    bool& objective(int levelPosition);
    Ref<GameObject>& keyField(int levelPosition);
    // An element of an object array, or null (logged) when the content holds none there.
    GameObject* element(const std::vector<Ref<GameObject>>& array, std::size_t index, std::string_view field);
    GameObject* field(const Ref<GameObject>& reference, std::string_view field);

    void takeKey(int levelPosition);
    void playPickupFlight(std::string_view objectName, bool screwdriver);
    void setActionButton(bool lit);
    void hideOneParticle();
    void hideMarker();
    void hideTouchControls();
    void silence();
    void showPanel(bool complete);
};

}  // namespace fk
