#include "platform/display/x11/desktop.h"

#include "platform/display/x11/monitors.h"
#include "platform/display/x11/resource_database.h"

#include <xcb/randr.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace display::x11 {

namespace {

xcb_get_geometry_cookie_t ask_screen(connection& c) { return xcb_get_geometry(c.get(), c.root()); }

RECT read_screen(connection& c, xcb_get_geometry_cookie_t asked) {
    reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c.get(), asked, nullptr));
    // The setup block is as old as the connection; the root's geometry follows screen changes.
    if (!g) return screen_from_size(c.screen()->width_in_pixels, c.screen()->height_in_pixels);
    return screen_from_size(g->width, g->height);
}

} // namespace

RECT screen_rect(connection& c) { return read_screen(c, ask_screen(c)); }

namespace {

// A server older than RandR 1.5 answers the monitors with an error, which is no fault of ours.
std::optional<RECT> read_monitor(connection& c, const desktop_questions& asked, const RECT& screen) {
    if (!asked.randr) return std::nullopt;
    xcb_generic_error_t* e = nullptr;
    std::free(xcb_randr_query_version_reply(c.get(), asked.version, &e));
    std::free(e);
    e = nullptr;
    reply<xcb_randr_get_monitors_reply_t> r(xcb_randr_get_monitors_reply(c.get(), asked.monitors, &e));
    std::free(e);
    e = nullptr;
    reply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(c.get(), asked.pointer, &e));
    std::free(e);
    if (!r) return std::nullopt;
    const auto list = monitors_value({reinterpret_cast<const std::uint8_t*>(r.get()), 32 + 4 * std::size_t{r->length}});
    if (!list) return std::nullopt;
    // On another screen, or not known: no monitor holds it.
    const POINT pointer = p && p->same_screen != 0 ? POINT{p->root_x, p->root_y} : POINT{INT_MIN, INT_MIN};
    return chosen_monitor(*list, pointer, screen);
}

} // namespace

desktop_questions ask_desktop_geometry(connection& c) {
    desktop_questions q;
    q.screen = ask_screen(c);
    // One desktop's four values: the first desktop's area is the one used.
    q.area = xcb_get_property(c.get(), 0, c.root(), c.atom().net_workarea, XCB_ATOM_CARDINAL, 0, 4);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c.get(), &xcb_randr_id);
    if (randr != nullptr && randr->present != 0) {
        q.randr = true;
        q.version = xcb_randr_query_version(c.get(), 1, 5);
        q.monitors = xcb_randr_get_monitors(c.get(), c.root(), 1);
        q.pointer = xcb_query_pointer(c.get(), c.root());
    }
    return q;
}

desktop_geometry read_desktop_geometry(connection& c, const desktop_questions& asked) {
    const RECT whole = read_screen(c, asked.screen);
    reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c.get(), asked.area, nullptr));
    const RECT place = read_monitor(c, asked, whole).value_or(whole);
    // The desktop's work area spans every monitor: the one used is its part on the chosen monitor
    // (or the monitor, when the two do not meet).
    const auto work = work_area_value(value_of(r.get()), place);
    return {whole, work.value_or(place)};
}

void discard_desktop_geometry(connection& c, const desktop_questions& asked) {
    xcb_discard_reply(c.get(), asked.screen.sequence);
    xcb_discard_reply(c.get(), asked.area.sequence);
    if (!asked.randr) return;
    xcb_discard_reply(c.get(), asked.version.sequence);
    xcb_discard_reply(c.get(), asked.monitors.sequence);
    xcb_discard_reply(c.get(), asked.pointer.sequence);
}

RECT work_area(connection& c) { return read_desktop_geometry(c, ask_desktop_geometry(c)).work_area; }

namespace {

// Resource values as Xft reads them: a boolean by its first letters, a hint style by name or
// number.
std::optional<bool> resource_bool(std::string_view v) {
    if (v.empty()) return std::nullopt;
    switch (v[0]) {
    case 't':
    case 'T':
    case 'y':
    case 'Y':
    case '1': return true;
    case 'f':
    case 'F':
    case 'n':
    case 'N':
    case '0': return false;
    case 'o':
    case 'O':
        if (v.size() > 1 && (v[1] == 'n' || v[1] == 'N')) return true;
        if (v.size() > 1 && (v[1] == 'f' || v[1] == 'F')) return false;
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<gdi::hint_style> resource_hint_style(std::string_view v) {
    using gdi::hint_style;
    if (v == "hintnone" || v == "0") return hint_style::none;
    if (v == "hintslight" || v == "1") return hint_style::slight;
    if (v == "hintmedium" || v == "2") return hint_style::medium;
    if (v == "hintfull" || v == "3") return hint_style::full;
    return std::nullopt;
}

constexpr std::array<std::string_view, 5> resource_names = {"Xft.dpi", "Xft.antialias", "Xft.hinting", "Xft.hintstyle",
                                                            "Xft.autohint"};

desktop_resources from_values(const std::vector<std::optional<std::string>>& found) {
    desktop_resources out;
    if (const auto& dpi = found[0]) {
        // Desktops write it as a real number ("96.0", "144.5").
        char* end = nullptr;
        const double d = std::strtod(dpi->c_str(), &end);
        if (end != dpi->c_str() && d >= 24 && d <= 960) out.dpi = static_cast<int>(std::lround(d));
    }
    gdi::font_smoothing& s = out.smoothing;
    if (const auto& v = found[1]) s.antialias = resource_bool(*v).value_or(s.antialias);
    if (const auto& v = found[2]) s.hinting = resource_bool(*v).value_or(s.hinting);
    if (const auto& v = found[3]) s.hints = resource_hint_style(*v).value_or(s.hints);
    if (const auto& v = found[4]) s.autohint = resource_bool(*v).value_or(s.autohint);
    return out;
}

// The database is read in pieces of 64 KiB, a few asked ahead: each answer lives in memory an
// earlier one freed, where one answer of a megabyte would cost the start a page fault every
// 4 KiB. Desktops that load every program's defaults into it reach a megabyte or two; beyond
// 16 MiB the rest is left unread.
constexpr std::uint32_t piece_longs = 16 * 1024;
constexpr std::uint32_t most_longs = 4 * 1024 * 1024;
constexpr std::size_t pieces_ahead = 4;

xcb_get_property_cookie_t ask_piece(connection& c, std::uint32_t offset) {
    return xcb_get_property(c.get(), 0, c.root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, offset, piece_longs);
}

} // namespace

desktop_resources parse_desktop_resources(std::string_view database) {
    return from_values(lookup_resources(database, resource_names));
}

xcb_get_property_cookie_t ask_desktop_resources(connection& c) { return ask_piece(c, 0); }

desktop_resources read_desktop_resources(connection& c, xcb_get_property_cookie_t asked) {
    resource_lookup lookup(resource_names);
    std::deque<xcb_get_property_cookie_t> pending{asked};
    std::uint32_t next = piece_longs; // where the first piece not asked for yet starts
    std::uint32_t end = 0;            // where the pieces to read end: the database's end, or the limit
    bool cut_short = false;
    for (bool first = true; !pending.empty(); first = false) {
        reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c.get(), pending.front(), nullptr));
        pending.pop_front();
        // Changed by another client between two pieces: what was read may be broken off.
        if (!r || r->format != 8 || r->type != XCB_ATOM_STRING) {
            for (const xcb_get_property_cookie_t& p : pending) xcb_discard_reply(c.get(), p.sequence);
            return from_values(lookup.finish(!first));
        }
        const std::span<const std::uint8_t> bytes = property_bytes(r.get());
        const auto length = static_cast<std::uint32_t>(bytes.size());
        if (first) {
            const std::uint64_t longs = (std::uint64_t{length} + r->bytes_after + 3) / 4;
            end = static_cast<std::uint32_t>(std::min<std::uint64_t>(longs, most_longs));
        }
        cut_short = r->bytes_after != 0;
        lookup.feed({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        for (; next < end && pending.size() < pieces_ahead; next += piece_longs) pending.push_back(ask_piece(c, next));
    }
    return from_values(lookup.finish(cut_short));
}

namespace {

std::optional<xcb_window_t> check_window(connection& c, xcb_window_t on) {
    xcb_generic_error_t* e = nullptr;
    const xcb_atom_t check = c.atom().net_supporting_wm_check;
    reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c.get(), xcb_get_property(c.get(), 0, on, check, XCB_ATOM_WINDOW, 0, 1), &e));
    std::free(e); // a stale check window answers BadWindow: no window manager then
    return supporting_wm_check_value(value_of(r.get()));
}

} // namespace

bool window_manager_running(connection& c) {
    const auto w = check_window(c, c.root());
    if (!w) return false;
    const auto self = check_window(c, *w);
    return self && *self == *w;
}

} // namespace display::x11
