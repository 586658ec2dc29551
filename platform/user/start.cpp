#include "platform/user/start.h"

#include "platform/gdi/surface_dc.h"
#include "platform/user/internal.h"
#include "platform/user/state.h"

#include <cstdio>
#include <cstdlib>

namespace user {

namespace {

// The one state, as the display keeps its one backend: made and ended in this file only.
std::unique_ptr<state> current;

// Whatever the state holds in the platform's handle table and the drawing services goes with it.
void release(state& s) {
    free_all_windows();
    for (auto& [dialog, d] : s.dialogs)
        if (d.owns_font) DeleteObject(d.font);
    for (HDC dc : s.screen_dcs) DeleteDC(dc);
    for (HHOOK h : s.cbt_hooks) handles::erase(h);
    for (HWINEVENTHOOK h : s.win_event_hooks) handles::erase(h);
    for (HCURSOR c : s.input.standard_cursors) handles::erase(c);
    for (HBRUSH b : s.colour_brushes) handles::erase(b);
    gdi::set_system_brush_resolver(nullptr);
}

} // namespace

state& the_state() {
    if (!current) {
        std::fputs("the window manager was used before user::start or after user::end\n", stderr);
        std::abort();
    }
    return *current;
}

void start() {
    if (current) return;
    current = std::make_unique<state>();
    // The colours first: the system classes' windows paint with their brushes.
    install_system_colours();
    register_system_classes();
}

void end() {
    if (!current) return;
    release(*current);
    current.reset();
}

} // namespace user
