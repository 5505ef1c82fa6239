// The advertising service: every request is logged and counted, and reaches
// a backend when one is plugged in.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/services/advertising.hpp"
#include "platform/engine/log.hpp"

namespace fk {
namespace {

// Writes into a list owned by the test. The service takes ownership of the backend itself, so the
// reference is how the test still sees the calls afterwards.
struct RecordingBackend : Advertising::Backend {
    explicit RecordingBackend(std::vector<std::string>& calls) : calls(calls) {}
    void showLargeBanner() override { calls.push_back("show"); }
    void hideLargeBanner() override { calls.push_back("hide"); }
    void showFullScreen() override { calls.push_back("full"); }
    std::vector<std::string>& calls;
};

TEST(Advertising, CountsAndLogsEveryRequestAndPassesItToTheBackend) {
    using Request = Advertising::Request;
    Log log;
    Advertising ads(log);
    // Made before a backend exists: it is counted and logged but not replayed later. That is why
    // two show requests are counted below while the backend sees only one.
    ads.showLargeBanner();
    std::vector<std::string> calls;
    ads.setBackend(std::make_unique<RecordingBackend>(calls));
    ads.showFullScreen();
    ads.hideLargeBanner();
    ads.showLargeBanner();
    EXPECT_EQ(ads.requests(Request::ShowLargeBanner), 2);
    EXPECT_EQ(ads.requests(Request::HideLargeBanner), 1);
    EXPECT_EQ(ads.requests(Request::ShowFullScreen), 1);
    // This follows the latest banner request. The order was show, hide, show, and the full-screen
    // request in between has no part in it.
    EXPECT_TRUE(ads.largeBannerRequested());
    EXPECT_THAT(calls, ::testing::ElementsAre("full", "hide", "show"));
    EXPECT_THAT(log.lines(), ::testing::ElementsAre("advertising: show large banner",
                                                    "advertising: show full-screen advertisement",
                                                    "advertising: hide large banner", "advertising: show large banner"));
}

}  // namespace
}  // namespace fk
