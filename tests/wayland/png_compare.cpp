// Compares two PNG files pixel by pixel (their colours, alpha ignored) and prints the result as
// JSON: {"width": W, "height": H, "actual": [W, H], "differing": N, "first": [X, Y], "box": [LEFT, TOP,
// RIGHT, BOTTOM]} (the box holding every differing pixel, right and bottom exclusive), or
// {"error": "..."} when they cannot be read or the actual image is smaller. An actual image larger
// than the expected one is compared in the expected one's size from its top-left corner; the
// caller judges its size.
//
//   png-compare EXPECTED.png ACTUAL.png
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

bool read(const char* path, std::vector<std::uint8_t>& rgb, png_uint_32& width, png_uint_32& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return false;
    width = image.width;
    height = image.height;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: png-compare EXPECTED.png ACTUAL.png\n");
        return 2;
    }
    std::vector<std::uint8_t> a, b;
    png_uint_32 aw = 0, ah = 0, bw = 0, bh = 0;
    if (!read(argv[1], a, aw, ah) || !read(argv[2], b, bw, bh)) {
        std::printf("{\"error\": \"cannot read the images\"}\n");
        return 1;
    }
    if (bw < aw || bh < ah) {
        std::printf("{\"error\": \"the actual image is smaller: %ux%u, not %ux%u\"}\n", bw, bh, aw, ah);
        return 1;
    }
    long differing = 0;
    long first_x = -1, first_y = -1, left = -1, top = -1, right = -1, bottom = -1;
    for (png_uint_32 y = 0; y < ah; ++y)
        for (png_uint_32 x = 0; x < aw; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * aw + x) * 3;
            const std::size_t j = (static_cast<std::size_t>(y) * bw + x) * 3;
            if (a[i] == b[j] && a[i + 1] == b[j + 1] && a[i + 2] == b[j + 2]) continue;
            if (differing++ == 0) first_x = x, first_y = y, left = x, top = y, right = x + 1, bottom = y + 1;
            left = std::min<long>(left, x), right = std::max<long>(right, x + 1), bottom = y + 1;
        }
    std::printf("{\"width\": %u, \"height\": %u, \"actual\": [%u, %u], \"differing\": %ld, \"first\": [%ld, %ld], "
                "\"box\": [%ld, %ld, %ld, %ld]}\n",
                aw, ah, bw, bh, differing, first_x, first_y, left, top, right, bottom);
    return 0;
}
