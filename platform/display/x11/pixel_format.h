// How the server wants pixels of the root visual laid out, and how a rectangle is cut into
// pieces that each fit one image request.
#pragma once

#include "platform/gdi/surface.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace display::x11 {

struct pixel_format {
    xcb_visualid_t visual = 0;
    std::uint8_t depth = 0;
    std::uint8_t bits_per_pixel = 0;
    std::uint8_t scanline_pad = 0; // bits
    std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
    bool msb_first = false; // the server's image byte order
    // Our 0x00RRGGBB words are the server's pixels byte for byte: rows can be copied as they are.
    bool matches_surface = false;

    // A surface pixel as the server's pixel value.
    std::uint32_t from_surface(gdi::pixel p) const;
    // Writes the pixel value `value` at `at`, in bits_per_pixel / 8 bytes of the server's order.
    void store(std::uint8_t* at, std::uint32_t value) const;
    std::size_t row_bytes(int width) const;
};

// The root visual's format; nothing (with `error`) for visuals the backend cannot draw on:
// anything but TrueColor/DirectColor with whole-byte pixels.
std::optional<pixel_format> root_pixel_format(const xcb_setup_t* setup, const xcb_screen_t* screen, std::string& error);

// `r` cut into rectangles whose rows of `format` fit `max_bytes` of image data each: bands of
// whole rows, and where a single row is too long, pieces of a row.
std::vector<RECT> image_pieces(const RECT& r, const pixel_format& format, std::size_t max_bytes);

} // namespace display::x11
