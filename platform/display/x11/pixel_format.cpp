/*
 * Describes the root visual's pixel layout and converts 0x00RRGGBB surface pixels to it.
 * root_pixel_format reads the visual's masks and the depth's pixmap format from the setup.
 * from_surface and store turn a pixel into the server's bytes, and row_bytes and image_pieces size
 * rows and split rectangles so that each image request stays under a byte limit.
 */
#include "platform/display/x11/pixel_format.h"

#include <algorithm>
#include <bit>

namespace display::x11 {

namespace {

std::uint32_t scale_channel(std::uint32_t value8, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Keeps the top bits of the 8-bit value, or widens it with zero low bits, then moves it into
    // the mask's place. For 565 red, mask 0xF800: shift 11, 5 bits, so 0xFF becomes 0x1F, then
    // 0xF800.
    const std::uint32_t v = bits <= 8 ? value8 >> (8 - bits) : value8 << (bits - 8);
    return (v << shift) & mask;
}

} // namespace

std::uint32_t pixel_format::from_surface(gdi::pixel p) const {
    return scale_channel((p >> 16) & 0xFF, red_mask) | scale_channel((p >> 8) & 0xFF, green_mask) |
           scale_channel(p & 0xFF, blue_mask);
}

void pixel_format::store(std::uint8_t* at, std::uint32_t value) const {
    const int bytes = bits_per_pixel / 8;
    for (int i = 0; i < bytes; ++i) {
        // The value 0x112233 in 3 bytes is written 11 22 33 in MSB-first order, else 33 22 11.
        const int shift = 8 * (msb_first ? bytes - 1 - i : i);
        at[i] = static_cast<std::uint8_t>(value >> shift);
    }
}

std::size_t pixel_format::row_bytes(int width) const {
    const std::size_t pad = std::max<std::size_t>(1, scanline_pad / 8);
    const std::size_t raw = static_cast<std::size_t>(width) * bits_per_pixel / 8;
    // Rounds up to the scanline pad: 3 pixels of 24 bits are 9 bytes, 12 with a 32-bit pad.
    return (raw + pad - 1) / pad * pad;
}

std::optional<pixel_format> root_pixel_format(const xcb_setup_t* setup, const xcb_screen_t* screen,
                                              std::string& error) {
    pixel_format f;
    f.visual = screen->root_visual;
    f.depth = screen->root_depth;
    const xcb_visualtype_t* visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0 && visual == nullptr; xcb_depth_next(&d)) {
        if (d.data->depth != screen->root_depth) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) visual = v.data;
    }
    // The last pixmap format listed for the depth wins. If none matches, bits_per_pixel stays 0
    // and the check below fails.
    for (auto pf = xcb_setup_pixmap_formats_iterator(setup); pf.rem > 0; xcb_format_next(&pf)) {
        if (pf.data->depth != f.depth) continue;
        f.bits_per_pixel = pf.data->bits_per_pixel;
        f.scanline_pad = pf.data->scanline_pad;
    }
    if (visual == nullptr || f.bits_per_pixel == 0) {
        error = "the X screen's root visual is not described by the server";
        return std::nullopt;
    }
    if ((visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) ||
        f.bits_per_pixel % 8 != 0 || f.bits_per_pixel > 32) {
        error = "the X screen's root visual is not a TrueColor visual of 16, 24 or 32 bits per pixel";
        return std::nullopt;
    }
    f.red_mask = visual->red_mask;
    f.green_mask = visual->green_mask;
    f.blue_mask = visual->blue_mask;
    f.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    constexpr bool little_endian_host = std::endian::native == std::endian::little;
    // The orders agree when the server is LSB-first on a little-endian host, or MSB-first on a
    // big-endian one.
    const bool same_byte_order = !f.msb_first == little_endian_host;
    f.matches_surface = f.bits_per_pixel == 32 && same_byte_order && f.red_mask == 0xFF0000 &&
                        f.green_mask == 0x00FF00 && f.blue_mask == 0x0000FF;
    return f;
}

std::vector<RECT> image_pieces(const RECT& r, const pixel_format& format, std::size_t max_bytes) {
    std::vector<RECT> out;
    const int width = r.right - r.left;
    if (width <= 0 || r.bottom <= r.top) return out;
    const std::size_t row = format.row_bytes(width);
    if (row <= max_bytes) {
        // Bands of whole rows: rows of 4000 bytes under a limit of 10000 go two at a time.
        const LONG rows = static_cast<LONG>(std::max<std::size_t>(1, max_bytes / row));
        for (LONG y = r.top; y < r.bottom; y += rows) out.push_back({r.left, y, r.right, std::min(r.bottom, y + rows)});
        return out;
    }
    // Keep each piece's row (padding included) under the limit.
    const std::size_t pad = std::max<std::size_t>(1, format.scanline_pad / 8);
    const std::size_t usable = max_bytes / pad * pad;
    // Each row too long for the limit is split into columns: a limit of 1000 bytes at 32 bits per
    // pixel gives 250 pixels per piece.
    const LONG columns = static_cast<LONG>(std::max<std::size_t>(1, usable * 8 / format.bits_per_pixel));
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; x += columns) out.push_back({x, y, std::min(r.right, x + columns), y + 1});
    return out;
}

} // namespace display::x11
