// LoadImage on bitmap resources: by id and by name, a new bitmap for each call, its own size or a
// stretched one, the 3-D greys of a colour table mapped to the current system colours, and clean
// failure for anything it cannot load. Small bitmaps of this test's own are registered beside the
// notice's resources.
#include "platform/resources/resource_table.h"
#include "resources/resource.h"
#include "tests/support/dib_builder.h"
#include "tests/support/headless.h"

#include <vector>

namespace {

using test::build_dib;
using test::dib;
using grid = std::vector<std::vector<COLORREF>>;

constexpr COLORREF shadow_grey = RGB(128, 128, 128), face_grey = RGB(192, 192, 192), light_grey = RGB(223, 223, 223);
// Greys one step off, which are not mapped.
constexpr COLORREF almost_shadow = RGB(128, 128, 129), almost_face = RGB(191, 192, 192);
constexpr COLORREF other = RGB(1, 2, 3);

constexpr WORD greys_id = 7001;

// One row of six pixels, each a different entry of the table.
const std::vector<COLORREF> grey_table{shadow_grey, face_grey, light_grey, almost_shadow, almost_face, other};
const std::vector<std::uint8_t> greys_4bpp = build_dib(dib(6, 1, 4, grey_table, {{0, 1, 2, 3, 4, 5}}));
const std::vector<std::uint8_t> greys_8bpp = build_dib(dib(6, -1, 8, grey_table, {{0, 1, 2, 3, 4, 5}}));
// Direct colour: the same greys as pixel values, which have no table to be mapped in.
const std::vector<std::uint8_t> greys_24bpp = build_dib(dib(3, 1, 24, {}, {{shadow_grey, face_grey, light_grey}}));

std::vector<std::uint8_t> cut(const std::vector<std::uint8_t>& bytes, std::size_t length) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
}
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return bytes;
}
test::dib_spec huge() {
    test::dib_spec s = dib(100000, 100000, 4, grey_table);
    s.raw_rows = std::vector<std::vector<std::uint8_t>>(2, std::vector<std::uint8_t>(8, 0x11));
    return s;
}

struct damaged {
    const char* name;
    std::vector<std::uint8_t> bytes;
};
const damaged damaged_bitmaps[] = {
    {"EMPTY", {}},
    {"CUT-HEADER", cut(greys_4bpp, 20)},
    {"CUT-TABLE", cut(greys_4bpp, 40 + 4 * 4)},
    {"CUT-ROWS", cut(greys_4bpp, greys_4bpp.size() - 1)},
    {"THREE-BPP", patched(greys_4bpp, 14, 3)},
    {"TWO-PLANES", patched(greys_4bpp, 12, 2)},
    {"RLE4", patched(greys_4bpp, 16, 2)},
    {"NO-WIDTH", patched(patched(greys_4bpp, 4, 0), 6, 0)},
    {"HUGE", build_dib(huge())},
};

std::vector<resources::entry> test_module() {
    std::vector<resources::entry> entries{
        {2, nullptr, greys_id, nullptr, 0, greys_4bpp},
        {2, nullptr, 0, "Greys", 0, greys_4bpp},
        {2, nullptr, 0, "GREYS8", 0, greys_8bpp},
        {2, nullptr, 0, "GREYS24", 0, greys_24bpp},
        // Bitmap bytes under another type are not a bitmap resource.
        {5, nullptr, 0, "DIALOG-NOT-BITMAP", 0, greys_4bpp},
    };
    for (const damaged& d : damaged_bitmaps) entries.push_back({2, nullptr, 0, d.name, 0, d.bytes});
    return entries;
}
const std::vector<resources::entry> entries = test_module();
[[maybe_unused]] const bool registered = (resources::register_module(entries), true);

class LoadImageTest : public test::headless {
protected:
    void TearDown() override {
        // Put back the colours a test changed, so that later tests see the classic scheme.
        if (!changed.empty()) {
            std::vector<int> indices;
            std::vector<COLORREF> colours;
            for (const auto& [index, colour] : changed) {
                indices.push_back(index);
                colours.push_back(colour);
            }
            SetSysColors(static_cast<int>(indices.size()), indices.data(), colours.data());
        }
        headless::TearDown();
    }
    void set_sys_colour(int index, COLORREF colour) {
        changed.emplace_back(index, GetSysColor(index));
        SetSysColors(1, &index, &colour);
    }

    static HBITMAP load(LPCSTR name, int width = 0, int height = 0, UINT flags = LR_LOADMAP3DCOLORS,
                        HINSTANCE instance = resources::module_instance(), UINT type = IMAGE_BITMAP) {
        return static_cast<HBITMAP>(LoadImage(instance, name, type, width, height, flags));
    }
    // The pixels of a bitmap, top row first; empty for anything that is not a live bitmap.
    static grid pixels(HBITMAP bitmap) {
        BITMAP info{};
        if (GetObject(bitmap, sizeof info, &info) != static_cast<int>(sizeof info)) return {};
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        grid out(info.bmHeight, std::vector<COLORREF>(info.bmWidth));
        for (int y = 0; y < info.bmHeight; ++y)
            for (int x = 0; x < info.bmWidth; ++x) out[y][x] = GetPixel(dc, x, y);
        SelectObject(dc, previous);
        DeleteDC(dc);
        return out;
    }
    // Loads, reads and deletes; empty when nothing was loaded.
    static grid load_pixels(LPCSTR name, int width = 0, int height = 0, UINT flags = LR_LOADMAP3DCOLORS) {
        HBITMAP bitmap = load(name, width, height, flags);
        grid out = pixels(bitmap);
        if (bitmap != nullptr) {
            EXPECT_TRUE(DeleteObject(bitmap));
        }
        return out;
    }

    std::vector<std::pair<int, COLORREF>> changed;
};

// What the six grey pixels become with the current system colours.
std::vector<COLORREF> mapped_greys() {
    return {GetSysColor(COLOR_3DSHADOW),
            GetSysColor(COLOR_3DFACE),
            GetSysColor(COLOR_3DLIGHT),
            almost_shadow,
            almost_face,
            other};
}

TEST_F(LoadImageTest, ByIdOrNameEachCallANewBitmapOfItsOwnSize) {
    const UINT id_above_16_bits = 0x10000u + greys_id;
    const struct {
        const char* what;
        LPCSTR name;
    } ways[] = {
        {"numeric id", MAKEINTRESOURCE(greys_id)},
        {"low 16 bits of a longer id", MAKEINTRESOURCE(LOWORD(id_above_16_bits))},
        {"name", "Greys"},
        {"name in other case", "gREYS"},
    };
    for (const auto& way : ways) {
        HBITMAP first = load(way.name);
        HBITMAP second = load(way.name);
        ASSERT_NE(first, nullptr) << way.what;
        ASSERT_NE(second, nullptr) << way.what;
        EXPECT_NE(first, second) << way.what;
        EXPECT_EQ(gdi::live_object_count(), objects_at_start + 2) << way.what;
        BITMAP info{};
        ASSERT_EQ(GetObject(first, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, 6) << way.what;
        EXPECT_EQ(info.bmHeight, 1) << way.what;
        EXPECT_EQ(pixels(first), grid{mapped_greys()}) << way.what;
        // Each is the caller's own: deleting one leaves the other intact.
        EXPECT_TRUE(DeleteObject(first));
        EXPECT_EQ(pixels(second), grid{mapped_greys()}) << way.what;
        EXPECT_TRUE(DeleteObject(second));
        EXPECT_EQ(gdi::live_object_count(), objects_at_start) << way.what;
    }
    // The notice's own banner, by its id.
    HBITMAP banner = load(MAKEINTRESOURCE(IDB_BANNER));
    BITMAP info{};
    ASSERT_EQ(GetObject(banner, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 450);
    EXPECT_EQ(info.bmHeight, 225);
    EXPECT_TRUE(DeleteObject(banner));
}

TEST_F(LoadImageTest, ThreeDGreysOfAColourTableBecomeTheSystemColoursExactly) {
    const std::vector<COLORREF> unmapped{shadow_grey, face_grey, light_grey, almost_shadow, almost_face, other};
    // Distinct from the greys, so that a mapping shows.
    set_sys_colour(COLOR_3DSHADOW, RGB(10, 11, 12));
    set_sys_colour(COLOR_3DFACE, RGB(20, 21, 22));
    set_sys_colour(COLOR_3DLIGHT, RGB(30, 31, 32));
    const std::vector<COLORREF> mapped{RGB(10, 11, 12), RGB(20, 21, 22), RGB(30, 31, 32),
                                       almost_shadow,   almost_face,     other};
    EXPECT_EQ(mapped_greys(), mapped);
    EXPECT_EQ(load_pixels("Greys"), grid{mapped});
    EXPECT_EQ(load_pixels("GREYS8"), grid{mapped});
    EXPECT_EQ(load_pixels("Greys", 0, 0, LR_DEFAULTCOLOR), grid{unmapped});
    // Without a colour table there is nothing to map.
    EXPECT_EQ(load_pixels("GREYS24"), (grid{{shadow_grey, face_grey, light_grey}}));
}

TEST_F(LoadImageTest, TheMappingIsFixedAtLoadAndFollowsTheNextChange) {
    set_sys_colour(COLOR_3DFACE, RGB(50, 60, 70));
    HBITMAP before = load("Greys");
    set_sys_colour(COLOR_3DFACE, RGB(90, 100, 110));
    HBITMAP after = load("Greys");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(pixels(before)[0][1], RGB(50, 60, 70));
    EXPECT_EQ(pixels(after)[0][1], RGB(90, 100, 110));
    DeleteObject(before);
    DeleteObject(after);
}

TEST_F(LoadImageTest, ANonZeroSizeStretchesAZeroOneKeepsThatSide) {
    const std::vector<COLORREF> g = mapped_greys();
    std::vector<COLORREF> doubled;
    for (COLORREF c : g) doubled.insert(doubled.end(), {c, c});
    EXPECT_EQ(load_pixels("Greys", 12, 2), (grid{doubled, doubled}));
    EXPECT_EQ(load_pixels("Greys", 12, 0), grid{doubled});
    EXPECT_EQ(load_pixels("Greys", 0, 3), (grid{g, g, g}));
    // Shrinking takes the pixel under each centre (COLORONCOLOR) rather than combining a run.
    EXPECT_EQ(load_pixels("Greys", 3, 1), (grid{{g[1], g[3], g[5]}}));
    EXPECT_EQ(load_pixels("Greys", 6, 1), grid{g});
    EXPECT_EQ(gdi::live_object_count(), objects_at_start);
}

TEST_F(LoadImageTest, FailsWithNullAndLeavesNothingBehind) {
    const HINSTANCE module = resources::module_instance();
    const HINSTANCE foreign = reinterpret_cast<HINSTANCE>(reinterpret_cast<std::uintptr_t>(module) + 0x10000);
    constexpr UINT image_icon = 1, image_cursor = 2, lr_loadfromfile = 0x0010, lr_shared = 0x8000;
    struct failure {
        const char* what;
        HBITMAP result;
    };
    const failure plain[] = {
        {"null instance", load("Greys", 0, 0, LR_LOADMAP3DCOLORS, nullptr)},
        {"foreign instance", load("Greys", 0, 0, LR_LOADMAP3DCOLORS, foreign)},
        {"icon", load("Greys", 0, 0, LR_LOADMAP3DCOLORS, module, image_icon)},
        {"cursor", load("Greys", 0, 0, LR_LOADMAP3DCOLORS, module, image_cursor)},
        {"from a file", load("Greys", 0, 0, lr_loadfromfile)},
        {"shared", load("Greys", 0, 0, lr_shared)},
        {"negative width", load("Greys", -6, 0)},
        {"negative height", load("Greys", 0, -1)},
        {"missing id", load(MAKEINTRESOURCE(9999))},
        {"missing name", load("NO-SUCH-BITMAP")},
        {"null name", load(nullptr)},
        {"a dialog's id", load(MAKEINTRESOURCE(IDD_NOTICE))},
        {"bitmap bytes under another type", load("DIALOG-NOT-BITMAP")},
    };
    for (const failure& f : plain) EXPECT_EQ(f.result, nullptr) << f.what;
    for (const damaged& d : damaged_bitmaps) EXPECT_EQ(load(d.name), nullptr) << d.name;
    EXPECT_EQ(gdi::live_object_count(), objects_at_start);
}

} // namespace
