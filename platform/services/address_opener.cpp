/*
 * Vets an address and, if it passes, hands it to whatever launcher was injected. open runs check
 * first and reads its result as the reason for refusal, so an empty string means accepted and a
 * refused address never reaches the launcher. Refused text goes to the log escaped, accepted text
 * as it is, because check has already limited its characters. systemLauncher builds the launcher
 * for the platform; the one for Unix and macOS remembers the processes it started from one call to
 * the next.
 */
#include "platform/services/address_opener.hpp"

#include <memory>
#include <vector>

#include "platform/engine/log.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
// The address reaches the page as a value, never as code.
EM_JS(int, fk_open_address_in_browser, (const char* address), {
    if (typeof window === 'undefined' || !window.open) return 0;
    window.open(UTF8ToString(address), '_blank', 'noopener');
    return 1;
});
#elif defined(__unix__) || defined(__APPLE__)
#include <spawn.h>
#include <sys/wait.h>
// POSIX leaves this declaration to the program; the opener is started with the same environment as
// the game.
extern char** environ;
#endif

namespace fk {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters an address may hold: unreserved, reserved and '%' of
// percent-escapes. Spaces, quotes, control characters, backslashes and
// anything beyond ASCII are not among them.
bool addressCharacter(char c) {
    if (isAlpha(c) || isDigit(c)) return true;
    // The view leaves out the literal's closing NUL, so a NUL byte in an address is refused.
    // Launchers pass the address on as a C string, which would end at that byte.
    for (char allowed : std::string_view("-._~:/?#[]@!$&'()*+,;=%"))
        if (c == allowed) return true;
    return false;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The address as it may safely stand in one log line.
std::string printable(std::string_view text) {
    // Counts input bytes, not output: an escaped byte takes four characters, so the result can
    // reach 800 plus the dots.
    constexpr std::size_t shown = 200;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        // Unsigned, so that bytes from 0x80 up give valid indexes into the digits: 0xe9 splits
        // into 14 and 9 and is written as \xe9.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte >= 0x7f || byte == '"' || byte == '\\') {
            static const char* digits = "0123456789abcdef";
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += static_cast<char>(byte);
        }
    }
    if (text.size() > shown) out += "...";
    return out;
}

}  // namespace

AddressOpener::AddressOpener(Log& log, Launcher launcher) : log_(log), launcher_(std::move(launcher)) {}

std::string AddressOpener::check(std::string_view address) {
    if (address.empty()) return "empty";
    if (address.size() > maxLength) return "longer than " + std::to_string(maxLength) + " characters";
    for (char c : address)
        if (!addressCharacter(c)) return "holds characters an address may not hold";
    // The first colon ends the scheme; a later one, as before a port, stays in the rest.
    const auto colon = address.find(':');
    if (colon == std::string_view::npos) return "no scheme";
    const std::string_view scheme = address.substr(0, colon);
    if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https"))
        return "only http and https addresses are opened";
    const std::string_view rest = address.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return "no host";
    // For "//example.org/a" the search from 2 stops at 13, which leaves 11 characters,
    // "example.org". When nothing is found, npos - 2 is still a huge count, and substr cuts it off
    // at the end.
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    const auto at = authority.find('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host.front() == ':') return "no host";
    return {};
}

bool AddressOpener::open(std::string_view address) {
    if (const std::string why = check(address); !why.empty()) {
        log_.warn("address refused (" + why + "): \"" + printable(address) + "\"");
        return false;
    }
    // An owned copy, since the view need not end in a NUL and the launcher takes a std::string.
    const std::string text(address);
    if (!launcher_) {
        log_.warn("address not opened (no system opener in this build): " + text);
        return false;
    }
    // Written before the launch, so the attempt is on record even when the launcher fails.
    log_.write("opening address: " + text);
    if (!launcher_(text)) {
        log_.warn("address not opened (the system opener failed): " + text);
        return false;
    }
    return true;
}

AddressOpener::Launcher AddressOpener::systemLauncher() {
#if defined(__EMSCRIPTEN__)
    // True means that window.open was called; its own result is not looked at.
    return [](const std::string& address) { return fk_open_address_in_browser(address.c_str()) != 0; };
#elif defined(__unix__) || defined(__APPLE__)
    // Openers that have finished are collected at the next open, so none is
    // left behind for long and the game never waits for one.
    auto children = std::make_shared<std::vector<pid_t>>();
    // The list is held by shared pointer, so copies of this launcher work on the same children.
    return [children](const std::string& address) {
        for (std::size_t i = 0; i < children->size();) {
            int status = 0;
            // With WNOHANG the result is 0 while the child still runs. Its id (now collected) or
            // -1 (nothing to wait for) both drop the entry. After an erase the next child moves
            // into slot i, so i advances only when nothing was removed.
            if (waitpid((*children)[i], &status, WNOHANG) != 0)
                children->erase(children->begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
#if defined(__APPLE__)
        const char* opener = "open";
#else
        const char* opener = "xdg-open";
#endif
        // argv needs writable character arrays, hence the local copies; they have to last only
        // until the spawn call returns.
        std::string program(opener);
        std::string argument(address);
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        // The opener is looked up on the PATH. True means that it started, not that it managed to
        // show the address.
        if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
        children->push_back(pid);
        return true;
    };
#else
    return {};
#endif
}

}  // namespace fk
