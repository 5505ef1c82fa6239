// Opening addresses outside the game: only checked http and https addresses
// reach the launcher, whole and as they were given.
#include <vector>

#include <gtest/gtest.h>

#include "platform/services/address_opener.hpp"
#include "platform/engine/log.hpp"

namespace fk {
namespace {

TEST(AddressOpener, PassesOnlyHttpAndHttpsAddressesAndLogsWhyTheOthersAreRefused) {
    struct Case {
        // A std::string, since one case holds a zero byte that would cut a C string short. That
        // case passes its length, 29, explicitly: 27 characters up to the first "a", then the zero
        // byte and "b".
        std::string address;
        const char* refusal;  // null: opened
    };
    // The upper-case HTTPS row shows that the scheme is matched without regard to case. A host
    // needs the two slashes before it, so "https:store.example.com" has none, and a user name
    // before "@" does not count as one. The last row appends 2048 letters to a 26 character
    // prefix, 2074 in all, and so passes the limit on length alone.
    const Case cases[] = {
        {"https://store.example.com/apps/five-keys", nullptr},
        {"http://store.example.com/apps?id=five.keys&hl=en#reviews", nullptr},
        {"HTTPS://store.example.com", nullptr},
        {"https://store.example.com:8443/a%20b", nullptr},
        {"file:///etc/passwd", "only http and https addresses are opened"},
        {"javascript:alert(1)", "only http and https addresses are opened"},
        {"market://details?id=five.keys", "only http and https addresses are opened"},
        {"store.example.com/apps", "no scheme"},
        {"https:store.example.com", "no host"},
        {"https://", "no host"},
        {"https:///path", "no host"},
        {"https://user@/path", "no host"},
        {"", "empty"},
        {"https://store.example.com/$(reboot)", nullptr},  // harmless: no shell ever sees it
        {"https://store.example.com/ --help", "holds characters an address may not hold"},
        {"https://store.example.com/\"quoted\"", "holds characters an address may not hold"},
        {"https://store.example.com/`id`", "holds characters an address may not hold"},
        {"https://store.example.com/a\nb", "holds characters an address may not hold"},
        {std::string("https://store.example.com/a\0b", 29), "holds characters an address may not hold"},
        {"https://st\xc3\xb6re.example.com", "holds characters an address may not hold"},
        {"https://store.example.com/" + std::string(AddressOpener::maxLength, 'a'), "longer than 2048 characters"},
    };
    for (const auto& c : cases) {
        // Cut to 60 characters so that the overlong address does not flood a failure message.
        SCOPED_TRACE(c.address.substr(0, 60));
        Log log;
        std::vector<std::string> launched;
        // The launcher records what it is handed and reports success, so an empty list proves that
        // a refused address stopped before it.
        AddressOpener opener(log, [&](const std::string& address) {
            launched.push_back(address);
            return true;
        });
        const bool opened = opener.open(c.address);
        EXPECT_EQ(opened, c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_TRUE(launched.empty());
            // With a start position of 0, `rfind` can match only at the beginning, so this is a
            // prefix test. The quoted address after the prefix is left unchecked.
            EXPECT_EQ(log.last().rfind(std::string("warning: address refused (") + c.refusal + "): \"", 0), 0u)
                << log.last();
            // The message quotes the refused address, and one case contains a line break. It must
            // not arrive in the log as a real break, or one refusal would look like two entries.
            EXPECT_EQ(log.last().find('\n'), std::string::npos);
        } else {
            // Comparing with a one-element list checks both that the launcher ran once and that
            // the address reached it unchanged.
            EXPECT_EQ(launched, std::vector<std::string>{c.address});
            EXPECT_EQ(log.last(), "opening address: " + c.address);
        }
    }
}

TEST(AddressOpener, WithoutALauncherOrWhenItFailsNothingIsOpened) {
    Log log;
    // No launcher is given here, so a valid address passes the checks and still fails. The
    // launcher set below runs but returns false, and the log tells the two causes apart.
    AddressOpener opener(log);
    EXPECT_FALSE(opener.open("https://store.example.com"));
    EXPECT_EQ(log.last(), "warning: address not opened (no system opener in this build): https://store.example.com");
    opener.setLauncher([](const std::string&) { return false; });
    EXPECT_FALSE(opener.open("https://store.example.com"));
    EXPECT_EQ(log.last(), "warning: address not opened (the system opener failed): https://store.example.com");
}

}  // namespace
}  // namespace fk
