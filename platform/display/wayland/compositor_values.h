// What the Wayland backend believes of the numbers a compositor sends: output scales, sizes,
// key repeat settings, pointer buttons and keymaps; and of the activation token a launcher gives.
// A compositor is another program, and any of these may be zero, negative or absurd; each is
// turned here into a value the platform can live with, by pure functions the tests and the fuzz
// target call directly.
#pragma once

#include "platform/gdi/win_types.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace display::wayland {

// Output scales the platform draws at: a scale of 0 or below is 1, one above the largest is the
// largest (a dialog at 8 times 96 DPI is already larger than any screen sold).
inline constexpr int largest_scale = 8;
int believable_scale(std::int32_t scale);
// The platform's DPI at an output scale, as Xft.dpi says it on X11.
int dpi_at_scale(int scale);

// A compositor's preferred fractional scale (wp_fractional_scale_v1), in 120ths: as the output
// scales, one below 1 (0 included) is 1 (120), one past the largest scale is that
// (largest_scale * 120).
int believable_fraction(std::uint32_t scale120);
// The platform's DPI at a fractional scale in 120ths: 96 x the scale, to the nearest whole DPI
// (180ths, 1.5, is 144).
int dpi_at_fraction(int scale120);
// A side of the window in the compositor's logical pixels, for a side of `pixels` of the
// program's drawn at a fractional scale in 120ths: rounded up, so that it shows every pixel, and
// never 0.
int logical_side(int pixels, int scale120);
// The side of the buffer that carries `pixels` at a fractional scale: as many whole pixels as the
// compositor gives the window's logical side at that scale (416 at 1.5 is 278 logical pixels, so
// 417), so that it shows the buffer without resampling where the scale allows; never fewer than
// `pixels`, and its logical side is the window's.
int fractional_buffer_side(int pixels, int scale120);
// A position in surface coordinates (24.8 fixed point) as a pixel of the program's surface drawn
// at a fractional scale in 120ths, clamped to what an int holds.
int surface_pixel_at_fraction(std::int32_t fixed, int scale120);

// The cursor theme's size in pixels at a scale in 120ths, for a theme of `size` logical pixels:
// the size times the scale, to the nearest pixel (halves up), as other clients load their themes
// (24 at 1.5 is 36, at 1.25 30); never 0.
int cursor_pixels_at(int size, int scale120);
// A length in a cursor image of `pixels` (a side, or where its hot spot is) shown at a fractional
// scale in 120ths, in logical pixels, to the nearest (36 at 1.5 is 24, 35 is 23).
int cursor_logical(int pixels, int scale120);

// The screen as the program measures it, in its own pixels, from an output's current mode;
// nothing when the mode is not a believable size.
std::optional<RECT> screen_of_mode(std::int32_t width, std::int32_t height);

// The size of the buffer that carries `pixels` (a side of the program's surface) at `scale`: the
// compositor takes only whole multiples of the scale, so a side is rounded up to one.
int buffer_side(int pixels, int scale);

// Key repeat as wl_keyboard.repeat_info gives it: characters a second and the delay before the
// first repeat. Nothing when the compositor turns repeat off (a rate of 0) or says nonsense.
struct repeat_timing {
    std::chrono::milliseconds delay;
    std::chrono::milliseconds interval;
};
std::optional<repeat_timing> repeat_of(std::int32_t rate, std::int32_t delay_ms);

// The platform's button (1 left, 2 middle, 3 right) for a Linux input button code; 0 for the
// others, which the window manager has no use for.
int button_of(std::uint32_t linux_code);

// A position in surface coordinates (24.8 fixed point) as a pixel of the program's surface at
// `scale`, clamped to what an int holds.
int surface_pixel(std::int32_t fixed, int scale);

// The largest keymap the backend reads: a full keymap of every layout is about 100 KiB, so
// one a hundred times larger is not a keymap.
inline constexpr std::uint32_t largest_keymap = 16u << 20;
// Reads the keymap the compositor passed as a file (`fd`, `size` bytes as it says), without
// mapping it: a file shorter than the compositor claims gives what is there, never a fault.
// Nothing for a size of 0, one past largest_keymap, or a file that cannot be read. The
// descriptor stays the caller's.
std::optional<std::string> read_keymap_text(int fd, std::uint32_t size);

// The activation token a launcher left in the environment, if it can be one: the request that
// carries it must fit in one protocol message (a longer string would end the connection), and a
// compositor's tokens are printable ASCII. Nothing for a missing or empty one.
inline constexpr std::size_t longest_activation_token = 1024;
std::optional<std::string> activation_token_of(const char* given);

} // namespace display::wayland
