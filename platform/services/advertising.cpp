/*
 * Counts and logs each banner or full-screen request before passing it to the backend, if one is
 * set, so requests can be observed without one.
 */
#include "platform/services/advertising.hpp"

#include "platform/engine/log.hpp"

namespace fk {

Advertising::Advertising(Log& log) : log_(log) {}
Advertising::~Advertising() = default;

// The kind is used as an index, so its values must stay below requestKinds.
void Advertising::record(Request kind, const char* line) {
    ++counts_[static_cast<std::size_t>(kind)];
    log_.write(line);
}

void Advertising::showLargeBanner() {
    record(Request::ShowLargeBanner, "advertising: show large banner");
    bannerShown_ = true;
    if (backend_) backend_->showLargeBanner();
}

void Advertising::hideLargeBanner() {
    record(Request::HideLargeBanner, "advertising: hide large banner");
    bannerShown_ = false;
    if (backend_) backend_->hideLargeBanner();
}

void Advertising::showFullScreen() {
    record(Request::ShowFullScreen, "advertising: show full-screen advertisement");
    if (backend_) backend_->showFullScreen();
}

// Destroys the previous backend; a banner already requested is not shown again on the new one.
void Advertising::setBackend(std::unique_ptr<Backend> backend) { backend_ = std::move(backend); }

}  // namespace fk
