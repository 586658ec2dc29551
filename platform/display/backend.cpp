#include "platform/display/backend.h"

#include "platform/gdi/display_metrics.h"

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

} // namespace display
