// Pixel formats taken from visuals, and cutting rectangles to fit the largest image request.
#include "platform/display/x11/pixel_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using display::x11::image_pieces;
using display::x11::pixel_format;

// A 24-bit-deep visual stored in 32-bit pixels, with red in bits 16 to 23 and rows padded to 32
// bits.
pixel_format rgb888() {
    pixel_format f;
    f.depth = 24;
    f.bits_per_pixel = 32;
    f.scanline_pad = 32;
    f.red_mask = 0xFF0000;
    f.green_mask = 0x00FF00;
    f.blue_mask = 0x0000FF;
    return f;
}

// A 5-6-5 visual in 16-bit pixels, its rows also padded to 32 bits.
pixel_format rgb565() {
    pixel_format f;
    f.depth = 16;
    f.bits_per_pixel = 16;
    f.scanline_pad = 32;
    f.red_mask = 0xF800;
    f.green_mask = 0x07E0;
    f.blue_mask = 0x001F;
    return f;
}

// long long keeps a large rectangle's width times height from overflowing int.
long long area(const std::vector<RECT>& pieces) {
    long long a = 0;
    for (const RECT& r : pieces) a += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return a;
}

TEST(PixelFormat, SurfacePixelsBecomeTheVisualsPixels) {
    EXPECT_EQ(rgb888().from_surface(0x123456), 0x123456u);
    // 565 keeps the top bits of each channel.
    EXPECT_EQ(rgb565().from_surface(0xFFFFFF), 0xFFFFu);
    EXPECT_EQ(rgb565().from_surface(0xFF0000), 0xF800u);
    EXPECT_EQ(rgb565().from_surface(0x00FF00), 0x07E0u);
    EXPECT_EQ(rgb565().from_surface(0x0000FF), 0x001Fu);
    // Each 0x80 channel keeps its top bits: red 0x80 >> 3 = 0x10 at bit 11, green 0x80 >> 2 = 0x20
    // at bit 5, and blue 0x80 >> 3 = 0x10.
    EXPECT_EQ(rgb565().from_surface(0x808080), (0x10u << 11) | (0x20u << 5) | 0x10u);
}

TEST(PixelFormat, RowsArePaddedToTheScanlineUnit) {
    // row_bytes rounds width times bytes per pixel up to the scanline pad. Three 565 pixels are 6
    // bytes, padded to 8, while four are exactly 8.
    EXPECT_EQ(rgb888().row_bytes(3), 12u);
    EXPECT_EQ(rgb565().row_bytes(3), 8u); // 6 bytes padded to 32 bits
    EXPECT_EQ(rgb565().row_bytes(4), 8u);
}

TEST(PixelFormat, PixelsAreStoredInTheServersByteOrder) {
    pixel_format rgb24 = rgb888();
    rgb24.bits_per_pixel = 24;
    struct row {
        const char* what;
        pixel_format format;
        bool msb_first;
        std::vector<std::uint8_t> bytes;
    };
    // 0x123456 as each visual's value: 5-6-5 keeps the top bits of each channel (0x11AA).
    const row rows[] = {
        {"32 bits, LSB first", rgb888(), false, {0x56, 0x34, 0x12, 0x00}},
        {"32 bits, MSB first", rgb888(), true, {0x00, 0x12, 0x34, 0x56}},
        {"24 bits, LSB first", rgb24, false, {0x56, 0x34, 0x12}},
        {"24 bits, MSB first", rgb24, true, {0x12, 0x34, 0x56}},
        {"16 bits, LSB first", rgb565(), false, {0xAA, 0x11}},
        {"16 bits, MSB first", rgb565(), true, {0x11, 0xAA}},
    };
    // Worked for 565: red 0x12 >> 3 = 0x02 at bit 11 gives 0x1000, green 0x34 >> 2 = 0x0D at bit 5
    // gives 0x1A0, and blue 0x56 >> 3 = 0x0A. Together they make 0x11AA. The 24-bit format writes
    // three bytes, not four.
    for (row r : rows) {
        SCOPED_TRACE(r.what);
        r.format.msb_first = r.msb_first;
        // The trailing 0xEE byte shows whether store writes past the pixel's own bytes.
        std::vector<std::uint8_t> out(r.bytes.size() + 1, 0xEE); // one byte more, to be left alone
        r.format.store(out.data(), r.format.from_surface(0x123456));
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end() - 1), r.bytes);
        EXPECT_EQ(out.back(), 0xEE);
    }
}

TEST(ImagePieces, EveryPieceFitsAndTogetherTheyCoverTheRectangleOnce) {
    struct piece_case {
        const char* what;
        RECT r;
        pixel_format f;
        std::size_t max_bytes;
        std::size_t expected_pieces;
    };
    // Worked counts: 8000 bytes hold 20 rows of 400, so 50 rows make bands of 20, 20 and 10. A
    // 4000-byte row under a 1000-byte limit splits into four 250-pixel pieces, across 2 rows. Nine
    // 565 pixels under 8 bytes split 4, 4, 1. Three-pixel 565 rows take 8 bytes, so 32 bytes hold
    // 4 rows, and 10 rows split 4, 4, 2.
    const piece_case cases[] = {
        {"fits whole", {0, 0, 100, 50}, rgb888(), 100 * 4 * 50, 1},
        {"bands of whole rows", {0, 0, 100, 50}, rgb888(), 100 * 4 * 20, 3},
        {"exactly one row per band", {5, 7, 105, 10}, rgb888(), 100 * 4, 3},
        {"a row too long for one request", {0, 0, 1000, 2}, rgb888(), 1000, 8},
        {"padded rows of 565", {0, 0, 3, 10}, rgb565(), 8 * 4, 3},
        {"padded rows too long", {0, 0, 9, 1}, rgb565(), 8, 3},
    };
    for (const piece_case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pieces = image_pieces(c.r, c.f, c.max_bytes);
        EXPECT_EQ(pieces.size(), c.expected_pieces);
        EXPECT_EQ(area(pieces), static_cast<long long>(c.r.right - c.r.left) * (c.r.bottom - c.r.top));
        for (const RECT& p : pieces) {
            // The limit is checked with row_bytes of the piece's own width, so padding counts
            // against it.
            EXPECT_LE(c.f.row_bytes(p.right - p.left) * (p.bottom - p.top), c.max_bytes);
            EXPECT_GE(p.left, c.r.left);
            EXPECT_LE(p.right, c.r.right);
            EXPECT_GE(p.top, c.r.top);
            EXPECT_LE(p.bottom, c.r.bottom);
        }
        // Disjoint: no pixel is sent twice.
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                const RECT& a = pieces[i];
                const RECT& b = pieces[j];
                EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top);
            }
    }
    // A rectangle of zero width gives no pieces at all.
    EXPECT_TRUE(image_pieces({10, 10, 10, 20}, rgb888(), 1000).empty());
}

} // namespace
