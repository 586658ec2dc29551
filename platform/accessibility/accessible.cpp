#include "platform/accessibility/accessible.h"

#include "platform/accessibility/text_geometry.h"

#include "platform/gdi/code_page.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <strings.h>

namespace accessibility {

namespace {

// What the window manager's built-in classes are, by the platform's names for them.
enum class kind { dialog, top_level, text_static, picture_static, frame_static, push_button, other };

constexpr DWORD SS_BITMAP = 0x000E;

std::string class_of(HWND hwnd) {
    char name[64];
    const int n = GetClassName(hwnd, name, sizeof name);
    return std::string(name, static_cast<std::size_t>(n > 0 ? n : 0));
}

DWORD style_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
DWORD ex_style_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)); }

bool modal_frame(HWND hwnd) {
    return (style_of(hwnd) & DS_MODALFRAME) != 0 || (ex_style_of(hwnd) & WS_EX_DLGMODALFRAME) != 0;
}

kind kind_of(HWND hwnd) {
    const std::string cls = class_of(hwnd);
    if (GetParent(hwnd) == nullptr) return cls == "#32770" || modal_frame(hwnd) ? kind::dialog : kind::top_level;
    if (strcasecmp(cls.c_str(), "Button") == 0) return kind::push_button; // the only buttons there are
    if (strcasecmp(cls.c_str(), "Static") != 0) return kind::other;
    switch (style_of(hwnd) & SS_TYPEMASK) {
    case SS_ICON:
    case SS_BITMAP:
    case SS_OWNERDRAW: return kind::picture_static;
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: return kind::frame_static;
    default: return kind::text_static;
    }
}

// A text static that takes clicks (SS_NOTIFY) is a hyperlink: a styled label in its link mode.
bool is_link(HWND hwnd) { return kind_of(hwnd) == kind::text_static && (style_of(hwnd) & SS_NOTIFY) != 0; }

// What the keyboard can reach: a push button, and any control made a tab stop (a hyperlink
// label, say), which the dialogs' keyboard interface walks with Tab.
bool takes_focus(HWND hwnd) {
    return kind_of(hwnd) == kind::push_button || (GetParent(hwnd) != nullptr && (style_of(hwnd) & WS_TABSTOP) != 0);
}

// A text static draws "&" as it says it draws its text (the platform's under SS_NOPREFIX, a turned
// run always, literally); everything else draws it as a mnemonic mark.
bool draws_mnemonics(HWND hwnd) {
    if (kind_of(hwnd) != kind::text_static) return true;
    const text_drawing how = drawing_of(hwnd);
    return !how.run && (how.format & DT_NOPREFIX) == 0;
}

HWND top_level_of(HWND hwnd) {
    for (HWND parent = GetParent(hwnd); parent != nullptr; parent = GetParent(hwnd)) hwnd = parent;
    return hwnd;
}

bool enabled_with_ancestors(HWND hwnd) {
    for (; hwnd != nullptr; hwnd = GetParent(hwnd))
        if (!IsWindowEnabled(hwnd)) return false;
    return true;
}

RECT screen_rect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

POINT origin_of(HWND hwnd, coords kind) {
    if (kind == coords::window) {
        const RECT top = screen_rect(top_level_of(hwnd));
        return {top.left, top.top};
    }
    if (kind == coords::parent)
        if (HWND parent = GetParent(hwnd)) {
            const RECT p = screen_rect(parent);
            return {p.left, p.top};
        }
    return {0, 0};
}

} // namespace

const char* role_name(role r) {
    switch (r) {
    case role::dialog: return "dialog";
    case role::frame: return "frame";
    case role::image: return "image";
    case role::label: return "label";
    case role::panel: return "panel";
    case role::push_button: return "push button";
    case role::application: return "application";
    case role::link: return "link";
    }
    return "unknown";
}

const char* state_name(state s) {
    switch (s) {
    case state::active: return "active";
    case state::enabled: return "enabled";
    case state::focusable: return "focusable";
    case state::focused: return "focused";
    case state::iconified: return "iconified";
    case state::modal: return "modal";
    case state::multi_line: return "multi-line";
    case state::pressed: return "pressed";
    case state::resizable: return "resizable";
    case state::sensitive: return "sensitive";
    case state::showing: return "showing";
    case state::visible: return "visible";
    case state::is_default: return "is-default";
    }
    return "invalid";
}

std::vector<std::uint32_t> state_words(const state_set& set) {
    std::vector<std::uint32_t> words(2, 0);
    for (std::size_t i = 0; i < state_count; ++i)
        if (set.test(i)) words[i / 32] |= std::uint32_t{1} << (i % 32);
    return words;
}

std::string without_mnemonic_marks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 == text.size()) break; // a mark with nothing to mark draws nothing
            ++i;
        }
        out += text[i];
    }
    return out;
}

char mnemonic_of(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

role role_of(HWND hwnd) {
    switch (kind_of(hwnd)) {
    case kind::dialog: return role::dialog;
    case kind::top_level: return role::frame;
    case kind::text_static: return is_link(hwnd) ? role::link : role::label;
    case kind::picture_static: return role::image;
    case kind::push_button: return role::push_button;
    case kind::frame_static:
    case kind::other: return role::panel;
    }
    return role::panel;
}

std::string name_of(HWND hwnd) {
    const std::string text = window_text(hwnd);
    return gdi::cp1252_to_utf8(draws_mnemonics(hwnd) ? without_mnemonic_marks(text) : text);
}

state_set states_of(HWND hwnd) {
    state_set s;
    if (!IsWindow(hwnd)) return s;
    const auto set = [&](state st) { s.set(static_cast<std::size_t>(st)); };
    const DWORD style = style_of(hwnd);
    if (enabled_with_ancestors(hwnd)) {
        set(state::enabled);
        set(state::sensitive);
    }
    if ((style & WS_VISIBLE) != 0) set(state::visible);
    if (IsWindowVisible(hwnd)) set(state::showing);
    switch (kind_of(hwnd)) {
    case kind::dialog:
    case kind::top_level:
        if (GetActiveWindow() == hwnd) set(state::active);
        if (modal_frame(hwnd)) set(state::modal);
        if (IsIconic(hwnd)) set(state::iconified);
        if ((style & WS_THICKFRAME) != 0) set(state::resizable);
        break;
    case kind::push_button:
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) set(state::is_default);
        if ((SendMessage(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0) set(state::pressed);
        break;
    default: break;
    }
    if (takes_focus(hwnd)) {
        set(state::focusable);
        if (GetFocus() == hwnd) set(state::focused);
    }
    // Text the control wraps onto more than one line is read line by line.
    if (const auto g = text_geometry_of(hwnd); g && g->line_ends.size() > 1) set(state::multi_line);
    return s;
}

std::optional<extents> extents_of(HWND hwnd, coords kind) {
    if (!IsWindow(hwnd)) return std::nullopt;
    const RECT r = screen_rect(hwnd);
    const POINT o = origin_of(hwnd, kind);
    return extents{r.left - o.x, r.top - o.y, r.right - r.left, r.bottom - r.top};
}

bool is_decoration(HWND hwnd) {
    if (!IsWindow(hwnd) || GetParent(hwnd) == nullptr) return false;
    const kind k = kind_of(hwnd);
    return (k == kind::picture_static || k == kind::frame_static) && (style_of(hwnd) & SS_NOTIFY) == 0 &&
           GetWindowTextLength(hwnd) == 0;
}

std::vector<HWND> children_of(HWND hwnd) {
    std::vector<HWND> out;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (!is_decoration(child)) out.push_back(child);
    return out;
}

namespace {

// The children in the order they lie on the screen, topmost first. Siblings are not clipped by
// one another, so the later painter lies on top: children paint in the window manager's order,
// except that one with WS_EX_TRANSPARENT paints after every sibling beneath it. The
// transparent ones are thus on top, the first of them topmost; then the others, the last topmost.
std::vector<HWND> drawn_topmost_first(HWND hwnd) {
    std::vector<HWND> transparent, opaque;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        ((GetWindowLong(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0 ? transparent : opaque).push_back(child);
    transparent.insert(transparent.end(), opaque.rbegin(), opaque.rend());
    return transparent;
}

} // namespace

std::vector<HWND> shown_top_levels() {
    std::vector<HWND> out;
    EnumWindows(
        [](HWND hwnd, LPARAM list) {
            if ((GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE) != 0)
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

HWND child_at(HWND hwnd, int x, int y, coords kind) {
    const POINT o = origin_of(hwnd, kind);
    // The caller's point may be anywhere an int reaches; one that is not on the screen's int
    // plane after the move to screen coordinates is over no window.
    const std::int64_t sx = std::int64_t{x} + o.x, sy = std::int64_t{y} + o.y;
    if (sx < INT_MIN || sx > INT_MAX || sy < INT_MIN || sy > INT_MAX) return nullptr;
    const POINT p{static_cast<LONG>(sx), static_cast<LONG>(sy)};
    // What is seen there: the topmost shown child that does not let the mouse through (a static
    // without SS_NOTIFY does), else the topmost of those that do; a text drawn over a picture
    // is what is seen, not the picture under it.
    HWND first = nullptr;
    for (HWND child : drawn_topmost_first(hwnd)) {
        const RECT r = screen_rect(child);
        if (!IsWindowVisible(child) || is_decoration(child) || p.x < r.left || p.x >= r.right || p.y < r.top ||
            p.y >= r.bottom)
            continue;
        const LPARAM at =
            MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
        if (SendMessage(child, WM_NCHITTEST, 0, at) != HTTRANSPARENT) return child;
        if (first == nullptr) first = child;
    }
    return first;
}

// A push button's label is its name, not a text of its own: given the Text interface, the button
// would be what Orca's "say all" reads in place of the whole window, as it reads any text that
// has the focus.
bool has_text(HWND hwnd) { return IsWindow(hwnd) && kind_of(hwnd) == kind::text_static; }

std::string text_of(HWND hwnd) { return has_text(hwnd) ? name_of(hwnd) : std::string(); }

std::vector<action> actions_of(HWND hwnd) {
    if (!IsWindow(hwnd)) return {};
    if (kind_of(hwnd) == kind::push_button) return {{"click", "Presses the button"}};
    if (is_link(hwnd)) return {{"click", "Follows the link"}};
    return {};
}

std::string key_binding_of(HWND hwnd) {
    if (!IsWindow(hwnd) || !draws_mnemonics(hwnd)) return {};
    const char key = mnemonic_of(window_text(hwnd));
    if (key == 0) return {};
    return gdi::cp1252_to_utf8(std::string("Alt+") + key);
}

bool do_action(HWND hwnd, int index) {
    if (index != 0 || actions_of(hwnd).empty() || !IsWindowVisible(hwnd) || !enabled_with_ancestors(hwnd)) return false;
    if (kind_of(hwnd) == kind::push_button) return PostMessage(hwnd, BM_CLICK, 0, 0) != FALSE;
    RECT client{};
    GetClientRect(hwnd, &client);
    const LPARAM centre = MAKELPARAM(static_cast<WORD>(client.right / 2), static_cast<WORD>(client.bottom / 2));
    return PostMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, centre) != FALSE &&
           PostMessage(hwnd, WM_LBUTTONUP, 0, centre) != FALSE;
}

bool grab_focus(HWND hwnd) {
    if (!IsWindow(hwnd) || !takes_focus(hwnd) || !IsWindowVisible(hwnd) || !enabled_with_ancestors(hwnd)) return false;
    SetFocus(hwnd);
    return GetFocus() == hwnd;
}

std::string window_text(HWND hwnd) {
    const int length = GetWindowTextLength(hwnd);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int n = GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return text;
}

} // namespace accessibility
