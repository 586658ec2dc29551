/*
 * Turns the window manager's events into AT-SPI signals on the bus. The constructor announces the
 * windows already shown, then hooks every event. The static current_ routes each event to the live
 * instance. Several pieces of state let later events be compared with what readers were last told:
 * announced_ holds the top-levels readers know of, active_ and focus_ hold the active top-level
 * and its focused window, and seen_ holds each window's last text and states.
 */
#include "platform/accessibility/window_events.h"

#include <algorithm>

namespace accessibility {

namespace {

// These are the interfaces that Object and Window events are sent on.
constexpr char event_object[] = "org.a11y.atspi.Event.Object";
constexpr char event_window[] = "org.a11y.atspi.Event.Window";
// How much unsent output the program keeps for a bus that does not read it.
constexpr long events_held_back = 1 << 20;

// Climbs GetParent until there is no parent, so the handle returned is the outermost window.
HWND top_level_of(HWND hwnd) {
    for (HWND parent = GetParent(hwnd); parent != nullptr; parent = GetParent(hwnd)) hwnd = parent;
    return hwnd;
}

} // namespace

// Each tree is remembered before it is announced, so a later name or state change is compared with
// what the window held when it was announced.
window_events::window_events(DBusConnection* conn, const application_info& app) : conn_(conn), app_(app) {
    // The windows were up before we were registered: they are told now, as if they had just come.
    for (HWND top : shown_top_levels()) {
        remember_tree(top);
        announce(top);
    }
    if (HWND a = GetActiveWindow(); a != nullptr) activate(a);
    hook_ = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &window_events::on_win_event, 0, 0, WINEVENT_INCONTEXT);
    // Events go to a single instance: a second one takes current_ over.
    current_ = this;
}

// current_ is cleared only if it still names this instance, so an instance that has already been
// replaced leaves the newer one alone.
window_events::~window_events() {
    UnhookWinEvent(hook_);
    if (current_ == this) current_ = nullptr;
}

// One event: detail, two numbers, a value (written by `any`, an empty string by default) and no
// properties, from the object at `path`.
void window_events::emit(const std::string& path, const char* iface, const char* member, const char* detail, int d1,
                         int d2, const char* any_signature, const std::function<void(writer&)>& any) {
    // A bus that stops taking what we send would have it pile up in memory; events are
    // dropped instead (and the bridge drops such a bus).
    if (dbus_connection_get_outgoing_size(conn_) > events_held_back) return;
    // If the message cannot be made, the event is dropped.
    message_ptr m(dbus_message_new_signal(path.c_str(), iface, member));
    if (!m) return;
    {
        // The writer lives in its own block, so it is gone before the message is sent.
        writer w(m.get());
        w.str(detail);
        w.i32(d1);
        w.i32(d2);
        {
            writer v = w.open(DBUS_TYPE_VARIANT, any_signature);
            if (any) any(v);
            else v.str("");
        }
        // The event carries no properties, so this a{sv} stays empty.
        writer properties = w.open(DBUS_TYPE_ARRAY, "{sv}");
    }
    dbus_connection_send(conn_, m.get(), nullptr);
}

void window_events::emit_text(const std::string& path, const char* iface, const char* member, const char* detail,
                              int d1, int d2, const std::string& text) {
    emit(path, iface, member, detail, d1, d2, "s", [&](writer& v) { v.str(text); });
}

// The state sent is recorded in seen_, so states_changed compares against what was last told.
void window_events::emit_state(HWND hwnd, state s, bool on) {
    emit(path_of(hwnd), event_object, "StateChanged", state_name(s), on ? 1 : 0, 0, "i", [](writer& v) { v.i32(0); });
    seen_[hwnd].states.set(static_cast<std::size_t>(s), on);
}

void window_events::emit_children_changed(const std::string& parent, const char* how, int index, HWND child) {
    emit(parent, event_object, "ChildrenChanged", how, index, 0, "(so)",
         [&](writer& v) { v.ref(ref_of(app_, child)); });
}

// A window that is remembered again replaces its old snapshot.
void window_events::remember(HWND hwnd) { seen_[hwnd] = {text_of(hwnd), states_of(hwnd)}; }
void window_events::remember_tree(HWND hwnd) {
    remember(hwnd);
    for (HWND child : children_of(hwnd)) remember_tree(child);
}

bool window_events::is_announced(HWND top) const {
    return std::find(announced_.begin(), announced_.end(), top) != announced_.end();
}

// The index is the window's place among the shown top-levels, or -1 where it is not among them.
void window_events::announce(HWND top) {
    if (is_announced(top)) return;
    announced_.push_back(top);
    const auto tops = shown_top_levels();
    const auto at = std::find(tops.begin(), tops.end(), top);
    emit_children_changed(root_path, "add", at == tops.end() ? -1 : static_cast<int>(at - tops.begin()), top);
    emit_text(path_of(top), event_window, "Create", "", 0, 0, name_of(top));
}

// Deactivation comes first, so Deactivate goes out while the window is still announced.
void window_events::withdraw(HWND top) {
    if (!is_announced(top)) return;
    if (active_ == top) deactivate();
    std::erase(announced_, top);
    emit_children_changed(root_path, "remove", -1, top);
    emit_text(path_of(top), event_window, "Destroy", "", 0, 0, name_of(top));
}

// Only an announced top-level becomes active. If the focused window lies inside it, focus is told
// again.
void window_events::activate(HWND top) {
    if (active_ == top || !is_announced(top)) return;
    if (active_ != nullptr) deactivate();
    active_ = top;
    emit_text(path_of(top), event_window, "Activate", "", 0, 0, name_of(top));
    emit_state(top, state::active, true);
    if (HWND f = GetFocus(); f != nullptr && top_level_of(f) == top) focus_on(f);
}

// Focus is lost before Deactivate. The IsWindow checks cover a window that is already gone; such a
// window is sent an empty name.
void window_events::deactivate() {
    const HWND top = active_;
    if (top == nullptr) return;
    if (focus_ != nullptr) {
        if (IsWindow(focus_)) emit_state(focus_, state::focused, false);
        focus_ = nullptr;
    }
    active_ = nullptr;
    emit_text(path_of(top), event_window, "Deactivate", "", 0, 0, IsWindow(top) ? name_of(top) : std::string());
    if (IsWindow(top)) emit_state(top, state::active, false);
}

void window_events::focus_on(HWND hwnd) {
    if (focus_ == hwnd) return;
    if (focus_ != nullptr && IsWindow(focus_)) emit_state(focus_, state::focused, false);
    focus_ = hwnd;
    emit_state(hwnd, state::focused, true);
}

// For a text window the whole old text is deleted and the whole new text inserted. Lengths count
// characters, as bytes that are not continuation bytes, so "héllo" is 5. The name change is sent
// in every case.
void window_events::name_changed(HWND hwnd) {
    const std::string name = name_of(hwnd);
    if (has_text(hwnd)) {
        told& t = seen_[hwnd];
        const std::string old = t.text;
        const auto length = [](const std::string& s) {
            return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
        };
        if (old != name) {
            const std::string path = path_of(hwnd);
            if (!old.empty()) emit_text(path, event_object, "TextChanged", "delete", 0, length(old), old);
            if (!name.empty()) emit_text(path, event_object, "TextChanged", "insert", 0, length(name), name);
        }
        t.text = name;
    }
    emit_text(path_of(hwnd), event_object, "PropertyChange", "accessible-name", 0, 0, name);
}

// Only these four states are compared. A window never remembered gets an empty entry in seen_, so
// every state it has counts as turned on.
void window_events::states_changed(HWND hwnd) {
    const state_set before = seen_[hwnd].states, after = states_of(hwnd);
    for (state s : {state::enabled, state::sensitive, state::pressed, state::is_default})
        if (has(before, s) != has(after, s)) emit_state(hwnd, s, has(after, s));
}

void window_events::on_event(DWORD event, HWND hwnd) {
    // A top-level is a window with no parent.
    const bool top = hwnd != nullptr && GetParent(hwnd) == nullptr;
    switch (event) {
    case EVENT_OBJECT_CREATE:
        remember(hwnd);
        if (!top) {
            HWND parent = GetParent(hwnd);
            const auto kids = children_of(parent);
            const auto at = std::find(kids.begin(), kids.end(), hwnd);
            if (is_announced(top_level_of(parent)))
                emit_children_changed(path_of(parent), "add", static_cast<int>(at - kids.begin()), hwnd);
        }
        break;
    // When a top-level is shown, its whole tree is remembered before it is announced.
    case EVENT_OBJECT_SHOW:
        if (top) {
            remember_tree(hwnd);
            announce(hwnd);
            if (GetActiveWindow() == hwnd) activate(hwnd);
        }
        break;
    case EVENT_OBJECT_HIDE:
        if (top) withdraw(hwnd);
        break;
    // A destroyed window leaves focus_ without a focus event and loses its seen_ entry.
    case EVENT_OBJECT_DESTROY:
        if (top) withdraw(hwnd);
        else if (is_announced(top_level_of(hwnd))) emit_children_changed(path_of(GetParent(hwnd)), "remove", -1, hwnd);
        if (focus_ == hwnd) focus_ = nullptr;
        seen_.erase(hwnd);
        break;
    // A null foreground window means none of ours is active.
    case EVENT_SYSTEM_FOREGROUND:
        if (hwnd == nullptr) deactivate();
        else activate(hwnd);
        break;
    // Focus is followed only inside the active top-level.
    case EVENT_OBJECT_FOCUS:
        if (hwnd != nullptr && active_ != nullptr && top_level_of(hwnd) == active_) focus_on(hwnd);
        break;
    case EVENT_OBJECT_NAMECHANGE: name_changed(hwnd); break;
    case EVENT_OBJECT_STATECHANGE: states_changed(hwnd); break;
    default: break;
    }
}

// The hook callback carries no instance of its own, so each event reaches the instance through
// current_.
void window_events::on_win_event(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG, LONG, DWORD, DWORD) {
    if (current_ != nullptr) current_->on_event(event, hwnd);
}

} // namespace accessibility
