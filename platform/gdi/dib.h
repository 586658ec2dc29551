// Device-independent bitmaps as a bitmap resource holds them ("packed": info header, colour
// table, pixel rows, no file header), and their conversion into display-compatible bitmaps.
#pragma once

#include "platform/gdi/wingdi.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gdi {

struct dib_image {
    int width = 0;
    int height = 0; // always positive; the stored sign is in top_down
    int bits_per_pixel = 0;
    bool top_down = false;
    // A copy, so that a loader may recolour entries before the bitmap is made. Indices at or past
    // its end read as black.
    std::vector<RGBQUAD> colours;
    // The pixel rows in storage order, `stride` bytes apart; they point into the parsed buffer,
    // which must outlive this image.
    std::span<const std::uint8_t> rows;
    std::size_t stride = 0;
};

// Every size and offset is checked against the buffer: a damaged or unsupported DIB gives
// nothing, never a read out of bounds.
std::optional<dib_image> parse_packed_dib(std::span<const std::uint8_t> bytes);

// The depths read here: 1, 4 and 8 bits per pixel with a colour table, 24 and 32 without.
bool supported_dib_depth(std::int64_t bits_per_pixel);
// The bytes a stored row takes: rows are padded to whole 32-bit words.
std::int64_t dib_row_stride(std::int64_t width, std::int64_t bits_per_pixel);

// A new display-compatible (32-bit) bitmap owned by the caller, or null when the image is
// inconsistent, too large or the memory is not there.
HBITMAP create_bitmap_from_dib(const dib_image& image);

} // namespace gdi
