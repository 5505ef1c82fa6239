#pragma once
// The sound settings panel: opened by the main menu's Settings button and by
// the pause menu, it switches the captions and the sound on and off and
// sets the volume. It keeps the player's choices in the stored preferences,
// where the sound reads them; it knows nothing of the sound itself.
#include <string>

#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Text;

class SoundSettings : public Component {
public:
    static void describe(TypeBuilder<SoundSettings>& t);

    Ref<GameObject> panel;   // shown while the settings are open
    Ref<Text> captionsText;  // "Captions: on"
    Ref<Text> volumeText;    // "Volume: 80%"
    Ref<Text> soundText;     // "Sound: on"
    int volumeStep = 10;     // per cent a press of VolumeUp or VolumeDown moves

    void start() override;

    void Open();
    void Close();
    void ToggleCaptions();
    void ToggleSound();
    void VolumeUp();
    void VolumeDown();

    // The stored choices, with their defaults when nothing is stored yet.
    bool captionsOn() const;
    int volume() const;
    bool muted() const;

private:
    void setVolume(int percent);
    void show();
};

}  // namespace fk
