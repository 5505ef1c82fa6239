#pragma once
// Opening an address outside the game: the store app or the browser.
//
// This is the one place where text from outside the code reaches the
// operating system, so it is strict: only http and https addresses made of
// the characters an address may hold are passed on, as one argument to the
// system's opener and never through a shell; anything else is logged and
// refused. The launcher is injectable, so tests never start anything.
#include <functional>
#include <string>
#include <string_view>

namespace fk {

class Log;

class AddressOpener {
public:
    // Hands a checked address to the system; false when it could not.
    using Launcher = std::function<bool(const std::string& address)>;

    // Without a launcher every address is refused after the check.
    explicit AddressOpener(Log& log, Launcher launcher = {});

    // Checks the address, logs what happens and passes it to the launcher.
    // Returns whether the launcher took it.
    bool open(std::string_view address);

    // Empty when the address may be opened, else why not.
    static std::string check(std::string_view address);

    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
    bool hasLauncher() const { return static_cast<bool>(launcher_); }

    // The platform's own opener: xdg-open (open on macOS) started directly
    // with the address as its one argument; a new browser window on the web.
    static Launcher systemLauncher();

    static constexpr std::size_t maxLength = 2048;

private:
    Log& log_;
    Launcher launcher_;
};

}  // namespace fk
