// The window's own frame, for compositors that draw none: where its parts are at each scale, what
// a pointer at each place is over, and what it looks like (the caption's colour following the
// activation, the title in it, the close box pressed and not).
#include "platform/display/wayland/frame.h"

#include <gtest/gtest.h>

namespace {

using namespace display::wayland;

constexpr gdi::pixel navy = 0x000080, grey = 0x808080, white = 0xFFFFFF, face = 0xC0C0C0, black = 0;

TEST(WindowFrame, ThePartsAreTheClassicOnesTimesTheScale) {
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        const frame_layout f = layout_frame(450 * scale, 284 * scale, scale);
        EXPECT_EQ(f.width, (450 + 6) * scale);
        EXPECT_EQ(f.height, (284 + 3 + 18 + 3) * scale);
        EXPECT_EQ(f.client.left, 3 * scale);
        EXPECT_EQ(f.client.top, 21 * scale);
        EXPECT_EQ(f.client.right - f.client.left, 450 * scale);
        EXPECT_EQ(f.close_box.right - f.close_box.left, 16 * scale);
        EXPECT_EQ(f.close_box.bottom - f.close_box.top, 14 * scale);
        EXPECT_EQ(f.close_box.right, f.caption.right - 2 * scale);
        // Every side is a whole number of the compositor's logical pixels.
        EXPECT_EQ(f.width % scale, 0);
        EXPECT_EQ(f.height % scale, 0);
    }
}

TEST(WindowFrame, APointerIsOverOnePartAtATime) {
    const frame_layout f = layout_frame(450, 284, 1);
    struct row {
        int x, y;
        frame_part part;
    };
    // clang-format off
    const row rows[] = {
        {0, 0, frame_part::border},       {2, 100, frame_part::border},     {455, 307, frame_part::border},
        {3, 3, frame_part::caption},      {200, 20, frame_part::caption},   {434, 10, frame_part::caption},
        {435, 5, frame_part::close_box},  {450, 18, frame_part::close_box}, {451, 10, frame_part::caption},
        {3, 21, frame_part::client},      {452, 304, frame_part::client},   {453, 304, frame_part::border},
        {-1, -1, frame_part::border},     {10000, 10, frame_part::border},
    };
    // clang-format on
    for (const row& r : rows) EXPECT_EQ(part_at(f, r.x, r.y), r.part) << r.x << ", " << r.y;
}

struct drawn {
    drawn(frame_state state, int scale = 1)
        : f(layout_frame(100 * scale, 40 * scale, scale)), pixels(f.width, f.height) {
        for (auto& p : pixels.pixels()) p = 0x123456; // the client area's stand-in: never drawn over
        draw_frame(pixels, f, state);
    }
    int count(RECT r, gdi::pixel colour) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += pixels.at(x, y) == colour;
        return n;
    }
    frame_layout f;
    gdi::surface pixels;
};

TEST(WindowFrame, TheCaptionShowsTheActivationAndTheTitle) {
    const drawn active({"Warning", true, false});
    const drawn inactive({"Warning", false, false});
    const drawn untitled({"", true, false});
    EXPECT_EQ(active.pixels.at(active.f.caption.right - 30, active.f.caption.top + 1), navy);
    EXPECT_EQ(inactive.pixels.at(inactive.f.caption.right - 30, inactive.f.caption.top + 1), grey);
    // The title is there, in the caption's text colour, and nowhere without a title.
    EXPECT_GT(active.count(active.f.caption, white), 20);
    EXPECT_GT(inactive.count(inactive.f.caption, face), 20);
    const RECT title_area{untitled.f.caption.left, untitled.f.caption.top, untitled.f.close_box.left,
                          untitled.f.caption.bottom};
    EXPECT_EQ(untitled.count(title_area, white), 0);
    // The raised edge: light outside at the top left, dark at the bottom right.
    EXPECT_EQ(active.pixels.at(0, 0), face);
    EXPECT_EQ(active.pixels.at(active.f.width - 1, active.f.height - 1), black);
    EXPECT_EQ(active.pixels.at(1, 1), white);
    // The client area is left alone.
    EXPECT_EQ(active.count(active.f.client, 0x123456),
              (active.f.client.right - active.f.client.left) * (active.f.client.bottom - active.f.client.top));
}

TEST(WindowFrame, TheCloseBoxShowsWhetherItIsPressed) {
    const drawn up({"Warning", true, false});
    const drawn down({"Warning", true, true});
    const RECT box = up.f.close_box;
    EXPECT_EQ(up.pixels.at(box.left, box.top), white);   // raised: lit from the top left
    EXPECT_EQ(down.pixels.at(box.left, box.top), black); // sunken
    // The cross, 8 x 7 in the middle of the box; pressed, it moves one pixel down and right.
    const int cx = box.left + (box.right - box.left - 8) / 2, cy = box.top + (box.bottom - box.top - 7) / 2;
    EXPECT_EQ(up.count({cx, cy, cx + 8, cy + 7}, black), 26);
    EXPECT_EQ(down.count({cx + 1, cy + 1, cx + 9, cy + 8}, black), 26);
    EXPECT_EQ(up.pixels.at(cx, cy), black);
    EXPECT_EQ(down.pixels.at(cx + 1, cy + 1), black);
    EXPECT_NE(down.pixels.at(cx, cy), black);
}

TEST(WindowFrame, ATitleBeyondWindows1252IsStillDrawnAndKeptOutOfTheCloseBox) {
    const drawn latin(
        {"Warnung \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80 and a title far too long to fit in the caption", true, false});
    const drawn up({"Warning", true, false});
    // The close box is the same whatever the title.
    for (int y = up.f.close_box.top; y < up.f.close_box.bottom; ++y)
        for (int x = up.f.close_box.left; x < up.f.close_box.right; ++x)
            ASSERT_EQ(latin.pixels.at(x, y), up.pixels.at(x, y)) << x << ", " << y;
    EXPECT_GT(latin.count(latin.f.caption, white), 20);
}

} // namespace
