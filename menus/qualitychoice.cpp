/*
 * Steps the stored picture quality through a ring of four names and shows the current one,
 * translated, on the label. The number is read through storedQuality() both for stepping and for
 * showing, so the two agree on what a bad value means.
 */
#include "menus/qualitychoice.hpp"

#include <array>
#include <string>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/services/localization.hpp"
#include "state/keys.hpp"

namespace fk {

namespace {
// The stored numbers in the order the button goes round; anything else stored reads Auto.
const std::array<std::string, 4> qualityNames = {"Auto", "Low", "Medium", "High"};
// The result can index qualityNames directly: a stored -1 or 7 reads as 0, Auto.
int storedQuality(const PreferenceStore& prefs) {
    const int q = prefs.getInt(keys::quality);
    return q >= 0 && q < static_cast<int>(qualityNames.size()) ? q : 0;
}
}  // namespace

void QualityChoice::describe(TypeBuilder<QualityChoice>& t) {
    t.field("label", &QualityChoice::label);
    t.handler("NextQuality", &QualityChoice::NextQuality);
}

void QualityChoice::start() { show(); }

void QualityChoice::update() {
    if (engine().localization().currentCode() != shownIn_) show();
}

void QualityChoice::NextQuality() {
    PreferenceStore& prefs = engine().prefs();
    // From High, (3 + 1) % 4 gives 0, Auto; a stored 7 counts as Auto and so becomes 1, Low.
    prefs.setInt(keys::quality, (storedQuality(prefs) + 1) % static_cast<int>(qualityNames.size()));
    show();
}

void QualityChoice::show() {
    // Noted even without a label, or update() would call show() every frame.
    shownIn_ = engine().localization().currentCode();
    Text* t = label.get();
    if (!t) return;
    Localization& words = engine().localization();
    static const std::string word = "Quality";
    t->text = words.text(word) + ": " + words.text(qualityNames[static_cast<std::size_t>(storedQuality(engine().prefs()))]);
}

FK_REGISTER_COMPONENT(QualityChoice);

}  // namespace fk
