// The monitors RandR lists, read from the reply's bytes with the server's counts held against them,
// and the one a new window belongs on.
#include "platform/display/x11/monitors.h"

#include <xcb/randr.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace display::x11;

// A GetMonitors reply: the header, then each monitor and its outputs.
struct reply_builder {
    // The buffer starts as a zeroed reply header, so nMonitors starts at zero and each add raises
    // it by one.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(sizeof(xcb_randr_get_monitors_reply_t));
    // outputs is how many 4-byte output ids take space in the bytes. outputs_said is the count
    // written into the monitor's nOutput, so making them differ builds a reply that claims more
    // than it carries.
    void add(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h, bool primary, std::uint16_t outputs,
             std::uint16_t outputs_said) {
        xcb_randr_monitor_info_t m{};
        m.primary = primary;
        m.nOutput = outputs_said;
        m.x = x;
        m.y = y;
        m.width = w;
        m.height = h;
        const std::size_t at = bytes.size();
        bytes.resize(at + sizeof m + 4 * std::size_t{outputs});
        std::memcpy(bytes.data() + at, &m, sizeof m);
        // The reply is re-taken after the resize because resizing can move the vector's storage,
        // and a reference kept from before would dangle.
        ++reply().nMonitors;
    }
    xcb_randr_get_monitors_reply_t& reply() { return *reinterpret_cast<xcb_randr_get_monitors_reply_t*>(bytes.data()); }
};

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Monitors, TheListIsReadOnlyAsFarAsTheReplyHoldsIt) {
    reply_builder two;
    two.add(0, 0, 600, 768, false, 1, 1);
    two.add(600, 0, 424, 768, true, 0, 0);
    // Areas come back as RECTs with right and bottom edges, so x 600 with width 424 reads as {600,
    // 0, 1024, 768}.
    const auto read = monitors_value(two.bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_TRUE(same((*read)[0].area, {0, 0, 600, 768}));
    EXPECT_FALSE((*read)[0].primary);
    EXPECT_TRUE(same((*read)[1].area, {600, 0, 1024, 768}));
    EXPECT_TRUE((*read)[1].primary);

    reply_builder more_outputs; // the monitor says it has more outputs than came
    more_outputs.add(0, 0, 600, 768, false, 1, 3);
    reply_builder more_monitors = two; // one monitor more than came
    ++more_monitors.reply().nMonitors;
    reply_builder no_size; // a monitor of no size is no monitor
    no_size.add(0, 0, 0, 768, true, 0, 0);
    // Any count that runs past the bytes fails the whole read, as does a reply cut short at 20
    // bytes. A monitor of zero width is instead skipped, leaving an empty list that is still a
    // value.
    EXPECT_FALSE(monitors_value(more_outputs.bytes));
    EXPECT_FALSE(monitors_value(more_monitors.bytes));
    EXPECT_FALSE(monitors_value(std::span(two.bytes).first(20)));
    EXPECT_EQ(monitors_value(no_size.bytes)->size(), 0u);
}

TEST(Monitors, ANewWindowBelongsOnThePrimaryElseUnderThePointer) {
    const RECT screen{0, 0, 1024, 768};
    const monitor left{{0, 0, 600, 768}, false}, right{{600, 0, 1024, 768}, false};
    const monitor right_primary{right.area, true}, off_screen_primary{{2000, 0, 2600, 768}, true};
    const struct {
        const char* what;
        std::vector<monitor> monitors;
        POINT pointer;
        std::optional<RECT> chosen;
    } cases[] = {
        {"the primary, wherever the pointer is", {left, right_primary}, {10, 10}, right.area},
        {"without a primary, the pointer's", {left, right}, {700, 10}, right.area},
        {"the pointer on the seam's right side", {left, right}, {600, 10}, right.area},
        {"a primary off the screen counts for nothing", {left, off_screen_primary}, {10, 10}, left.area},
        {"no primary, the pointer on none", {left, right}, {INT_MIN, INT_MIN}, std::nullopt},
        {"a monitor past the screen is cut to it", {{{900, 0, 1200, 768}, true}}, {0, 0}, RECT{900, 0, 1024, 768}},
        {"no monitors", {}, {10, 10}, std::nullopt},
    };
    // The cases show the order of choice: a primary that lies on the screen, else the monitor
    // holding the pointer, else none. The pointer test takes left and top edges as inside and
    // right and bottom as outside, so x 600 falls on the right monitor. The result is cut to the
    // screen, so 900..1200 becomes 900..1024.
    for (const auto& c : cases) {
        const auto chosen = chosen_monitor(c.monitors, c.pointer, screen);
        ASSERT_EQ(chosen.has_value(), c.chosen.has_value()) << c.what;
        if (chosen) {
            EXPECT_TRUE(same(*chosen, *c.chosen)) << c.what;
        }
    }
}

} // namespace
