#include "platform/display/x11/window_properties.h"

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

// ICCCM's WM_SIZE_HINTS flags and WM_HINTS flags and states.
constexpr std::uint32_t us_position = 1u << 0;
constexpr std::uint32_t us_size = 1u << 1;
constexpr std::uint32_t p_position = 1u << 2;
constexpr std::uint32_t p_min_size = 1u << 4;
constexpr std::uint32_t p_max_size = 1u << 5;
constexpr std::uint32_t p_win_gravity = 1u << 9;
constexpr std::uint32_t input_hint = 1u << 0;
constexpr std::uint32_t state_hint = 1u << 1;
constexpr std::uint32_t normal_state = 1;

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

std::array<std::uint32_t, 18> size_hints(const window_traits& t, const frame_extents* framed) {
    // As the window is made: at least one pixel, at most what the protocol can say.
    const auto side = [](LONG from, LONG to) {
        return static_cast<std::uint32_t>(std::clamp<long long>(static_cast<long long>(to) - from, 1, INT16_MAX));
    };
    const std::uint32_t width = side(t.frame.left, t.frame.right);
    const std::uint32_t height = side(t.frame.top, t.frame.bottom);
    // The program placed the window itself (a dialog centres itself): both position flags, so
    // that window managers which only trust one of them still keep it where it was put.
    const LONG left = framed ? t.frame.left - framed->left : t.frame.left;
    const LONG top = framed ? t.frame.top - framed->top : t.frame.top;
    std::array<std::uint32_t, 18> hints{};
    hints[0] = us_position | p_position | us_size | p_win_gravity;
    hints[1] = static_cast<std::uint32_t>(left); // INT32, as two's complement
    hints[2] = static_cast<std::uint32_t>(top);
    hints[3] = width;
    hints[4] = height;
    if (t.fixed_size) {
        hints[0] |= p_min_size | p_max_size;
        hints[5] = hints[7] = width;
        hints[6] = hints[8] = height;
    }
    hints[17] = framed ? XCB_GRAVITY_NORTH_WEST : XCB_GRAVITY_STATIC;
    return hints;
}

std::array<std::uint32_t, 9> wm_hints() {
    // The window takes the keyboard when given it, and starts shown; nothing else is said.
    return {input_hint | state_hint, 1, normal_state, 0, 0, 0, 0, 0, 0};
}

void set_title_properties(connection& c, xcb_window_t w, const std::string& utf8_title) {
    set_property(c, w, c.atom().net_wm_name, c.atom().utf8_string, 8, static_cast<std::uint32_t>(utf8_title.size()),
                 utf8_title.data());
    const std::string latin1 = utf8_to_latin1(utf8_title);
    set_property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(latin1.size()), latin1.data());
}

void set_size_hints(connection& c, xcb_window_t w, const window_traits& t, const frame_extents* framed) {
    const auto hints = size_hints(t, framed);
    set_property(c, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, static_cast<std::uint32_t>(hints.size()),
                 hints.data());
}

frame_extents read_frame_extents(connection& c, xcb_window_t w) {
    const xcb_atom_t extents = c.atom().net_frame_extents;
    reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c.get(), xcb_get_property(c.get(), 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    return frame_extents_value(value_of(r.get())).value_or(frame_extents{});
}

void set_initial_properties(connection& c, xcb_window_t w, const window_traits& t) {
    const atoms& a = c.atom();
    set_title_properties(c, w, t.title);

    const std::string cls = wm_class_value();
    set_property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(cls.size()), cls.data());

    const std::string host = host_name();
    if (!host.empty())
        set_property(c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(host.size()),
                     host.data());
    const auto pid = static_cast<std::uint32_t>(getpid());
    set_property(c, w, a.net_wm_pid, XCB_ATOM_CARDINAL, 32, 1, &pid);

    const xcb_atom_t protocols[] = {a.wm_delete_window, a.net_wm_ping};
    set_property(c, w, a.wm_protocols, XCB_ATOM_ATOM, 32, 2, protocols);

    const auto hints = wm_hints();
    set_property(c, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, static_cast<std::uint32_t>(hints.size()),
                 hints.data());

    set_size_hints(c, w, t);

    // A dialog says so first and names the plain kind after it for window managers that do not
    // know dialogs. It stands alone (no WM_TRANSIENT_FOR): the backend is told of no owner window,
    // so a dialog without a parent on screen is still listed and reachable on its own.
    std::vector<xcb_atom_t> types;
    if (t.dialog) types.push_back(a.net_wm_window_type_dialog);
    types.push_back(a.net_wm_window_type_normal);
    set_property(c, w, a.net_wm_window_type, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(types.size()), types.data());

    std::vector<xcb_atom_t> states;
    if (t.dialog) states.push_back(a.net_wm_state_modal);
    if (!t.taskbar) states.push_back(a.net_wm_state_skip_taskbar);
    set_property(c, w, a.net_wm_state, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()), states.data());

    const auto motif = motif_hints(t);
    set_property(c, w, a.motif_wm_hints, a.motif_wm_hints, 32, 5, motif.data());
}

} // namespace display::x11
