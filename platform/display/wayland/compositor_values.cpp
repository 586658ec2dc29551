#include "platform/display/wayland/compositor_values.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace display::wayland {

int believable_scale(std::int32_t scale) { return std::clamp<std::int32_t>(scale, 1, largest_scale); }

int dpi_at_scale(int scale) { return 96 * believable_scale(scale); }

int believable_fraction(std::uint32_t scale120) {
    return static_cast<int>(std::clamp<std::uint32_t>(scale120, 120, largest_scale * 120));
}

int dpi_at_fraction(int scale120) {
    const int s = believable_fraction(static_cast<std::uint32_t>(std::max(scale120, 0)));
    return (96 * s + 60) / 120;
}

int logical_side(int pixels, int scale120) {
    const long long s = believable_fraction(static_cast<std::uint32_t>(std::max(scale120, 0)));
    const long long side = std::max(pixels, 1);
    return static_cast<int>((side * 120 + s - 1) / s);
}

int fractional_buffer_side(int pixels, int scale120) {
    const long long s = believable_fraction(static_cast<std::uint32_t>(std::max(scale120, 0)));
    const long long logical = logical_side(pixels, scale120);
    // Down: a buffer that came to more than the window's logical side would make it one larger.
    return static_cast<int>(std::min<long long>(logical * s / 120, INT_MAX));
}

int surface_pixel_at_fraction(std::int32_t fixed, int scale120) {
    const long long s = believable_fraction(static_cast<std::uint32_t>(std::max(scale120, 0)));
    const long long scaled = static_cast<long long>(fixed) * s;
    constexpr long long per_pixel = 256LL * 120;
    const long long pixel = scaled >= 0 ? scaled / per_pixel : -((-scaled + per_pixel - 1) / per_pixel);
    return static_cast<int>(std::clamp<long long>(pixel, INT_MIN, INT_MAX));
}

int cursor_pixels_at(int size, int scale120) {
    const long long s = believable_fraction(static_cast<std::uint32_t>(std::max(scale120, 0)));
    return static_cast<int>(std::max<long long>((std::max(size, 1) * s + 60) / 120, 1));
}

int cursor_logical(int pixels, int scale120) {
    const long long s = believable_fraction(static_cast<std::uint32_t>(std::max(scale120, 0)));
    return static_cast<int>((std::max(pixels, 0) * 120LL + s / 2) / s);
}

std::optional<RECT> screen_of_mode(std::int32_t width, std::int32_t height) {
    // The platform keeps coordinates in 16 bits' reach, as the X11 display does.
    constexpr std::int32_t largest = 32767;
    if (width <= 0 || height <= 0 || width > largest || height > largest) return std::nullopt;
    return RECT{0, 0, width, height};
}

int buffer_side(int pixels, int scale) {
    const int s = believable_scale(scale);
    const int side = std::max(pixels, 1);
    return (side + s - 1) / s * s;
}

std::optional<repeat_timing> repeat_of(std::int32_t rate, std::int32_t delay_ms) {
    if (rate <= 0 || delay_ms < 0) return std::nullopt;
    // No keyboard repeats faster than a thousand a second, nor waits more than ten seconds first.
    const int interval = std::max(1, 1000 / std::min(rate, 1000));
    return repeat_timing{std::chrono::milliseconds(std::min(delay_ms, 10000)), std::chrono::milliseconds(interval)};
}

int button_of(std::uint32_t linux_code) {
    switch (linux_code) {
    case 0x110: return 1; // BTN_LEFT
    case 0x111: return 3; // BTN_RIGHT
    case 0x112: return 2; // BTN_MIDDLE
    default: return 0;
    }
}

int surface_pixel(std::int32_t fixed, int scale) {
    const long long scaled = static_cast<long long>(fixed) * believable_scale(scale);
    // Floor, not truncation: a point just left of the surface is outside it, at -1.
    const long long pixel = scaled >= 0 ? scaled / 256 : -((-scaled + 255) / 256);
    return static_cast<int>(std::clamp<long long>(pixel, INT_MIN, INT_MAX));
}

std::optional<std::string> read_keymap_text(int fd, std::uint32_t size) {
    if (fd < 0 || size == 0 || size > largest_keymap) return std::nullopt;
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        // At an offset: the file may be shared with other clients, whose reads move no position of ours.
        const ssize_t n = pread(fd, text.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    // The compositor counts the terminating NUL; xkbcommon wants the text alone.
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> activation_token_of(const char* given) {
    if (given == nullptr) return std::nullopt;
    const std::string_view token(given, ::strnlen(given, longest_activation_token + 1));
    if (token.empty() || token.size() > longest_activation_token) return std::nullopt;
    if (!std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7F; })) return std::nullopt;
    return std::string(token);
}

} // namespace display::wayland
