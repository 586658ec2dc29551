// Packed DIB parsing (see SEMANTICS.md, "Device-independent bitmaps"); bitmaps.cpp makes
// bitmaps of what it reads.
#include "platform/gdi/dib.h"

#include "platform/gdi/surface.h"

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

} // namespace

bool supported_dib_depth(std::int64_t bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }

std::int64_t dib_row_stride(std::int64_t width, std::int64_t bpp) { return (width * bpp + 31) / 32 * 4; }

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
    if (planes != 1 || !supported_dib_depth(bpp) || compression != BI_RGB) return std::nullopt;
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
    const std::int64_t stride = dib_row_stride(width, bpp);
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

} // namespace gdi
