#pragma once
// The control-scheme chooser: each button stores its steering word and goes
// on to the drive.
#include <string_view>

#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class MAINMENUSCRIPT : public Component {
public:
    static void describe(TypeBuilder<MAINMENUSCRIPT>& t);

    void accelometer();
    void buttons();
    void steering();

private:
    void choose(std::string_view word);
};

}  // namespace fk
