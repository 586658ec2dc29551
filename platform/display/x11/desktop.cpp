#include "platform/display/x11/desktop.h"

#include "platform/display/x11/resource_database.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace display::x11 {

RECT screen_rect(connection& c) {
    reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), c.root()), nullptr));
    // The setup block is as old as the connection; the root's geometry follows screen changes.
    if (!g) return {0, 0, c.screen()->width_in_pixels, c.screen()->height_in_pixels};
    return {0, 0, g->width, g->height};
}

RECT work_area(connection& c) {
    xcb_ewmh_get_workarea_reply_t areas{};
    if (xcb_ewmh_get_workarea_reply(&c.ewmh(), xcb_ewmh_get_workarea_unchecked(&c.ewmh(), c.screen_number()), &areas,
                                    nullptr) != 0) {
        RECT r{};
        const bool usable = areas.workarea_len > 0 && areas.workarea[0].width > 0 && areas.workarea[0].height > 0;
        if (usable) {
            const xcb_ewmh_geometry_t& g = areas.workarea[0];
            r = {static_cast<LONG>(g.x), static_cast<LONG>(g.y), static_cast<LONG>(g.x + g.width),
                 static_cast<LONG>(g.y + g.height)};
        }
        xcb_ewmh_get_workarea_reply_wipe(&areas);
        if (usable) return r;
    }
    return screen_rect(c);
}

namespace {

// Resource values as Xft reads them: a boolean by its first letters, a hint style by name or
// number.
std::optional<bool> resource_bool(std::string_view v) {
    if (v.empty()) return std::nullopt;
    switch (v[0]) {
    case 't': case 'T': case 'y': case 'Y': case '1': return true;
    case 'f': case 'F': case 'n': case 'N': case '0': return false;
    case 'o': case 'O':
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

} // namespace

desktop_resources parse_desktop_resources(std::string_view database) {
    desktop_resources out;
    static constexpr std::array<std::string_view, 5> names = {"Xft.dpi", "Xft.antialias", "Xft.hinting",
                                                              "Xft.hintstyle", "Xft.autohint"};
    const auto found = lookup_resources(database, names);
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

xcb_get_property_cookie_t ask_desktop_resources(connection& c) {
    // The database is text of any length; desktops that load every program's defaults into it
    // reach a megabyte or two, and the lines that matter to us tend to come last.
    return xcb_get_property(c.get(), 0, c.root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 22);
}

desktop_resources read_desktop_resources(connection& c, xcb_get_property_cookie_t asked) {
    reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c.get(), asked, nullptr));
    if (!r || r->format != 8) return {};
    std::string_view text(static_cast<const char*>(xcb_get_property_value(r.get())),
                          static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
    // Cut short: a line broken off could say something it does not.
    if (r->bytes_after != 0) text = text.substr(0, text.find_last_of('\n') + 1);
    return parse_desktop_resources(text);
}

namespace {

std::optional<xcb_window_t> check_window(connection& c, xcb_window_t on) {
    xcb_window_t w = XCB_NONE;
    xcb_generic_error_t* e = nullptr;
    const bool ok =
        xcb_ewmh_get_supporting_wm_check_reply(&c.ewmh(), xcb_ewmh_get_supporting_wm_check(&c.ewmh(), on), &w, &e) != 0;
    std::free(e); // a stale check window answers BadWindow: no window manager then
    if (!ok) return std::nullopt;
    return w;
}

} // namespace

bool window_manager_running(connection& c) {
    const auto w = check_window(c, c.root());
    if (!w || *w == XCB_NONE) return false;
    const auto self = check_window(c, *w);
    return self && *self == *w;
}

} // namespace display::x11
