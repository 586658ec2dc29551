// What the bus is told as it happens: the window manager's window events (heard through a
// WinEvent hook) turned into the protocol's events, as a screen reader expects them (a window
// shown, activated, deactivated, gone; the focus; texts, names and states that change).
#pragma once

#include "platform/accessibility/accessible.h"
#include "platform/accessibility/object_server.h"

#include <dbus/dbus.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace accessibility {

class window_events {
public:
    // Tells the windows already shown (they came before the application was registered), then
    // listens. `app` must outlive this.
    window_events(DBusConnection* conn, const application_info& app);
    ~window_events();
    window_events(const window_events&) = delete;
    window_events& operator=(const window_events&) = delete;

private:
    static void on_win_event(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG, LONG, DWORD, DWORD);
    void on_event(DWORD event, HWND hwnd);

    void emit(const std::string& path, const char* iface, const char* member, const char* detail, int d1, int d2,
              const char* any_signature = "s", const std::function<void(writer&)>& any = nullptr);
    void emit_text(const std::string& path, const char* iface, const char* member, const char* detail, int d1, int d2,
                   const std::string& text);
    void emit_state(HWND hwnd, state s, bool on);
    void emit_children_changed(const std::string& parent, const char* how, int index, HWND child);

    void remember(HWND hwnd);
    void remember_tree(HWND hwnd);
    bool is_announced(HWND top) const;
    void announce(HWND top);
    void withdraw(HWND top);
    void activate(HWND top);
    void deactivate();
    void focus_on(HWND hwnd);
    void name_changed(HWND hwnd);
    void states_changed(HWND hwnd);

    DBusConnection* conn_;
    const application_info& app_;
    HWINEVENTHOOK hook_ = nullptr;

    // What the bus has been told, so that changes can be told as changes.
    struct told {
        std::string text;
        state_set states;
    };
    std::unordered_map<HWND, told> seen_;
    std::vector<HWND> announced_; // top-level windows told as created
    HWND active_ = nullptr;
    HWND focus_ = nullptr;

    static inline window_events* current_ = nullptr;
};

} // namespace accessibility
