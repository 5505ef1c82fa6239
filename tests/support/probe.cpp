/*
 * Registers the probe with the engine, exposing its fields and handlers by name, and holds the one
 * journal that all probes share.
 */
#include "support/probe.hpp"

#include "platform/engine/components.hpp"

namespace fk::test {

void Probe::describe(TypeBuilder<Probe>& t) {
    t.field("label", &Probe::label);
    t.field("other", &Probe::other);
    t.field("total", &Probe::total);
    t.handler("ping", &Probe::ping);
    t.handler("add", &Probe::add);
}

std::vector<std::string>& Probe::journal() {
    // Lives until the process ends, so entries carry over between tests unless cleared.
    static std::vector<std::string> lines;
    return lines;
}

void Probe::onTriggerEnter(Collider& other) {
    journal().push_back("enter " + label + " <- " + other.gameObject().name());
}

FK_REGISTER_COMPONENT(Probe);

}  // namespace fk::test
