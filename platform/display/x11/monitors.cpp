/*
 * Parses a RandR GetMonitors reply into monitor rectangles, checking every count against the
 * reply's size. It then picks the monitor a new window goes on, clipped to the screen.
 */
#include "platform/display/x11/monitors.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstring>

namespace display::x11 {

namespace {

constexpr std::size_t reply_header = 32;  // then the monitors
constexpr std::size_t monitor_fixed = 24; // then the monitor's outputs, 4 bytes each
static_assert(sizeof(xcb_randr_get_monitors_reply_t) == reply_header &&
              sizeof(xcb_randr_monitor_info_t) == monitor_fixed);

// Copies rather than casts, since fields inside the reply need not be aligned for T.
template <class T> T field(std::span<const std::uint8_t> b, std::size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

} // namespace

std::optional<std::vector<monitor>> monitors_value(std::span<const std::uint8_t> reply) {
    if (reply.size() < reply_header) return std::nullopt;
    const auto count = field<std::uint32_t>(reply, offsetof(xcb_randr_get_monitors_reply_t, nMonitors));
    std::vector<monitor> out;
    std::size_t at = reply_header;
    for (std::uint32_t i = 0; i < count; ++i) {
        // at never passes reply.size(), so these subtractions cannot wrap. A monitor with 2
        // outputs takes 24 + 8 bytes.
        if (reply.size() - at < monitor_fixed) return std::nullopt;
        const auto info = field<xcb_randr_monitor_info_t>(reply, at);
        at += monitor_fixed;
        if ((reply.size() - at) / 4 < info.nOutput) return std::nullopt;
        at += std::size_t{info.nOutput} * 4;
        // A monitor of no size is skipped only after its outputs are passed, so the next monitor
        // is still read from the right offset.
        if (info.width == 0 || info.height == 0) continue;
        out.push_back({{info.x, info.y, info.x + LONG{info.width}, info.y + LONG{info.height}}, info.primary != 0});
    }
    return out;
}

std::optional<RECT> chosen_monitor(const std::vector<monitor>& monitors, POINT pointer, const RECT& screen) {
    const auto on_screen = [&](const monitor& m) -> std::optional<RECT> {
        const RECT r{std::max(m.area.left, screen.left), std::max(m.area.top, screen.top),
                     std::min(m.area.right, screen.right), std::min(m.area.bottom, screen.bottom)};
        if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
        return r;
    };
    // A primary monitor wholly off the screen is passed over, and the pointer decides instead.
    for (const monitor& m : monitors)
        if (m.primary)
            if (auto r = on_screen(m)) return r;
    for (const monitor& m : monitors) {
        const RECT& a = m.area;
        // Right and bottom edges are outside: with x equal to a.right, the pointer is on the
        // neighbour instead.
        if (pointer.x >= a.left && pointer.x < a.right && pointer.y >= a.top && pointer.y < a.bottom)
            if (auto r = on_screen(m)) return r;
    }
    return std::nullopt;
}

void ask_randr(connection& c) { xcb_prefetch_extension_data(c.get(), &xcb_randr_id); }

} // namespace display::x11
