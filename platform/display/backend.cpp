/*
 * Holds the one installed display backend in a file-level pointer: install swaps a new one in,
 * passes its DPI and font smoothing to the gdi display metrics, and hands back the old one for the
 * caller to release.
 */
#include "platform/display/backend.h"

#include "platform/gdi/display_metrics.h"

#include <cerrno>
#include <cstdio>

namespace display {

namespace {
std::unique_ptr<backend> installed;
}

backend* current() { return installed.get(); }

std::unique_ptr<backend> install(std::unique_ptr<backend> b) {
    std::swap(installed, b);
    if (installed) {
        gdi::set_display_dpi(installed->dpi());
        gdi::set_display_font_smoothing(installed->font_smoothing());
    }
    return b;
}

bool say_if_display_lost() {
    // False with no backend installed, so an entry may call it whether or not a display was ever
    // set up.
    if (installed == nullptr || !installed->lost()) return false;
    std::fprintf(stderr, "%s: lost the connection to the display\n", program_invocation_short_name);
    return true;
}

} // namespace display
