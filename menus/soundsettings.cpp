/*
 * Turns button presses into stored preferences and writes the three labels from them. The object
 * holds no copy of a choice: the getters read the store on each call, and each change is stored
 * before show reads it back. Opening the panel runs show too, which picks up values stored since
 * the labels were last written.
 */
#include "menus/soundsettings.hpp"

#include <algorithm>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/services/localization.hpp"
#include "state/keys.hpp"

namespace fk {

void SoundSettings::describe(TypeBuilder<SoundSettings>& t) {
    t.field("panel", &SoundSettings::panel);
    t.field("captionsText", &SoundSettings::captionsText);
    t.field("volumeText", &SoundSettings::volumeText);
    t.field("soundText", &SoundSettings::soundText);
    t.field("volumeStep", &SoundSettings::volumeStep);
    t.handler("Open", &SoundSettings::Open);
    t.handler("Close", &SoundSettings::Close);
    t.handler("ToggleCaptions", &SoundSettings::ToggleCaptions);
    t.handler("ToggleSound", &SoundSettings::ToggleSound);
    t.handler("VolumeUp", &SoundSettings::VolumeUp);
    t.handler("VolumeDown", &SoundSettings::VolumeDown);
}

void SoundSettings::start() { show(); }

void SoundSettings::Open() {
    if (GameObject* p = panel.get()) p->setActive(true);
    show();
}

void SoundSettings::Close() {
    if (GameObject* p = panel.get()) p->setActive(false);
}

bool SoundSettings::captionsOn() const {
    const PreferenceStore& prefs = engine().prefs();
    // A missing key counts as on, so hasKey is asked before the value; any number but 0 is on as
    // well.
    return !prefs.hasKey(keys::captions) || prefs.getInt(keys::captions) != 0;
}

int SoundSettings::volume() const {
    const PreferenceStore& prefs = engine().prefs();
    // With nothing stored the volume is 100. A stored value out of range is pulled in on reading:
    // 130 reads as 100.
    return prefs.hasKey(keys::soundVolume) ? std::clamp(prefs.getInt(keys::soundVolume), 0, 100) : 100;
}

// There is no hasKey test here, so with nothing stored the answer rests on getInt's own default.
bool SoundSettings::muted() const { return engine().prefs().getInt(keys::soundMuted) != 0; }

void SoundSettings::ToggleCaptions() {
    // captionsOn includes the default, so the first press with nothing stored writes 0.
    engine().prefs().setInt(keys::captions, captionsOn() ? 0 : 1);
    show();
}

void SoundSettings::ToggleSound() {
    engine().prefs().setInt(keys::soundMuted, muted() ? 0 : 1);
    show();
}

// From 95 with a step of 10 this asks for 105 and setVolume stores 100; a step down then gives 90,
// not 95.
void SoundSettings::VolumeUp() { setVolume(volume() + volumeStep); }
void SoundSettings::VolumeDown() { setVolume(volume() - volumeStep); }

void SoundSettings::setVolume(int percent) {
    engine().prefs().setInt(keys::soundVolume, std::clamp(percent, 0, 100));
    show();
}

// The labels in the player's language: whole phrases from the texts'
// tables, the volume's figure after its word.
void SoundSettings::show() {
    Localization& words = engine().localization();
    // These English phrases are also the lookup keys, so a change of wording here needs the same
    // change in the texts' tables.
    static const std::string captionsOnText = "Captions: on", captionsOffText = "Captions: off";
    static const std::string soundOnText = "Sound: on", soundOffText = "Sound: off", volumeWord = "Volume";
    if (Text* t = captionsText.get()) t->text = words.text(captionsOn() ? captionsOnText : captionsOffText);
    if (Text* t = volumeText.get()) t->text = words.text(volumeWord) + ": " + std::to_string(volume()) + "%";
    if (Text* t = soundText.get()) t->text = words.text(muted() ? soundOffText : soundOnText);
}

FK_REGISTER_COMPONENT(SoundSettings);

}  // namespace fk
