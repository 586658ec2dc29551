// Bitmaps: the display-compatible surfaces memory contexts draw into, made empty
// (CreateCompatibleBitmap) or from a device-independent bitmap (create_bitmap_from_dib). The
// stock 1 x 1 bitmap is made with the other stock objects.
#include "platform/gdi/dib.h"
#include "platform/gdi/object_handles.h"
#include "platform/gdi/stock_objects.h"

#include <algorithm>
#include <array>
#include <new>

namespace gdi {

namespace {

using palette = std::array<pixel, 256>;

void decode_row(const std::uint8_t* src, pixel* out, int width, int bpp, const palette& colours) {
    switch (bpp) {
    case 1:
        for (int x = 0; x < width; ++x) out[x] = colours[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        for (int x = 0; x < width; ++x) out[x] = colours[(src[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0xF];
        break;
    case 8:
        for (int x = 0; x < width; ++x) out[x] = colours[src[x]];
        break;
    default: {
        // 24 and 32 bits: blue, green, red (and an unused byte) per pixel.
        const int step = bpp / 8;
        for (int x = 0; x < width; ++x, src += step)
            out[x] = static_cast<pixel>(src[2]) << 16 | static_cast<pixel>(src[1]) << 8 | src[0];
        break;
    }
    }
}

} // namespace

HBITMAP create_bitmap_from_dib(const dib_image& image) {
    // The image may have been put together or altered by the caller, so its shape is checked again.
    if (!supported_dib_depth(image.bits_per_pixel) || !surface::size_allowed(image.width, image.height)) return nullptr;
    if (image.stride < static_cast<std::size_t>(dib_row_stride(image.width, image.bits_per_pixel)) ||
        image.rows.size() / image.stride < static_cast<std::size_t>(image.height))
        return nullptr;

    palette colours{}; // black past the table's end
    const std::size_t entries = std::min(image.colours.size(), colours.size());
    for (std::size_t i = 0; i < entries; ++i) {
        const RGBQUAD& q = image.colours[i];
        colours[i] = static_cast<pixel>(q.rgbRed) << 16 | static_cast<pixel>(q.rgbGreen) << 8 | q.rgbBlue;
    }

    try {
        // Every row is decoded over, every pixel of it.
        auto bitmap = std::make_unique<bitmap_object>(surface(image.width, image.height, surface::unwritten));
        surface& s = bitmap->pixels;
        for (int r = 0; r < image.height; ++r) {
            const std::uint8_t* src = image.rows.data() + static_cast<std::size_t>(r) * image.stride;
            decode_row(src, s.row(image.top_down ? r : image.height - 1 - r), image.width, image.bits_per_pixel,
                       colours);
        }
        return static_cast<HBITMAP>(add_object(std::move(bitmap)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace gdi

using namespace gdi;

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    if (find_dc(hdc) == nullptr || width < 0 || height < 0) return nullptr;
    // The platform answers an empty request with its 1 x 1 stock bitmap.
    if (width == 0 || height == 0) return default_bitmap();
    if (!surface::size_allowed(width, height)) return nullptr;
    try {
        return static_cast<HBITMAP>(add_object(std::make_unique<bitmap_object>(surface(width, height, 0))));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
