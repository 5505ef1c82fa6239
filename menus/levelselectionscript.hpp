#pragma once
// The lock display of a chapter's level selection: every frame, the lock of
// the stored chapter's current level is taken off and the locks of the
// levels before it are put on, so only the current level's button is free.
#include <string_view>
#include <vector>

#include "platform/engine/object.hpp"
#include "state/level_flags.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class levelselectionscript : public Component {
public:
    static void describe(TypeBuilder<levelselectionscript>& t);

    std::vector<Ref<GameObject>> locks;       // chapter one's, element 0 for "level1"
    std::vector<Ref<GameObject>> SecondLock;  // chapter two's, element 0 for "level6"

    void update() override;

private:
    void showLocks(std::vector<Ref<GameObject>>& lockObjects, std::string_view field, Chapter chapter);
    void setLock(std::vector<Ref<GameObject>>& lockObjects, std::string_view field, int index, bool shown);
};

}  // namespace fk
