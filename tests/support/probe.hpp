#pragma once
// A test component that writes its lifecycle steps into a journal and runs
// a test's own action in its per-frame step.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/reflection.hpp"

namespace fk::test {

class Probe : public Component {
public:
    static void describe(TypeBuilder<Probe>& t);
    static std::vector<std::string>& journal();

    std::string label;
    Ref<GameObject> other;
    int32_t total = 0;
    std::function<void(Probe&)> onUpdate;

    void awake() override { journal().push_back("wake " + label); }
    void start() override { journal().push_back("start " + label); }
    void update() override {
        journal().push_back("update " + label);
        if (onUpdate) onUpdate(*this);
    }
    void onTriggerEnter(Collider& other) override;

    void ping() { journal().push_back("ping " + label); }
    void add(int32_t amount) { total += amount; }
};

}  // namespace fk::test
