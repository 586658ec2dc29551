// A window class, "Spy", whose windows record every message they receive and take a behaviour a
// test gives them. Public calls only: it serves the tests of both platforms.
#pragma once

#include "platform/win32.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace test {

struct logged {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// Windows of class "Spy" log every message they get; a test may give one its own behaviour.
class spy {
public:
    static std::vector<logged>& log() {
        static std::vector<logged> entries;
        return entries;
    }
    // Replaces what a spy window does with a message (return nullopt to fall through to default).
    using handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
    static handler& behaviour() {
        static handler h;
        return h;
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        log().push_back({hwnd, message, wparam, lparam});
        if (behaviour())
            if (auto r = behaviour()(hwnd, message, wparam, lparam)) return *r;
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
    // Once for each start of the window manager.
    static void register_class() {
        WNDCLASS wc{};
        if (GetClassInfo(nullptr, "Spy", &wc)) return;
        wc.lpfnWndProc = proc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_3DFACE + 1));
        wc.lpszClassName = "Spy";
        RegisterClass(&wc);
    }
    // The messages of `hwnd` (all windows when null) among `interesting`, in order.
    static std::vector<UINT> messages(HWND hwnd, const std::vector<UINT>& interesting) {
        std::vector<UINT> out;
        for (const logged& l : log())
            if ((hwnd == nullptr || l.hwnd == hwnd) &&
                std::find(interesting.begin(), interesting.end(), l.message) != interesting.end())
                out.push_back(l.message);
        return out;
    }
};

} // namespace test
