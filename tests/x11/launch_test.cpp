// The desktop's launch as the environment names it, and the message that ends it.
#include "platform/display/x11/launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace display::x11;

// Each case runs launch_from_id on one id. It checks whether the id is accepted as naming a
// launch, and which user time is read from the digits after the last "_TIME". A time must fit 32
// bits, so 4294967295 is read but 4294967296 gives none. Eleven digits also give none, even though
// their value is only 1.
TEST(Launch, TheIdNamesTheLaunchAndItsTimeWhenItIsText) {
    // 513 bytes, which the last case expects to be refused.
    const std::string long_id(513, 'a');
    const struct {
        const char* what;
        std::string id;
        bool launch;
        std::optional<std::uint32_t> time;
    } cases[] = {
        {"a launcher's id", "openbox/notice/1234-0-host_TIME987654", true, 987654u},
        {"the last _TIME counts", "a_TIME1-b_TIME22", true, 22u},
        {"the largest server time", "x_TIME4294967295", true, 4294967295u},
        {"past a server time: no time", "x_TIME4294967296", true, std::nullopt},
        {"more digits than a time has", "x_TIME00000000001", true, std::nullopt},
        {"_TIME followed by no number", "x_TIMEOUT", true, std::nullopt},
        {"nothing after _TIME", "x_TIME", true, std::nullopt},
        {"no _TIME", "kde-launch-5", true, std::nullopt},
        {"UTF-8 text", "lanceur-\xc3\xa9t\xc3\xa9_TIME5", true, 5u},
        {"empty", "", false, std::nullopt},
        {"a control character", "id\nremove: ID=other", false, std::nullopt},
        {"not UTF-8", "id\xff", false, std::nullopt},
        {"a sequence cut short", "id\xc3", false, std::nullopt},
        {"longer than a launcher makes", long_id, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const launch l = launch_from_id(c.id);
        // A refused id comes back empty, so emptiness alone tells the two outcomes apart. An
        // accepted id must come back unchanged.
        EXPECT_EQ(!l.id.empty(), c.launch) << c.what;
        if (c.launch) {
            EXPECT_EQ(l.id, c.id) << c.what;
        }
        EXPECT_EQ(l.user_time, c.time) << c.what;
    }
}

TEST(Launch, TheRemoveMessageQuotesWhatMustBe) {
    // An id without blanks, quotes or backslashes goes bare after "ID=". Otherwise it is wrapped
    // in double quotes, and each double quote and backslash inside gets a backslash before it.
    EXPECT_EQ(remove_message("host-1_TIME5"), "remove: ID=host-1_TIME5");
    EXPECT_EQ(remove_message("a b"), "remove: ID=\"a b\"");
    EXPECT_EQ(remove_message("say \"hi\"\\"), "remove: ID=\"say \\\"hi\\\"\\\\\"");
}

TEST(Launch, TakingItLeavesNothingForTheProgramsStartedLater) {
    // take_launch reads DESKTOP_STARTUP_ID and unsets it, whether or not the value names a launch.
    setenv("DESKTOP_STARTUP_ID", "launcher-7_TIME42", 1);
    const launch l = take_launch();
    EXPECT_EQ(l.id, "launcher-7_TIME42");
    EXPECT_EQ(l.user_time, 42u);
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
    // One that names no launch is taken away all the same.
    setenv("DESKTOP_STARTUP_ID", "bad\x01", 1);
    EXPECT_TRUE(take_launch().id.empty());
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
    // With the variable already gone, a further take gives an empty id.
    EXPECT_TRUE(take_launch().id.empty());
}

} // namespace
