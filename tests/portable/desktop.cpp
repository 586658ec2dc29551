// The portable fixture; only opening the desktop differs between the platforms.
#include "tests/portable/desktop.h"

#ifndef _WIN32
#include "platform/display/headless/headless_display.h"
#include "platform/gdi/png_writer.h"
#include "platform/user/start.h"
#endif

#include <cstdint>
#include <cstdio>
#include <memory>

namespace test {

namespace {

#ifdef _WIN32
// The real desktop is there already, and the same for every test.
void open_desktop() {}
void close_desktop() {}
#else
// The headless display that open_desktop installed. It is kept as a plain pointer because
// display::install takes ownership, so write_png can still look up what a window shows. It is null
// between tests.
display::headless_display* screen = nullptr;

// The user layer is started before a fresh display with default options is installed. The pointer
// is taken before the move, since after it `d` is empty.
void open_desktop() {
    user::start();
    auto d = std::make_unique<display::headless_display>(display::headless_display::options{});
    screen = d.get();
    display::install(std::move(d));
}
// The user layer is ended before the display is removed, and `screen` is cleared so the next test
// cannot reach a display that is gone.
void close_desktop() {
    user::end();
    display::install(nullptr);
    screen = nullptr;
}
#endif

} // namespace

std::size_t gdi_objects() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

bool objects_counted() {
    // The probe runs once per process. A brush is made and deleted whatever the outcome, so the
    // probe leaves the count as it found it.
    static const bool counted = [] {
        const std::size_t before = gdi_objects();
        HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        const bool changed = gdi_objects() != before;
        DeleteObject(brush);
        if (!changed)
            std::fprintf(stderr, "note: this platform counts no drawing objects; their counts go unchecked\n");
        return changed;
    }();
    return counted;
}

::testing::AssertionResult holds_objects(std::size_t expected) {
    // Where objects are not counted, every expectation passes, whatever `expected` is.
    if (!objects_counted()) return ::testing::AssertionSuccess();
    const std::size_t held = gdi_objects();
    if (held == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << held << " drawing objects held, " << expected << " expected";
}

// Static and never reset. Each pump makes every cached capture of every fixture stale at once.
unsigned desktop::pumps = 0;

void desktop::SetUp() {
    open_desktop();
    spy::register_class();
    spy::log().clear();
    spy::behaviour() = nullptr;
    // Taken after the desktop is opened and the spy class is registered, so tests compare against
    // a count that already includes whatever set-up holds.
    objects_at_start = gdi_objects();
}

void desktop::TearDown() {
    spy::behaviour() = nullptr;
    // Checked while the desktop is still open: each window made through make_top or make_child
    // must have been destroyed by the test itself.
    for (HWND w : made_) EXPECT_FALSE(IsWindow(w)) << "a test left a window behind";
    close_desktop();
}

void desktop::pump() {
    MSG m;
    // PeekMessage returns at once with an empty queue, so this loop ends as soon as nothing is
    // waiting.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    ++pumps;
}

HWND desktop::make_top(int width, int height, DWORD style, DWORD ex_style) {
    HWND w = CreateWindowEx(ex_style, "Spy", "top", style, 100, 50, width, height, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(w);
    // The erase is needed because a destroyed window's handle can be given to a new window, and an
    // old capture stamped with the current pump would otherwise be returned as the new window's
    // pixels.
    captures_.erase(w); // a handle may come again
    return w;
}

HWND desktop::make_child(HWND parent, const char* cls, RECT r, DWORD style, DWORD ex_style, int id, const char* title) {
    // The rectangle is turned into a position and a size. The id travels in the HMENU argument,
    // widened through intptr_t, as the child's control id.
    HWND w = CreateWindowEx(ex_style, cls, title, WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    made_.push_back(w);
    return w;
}

// The whole client area is copied once after each pump, through the window's own context, whose
// pixels are what the window shows.
const desktop::capture& desktop::captured(HWND top) const {
    // operator[] inserts a default capture whose stamp is 0. Stamps are stored as pumps + 1, so
    // they are at least 1, and a fresh entry never passes the check below.
    capture& c = captures_[top];
    if (c.pump == pumps + 1) return c;
    // Reset and stamped before any check. A window that is gone, empty or failing to copy then
    // yields a 0×0 capture for the rest of this pump, and shown answers CLR_INVALID for every
    // point.
    c = capture{pumps + 1, 0, 0, {}};
    RECT client{};
    // The client rectangle starts at (0, 0), so right and bottom are the width and the height.
    if (!IsWindow(top) || !GetClientRect(top, &client) || client.right <= 0 || client.bottom <= 0) return c;
    memory_dc copy(client.right, client.bottom);
    HDC window = GetDC(top);
    const BOOL copied = BitBlt(copy.dc(), 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
    ReleaseDC(top, window);
    if (!copied) return c;
    c.width = client.right;
    c.height = client.bottom;
    // Pixels are row-major: (x, y) lands at y × width + x, the index shown reads.
    c.pixels.reserve(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.pixels.push_back(copy.at(x, y));
    return c;
}

COLORREF desktop::shown(HWND top, int x, int y) const {
    const capture& c = captured(top);
    // These bounds also cover the empty capture, where width and height are both 0.
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return CLR_INVALID;
    return c.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(x)];
}

#ifndef _WIN32
bool desktop::write_png(HWND top, const std::string& path) const {
    // The HWND is cast straight to the display's window id. The result is null when no display is
    // installed or the display knows no such window.
    const auto* w = screen != nullptr ? screen->window(reinterpret_cast<display::window_id>(top)) : nullptr;
    return w != nullptr && gdi::write_png(w->shown, path);
}
#endif

} // namespace test
