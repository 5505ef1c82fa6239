#pragma once
// The one button-handler component of every screen: the main menu, the
// level selections and the in-level panels each carry one and bind the
// fields and handlers they use.
#include <cstdint>
#include <string_view>

#include "platform/engine/object.hpp"
#include "platform/engine/sequence.hpp"
#include "state/level_flags.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class uiscript : public Component {
public:
    static void describe(TypeBuilder<uiscript>& t);

    // The registered instance (read by the language buttons).
    static Ref<uiscript> Instance;

    Ref<GameObject> complete;  // level-complete panel
    Ref<GameObject> fail;      // level-failed panel
    Ref<GameObject> notes;
    Ref<GameObject> page01;
    Ref<GameObject> page02;
    Ref<GameObject> loading;
    Ref<GameObject> ExitPanel;
    Ref<GameObject> PausePanel;
    Ref<GameObject> EnergyPanel;
    Ref<GameObject> LanguagePanel;
    Ref<GameObject> Particle1;
    Ref<GameObject> Particle2;
    Ref<GameObject> Particle3;
    Ref<GameObject> Particle4;
    Ref<GameObject> Particle5;
    Ref<GameObject> Particle6;

    void awake() override;
    void start() override;

    // Main menu.
    void play();
    void More();
    void Rate();
    void Languages();
    void Setting();
    void Energy();
    void Exit();
    void Yes();
    void No();

    // Level buttons.
    void stage1();
    void stage2();
    void stage3();
    void stage4();
    void stage5();
    void stage6();
    void stage7();
    void stage8();
    void stage9();
    void stage10();

    // Pause menu and the ways out of a level.
    void Pause();
    void Resume();
    void next();
    void restart();
    void home();
    void backtomain();

    // Note pages and item pictures.
    void page1();
    void page2();
    void item1();
    void item2();
    void item3();
    void item4();
    void item5();

private:
    // Level flags one-hot, the overlay up, the chapter's wait-then-load started.
    void chooseLevel(Chapter chapter, int level);
    // The stored chapter's level scene, if the stored chapter is one of the two.
    void loadChapterScene();
    void openStorePage(std::string_view setting);
    void setActive(Ref<GameObject>& object, std::string_view field, bool active);
    // The touch controls' canvas shown or hidden.
    void setTouchControls(bool shown);
    void showItem(std::string_view picture);
    // A live object of the scene by name; a miss is logged once.
    GameObject* findObject(std::string_view name);

    Sequence delay();   // chapter one's level scene, 2 s after a level button
    Sequence delay1();  // the particle loop's first play
    Sequence delay2();  // every further play
    Sequence delay3();  // the chapter selection, 2 s after play
    Sequence delay4();  // chapter two's level scene, 2 s after a level button
    void playParticle();

    int32_t i = 0;     // the energy panel toggle
    int32_t Name = 0;  // build index of the active scene, from the start step
};

}  // namespace fk
