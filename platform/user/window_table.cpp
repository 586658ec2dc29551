// The table of windows and classes: handles, registration, creation and destruction.
#include "platform/display/backend.h"
#include "platform/gdi/code_page.h"
#include "platform/user/internal.h"
#include "platform/user/state.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace user {

namespace {

// Windows live in the platform's handle table; only the order of the top-level ones is kept.
std::vector<window*>& tops() { return the_state().top_levels; }

std::vector<std::unique_ptr<window_class>>& classes() { return the_state().classes; }

constexpr ATOM first_atom = 0xC000;

HWND insert(std::unique_ptr<window> w) {
    window* record = w.get();
    const auto hwnd = static_cast<HWND>(handles::insert(std::move(w)));
    if (hwnd != nullptr) record->handle = hwnd; // else the record is gone with the table full
    return hwnd;
}

} // namespace

window* find_window(HWND hwnd) { return handles::find_as<window>(hwnd, handles::kind::window); }

const std::vector<window*>& top_level_windows() { return tops(); }
std::size_t live_window_count() { return handles::live_count(handles::kind::window); }

window_class* find_class(LPCSTR name) {
    if (name == nullptr) return nullptr;
    auto& list = classes();
    if (IS_INTRESOURCE(name)) {
        const auto atom = reinterpret_cast<std::uintptr_t>(name);
        if (atom < first_atom || atom - first_atom >= list.size()) return nullptr;
        return list[atom - first_atom].get();
    }
    for (auto& c : list)
        if (c && strcasecmp(c->name.c_str(), name) == 0) return c.get();
    return nullptr;
}

ATOM register_class(const WNDCLASS& wc) {
    if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) || wc.lpfnWndProc == nullptr ||
        wc.cbWndExtra < 0 || wc.cbWndExtra > 1024)
        return 0;
    auto& list = classes();
    for (auto& c : list)
        if (c && strcasecmp(c->name.c_str(), wc.lpszClassName) == 0) return 0;
    auto c = std::make_unique<window_class>();
    c->name = wc.lpszClassName;
    c->proc = wc.lpfnWndProc;
    c->style = wc.style;
    c->wnd_extra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    list.push_back(std::move(c));
    return static_cast<ATOM>(first_atom + list.size() - 1);
}

namespace {

void unlink(window* w) {
    if (w->parent != nullptr) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    } else {
        auto& list = tops();
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
    }
}

void send_destroy(window* w) {
    const window_tracker tracked(w);
    NotifyWinEvent(EVENT_OBJECT_DESTROY, tracked.handle(), OBJID_WINDOW, CHILDID_SELF);
    if (!tracked.survived(w)) return;
    send(w, WM_DESTROY, 0, 0);
    if (!tracked.survived(w)) return;
    // The handler may have destroyed children already; walk a copy of what is still there.
    const std::vector<HWND> kids = [&] {
        std::vector<HWND> v;
        for (window* c : w->children) v.push_back(c->handle);
        return v;
    }();
    for (HWND k : kids)
        if (window* c = find_window(k)) {
            c->destroying = true;
            send_destroy(c);
        }
}

void send_nc_destroy_and_free(HWND hwnd) {
    const window_tracker tracked(hwnd);
    window* w = nullptr;
    if (!tracked.survived(w)) return;
    while (!w->children.empty()) {
        send_nc_destroy_and_free(w->children.front()->handle);
        if (!tracked.survived(w)) return;
    }
    forget_window(w);
    send(w, WM_NCDESTROY, 0, 0);
    if (!tracked.survived(w)) return;
    unlink(w);
    if (w->top_level && w->top_level->registered)
        if (display::backend* b = display::current()) b->destroy_window(reinterpret_cast<display::window_id>(hwnd));
    --w->cls->live_windows;
    handles::erase(hwnd);
}

} // namespace

// The windows still there when the window manager ends go without a message, as the windows of a
// thread that has ended do: nothing is left to answer one.
void free_all_windows() {
    const auto free = [](auto& self, window* w) -> void {
        while (!w->children.empty()) self(self, w->children.back());
        unlink(w);
        if (w->top_level && w->top_level->registered)
            if (display::backend* b = display::current()) b->destroy_window(backend_id(w));
        --w->cls->live_windows;
        handles::erase(w->handle);
    };
    while (!tops().empty()) free(free, tops().back());
}

namespace {

// A child needs a live parent, a top-level window a display to be shown on; an owner, when a
// top-level window names one, must be alive too. False when the window cannot be made.
bool find_parent(const CREATESTRUCT& cs, window*& parent) {
    parent = nullptr;
    if (cs.hwndParent != nullptr && (parent = find_window(cs.hwndParent)) == nullptr) return false;
    if ((cs.style & WS_CHILD) != 0) return parent != nullptr;
    return display::current() != nullptr;
}

// The window's record as its creation describes it, hidden until it is shown; null when a
// top-level window would be larger than a surface may be.
std::unique_ptr<window> new_record(const CREATESTRUCT& cs, window_class* cls, window* parent) {
    auto w = std::make_unique<window>();
    w->cls = cls;
    w->proc = cls->proc;
    w->style = static_cast<DWORD>(cs.style) & ~WS_VISIBLE;
    w->ex_style = cs.dwExStyle;
    w->instance = cs.hInstance;
    w->text = cs.lpszName != nullptr ? cs.lpszName : "";
    w->extra.assign((cls->wnd_extra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
    w->rect = {cs.x, cs.y, cs.x + std::max(cs.cx, 0), cs.y + std::max(cs.cy, 0)};
    if ((cs.style & WS_CHILD) != 0) {
        w->id = reinterpret_cast<LONG_PTR>(cs.hMenu);
        w->parent = parent;
    } else {
        if (!top_level_state::size_allowed(cs.cx, cs.cy) && (cs.cx != 0 || cs.cy != 0)) return nullptr;
        // Its surface comes once the display knows the window (show_to_display).
        w->top_level = std::make_unique<top_level_state>();
    }
    compute_client(w.get());
    return w;
}

// Gives the record its handle and its place: a new child goes below its siblings, a new
// top-level window after the others.
HWND link(std::unique_ptr<window> record) {
    window* w = record.get();
    const HWND hwnd = insert(std::move(record));
    if (hwnd == nullptr) return nullptr;
    ++w->cls->live_windows;
    if (w->parent != nullptr) w->parent->children.push_back(w);
    else tops().push_back(w);
    return hwnd;
}

// A top-level window is made known to the display with what its styles ask of the desktop.
void show_to_display(window* w, const CREATESTRUCT& cs) {
    display::window_traits traits;
    traits.frame = w->rect;
    traits.title = gdi::cp1252_to_utf8(w->text);
    traits.dialog = (cs.style & DS_MODALFRAME) != 0 || (cs.dwExStyle & WS_EX_DLGMODALFRAME) != 0;
    traits.fixed_size = (cs.style & WS_THICKFRAME) == 0;
    traits.minimize_box = (cs.style & WS_SYSMENU) && (cs.style & WS_MINIMIZEBOX) && (cs.style & WS_CAPTION);
    traits.maximize_box = (cs.style & WS_SYSMENU) && (cs.style & WS_MAXIMIZEBOX) && (cs.style & WS_CAPTION);
    traits.taskbar = (cs.dwExStyle & WS_EX_TOOLWINDOW) == 0;
    display::current()->create_window(backend_id(w), traits);
    w->top_level->registered = true;
    fit_surface(w);
}

// The creation hooks, then WM_NCCREATE and WM_CREATE: any may refuse the window, and then it is
// destroyed; any may destroy it. False when it is gone.
bool send_create(HWND hwnd, const CREATESTRUCT& cs) {
    CREATESTRUCT copy = cs;
    const auto refused = [hwnd] {
        DestroyWindow(hwnd);
        return false;
    };
    if (!cbt_allows_create(hwnd, &copy)) return refused();
    const window_tracker tracked(hwnd);
    window* w = nullptr;
    if (!tracked.survived(w)) return false;
    if (send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&copy)) == FALSE) return refused();
    if (!tracked.survived(w)) return false;
    if (send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&copy)) == -1) return refused();
    return !tracked.gone();
}

// The window's first size and place, and the news that it exists. False when it is gone.
bool send_first_geometry(HWND hwnd) {
    const window_tracker tracked(hwnd);
    window* w = nullptr;
    if (!tracked.survived(w)) return false;
    send(w, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(w->client_width()), static_cast<WORD>(w->client_height())));
    if (!tracked.survived(w)) return false;
    send(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->rect.left), static_cast<WORD>(w->rect.top)));
    if (tracked.gone()) return false;
    NotifyWinEvent(EVENT_OBJECT_CREATE, hwnd, OBJID_WINDOW, CHILDID_SELF);
    return IsWindow(hwnd) != FALSE;
}

} // namespace

HWND create_window(const CREATESTRUCT& cs, window_class* cls) {
    window* parent = nullptr;
    if (!find_parent(cs, parent)) return nullptr;
    std::unique_ptr<window> record = new_record(cs, cls, parent);
    if (!record) return nullptr;
    window* w = record.get();
    const HWND hwnd = link(std::move(record));
    if (hwnd == nullptr) return nullptr;
    if (w->top_level) show_to_display(w, cs);
    if (!send_create(hwnd, cs) || !send_first_geometry(hwnd)) return nullptr;
    if ((cs.style & WS_VISIBLE) != 0) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

bool destroy_window(window* w) {
    if (w->destroying) return false;
    const window_tracker tracked(w);
    const HWND hwnd = tracked.handle();
    if (w->visible()) ShowWindow(hwnd, SW_HIDE);
    if (!tracked.survived(w)) return true;
    w->destroying = true;
    release_input_state(w);
    send_destroy(w);
    send_nc_destroy_and_free(hwnd);
    return true;
}

} // namespace user

using namespace user;

ATOM RegisterClass(const WNDCLASS* wc) { return wc != nullptr ? register_class(*wc) : 0; }

BOOL UnregisterClass(LPCSTR name, HINSTANCE) {
    window_class* c = find_class(name);
    if (c == nullptr || c->live_windows > 0) return FALSE;
    for (auto& slot : classes())
        if (slot.get() == c) slot.reset();
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR name, WNDCLASS* wc) {
    window_class* c = find_class(name);
    if (c == nullptr || wc == nullptr) return FALSE;
    *wc = WNDCLASS{c->style, c->proc, 0, c->wnd_extra, c->instance, nullptr, c->cursor, c->background, nullptr, name};
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    window* w = find_window(hwnd);
    if (w == nullptr || buffer == nullptr || size <= 0) return 0;
    const auto n = std::min<std::size_t>(w->cls->name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                    HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID param) {
    window_class* cls = find_class(class_name);
    if (cls == nullptr) return nullptr;
    CREATESTRUCT cs{param, instance,   menu_or_id, parent, height, width, y, x, static_cast<LONG>(style),
                    title, class_name, ex_style};
    return create_window(cs, cls);
}

BOOL DestroyWindow(HWND hwnd) {
    window* w = find_window(hwnd);
    return w != nullptr && destroy_window(w) ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd) { return find_window(hwnd) != nullptr ? TRUE : FALSE; }

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (proc == nullptr) return FALSE;
    // The procedure may make or destroy windows: it is called for those there when the walk began.
    std::vector<HWND> tops;
    for (window* w : top_level_windows()) tops.push_back(w->handle);
    for (HWND h : tops)
        if (IsWindow(h) && !proc(h, param)) return FALSE;
    return TRUE;
}
