// PNG output: what is written reads back with the same pixels, and a failed write leaves nothing.
#include "platform/gdi/png_writer.h"

#include "platform/gdi/dib.h"
#include "platform/gdi/object_handles.h"
#include "tests/support/dib_builder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

// The contents of a file as read back by read_png, in a layout that compares directly with a
// surface's pixels.
struct decoded_png {
    int width = 0;
    int height = 0;
    std::vector<gdi::pixel> pixels; // 0x00RRGGBB, rows top first
};

// Uses libpng's simplified API and asks for PNG_FORMAT_RGB, so whatever is stored converts to 3
// bytes per pixel; returns std::nullopt when either read step fails.
std::optional<decoded_png> read_png(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    // Sized after the format is set, so the buffer holds width * height * 3 bytes.
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return std::nullopt;
    decoded_png out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    // Each group of R, G and B bytes becomes one 0x00RRGGBB value: a 7x5 image gives 105 values
    // from 315 bytes.
    for (std::size_t i = 0; i + 2 < buffer.size(); i += 3)
        out.pixels.push_back(static_cast<gdi::pixel>(buffer[i]) << 16 | static_cast<gdi::pixel>(buffer[i + 1]) << 8 |
                             buffer[i + 2]);
    return out;
}

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own new directory, removed in TearDown, so entries() lists exactly what a
// write left behind.
class Png : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "png_writer_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why pattern is a mutable string.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Names of everything in the test directory, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// Every pixel mixes x and y differently in each channel, so swapped channels, rows or columns
// would change what is compared.
gdi::surface sample_surface(int width, int height) {
    gdi::surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.row(y)[x] = static_cast<gdi::pixel>((x * 37 + y) & 0xFF) << 16 |
                          static_cast<gdi::pixel>((y * 53 + x * 3) & 0xFF) << 8 |
                          static_cast<gdi::pixel>((x ^ y) * 29 & 0xFF);
    return s;
}

TEST_F(Png, WrittenPixelsReadBackExactlyAsEightBitRgb) {
    const gdi::surface s = sample_surface(7, 5);
    const fs::path out = dir_ / "out.png";
    ASSERT_TRUE(gdi::write_png(s, out.string()));

    // IHDR follows the 8-byte signature and the chunk's length and type: width, height, bit
    // depth, colour type (2 = RGB without alpha).
    const auto bytes = file_bytes(out);
    // 26 bytes reach the colour type: 8 of signature, 4 of length, 4 of type, 4 of width and 4 of
    // height, then the bit depth at 24 and the colour type at 25.
    ASSERT_GE(bytes.size(), 26u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 2);

    const auto back = read_png(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 7);
    EXPECT_EQ(back->height, 5);
    EXPECT_EQ(back->pixels, std::vector<gdi::pixel>(s.pixels().begin(), s.pixels().end()));
    // Only out.png remains, with no other file left beside it.
    EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});
}

// The first write creates the file, and the second, from a 2x2 bitmap, must replace it entirely.
TEST_F(Png, ABitmapHandleIsWrittenAndAnExistingFileReplaced) {
    const fs::path out = dir_ / "bitmap.png";
    ASSERT_TRUE(gdi::write_png(sample_surface(30, 20), out.string()));

    const COLORREF red = RGB(255, 0, 0), teal = RGB(0, 128, 128);
    const test::dib_spec layout = test::dib(2, 2, 24, {}, {{red, teal}, {teal, red}});
    const auto dib = test::build_dib(layout);
    const auto image = gdi::parse_packed_dib(dib);
    ASSERT_TRUE(image);
    HBITMAP bitmap = gdi::create_bitmap_from_dib(*image);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(gdi::write_png(bitmap, out.string()));
    DeleteObject(bitmap);

    const auto back = read_png(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 2);
    EXPECT_EQ(back->height, 2);
    // The DIB is bottom-up (height 2), so its second stored row, teal then red, is the top row of
    // the PNG.
    EXPECT_EQ(back->pixels, (std::vector<gdi::pixel>{gdi::to_pixel(teal), gdi::to_pixel(red), gdi::to_pixel(red),
                                                     gdi::to_pixel(teal)}));
    EXPECT_EQ(entries(), std::vector<std::string>{"bitmap.png"});
}

TEST_F(Png, AFailedWriteReturnsFalseAndLeavesNothing) {
    const gdi::surface s = sample_surface(3, 3);
    // The directory does not exist.
    EXPECT_FALSE(gdi::write_png(s, (dir_ / "missing" / "out.png").string()));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    // The target is a directory: the image is written beside it, then cannot be renamed over it.
    fs::create_directory(dir_ / "taken");
    EXPECT_FALSE(gdi::write_png(s, (dir_ / "taken").string()));
    // The directory is untouched, and the image written beside it must be gone as well.
    EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
    EXPECT_TRUE(fs::is_empty(dir_ / "taken"));
    // Nothing to encode.
    EXPECT_FALSE(gdi::write_png(gdi::surface{}, (dir_ / "empty.png").string()));
    // Not a live bitmap.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP gone = CreateCompatibleBitmap(dc, 2, 2);
    DeleteObject(gone);
    EXPECT_FALSE(gdi::write_png(gone, (dir_ / "gone.png").string()));
    // A context handle passed as a bitmap is refused.
    EXPECT_FALSE(gdi::write_png(reinterpret_cast<HBITMAP>(dc), (dir_ / "dc.png").string()));
    DeleteDC(dc);

    // After every failure the only entry is the directory the test made itself.
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
}

} // namespace
