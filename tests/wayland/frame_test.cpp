// The window's own frame, for compositors that draw none: where its parts are at each scale, what
// a pointer at each place is over, and what it looks like (the caption's colour following the
// activation, the title in it, the close box pressed and not).
#include "platform/display/wayland/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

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

TEST(WindowFrame, AtAFractionalScaleThePartsAreTheClassicOnesAtThatScale) {
    // Around the notice's client area at 144 and 120 DPI: each measure 1.5 or 1.25 times the
    // classic one, to the nearest pixel; each side of the whole a whole number of logical pixels.
    struct row {
        int scale120, client_width, client_height;
        int border, caption_bottom, width, height, box_width, box_height;
    };
    // clang-format off
    const row rows[] = {
        {180, 675, 417, 5, 32, 687, 456, 24, 21}, // 4.5 and 31.5 pixels out; 685 x 454 padded to 458 x 304
        {150, 563, 355, 4, 26, 575, 385, 20, 18}, // 3.75, 26.25, 17.5; 571 x 385 padded to 460 x 308
        {240, 900, 548, 6, 42, 912, 596, 32, 28}, // twice: as layout_frame at 2
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.scale120);
        const frame_layout f = layout_frame_at_fraction(r.client_width, r.client_height, r.scale120);
        EXPECT_EQ(f.client.left, r.border);
        EXPECT_EQ(f.caption.top, r.border);
        EXPECT_EQ(f.caption.bottom, r.caption_bottom);
        EXPECT_EQ(f.client.top, r.caption_bottom);
        EXPECT_EQ(f.client.right - f.client.left, r.client_width);
        EXPECT_EQ(f.client.bottom - f.client.top, r.client_height);
        EXPECT_EQ(f.width, r.width);
        EXPECT_EQ(f.height, r.height);
        EXPECT_EQ(f.width * 120 % r.scale120, 0);
        EXPECT_EQ(f.height * 120 % r.scale120, 0);
        EXPECT_EQ(f.close_box.right - f.close_box.left, r.box_width);
        EXPECT_EQ(f.close_box.bottom - f.close_box.top, r.box_height);
    }
    const frame_layout two = layout_frame(900, 548, 2), fraction = layout_frame_at_fraction(900, 548, 240);
    const auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    EXPECT_TRUE(same(two.client, fraction.client) && same(two.close_box, fraction.close_box));
    // A scale whose whole sides are far apart keeps the sides it has.
    const frame_layout odd = layout_frame_at_fraction(450, 284, 121);
    EXPECT_EQ(odd.width, 450 + 2 * 3);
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
    drawn(frame_state state, int scale = 1) : drawn(state, layout_frame(100 * scale, 40 * scale, scale)) {}
    drawn(frame_state state, frame_layout layout) : f(layout), pixels(f.width, f.height) {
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

TEST(WindowFrame, AtAFractionalScaleItIsDrawnAtThatScale) {
    // At 1.5 the three lines of the raised edge are 2, 1 and 2 pixels; the caption's title is
    // drawn in an 8-point face at 144 DPI, between the heights of the ones at 96 and 192.
    const drawn at_one({"Warning", true, false}, layout_frame(150, 60, 1));
    const drawn at_fraction({"Warning", true, false}, layout_frame_at_fraction(150, 60, 180));
    const drawn at_two({"Warning", true, false}, layout_frame(150, 60, 2));
    const gdi::pixel outward[] = {face, face, white, face, face};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at_fraction.pixels.at(i, 40), outward[i]) << i;
    EXPECT_EQ(at_fraction.pixels.at(at_fraction.f.width - 1, 40), black);
    EXPECT_EQ(at_fraction.pixels.at(at_fraction.f.width - 2, 40), black);
    // Padded to whole logical pixels, the right border has more face inside its lines.
    EXPECT_EQ(at_fraction.pixels.at(at_fraction.f.client.right, 40), face);
    const auto ink_rows = [](const drawn& d) {
        int top = INT_MAX, bottom = -1;
        for (int y = d.f.caption.top; y < d.f.caption.bottom; ++y)
            for (int x = d.f.caption.left; x < d.f.close_box.left; ++x)
                if (d.pixels.at(x, y) == white) top = std::min(top, y), bottom = std::max(bottom, y);
        return bottom - top + 1;
    };
    EXPECT_GT(ink_rows(at_fraction), ink_rows(at_one));
    EXPECT_LT(ink_rows(at_fraction), ink_rows(at_two));
    // The close box's cross: 8 x 7 dots of 1.5 pixels, 12 x 11 (10.5) in all.
    const RECT box = at_fraction.f.close_box;
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    for (int y = box.top + 3; y < box.bottom - 3; ++y)
        for (int x = box.left + 3; x < box.right - 3; ++x)
            if (at_fraction.pixels.at(x, y) == black)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    EXPECT_EQ(right - left + 1, 12);
    EXPECT_EQ(bottom - top + 1, 11);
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
