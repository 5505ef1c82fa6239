/*
 * Empties the engine's preference store with a single call when the component starts.
 */
#include "components/ClearPreferencesOnStart.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

void ClearPreferencesOnStart::start() { engine().prefs().deleteAll(); }

FK_REGISTER_COMPONENT(ClearPreferencesOnStart);

}  // namespace fk
