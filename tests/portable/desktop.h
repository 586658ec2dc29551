// The fixture of the tests that run on both platforms: windows on the desktop the platform gives
// (on Linux a headless display of our own for each test; on Windows the real desktop), messages
// pumped until everything is painted, and what a window shows read back through its own context,
// as any program could read it. Public calls only, but for opening the desktop on Linux.
#pragma once

#include "tests/support/memory_dc.h"
#include "tests/support/spy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace test {

// The drawing objects and contexts the process holds, as GetGuiResources counts them.
std::size_t gdi_objects();
// Whether the platform counts them: Wine answers 0 to GetGuiResources, whatever the process holds.
bool objects_counted();
// That the process holds `expected` drawing objects; not checked where they are not counted.
::testing::AssertionResult holds_objects(std::size_t expected);

class desktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs every message that is waiting; with none left the platform paints whatever owes a
    // paint, so on return every window is painted. Never waits.
    static void pump();

    // A window of the "Spy" class at (100, 50) on the screen, and a child of any class.
    HWND make_top(int width, int height, DWORD style = WS_POPUP | WS_VISIBLE, DWORD ex_style = 0);
    HWND make_child(HWND parent, const char* cls, RECT r, DWORD style = WS_VISIBLE, DWORD ex_style = 0, int id = 0,
                    const char* title = "");

    // The colour at (x, y) of a top-level window's client area as it stood at the last pump;
    // CLR_INVALID outside it or for a window that is gone.
    COLORREF shown(HWND top, int x, int y) const;

#ifndef _WIN32
    // The window's client area as a PNG, for a person to look at.
    bool write_png(HWND top, const std::string& path) const;
#endif

    std::size_t objects_at_start = 0;

private:
    struct capture {
        unsigned pump = 0;
        int width = 0;
        int height = 0;
        std::vector<COLORREF> pixels;
    };
    const capture& captured(HWND top) const;

    static unsigned pumps;
    mutable std::map<HWND, capture> captures_;
    std::vector<HWND> made_;
};

} // namespace test
