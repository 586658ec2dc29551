// notice-snapshot OUT.png [--dpi N]: runs the notice on the headless display, writes what it
// shows (its client area) to a PNG as soon as its first frame is presented, then closes it.
#include "platform/afx/afxwin.h"
#include "platform/display/headless/headless_display.h"
#include "platform/gdi/png_writer.h"
#include "platform/user/start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: notice-snapshot OUT.png [--dpi N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    display::headless_display::options options;
    // The arguments may come in any order. The first one not starting with '-' is the output path.
    for (int i = 1; i < argc; ++i) {
        // A --dpi given last, with no value, falls through to usage, as do a second path and any
        // other dash argument.
        if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc) {
            options.dpi = std::atoi(argv[++i]);
            if (options.dpi < 24 || options.dpi > 960) return usage();
        } else if (out.empty() && argv[i][0] != '-') {
            out = argv[i];
        } else {
            return usage();
        }
    }
    if (out.empty()) return usage();

    // The headless display is installed before AfxWinMain runs, so the notice is made on it. It is
    // removed after user::end, the reverse of set-up.
    user::start();
    auto owned = std::make_unique<display::headless_display>(options);
    display::headless_display* screen = owned.get();
    display::install(std::move(owned));

    bool written = false;
    int width = 0, height = 0;
    // Each idle looks at the newest window. While none exists, it does nothing.
    screen->on_idle = [&](display::headless_display& d) {
        const display::window_id id = d.newest_window();
        const auto* w = d.window(id);
        if (w == nullptr) return;
        // The PNG is written only once, from the first idle after the window has presented a
        // frame. It records the shown image's size for the closing message.
        if (!written && w->presents > 0) {
            written = gdi::write_png(w->shown, out);
            width = w->shown.width();
            height = w->shown.height();
            if (!written) std::fprintf(stderr, "notice-snapshot: cannot write %s\n", out.c_str());
        }
        // The close is asked for on every idle at which a window exists.
        d.request_close(id);
    };

    // AfxWinMain takes a writable command line, so an empty char array stands in for the
    // arguments.
    char no_arguments[] = "";
    AfxWinMain(resources::module_instance(), nullptr, no_arguments, SW_SHOWDEFAULT);
    user::end();
    display::install(nullptr);
    if (!written) {
        std::fprintf(stderr, "notice-snapshot: the notice was not shown, nothing written\n");
        return 1;
    }
    std::printf("notice-snapshot: wrote %s (%d x %d pixels at %d DPI)\n", out.c_str(), width, height, options.dpi);
    return 0;
}
