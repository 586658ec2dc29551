// The counts a server states in what it sends, held against what it sent: the connection's setup
// block with its nested lists, and property replies whose value is said to be longer than the reply.
#include "platform/display/x11/connection.h"
#include "platform/display/x11/setup_reply.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace display::x11;

// A setup block in the host's byte order, built list by list, with its counts settable apart from
// the lists it holds.
struct block_builder {
    std::vector<std::uint8_t> bytes;
    template <class T> std::size_t put(const T& v) {
        const std::size_t at = bytes.size();
        bytes.resize(at + sizeof v);
        std::memcpy(bytes.data() + at, &v, sizeof v);
        return at;
    }
    template <class T> T& at(std::size_t offset) { return *reinterpret_cast<T*>(bytes.data() + offset); }
};

struct built {
    std::vector<std::uint8_t> bytes;
    std::size_t setup, screen, second_depth; // where those records start
};

// Two pixmap formats, one screen with two depths, the second with two visuals; the vendor's
// name takes 5 bytes and 3 of padding.
built well_formed() {
    block_builder b;
    xcb_setup_t setup{};
    setup.status = 1;
    setup.protocol_major_version = 11;
    setup.vendor_len = 5;
    setup.pixmap_formats_len = 2;
    setup.roots_len = 1;
    const std::size_t s = b.put(setup);
    for (char c : std::string("Fakes\0\0\0", 8)) b.put(c);
    b.put(xcb_format_t{1, 1, 32, {}});
    b.put(xcb_format_t{24, 32, 32, {}});
    xcb_screen_t screen{};
    screen.root_depth = 24;
    screen.root_visual = 0x21;
    screen.allowed_depths_len = 2;
    const std::size_t sc = b.put(screen);
    b.put(xcb_depth_t{1, 0, 0, {}});
    const std::size_t d2 = b.put(xcb_depth_t{24, 0, 2, {}});
    b.put(xcb_visualtype_t{0x21, XCB_VISUAL_CLASS_TRUE_COLOR, 8, 256, 0xFF0000, 0xFF00, 0xFF, {}});
    b.put(xcb_visualtype_t{0x22, XCB_VISUAL_CLASS_DIRECT_COLOR, 8, 256, 0xFF0000, 0xFF00, 0xFF, {}});
    b.at<xcb_setup_t>(s).length = static_cast<std::uint16_t>((b.bytes.size() - 8) / 4);
    return {b.bytes, s, sc, d2};
}

TEST(SetupReply, EveryCountMustDescribeTheBytesThatCame) {
    const built good = well_formed();
    ASSERT_TRUE(setup_reply_fits(good.bytes));
    ASSERT_TRUE(setup_reply_fits(reinterpret_cast<const xcb_setup_t*>(good.bytes.data())));

    const auto setup = [](std::vector<std::uint8_t>& b) -> xcb_setup_t& {
        return *reinterpret_cast<xcb_setup_t*>(b.data());
    };
    const struct {
        const char* what;
        void (*change)(std::vector<std::uint8_t>&, const built&);
    } lies[] = {
        // clang-format off
        {"a longer vendor", [](auto& b, auto&) { reinterpret_cast<xcb_setup_t*>(b.data())->vendor_len = 65535; }},
        {"a vendor one padded word longer", [](auto& b, auto&) { reinterpret_cast<xcb_setup_t*>(b.data())->vendor_len = 9; }},
        {"more formats", [](auto& b, auto&) { reinterpret_cast<xcb_setup_t*>(b.data())->pixmap_formats_len = 255; }},
        {"one format more", [](auto& b, auto&) { reinterpret_cast<xcb_setup_t*>(b.data())->pixmap_formats_len = 3; }},
        {"fewer formats", [](auto& b, auto&) { reinterpret_cast<xcb_setup_t*>(b.data())->pixmap_formats_len = 1; }},
        {"more screens", [](auto& b, auto&) { reinterpret_cast<xcb_setup_t*>(b.data())->roots_len = 2; }},
        {"more depths", [](auto& b, auto& g) { reinterpret_cast<xcb_screen_t*>(b.data() + g.screen)->allowed_depths_len = 3; }},
        {"more visuals", [](auto& b, auto& g) { reinterpret_cast<xcb_depth_t*>(b.data() + g.second_depth)->visuals_len = 65535; }},
        {"fewer visuals", [](auto& b, auto& g) { reinterpret_cast<xcb_depth_t*>(b.data() + g.second_depth)->visuals_len = 1; }},
        {"a length past the bytes", [](auto& b, auto&) { ++reinterpret_cast<xcb_setup_t*>(b.data())->length; }},
        {"bytes after the lists", [](auto& b, auto&) {
             b.insert(b.end(), 4, 0);
             ++reinterpret_cast<xcb_setup_t*>(b.data())->length; }},
        {"shorter than its fixed fields", [](auto& b, auto&) {
             b.resize(36);
             reinterpret_cast<xcb_setup_t*>(b.data())->length = 7; }},
        // clang-format on
    };
    for (const auto& lie : lies) {
        std::vector<std::uint8_t> bytes = good.bytes;
        lie.change(bytes, good);
        EXPECT_FALSE(setup_reply_fits(bytes)) << lie.what;
    }
    // A block with no screen at all is whole; whether there is a screen to use is asked apart.
    std::vector<std::uint8_t> no_screen(good.bytes.begin(), good.bytes.begin() + static_cast<long>(good.screen));
    setup(no_screen).roots_len = 0;
    setup(no_screen).length = static_cast<std::uint16_t>((no_screen.size() - 8) / 4);
    EXPECT_TRUE(setup_reply_fits(no_screen));
}

// A reply as xcb hands it over: 32 bytes and then `held` more, in memory of exactly that size
// (so that a read past it is the sanitizer's to see), stating a value of `value_len` items.
struct property_reply {
    property_reply(std::uint8_t format, std::uint32_t value_len, std::uint32_t held) {
        r = static_cast<xcb_get_property_reply_t*>(std::calloc(1, sizeof *r + held));
        r->response_type = 1;
        r->format = format;
        r->type = XCB_ATOM_CARDINAL;
        r->length = held / 4;
        r->value_len = value_len;
    }
    ~property_reply() { std::free(r); }
    xcb_get_property_reply_t* r;
};

TEST(SetupReply, APropertyValueIsCutToItsReply) {
    const struct {
        std::uint8_t format;
        std::uint32_t value_len, held;
        std::size_t bytes;
    } cases[] = {
        {32, 4, 16, 16},          // as stated
        {8, 5, 8, 5},             // the padding after a value is not part of it
        {32, 1000, 8, 8},         // said longer than the reply
        {32, 0xFFFFFFFF, 4, 4},   // a count whose byte length passes 32 bits
        {16, 0x80000000, 12, 12}, //
        {0, 10, 8, 0},            // no format: nothing
    };
    for (const auto& c : cases) {
        const property_reply reply(c.format, c.value_len, c.held);
        const property_value v = value_of(reply.r);
        EXPECT_EQ(v.bytes.size(), c.bytes) << int{c.format} << " x " << c.value_len << " in " << c.held;
        EXPECT_EQ(v.bytes.data(), static_cast<const std::uint8_t*>(xcb_get_property_value(reply.r)));
    }
}

} // namespace
