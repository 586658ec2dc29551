// What the Wayland backend believes of the numbers a compositor sends: every value, however
// absurd, becomes one the platform can draw and wait with.
#include "platform/display/wayland/compositor_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace display::wayland;
using std::chrono::milliseconds;

TEST(CompositorValues, ScalesBecomeDpisWithinReason) {
    struct row {
        std::int32_t scale;
        int believed;
        int dpi;
    };
    // clang-format off
    const row rows[] = {
        {1, 1, 96},   {2, 2, 192},  {3, 3, 288},
        {0, 1, 96},   {-2, 1, 96},  {INT32_MIN, 1, 96},
        {1000, 8, 768}, {INT32_MAX, 8, 768},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.scale);
        EXPECT_EQ(believable_scale(r.scale), r.believed);
        EXPECT_EQ(dpi_at_scale(r.scale), r.dpi);
    }
}

TEST(CompositorValues, FractionalScalesBecomeDpisAndLogicalSizesWithinReason) {
    struct row {
        std::uint32_t scale120;
        int believed, dpi;
        int logical_width, logical_height; // of a window of 675 x 426 pixels, rounded up
    };
    // clang-format off
    const row rows[] = {
        {180, 180, 144, 450, 284},  {120, 120, 96, 675, 426},   {150, 150, 120, 540, 341},
        {240, 240, 192, 338, 213},  {126, 126, 101, 643, 406},
        {0, 120, 96, 675, 426},     {60, 120, 96, 675, 426},    {1, 120, 96, 675, 426},
        {100000, 960, 768, 85, 54}, {UINT32_MAX, 960, 768, 85, 54},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.scale120);
        EXPECT_EQ(believable_fraction(r.scale120), r.believed);
        EXPECT_EQ(dpi_at_fraction(static_cast<int>(std::min<std::uint32_t>(r.scale120, INT_MAX))), r.dpi);
        EXPECT_EQ(logical_side(675, static_cast<int>(std::min<std::uint32_t>(r.scale120, INT_MAX))), r.logical_width);
        EXPECT_EQ(logical_side(426, static_cast<int>(std::min<std::uint32_t>(r.scale120, INT_MAX))), r.logical_height);
    }
    EXPECT_EQ(logical_side(0, 180), 1); // never an empty window
    EXPECT_EQ(logical_side(INT_MAX, 120), INT_MAX);
    // Buffers of as many pixels as the logical sides come to at the scale: exactly, where it can be.
    EXPECT_EQ(fractional_buffer_side(675, 180), 675);
    EXPECT_EQ(fractional_buffer_side(416, 180), 417); // 278 logical pixels
    EXPECT_EQ(fractional_buffer_side(416, 150), 416); // 333 of them, 416.25 pixels
    EXPECT_EQ(fractional_buffer_side(0, 180), 1);     // never empty: 1 logical pixel, 1 whole one of its 1.5
    EXPECT_EQ(fractional_buffer_side(INT_MAX, 960), INT_MAX);
    EXPECT_EQ(logical_side(fractional_buffer_side(1, 180), 180), 1); // 1 logical pixel: not 2
    // A pointer at logical 100.5 on a surface drawn at 1.5 is on pixel 150; just left of it, on -1.
    EXPECT_EQ(surface_pixel_at_fraction(100 * 256 + 128, 180), 150);
    EXPECT_EQ(surface_pixel_at_fraction(-1, 180), -1);
    EXPECT_EQ(surface_pixel_at_fraction(INT32_MAX, 960), INT32_MAX / 256 * 8 + 7);
    EXPECT_EQ(surface_pixel_at_fraction(INT32_MIN, 0), INT32_MIN / 256);
}

TEST(CompositorValues, CursorsComeAtTheSizeTheScaleAsks) {
    struct row {
        int size, scale120, pixels, logical; // the theme's size, the scale, its pixels, they shown
    };
    // clang-format off
    const row rows[] = {
        {24, 120, 24, 24}, {24, 180, 36, 24}, {24, 150, 30, 24}, {24, 240, 48, 24}, {24, 210, 42, 24},
        {32, 180, 48, 32}, {25, 180, 38, 25}, // 37.5, halves up, and 25.33 shown as 25
        {24, 0, 24, 24},   {24, 100000, 192, 24}, {0, 180, 2, 1}, {-5, 120, 1, 1},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.size << " at " << r.scale120);
        EXPECT_EQ(cursor_pixels_at(r.size, r.scale120), r.pixels);
        EXPECT_EQ(cursor_logical(r.pixels, r.scale120), r.logical);
    }
    // A theme without the size asked gives the nearest it has: shown at its own size over the scale.
    EXPECT_EQ(cursor_logical(32, 180), 21);
    EXPECT_EQ(cursor_logical(0, 180), 0); // a hot spot in the corner stays there
    EXPECT_EQ(cursor_logical(INT_MAX, 120), INT_MAX);
}

TEST(CompositorValues, OnlyBelievableModesAreAScreen) {
    const auto screen = screen_of_mode(1024, 768);
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(screen->right, 1024);
    EXPECT_EQ(screen->bottom, 768);
    EXPECT_EQ(screen->left | screen->top, 0);
    for (auto [w, h] : {std::pair{0, 768}, {1024, 0}, {-1024, 768}, {100000, 768}, {1024, INT32_MAX}})
        EXPECT_FALSE(screen_of_mode(w, h).has_value()) << w << " x " << h;
}

TEST(CompositorValues, BufferSidesAreWholeMultiplesOfTheScale) {
    EXPECT_EQ(buffer_side(450, 1), 450);
    EXPECT_EQ(buffer_side(900, 2), 900);
    EXPECT_EQ(buffer_side(901, 2), 902);
    EXPECT_EQ(buffer_side(1, 3), 3);
    EXPECT_EQ(buffer_side(0, 2), 2);     // never an empty buffer
    EXPECT_EQ(buffer_side(451, 0), 451); // a scale of 0 is 1
}

TEST(CompositorValues, KeyRepeatIsOffOrWithinReason) {
    struct row {
        std::int32_t rate, delay;
        bool on;
        milliseconds wait, interval;
    };
    // clang-format off
    const row rows[] = {
        {25, 600, true, milliseconds(600), milliseconds(40)},
        {0, 600, false, {}, {}},            // the compositor turns repeat off
        {-5, 600, false, {}, {}},
        {25, -1, false, {}, {}},
        {INT32_MAX, 0, true, milliseconds(0), milliseconds(1)},
        {1, INT32_MAX, true, milliseconds(10000), milliseconds(1000)},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.rate) + " a second after " + std::to_string(r.delay) + " ms");
        const auto t = repeat_of(r.rate, r.delay);
        ASSERT_EQ(t.has_value(), r.on);
        if (!t) continue;
        EXPECT_EQ(t->delay, r.wait);
        EXPECT_EQ(t->interval, r.interval);
    }
}

TEST(CompositorValues, ButtonsAndPositions) {
    EXPECT_EQ(button_of(0x110), 1);
    EXPECT_EQ(button_of(0x111), 3);
    EXPECT_EQ(button_of(0x112), 2);
    EXPECT_EQ(button_of(0x113), 0); // side buttons
    EXPECT_EQ(button_of(0xFFFFFFFF), 0);

    EXPECT_EQ(surface_pixel(10 * 256 + 128, 1), 10);
    EXPECT_EQ(surface_pixel(10 * 256 + 128, 2), 21);
    EXPECT_EQ(surface_pixel(-128, 1), -1); // just left of the surface is outside it
    EXPECT_EQ(surface_pixel(INT32_MAX, 1000), INT32_MAX / 256 * 8 + 7);
    EXPECT_EQ(surface_pixel(INT32_MIN, 8), INT32_MIN / 256 * 8);
}

struct memory_file {
    explicit memory_file(const std::string& content) : fd(memfd_create("keymap", MFD_CLOEXEC)) {
        if (fd >= 0 && !content.empty()) {
            EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        }
    }
    ~memory_file() {
        if (fd >= 0) close(fd);
    }
    int fd;
};

TEST(CompositorValues, KeymapFilesAreReadAsFarAsTheyGoAndNoFurther) {
    const std::string text = "xkb_keymap { };";
    const memory_file whole(text + '\0');
    EXPECT_EQ(read_keymap_text(whole.fd, static_cast<std::uint32_t>(text.size() + 1)), text); // the NUL goes

    const memory_file short_file(text);
    // A compositor that claims more than the file holds: what is there, never a fault.
    EXPECT_EQ(read_keymap_text(short_file.fd, 4096), text);
    EXPECT_EQ(read_keymap_text(short_file.fd, 3), "xkb");

    const memory_file empty("");
    EXPECT_FALSE(read_keymap_text(empty.fd, 4096).has_value());
    EXPECT_FALSE(read_keymap_text(whole.fd, 0).has_value());
    EXPECT_FALSE(read_keymap_text(whole.fd, largest_keymap + 1).has_value()); // larger than memory allows
    EXPECT_FALSE(read_keymap_text(-1, 100).has_value());
    const memory_file nuls(std::string(64, '\0'));
    EXPECT_FALSE(read_keymap_text(nuls.fd, 64).has_value());
}

} // namespace

TEST(CompositorValues, OnlyATokenThatFitsARequestIsPassedOn) {
    const std::string longest(longest_activation_token, 'a');
    struct row {
        const char* given;
        std::optional<std::string> believed;
    };
    const std::string too_long = longest + "a", with_space = "abc def", with_newline = "abc\n";
    const std::string high = "abc\xC3\xA9";
    const row rows[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"7e4c1c2a9f0b4d6e8a3b5c7d9e1f2a4b", "7e4c1c2a9f0b4d6e8a3b5c7d9e1f2a4b"},
        {"gnome-shell/notice/1234-5-host_TIME1700000000", "gnome-shell/notice/1234-5-host_TIME1700000000"},
        {longest.c_str(), longest},
        {too_long.c_str(), std::nullopt},
        {with_space.c_str(), std::nullopt},
        {with_newline.c_str(), std::nullopt},
        {high.c_str(), std::nullopt},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.given == nullptr ? "(null)" : std::string(r.given).substr(0, 40));
        EXPECT_EQ(activation_token_of(r.given), r.believed);
    }
}
