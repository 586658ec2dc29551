// A test fixture that runs the window manager on the headless display, with the spy window class
// for its top-level windows.
#pragma once

#include "platform/display/headless/headless_display.h"
#include "platform/gdi/object_handles.h"
#include "platform/user/start.h"
#include "platform/user/winuser.h"
#include "tests/support/spy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test {

class headless : public ::testing::Test {
protected:
    void SetUp() override {
        // As a program's entry does: every test starts with a window manager of its own.
        user::start();
        auto d = std::make_unique<display::headless_display>(options());
        screen = d.get();
        display::install(std::move(d));
        spy::register_class();
        spy::log().clear();
        spy::behaviour() = nullptr;
        objects_at_start = gdi::live_object_count();
    }
    void TearDown() override {
        spy::behaviour() = nullptr;
        user::end();
        display::install(nullptr);
    }
    virtual display::headless_display::options options() const { return {}; }

    // Runs every message that is waiting, paints what owes a paint and presents; never waits.
    static void pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    HWND make_top(int width, int height, DWORD style = WS_POPUP | WS_VISIBLE, DWORD ex_style = 0) {
        return CreateWindowEx(ex_style, "Spy", "top", style, 100, 50, width, height, nullptr, nullptr, nullptr,
                              nullptr);
    }
    HWND make_child(HWND parent, const char* cls, RECT r, DWORD style = WS_VISIBLE, DWORD ex_style = 0, int id = 0,
                    const char* title = "") {
        return CreateWindowEx(ex_style, cls, title, WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    }
    display::window_id id_of(HWND top) const { return reinterpret_cast<display::window_id>(top); }
    // The colour the user sees at (x, y) of a top-level window's client area.
    COLORREF shown(HWND top, int x, int y) const {
        const auto* w = screen->window(id_of(top));
        if (w == nullptr || !w->shown.contains(x, y)) return CLR_INVALID;
        return gdi::to_colorref(w->shown.at(x, y));
    }
    static std::size_t live_windows();

    display::headless_display* screen = nullptr;
    std::size_t objects_at_start = 0;
};

} // namespace test
