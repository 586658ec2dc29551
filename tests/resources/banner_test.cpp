// The banner bitmap as built into the program: its header and colour table, how many pixels use
// each colour, the dithered ground in both halves, the warning sign exactly, and the disc's parts
// where the picture has them. Pixels are read from the stored nibbles, not through the loader.
// With NOTICE_PNG_DIR set, the loaded banner is also written out for a person to look at.
#include "platform/gdi/png_writer.h"
#include "platform/resources/resource_table.h"
#include "platform/user/start.h"
#include "resources/resource.h"
#include "tests/resources/template_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

using test::le;

constexpr int width = 450, height = 225;
constexpr int navy = 1, white = 2, near_black = 10;
constexpr std::size_t header_size = 40, table_size = 16 * 4, stride = 228;

class Banner : public ::testing::Test {
protected:
    // Loading maps colours through the system's, as a program's loading does once it has started.
    void SetUp() override {
        user::start();
        const auto found = resources::find(RT_BITMAP, MAKEINTRESOURCE(IDB_BANNER));
        ASSERT_TRUE(found) << "no RT_BITMAP " << IDB_BANNER;
        bytes = *found;
        ASSERT_EQ(bytes.size(), header_size + table_size + stride * height);
    }
    void TearDown() override { user::end(); }

    // The colour index at (x, y), y counted from the top; rows are stored bottom-up and the left
    // pixel of a pair is in the high nibble.
    int at(int x, int y) const {
        const std::uint8_t b = bytes[header_size + table_size + stride * (height - 1 - y) + x / 2];
        return x % 2 == 0 ? b >> 4 : b & 0x0F;
    }
    // The ground as the cells make it: pattern A is near-black at x mod 3 = 0, pattern B navy
    // there. Above row 122 pattern A lies on rows with y mod 3 = 0; below, B only on y mod 3 = 1.
    static int ground(int x, int y) {
        const bool pattern_a = y < 122 ? y % 3 == 0 : y % 3 != 1;
        return (x % 3 == 0) == pattern_a ? near_black : navy;
    }
    // All nine pixels of the 3 x 3 block around (x, y) are navy: more than the ground ever has,
    // so the disc is there.
    bool solid_navy(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(x + dx, y + dy) != navy) return false;
        return true;
    }
    bool ground_around(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(x + dx, y + dy) != ground(x + dx, y + dy)) return false;
        return true;
    }

    std::span<const std::uint8_t> bytes;
};

TEST_F(Banner, HeaderIsA450By225FourBitBottomUpPackedDib) {
    struct field {
        const char* name;
        std::size_t offset;
        std::size_t width;
        std::uint32_t value;
    } fields[] = {
        {"biSize", 0, 4, 40},          {"biWidth", 4, 4, 450},        {"biHeight", 8, 4, 225},
        {"biPlanes", 12, 2, 1},        {"biBitCount", 14, 2, 4},      {"biCompression", 16, 4, BI_RGB},
        {"biSizeImage", 20, 4, 51300}, {"biXPelsPerMeter", 24, 4, 0}, {"biYPelsPerMeter", 28, 4, 0},
        {"biClrUsed", 32, 4, 0},       {"biClrImportant", 36, 4, 0},
    };
    for (const field& f : fields) EXPECT_EQ(le(bytes, f.offset, f.width), f.value) << f.name;
    // No file header in front: the resource starts with the info header itself.
    EXPECT_NE(le(bytes, 0, 2), 0x4D42u);
}

TEST_F(Banner, ColourTableIsTheSixteenEntries) {
    const std::array<COLORREF, 16> want{
        RGB(0, 0, 0),     RGB(0, 0, 132),     RGB(255, 255, 255), RGB(128, 128, 0),   RGB(0, 0, 128), RGB(128, 0, 128),
        RGB(0, 128, 128), RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240), RGB(4, 4, 4),   RGB(8, 8, 8),
        RGB(12, 12, 12),  RGB(17, 17, 17),    RGB(22, 22, 22),    RGB(28, 28, 28),
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::size_t at = header_size + 4 * i; // blue, green, red, 0
        EXPECT_EQ(RGB(bytes[at + 2], bytes[at + 1], bytes[at]), want[i]) << "entry " << i;
        EXPECT_EQ(bytes[at + 3], 0) << "entry " << i;
    }
}

TEST_F(Banner, PixelsUseOnlyNavyNearBlackAndWhiteInTheirCounts) {
    std::array<int, 16> count{};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ++count[at(x, y)];
    std::array<int, 16> want{};
    want[navy] = 56086;
    want[near_black] = 42500;
    want[white] = 2664;
    EXPECT_EQ(count, want);
    // Each row's padding (450 pixels fill 225 of its 228 bytes) is zero.
    for (int r = 0; r < height; ++r)
        for (std::size_t b = 225; b < stride; ++b) ASSERT_EQ(bytes[header_size + table_size + stride * r + b], 0) << r;
}

TEST_F(Banner, GroundIsTheCellPatternOfEachHalf) {
    // Where nothing is drawn over it, the ground is exact: along the top above the disc's rim,
    // inside the rim left of the rings in both halves, and in the lower right corner.
    const RECT clear[] = {{0, 0, 450, 17}, {130, 100, 170, 122}, {100, 122, 175, 225}, {380, 170, 450, 225}};
    for (const RECT& r : clear)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) ASSERT_EQ(at(x, y), ground(x, y)) << x << ", " << y;
    // The halves meet between rows 121 and 122: the upper cells hold five near-black pixels to
    // four navy, the lower ones four to five.
    auto near_black_in_cell = [&](int left, int top) {
        int n = 0;
        for (int y = top; y < top + 3; ++y)
            for (int x = left; x < left + 3; ++x) n += at(x, y) == near_black;
        return n;
    };
    EXPECT_EQ(near_black_in_cell(141, 111), 5);
    EXPECT_EQ(near_black_in_cell(141, 123), 4);
    EXPECT_EQ(at(141, 121), navy);       // upper half, y mod 3 = 1: pattern B
    EXPECT_EQ(at(141, 122), near_black); // lower half, y mod 3 = 2: pattern A
    // Everywhere outside the sign the disc only ever adds navy to the ground.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool in_sign = x >= 25 && x <= 116 && y >= 25 && y <= 116;
            if (!in_sign) {
                ASSERT_TRUE(at(x, y) == ground(x, y) || at(x, y) == navy) << x << ", " << y;
            }
        }
}

TEST_F(Banner, WarningSignIsExact) {
    int dot = 0;
    RECT dot_box{width, height, -1, -1};
    for (int y = 25; y <= 116; ++y)
        for (int x = 25; x <= 116; ++x) {
            const bool border = x < 31 || x > 110 || y < 31 || y > 110;
            const bool bar = x >= 64 && x <= 75 && y >= 44 && y <= 80;
            const bool below_bar = y > 80;
            if (border || bar) {
                ASSERT_EQ(at(x, y), white) << x << ", " << y;
            } else if (!below_bar || at(x, y) != white) {
                ASSERT_EQ(at(x, y), near_black) << x << ", " << y;
            } else {
                ++dot;
                dot_box = {std::min<LONG>(dot_box.left, x), std::min<LONG>(dot_box.top, y),
                           std::max<LONG>(dot_box.right, x), std::max<LONG>(dot_box.bottom, y)};
            }
        }
    // The dot is a filled circle 14 pixels across: x 63 to 76, y 85 to 98, the same when
    // mirrored either way, each row and column one unbroken run.
    EXPECT_EQ(dot, 2664 - (92 * 92 - 80 * 80) - 12 * 37);
    EXPECT_EQ(dot_box.left, 63);
    EXPECT_EQ(dot_box.right, 76);
    EXPECT_EQ(dot_box.top, 85);
    EXPECT_EQ(dot_box.bottom, 98);
    for (int y = 85; y <= 98; ++y)
        for (int x = 63; x <= 76; ++x) {
            ASSERT_EQ(at(x, y), at(63 + 76 - x, y)) << x << ", " << y;
            ASSERT_EQ(at(x, y), at(x, 85 + 98 - y)) << x << ", " << y;
        }
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(at(63 + i, 91), white) << "middle row, x " << 63 + i;
        EXPECT_EQ(at(69, 85 + i), white) << "middle column, y " << 85 + i;
    }
    auto runs = [&](int x0, int y0, int dx, int dy) {
        int n = 0;
        for (int i = 0, previous = near_black; i < 14; ++i) {
            const int c = at(x0 + i * dx, y0 + i * dy);
            n += c == white && previous != white;
            previous = c;
        }
        return n;
    };
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(runs(63, 85 + i, 1, 0), 1) << "row " << 85 + i;
        EXPECT_EQ(runs(63 + i, 85, 0, 1), 1) << "column " << 63 + i;
    }
    // The corners of the dot's box are the sign's inside, not white: it is round.
    EXPECT_EQ(at(63, 85), near_black);
    EXPECT_EQ(at(76, 98), near_black);
    // Just outside the square is the disc's navy or the ground, never the sign.
    for (int i = 24; i <= 117; ++i)
        for (const POINT p : {POINT{24, i}, POINT{117, i}, POINT{i, 24}, POINT{i, 117}})
            EXPECT_NE(at(p.x, p.y), white) << p.x << ", " << p.y;
}

TEST_F(Banner, DiscRingsWedgeAndStrokeAreWhereThePictureHasThem) {
    struct probe {
        const char* what;
        int x, y;
        bool disc;
    } probes[] = {
        {"rim at its top", 264, 26, true},
        {"rim at the bottom edge on the left", 30, 221, true},
        {"rim right of the stroke", 420, 76, true},
        {"rim at the right edge", 447, 100, true},
        {"middle ring on the left", 188, 204, true},
        {"middle ring at its top", 272, 151, true},
        {"middle ring on the right", 356, 204, true},
        {"inner ring on the left", 228, 204, true},
        {"inner ring at its top", 272, 179, true},
        {"wedge inside", 390, 125, true},
        {"wedge near its tip", 345, 155, true},
        {"stroke near the rim", 357, 60, true},
        {"stroke halfway", 335, 101, true},
        {"stroke at the middle ring", 312, 144, true},
        {"inside the rim", 200, 80, false},
        {"between the stroke and the wedge", 346, 120, false},
        {"between the rings", 272, 165, false},
        {"inside the inner ring", 272, 204, false},
        {"outside the rim, top right", 430, 40, false},
        {"outside the rim, bottom left", 10, 200, false},
    };
    for (const probe& p : probes) {
        if (p.disc) EXPECT_TRUE(solid_navy(p.x, p.y)) << p.what;
        else EXPECT_TRUE(ground_around(p.x, p.y)) << p.what;
    }
    // The inner ring's hole stops just short of the bottom edge, where the ring closes.
    for (int x = 240; x <= 304; ++x) {
        EXPECT_EQ(at(x, 223), navy) << x;
        EXPECT_EQ(at(x, 224), navy) << x;
    }
}

TEST_F(Banner, LoadsAsABitmapOfItsColours) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImage(resources::module_instance(), MAKEINTRESOURCE(IDB_BANNER), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // None of the three colours in use is a grey that the loader maps.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(4, 4, 4));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 132));
    EXPECT_EQ(GetPixel(dc, 25, 25), RGB(255, 255, 255));
    SelectObject(dc, previous);
    DeleteDC(dc);
    if (const char* dir = std::getenv("NOTICE_PNG_DIR")) {
        EXPECT_TRUE(gdi::write_png(bitmap, std::string(dir) + "/banner.png"));
    }
    EXPECT_TRUE(DeleteObject(bitmap));
}

} // namespace
