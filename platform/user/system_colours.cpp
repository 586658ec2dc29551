// The system colours (the classic scheme until someone changes them), their brushes, and the
// system metrics. A change of colours recolours the brushes, tells every top-level window with
// WM_SYSCOLORCHANGE and repaints everything.
#include "platform/gdi/display_metrics.h"
#include "platform/gdi/stock_objects.h"
#include "platform/gdi/surface_dc.h"
#include "platform/user/internal.h"
#include "platform/user/state.h"

#include <array>

namespace user {

namespace {

// The classic scheme, which every start begins with.
constexpr std::array<COLORREF, SYS_COLOR_COUNT> classic_colours{
    RGB(212, 208, 200), // COLOR_SCROLLBAR
    RGB(58, 110, 165),  // COLOR_BACKGROUND
    RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(212, 208, 200), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(212, 208, 200), // COLOR_ACTIVEBORDER
    RGB(212, 208, 200), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(10, 36, 106),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),    // COLOR_3DDKSHADOW
    RGB(212, 208, 200), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(181, 181, 181), // (unused slot)
    RGB(0, 0, 128),     // COLOR_HOTLIGHT
    RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
    RGB(49, 106, 197),  // COLOR_MENUHILIGHT
    RGB(236, 233, 216), // COLOR_MENUBAR
};

} // namespace

void install_system_colours() {
    state& s = the_state();
    s.colours = classic_colours;
    for (std::size_t i = 0; i < s.colour_brushes.size(); ++i)
        s.colour_brushes[i] = gdi::create_permanent_brush(s.colours[i]);
    // A brush of COLOR_x + 1 stands for the colour's brush wherever the drawing services take one.
    gdi::set_system_brush_resolver([](int index) { return GetSysColorBrush(index); });
}

} // namespace user

using namespace user;

DWORD GetSysColor(int index) {
    if (index < 0 || index >= SYS_COLOR_COUNT) return 0;
    return the_state().colours[static_cast<std::size_t>(index)];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= SYS_COLOR_COUNT) return nullptr;
    return the_state().colour_brushes[static_cast<std::size_t>(index)];
}

BOOL SetSysColors(int count, const int* indices, const COLORREF* colours) {
    if (count < 0 || (count > 0 && (indices == nullptr || colours == nullptr))) return FALSE;
    state& s = the_state();
    for (int i = 0; i < count; ++i) {
        const int index = indices[i];
        if (index < 0 || index >= SYS_COLOR_COUNT) continue;
        s.colours[static_cast<std::size_t>(index)] = colours[i] & 0xFFFFFF;
        gdi::recolour_permanent_brush(s.colour_brushes[static_cast<std::size_t>(index)], colours[i]);
    }
    std::vector<HWND> tops;
    for (window* w : top_level_windows()) tops.push_back(w->handle);
    for (HWND h : tops) SendMessage(h, WM_SYSCOLORCHANGE, 0, 0);
    for (HWND h : tops)
        if (window* w = find_window(h)) invalidate(w, nullptr, true, child_reach::all, true);
    return TRUE;
}

namespace {

RECT desktop_screen() {
    display::backend* b = display::current();
    return b != nullptr ? b->screen() : RECT{0, 0, 1024, 768};
}

// Whatever a backend reports, the work area is a part of the screen: what is placed on it stays
// where the user can reach it.
RECT desktop_work_area() {
    display::backend* b = display::current();
    const RECT screen = desktop_screen();
    if (b == nullptr) return screen;
    const RECT work = gdi::rect_intersection(b->work_area(), screen);
    return gdi::rect_empty(work) ? screen : work;
}

} // namespace

int GetSystemMetrics(int index) {
    const int dpi = gdi::display_dpi();
    const auto scaled = [&](int at96) { return MulDiv(at96, dpi, 96); };
    const RECT screen = desktop_screen();
    const RECT work = desktop_work_area();
    switch (index) {
    case SM_CXSCREEN: return screen.right - screen.left;
    case SM_CYSCREEN: return screen.bottom - screen.top;
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CYCAPTION: return scaled(19);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return scaled(32);
    default: return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, void* value, UINT) {
    if (action != SPI_GETWORKAREA || value == nullptr) return FALSE;
    *static_cast<RECT*>(value) = desktop_work_area();
    return TRUE;
}
