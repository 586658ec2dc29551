#include "platform/display/x11/window_properties.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace display::x11 {

namespace {

// The Motif window manager hints, as window managers still read them.
constexpr std::uint32_t mwm_hints_functions = 1u << 0;
constexpr std::uint32_t mwm_hints_decorations = 1u << 1;
constexpr std::uint32_t mwm_func_resize = 1u << 1;
constexpr std::uint32_t mwm_func_move = 1u << 2;
constexpr std::uint32_t mwm_func_minimize = 1u << 3;
constexpr std::uint32_t mwm_func_maximize = 1u << 4;
constexpr std::uint32_t mwm_func_close = 1u << 5;
constexpr std::uint32_t mwm_decor_border = 1u << 1;
constexpr std::uint32_t mwm_decor_resizeh = 1u << 2;
constexpr std::uint32_t mwm_decor_title = 1u << 3;
constexpr std::uint32_t mwm_decor_menu = 1u << 4;
constexpr std::uint32_t mwm_decor_minimize = 1u << 5;
constexpr std::uint32_t mwm_decor_maximize = 1u << 6;

void set_property(connection& c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
                  std::uint32_t count, const void* data) {
    xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, property, type, format, count, data);
}

// ICCCM: the instance name is RESOURCE_NAME if set, else the program's file name; the class is
// the program's name with its first letter capitalised.
std::string wm_class_value() {
    std::string program = program_invocation_short_name;
    std::string instance = program;
    if (const char* r = std::getenv("RESOURCE_NAME"); r != nullptr && *r != '\0') instance = r;
    std::string cls = program;
    if (!cls.empty() && cls[0] >= 'a' && cls[0] <= 'z') cls[0] = static_cast<char>(cls[0] - 'a' + 'A');
    std::string value = instance;
    value.push_back('\0');
    value += cls;
    value.push_back('\0');
    return value;
}

std::string host_name() {
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

} // namespace

std::string utf8_to_latin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > utf8.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? b : b & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cont & 0x3F);
        }
        if (!valid) {
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
        i += length;
    }
    return out;
}

std::array<std::uint32_t, 5> motif_hints(const window_traits& t) {
    std::uint32_t functions = mwm_func_move | mwm_func_close;
    std::uint32_t decorations = mwm_decor_border | mwm_decor_title | mwm_decor_menu;
    if (!t.fixed_size) {
        functions |= mwm_func_resize;
        decorations |= mwm_decor_resizeh;
    }
    // A window the taskbar lists can be brought back from it, so the user may put it out of the
    // way: window managers that heed these hints (fluxbox, icewm) would otherwise show a dialog
    // without a minimise box no minimise button and refuse to minimise it.
    if (t.minimize_box || t.taskbar) {
        functions |= mwm_func_minimize;
        decorations |= mwm_decor_minimize;
    }
    if (t.maximize_box && !t.fixed_size) {
        functions |= mwm_func_maximize;
        decorations |= mwm_decor_maximize;
    }
    return {mwm_hints_functions | mwm_hints_decorations, functions, decorations, 0, 0};
}

void set_title_properties(connection& c, xcb_window_t w, const std::string& utf8_title) {
    xcb_ewmh_set_wm_name(&c.ewmh(), w, static_cast<std::uint32_t>(utf8_title.size()), utf8_title.data());
    const std::string latin1 = utf8_to_latin1(utf8_title);
    xcb_icccm_set_wm_name(c.get(), w, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(latin1.size()), latin1.data());
}

void set_size_hints(connection& c, xcb_window_t w, const window_traits& t, const frame_extents* framed) {
    // As the window is made: at least one pixel, at most what the protocol can say.
    const auto side = [](LONG from, LONG to) {
        return static_cast<std::int32_t>(std::clamp<long long>(static_cast<long long>(to) - from, 1, INT16_MAX));
    };
    const std::int32_t width = side(t.frame.left, t.frame.right);
    const std::int32_t height = side(t.frame.top, t.frame.bottom);
    xcb_size_hints_t hints{};
    // The program placed the window itself (a dialog centres itself): both position flags, so
    // that window managers which only trust one of them still keep it where it was put.
    const LONG left = framed ? t.frame.left - framed->left : t.frame.left;
    const LONG top = framed ? t.frame.top - framed->top : t.frame.top;
    xcb_icccm_size_hints_set_position(&hints, 1, left, top);
    hints.flags |= XCB_ICCCM_SIZE_HINT_P_POSITION;
    xcb_icccm_size_hints_set_size(&hints, 1, width, height);
    xcb_icccm_size_hints_set_win_gravity(&hints, framed ? XCB_GRAVITY_NORTH_WEST : XCB_GRAVITY_STATIC);
    if (t.fixed_size) {
        xcb_icccm_size_hints_set_min_size(&hints, width, height);
        xcb_icccm_size_hints_set_max_size(&hints, width, height);
    }
    xcb_icccm_set_wm_normal_hints(c.get(), w, &hints);
}

frame_extents read_frame_extents(connection& c, xcb_window_t w) {
    const xcb_atom_t extents = c.ewmh()._NET_FRAME_EXTENTS;
    reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c.get(), xcb_get_property(c.get(), 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    return frame_extents_value(value_of(r.get())).value_or(frame_extents{});
}

void set_initial_properties(connection& c, xcb_window_t w, const window_traits& t) {
    xcb_ewmh_connection_t& e = c.ewmh();
    set_title_properties(c, w, t.title);

    const std::string cls = wm_class_value();
    xcb_icccm_set_wm_class(c.get(), w, static_cast<std::uint32_t>(cls.size()), cls.data());

    const std::string host = host_name();
    if (!host.empty())
        xcb_icccm_set_wm_client_machine(c.get(), w, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(host.size()),
                                        host.data());
    xcb_ewmh_set_wm_pid(&e, w, static_cast<std::uint32_t>(getpid()));

    xcb_atom_t protocols[] = {c.atom().wm_delete_window, e._NET_WM_PING};
    xcb_icccm_set_wm_protocols(c.get(), w, e.WM_PROTOCOLS, 2, protocols);

    xcb_icccm_wm_hints_t wm_hints{};
    xcb_icccm_wm_hints_set_input(&wm_hints, 1);
    xcb_icccm_wm_hints_set_normal(&wm_hints);
    xcb_icccm_set_wm_hints(c.get(), w, &wm_hints);

    set_size_hints(c, w, t);

    // A dialog says so first and names the plain kind after it for window managers that do not
    // know dialogs. It stands alone (no WM_TRANSIENT_FOR): the backend is told of no owner window,
    // so a dialog without a parent on screen is still listed and reachable on its own.
    std::vector<xcb_atom_t> types;
    if (t.dialog) types.push_back(e._NET_WM_WINDOW_TYPE_DIALOG);
    types.push_back(e._NET_WM_WINDOW_TYPE_NORMAL);
    xcb_ewmh_set_wm_window_type(&e, w, static_cast<std::uint32_t>(types.size()), types.data());

    std::vector<xcb_atom_t> states;
    if (t.dialog) states.push_back(e._NET_WM_STATE_MODAL);
    if (!t.taskbar) states.push_back(e._NET_WM_STATE_SKIP_TASKBAR);
    xcb_ewmh_set_wm_state(&e, w, static_cast<std::uint32_t>(states.size()), states.data());

    const auto motif = motif_hints(t);
    set_property(c, w, c.atom().motif_wm_hints, c.atom().motif_wm_hints, 32, 5, motif.data());
}

} // namespace display::x11
