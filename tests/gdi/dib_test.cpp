// Device-independent bitmaps: decoding of every supported depth and orientation into exact
// pixels, colour tables, and clean refusal of damaged or oversized DIBs (SEMANTICS.md,
// "Device-independent bitmaps").
#include "platform/gdi/dib.h"
#include "platform/gdi/object_handles.h"
#include "tests/support/dib_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using test::build_dib;
using test::dib;
using test::dib_spec;
using grid = std::vector<std::vector<COLORREF>>;

// The pixels of a bitmap as GetPixel sees them through a memory context, top row first.
grid read_bitmap(HBITMAP bitmap) {
    BITMAP info{};
    if (GetObject(bitmap, sizeof info, &info) != static_cast<int>(sizeof info)) return {};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    grid pixels(info.bmHeight, std::vector<COLORREF>(info.bmWidth));
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) pixels[y][x] = GetPixel(dc, x, y);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return pixels;
}

// Parses, creates, reads back and deletes; empty when any step fails.
grid decode(std::span<const std::uint8_t> bytes) {
    const auto image = gdi::parse_packed_dib(bytes);
    if (!image) return {};
    HBITMAP bitmap = gdi::create_bitmap_from_dib(*image);
    if (bitmap == nullptr) return {};
    grid pixels = read_bitmap(bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    return pixels;
}

// What the stored values of a described DIB should look like on screen, top row first.
grid expected_pixels(const dib_spec& s) {
    grid out;
    for (const auto& row : s.rows) {
        std::vector<COLORREF> line;
        for (std::uint32_t v : row) line.push_back(s.bits_per_pixel <= 8 ? (v < s.table.size() ? s.table[v] : 0) : v);
        out.push_back(line);
    }
    if (s.height > 0) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<COLORREF> distinct_colours(int n) {
    std::vector<COLORREF> t;
    for (int i = 0; i < n; ++i) t.push_back(RGB(i, 255 - i, (i * 7) & 0xFF));
    return t;
}

// One small image per supported depth; widths chosen so that rows need padding and sub-byte
// pixels straddle byte boundaries. Stored top-down so rows read in visual order.
std::vector<dib_spec> depth_cases() {
    dib_spec one = dib(10, -2, 1, {RGB(10, 20, 30), RGB(200, 100, 50)});
    one.rows = {{1, 0, 0, 1, 1, 0, 1, 0, 1, 1}, {0, 1, 1, 0, 0, 1, 0, 1, 0, 0}};
    // A full 16-entry table announced as biClrUsed = 0.
    dib_spec four = dib(3, -3, 4, distinct_colours(16), {{0, 15, 7}, {8, 1, 14}, {3, 3, 12}});
    four.colours_used = 0;
    dib_spec eight = dib(5, -2, 8, distinct_colours(256), {{0, 255, 128, 7, 200}, {1, 2, 254, 64, 33}});
    // A direct-colour image may carry a table, which is stepped over; biSizeImage is not trusted.
    dib_spec twenty_four = dib(3, -2, 24, {RGB(1, 2, 3), RGB(4, 5, 6)});
    twenty_four.rows = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}, {RGB(1, 2, 3), RGB(250, 128, 9), 0}};
    twenty_four.size_image = 7;
    dib_spec thirty_two = dib(2, -2, 32, {}, {{RGB(12, 34, 56), RGB(255, 255, 255)}, {RGB(0, 1, 0), RGB(99, 0, 199)}});
    return {one, four, eight, twenty_four, thirty_two};
}

std::string name(const dib_spec& s) { return std::to_string(s.bits_per_pixel) + " bpp"; }

TEST(DibDecode, EachDepthDecodesToExactPixelsInEitherOrientation) {
    const std::size_t start = gdi::live_object_count();
    for (const dib_spec& top_down : depth_cases()) {
        // The same picture stored bottom-up: rows reversed, height positive.
        dib_spec bottom_up = top_down;
        bottom_up.height = -top_down.height;
        std::reverse(bottom_up.rows.begin(), bottom_up.rows.end());
        const grid want = expected_pixels(top_down);
        ASSERT_EQ(want, expected_pixels(bottom_up));
        EXPECT_EQ(decode(build_dib(top_down)), want) << name(top_down) << " top-down";
        EXPECT_EQ(decode(build_dib(bottom_up)), want) << name(top_down) << " bottom-up";
    }
    EXPECT_EQ(gdi::live_object_count(), start);
}

TEST(DibDecode, TheBitmapIsADisplayCompatibleObjectOwnedByTheCaller) {
    const std::size_t start = gdi::live_object_count();
    const auto bytes = build_dib(depth_cases()[0]);
    const auto image = gdi::parse_packed_dib(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 10);
    EXPECT_EQ(image->height, 2);
    EXPECT_TRUE(image->top_down);
    EXPECT_EQ(image->stride, 4u);
    HBITMAP bitmap = gdi::create_bitmap_from_dib(*image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(gdi::live_object_count(), start + 1);
    BITMAP info{};
    ASSERT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 10);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(gdi::live_object_count(), start);
}

TEST(DibDecode, StoredBytesAreReadMostSignificantFirstAndBlueFirst) {
    // Rows written byte for byte, so that the builder's packing is not what is being checked.
    const COLORREF a = RGB(1, 2, 3), b = RGB(200, 150, 100), c = RGB(7, 77, 177);
    struct {
        std::uint16_t bpp;
        std::vector<std::uint8_t> row;
        std::vector<COLORREF> want;
    } cases[] = {
        {1, {0b1011'0000}, {b, a, b, b, a}},
        {4, {0x21, 0x00}, {c, b, a}},
        {8, {2, 0, 1}, {c, a, b}},
        {24, {0x30, 0x20, 0x10, 0x03, 0x02, 0x01}, {RGB(0x10, 0x20, 0x30), RGB(1, 2, 3)}},
        {32, {0x30, 0x20, 0x10, 0xFF}, {RGB(0x10, 0x20, 0x30)}},
    };
    for (const auto& k : cases) {
        dib_spec s = dib(static_cast<std::int32_t>(k.want.size()), 1, k.bpp);
        if (k.bpp == 1) s.table = {a, b};
        else if (k.bpp <= 8) s.table = {a, b, c};
        s.raw_rows = {{k.row}};
        EXPECT_EQ(decode(build_dib(s)), grid{k.want}) << k.bpp << " bpp";
    }
}

TEST(DibDecode, BottomUpAndTopDownDifferOnlyInRowOrder) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    dib_spec s = dib(1, 3, 24, {}, {{red}, {green}, {blue}});
    // Bottom-up: the first stored row is the bottom one.
    EXPECT_EQ(decode(build_dib(s)), (grid{{blue}, {green}, {red}}));
    // The very same rows announced top-down.
    s.height = -3;
    EXPECT_EQ(decode(build_dib(s)), (grid{{red}, {green}, {blue}}));
}

TEST(DibDecode, LargerHeadersAreSkippedAndTrailingBytesIgnored) {
    const dib_spec base = depth_cases()[1];
    const grid want = expected_pixels(base);
    for (std::uint32_t header_size : {40u, 52u, 56u, 108u, 124u}) {
        dib_spec s = base;
        s.header_size = header_size;
        auto bytes = build_dib(s);
        EXPECT_EQ(decode(bytes), want) << header_size;
        // Resources are often padded past the pixels.
        bytes.insert(bytes.end(), 13, 0xEE);
        EXPECT_EQ(decode(bytes), want) << header_size << " with trailing bytes";
    }
}

TEST(DibDecode, AColourTableChangeBeforeCreationShowsInThePixels) {
    const COLORREF grey = RGB(192, 192, 192), face = RGB(236, 233, 216);
    dib_spec s = dib(3, 1, 4, {RGB(0, 0, 0), grey, RGB(255, 255, 255)}, {{1, 2, 1}});
    const auto bytes = build_dib(s);
    auto image = gdi::parse_packed_dib(bytes);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->colours.size(), 3u);
    image->colours[1] = RGBQUAD{GetBValue(face), GetGValue(face), GetRValue(face), 0};
    HBITMAP bitmap = gdi::create_bitmap_from_dib(*image);
    EXPECT_EQ(read_bitmap(bitmap), (grid{{face, RGB(255, 255, 255), face}}));
    DeleteObject(bitmap);
    // The buffer itself is untouched: a fresh parse has the original table.
    EXPECT_EQ(decode(bytes), (grid{{grey, RGB(255, 255, 255), grey}}));
}

TEST(DibDecode, IndicesPastTheTableReadBlack) {
    const COLORREF w = RGB(255, 255, 255), r = RGB(255, 0, 0);
    dib_spec eight = dib(4, 1, 8, {w, r}, {{0, 1, 2, 255}});
    EXPECT_EQ(decode(build_dib(eight)), (grid{{w, r, 0, 0}}));
    dib_spec four = dib(4, 1, 4, {w, r, w}, {{2, 3, 15, 1}});
    EXPECT_EQ(decode(build_dib(four)), (grid{{w, 0, 0, r}}));

    // A loader may also shorten the table it was given.
    const auto bytes = build_dib(eight);
    auto image = gdi::parse_packed_dib(bytes);
    ASSERT_TRUE(image);
    image->colours.resize(1);
    HBITMAP bitmap = gdi::create_bitmap_from_dib(*image);
    EXPECT_EQ(read_bitmap(bitmap), (grid{{w, 0, 0, 0}}));
    DeleteObject(bitmap);
}

// ---- Refusals ----------------------------------------------------------------------------------

// Refused by the parser, read from a buffer of exactly this length so that the sanitizers see
// any read past its end.
bool refused(const std::vector<std::uint8_t>& bytes) {
    const std::vector<std::uint8_t> exact(bytes);
    return !gdi::parse_packed_dib(exact).has_value();
}

TEST(DibRefuses, EveryTruncationOfAValidDib) {
    const std::size_t start = gdi::live_object_count();
    auto cases = depth_cases();
    dib_spec v5 = cases[1];
    v5.header_size = 124;
    cases.push_back(v5);
    for (const dib_spec& s : cases) {
        const auto bytes = build_dib(s);
        ASSERT_FALSE(refused(bytes)) << name(s);
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_TRUE(refused(cut)) << name(s) << " header " << s.header_size << " cut to " << length;
        }
    }
    EXPECT_EQ(gdi::live_object_count(), start);
}

TEST(DibRefuses, BadHeaderFields) {
    const std::size_t start = gdi::live_object_count();
    struct mutation {
        const char* what;
        int base; // index into depth_cases()
        void (*apply)(dib_spec&);
    } cases[] = {
        {"header size 0", 0, [](dib_spec& s) { s.header_size = 0; }},
        {"core header size 12", 0, [](dib_spec& s) { s.header_size = 12; }},
        {"header size 39", 0, [](dib_spec& s) { s.header_size = 39; }},
        {"width 0", 0, [](dib_spec& s) { s.width = 0; }},
        {"width -1", 0, [](dib_spec& s) { s.width = -1; }},
        {"width INT_MIN", 0, [](dib_spec& s) { s.width = INT_MIN; }},
        {"height 0", 0, [](dib_spec& s) { s.height = 0; }},
        {"height INT_MIN", 0, [](dib_spec& s) { s.height = INT_MIN; }},
        {"planes 0", 0, [](dib_spec& s) { s.planes = 0; }},
        {"planes 2", 0, [](dib_spec& s) { s.planes = 2; }},
        {"RLE8", 2, [](dib_spec& s) { s.compression = 1; }},
        {"RLE4", 1, [](dib_spec& s) { s.compression = 2; }},
        {"bit fields", 4, [](dib_spec& s) { s.compression = 3; }},
        {"PNG inside", 4, [](dib_spec& s) { s.compression = 5; }},
        // Tables longer than the depth can index, all of them present in the buffer.
        {"3 colours at 1 bpp", 0, [](dib_spec& s) { s.table.push_back(0); }},
        {"17 colours at 4 bpp", 1,
         [](dib_spec& s) {
             s.table.push_back(0);
             s.colours_used.reset();
         }},
        {"257 colours at 8 bpp", 2, [](dib_spec& s) { s.table.push_back(0); }},
        {"0xFFFFFFFF colours at 8 bpp", 2, [](dib_spec& s) { s.colours_used = 0xFFFFFFFF; }},
        // The announced table is longer than what follows the header.
        {"2 colours announced, 1 stored, 1 bpp", 0,
         [](dib_spec& s) {
             s.table.resize(1);
             s.colours_used = 2;
         }},
        {"full table implied, 4 bpp", 1, [](dib_spec& s) { s.table.resize(15); }},
        {"1000 colours at 24 bpp", 3, [](dib_spec& s) { s.colours_used = 1000; }},
        {"0xFFFFFFFF colours at 32 bpp", 4, [](dib_spec& s) { s.colours_used = 0xFFFFFFFF; }},
        {"0x40000000 colours at 32 bpp", 4, [](dib_spec& s) { s.colours_used = 0x40000000; }},
        // Rows missing: one row short, or taller than stored.
        {"a row missing", 2, [](dib_spec& s) { s.rows.pop_back(); }},
        {"taller than stored", 3, [](dib_spec& s) { s.height = -3; }},
        {"wider than stored", 4, [](dib_spec& s) { s.width = 3; }},
    };
    for (const auto& m : cases) {
        dib_spec s = depth_cases()[m.base];
        m.apply(s);
        EXPECT_TRUE(refused(build_dib(s))) << m.what;
    }
    // Fields patched into otherwise valid bytes, so that the pixels stay as stored and there are
    // enough of them for the depth claimed.
    const auto valid = build_dib(depth_cases()[0]);
    struct patch {
        const char* what;
        std::size_t offset;
        std::size_t width;
        std::uint32_t value;
    } patches[] = {
        {"header past the end", 0, 4, static_cast<std::uint32_t>(valid.size()) + 1},
        {"header size 4096", 0, 4, 4096},
        {"header size 0x80000000", 0, 4, 0x80000000},
        {"header size 0xFFFFFFFF", 0, 4, 0xFFFFFFFF},
        {"0 bpp", 14, 2, 0},
        {"2 bpp", 14, 2, 2},
        {"16 bpp", 14, 2, 16},
    };
    for (const patch& p : patches) {
        auto bytes = valid;
        for (std::size_t i = 0; i < p.width; ++i) bytes[p.offset + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
        EXPECT_TRUE(refused(bytes)) << p.what;
    }
    EXPECT_EQ(gdi::live_object_count(), start);
}

TEST(DibRefuses, HugeDimensionsWithoutAllocating) {
    const std::size_t start = gdi::live_object_count();
    struct {
        std::int32_t width;
        std::int32_t height;
        std::uint16_t bpp;
    } cases[] = {
        {100000, 100000, 24},   {100000, -100000, 1}, {INT_MAX, INT_MAX, 32},
        {INT_MAX, -INT_MAX, 1}, {65536, 65536, 8}, // each side allowed, the product not
        {46341, 46341, 32},                        // width * height overflows 32 bits
        {65537, 1, 1},                             // one side too long
        {1, 65537, 1},          {16384, 16384, 1}, // an allowed size, but the rows are not there
        {65536, -4096, 32},
    };
    for (const auto& c : cases) {
        dib_spec s = dib(c.width, c.height, c.bpp);
        if (c.bpp <= 8) s.table = {RGB(0, 0, 0), RGB(255, 255, 255)};
        // A few rows' worth of bytes, nowhere near the announced size.
        s.raw_rows = std::vector<std::vector<std::uint8_t>>(4, std::vector<std::uint8_t>(64, 0x55));
        EXPECT_TRUE(refused(build_dib(s))) << c.width << " x " << c.height << " at " << c.bpp;
    }
    EXPECT_EQ(gdi::live_object_count(), start);
}

TEST(DibRefuses, InconsistentImagesAreNotTurnedIntoBitmaps) {
    const std::size_t start = gdi::live_object_count();
    const std::vector<std::uint8_t> storage(64, 0xFF);
    const gdi::dib_image good{4, 2, 24, false, {}, storage, 12};
    HBITMAP made = gdi::create_bitmap_from_dib(good);
    ASSERT_NE(made, nullptr);
    DeleteObject(made);

    struct {
        const char* what;
        void (*apply)(gdi::dib_image&);
    } cases[] = {
        {"stride shorter than a row", [](gdi::dib_image& i) { i.stride = 11; }},
        {"stride 0", [](gdi::dib_image& i) { i.stride = 0; }},
        {"rows shorter than height * stride", [](gdi::dib_image& i) { i.height = 6; }},
        {"stride * height wraps around", [](gdi::dib_image& i) { i.stride = SIZE_MAX / 2 + 1; }},
        {"width 0", [](gdi::dib_image& i) { i.width = 0; }},
        {"negative height", [](gdi::dib_image& i) { i.height = -2; }},
        {"16 bpp", [](gdi::dib_image& i) { i.bits_per_pixel = 16; }},
        {"too large for a surface", [](gdi::dib_image& i) { i.width = 1 << 20; }},
    };
    for (const auto& c : cases) {
        gdi::dib_image image = good;
        c.apply(image);
        EXPECT_EQ(gdi::create_bitmap_from_dib(image), nullptr) << c.what;
    }
    EXPECT_EQ(gdi::live_object_count(), start);
}

} // namespace
