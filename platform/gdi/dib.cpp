// Packed DIB parsing and decoding into display-compatible bitmaps (see SEMANTICS.md,
// "Device-independent bitmaps").
#include "platform/gdi/dib.h"

#include "platform/gdi/object_handles.h"

#include <algorithm>
#include <array>
#include <new>

namespace gdi {

namespace {

// BITMAPINFOHEADER as stored. Larger header versions only append fields, and none of those
// appended fields matters for uncompressed pixels, so they are skipped unread.
constexpr std::size_t info_header_size = 40;

std::uint16_t read_u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t read_u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

bool supported_depth(std::int64_t bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }

// Stored rows are padded to whole 32-bit words.
std::int64_t row_stride(std::int64_t width, std::int64_t bpp) { return (width * bpp + 31) / 32 * 4; }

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

std::optional<dib_image> parse_packed_dib(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < info_header_size) return std::nullopt;
    const std::uint32_t header_size = read_u32(bytes, 0);
    if (header_size < info_header_size || header_size > bytes.size()) return std::nullopt;

    const auto width = static_cast<std::int32_t>(read_u32(bytes, 4));
    const auto stored_height = static_cast<std::int32_t>(read_u32(bytes, 8));
    const std::uint16_t planes = read_u16(bytes, 12);
    const std::uint16_t bpp = read_u16(bytes, 14);
    const std::uint32_t compression = read_u32(bytes, 16);
    const std::uint32_t colours_used = read_u32(bytes, 32);
    if (width <= 0 || stored_height == 0) return std::nullopt;
    if (planes != 1 || !supported_depth(bpp) || compression != BI_RGB) return std::nullopt;
    // Negated in 64 bits, where INT32_MIN has a counterpart, which is then far too tall.
    const std::int64_t height = stored_height < 0 ? -std::int64_t{stored_height} : std::int64_t{stored_height};
    if (!surface::size_allowed(width, height)) return std::nullopt;

    // Indexed images default to a full table; direct-colour images may still carry one, which
    // only has to be stepped over.
    std::int64_t table_entries = colours_used;
    if (bpp <= 8) {
        const std::int64_t capacity = std::int64_t{1} << bpp;
        if (table_entries > capacity) return std::nullopt;
        if (table_entries == 0) table_entries = capacity;
    }
    // All in 64 bits: each term is bounded well below 2^40 by the checks above.
    const std::int64_t rows_offset = std::int64_t{header_size} + table_entries * 4;
    const std::int64_t stride = row_stride(width, bpp);
    const std::int64_t rows_size = stride * height;
    const auto available = static_cast<std::int64_t>(bytes.size());
    // Every row, the last one's padding included, must be there; biSizeImage is not consulted
    // because writers commonly leave it 0 or get it wrong.
    if (rows_offset > available || rows_size > available - rows_offset) return std::nullopt;

    dib_image image;
    image.width = width;
    image.height = static_cast<int>(height);
    image.bits_per_pixel = bpp;
    image.top_down = stored_height < 0;
    if (bpp <= 8) {
        image.colours.resize(static_cast<std::size_t>(table_entries));
        for (std::size_t i = 0; i < image.colours.size(); ++i) {
            const std::size_t at = header_size + i * 4;
            image.colours[i] = RGBQUAD{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
        }
    }
    image.rows = bytes.subspan(static_cast<std::size_t>(rows_offset), static_cast<std::size_t>(rows_size));
    image.stride = static_cast<std::size_t>(stride);
    return image;
}

HBITMAP create_bitmap_from_dib(const dib_image& image) {
    // The image may have been put together or altered by the caller, so its shape is checked again.
    if (!supported_depth(image.bits_per_pixel) || !surface::size_allowed(image.width, image.height))
        return nullptr;
    if (image.stride < static_cast<std::size_t>(row_stride(image.width, image.bits_per_pixel)) ||
        image.rows.size() / image.stride < static_cast<std::size_t>(image.height))
        return nullptr;

    palette colours{}; // black past the table's end
    const std::size_t entries = std::min(image.colours.size(), colours.size());
    for (std::size_t i = 0; i < entries; ++i) {
        const RGBQUAD& q = image.colours[i];
        colours[i] = static_cast<pixel>(q.rgbRed) << 16 | static_cast<pixel>(q.rgbGreen) << 8 | q.rgbBlue;
    }

    try {
        auto bitmap = std::make_unique<bitmap_object>(surface(image.width, image.height));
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
