// label-gallery [--snapshot OUT.png [--dpi N]]: a window of styled labels, one for each thing the
// label can do. Without arguments it is shown on the desktop's X11 display; with --snapshot it runs
// on the headless display (at 96 DPI unless told), writes what the window shows once the blinking
// label has shown its text (its first tick, half a second in), and ends.
#include "platform/accessibility/bridge.h"
#include "platform/display/desktop_display.h"
#include "platform/display/headless/headless_display.h"
#include "platform/display/process_start.h"
#include "platform/gdi/png_writer.h"
#include "platform/user/start.h"
#include "tools/label_gallery/gallery_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: label-gallery [--snapshot OUT.png [--dpi N]]\n");
    return 2;
}

// Runs the window until it is closed; with a snapshot path, writes the first frame in which the
// blinking label shows its text, then closes the window.
int run(const std::string& snapshot, display::headless_display* screen) {
    CGalleryWnd gallery;
    if (!gallery.Create(80, 60)) {
        std::fprintf(stderr, "label-gallery: the window could not be made\n");
        return 1;
    }
    bool ticked = false, written = false;
    if (screen != nullptr) {
        const auto id = reinterpret_cast<display::window_id>(gallery.GetSafeHwnd());
        screen->on_idle = [&, id](display::headless_display& d) {
            if (ticked && !written) {
                const auto* w = d.window(id);
                written = w != nullptr && gdi::write_png(w->shown, snapshot);
                if (!written) std::fprintf(stderr, "label-gallery: cannot write %s\n", snapshot.c_str());
                d.request_close(id);
            }
        };
    }
    MSG msg;
    while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (!gallery.PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        if (msg.message == WM_TIMER && msg.hwnd == gallery.BlinkingLabel()) ticked = true;
    }
    if (screen == nullptr) return 0;
    screen->on_idle = nullptr;
    if (!written) return 1;
    std::printf("label-gallery: wrote %s (%d x %d pixels)\n", snapshot.c_str(), gallery.Layout().client_width(),
                gallery.Layout().client_height());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string snapshot;
    display::headless_display::options options;
    if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--snapshot") == 0) snapshot = argv[2];
    else if (argc != 1) return usage();
    if (argc == 5) {
        if (std::strcmp(argv[3], "--dpi") != 0) return usage();
        options.dpi = std::atoi(argv[4]);
        if (options.dpi < 24 || options.dpi > 960) return usage();
    }
    user::start();

    if (!snapshot.empty()) {
        auto headless = std::make_unique<display::headless_display>(options);
        display::headless_display* screen = headless.get();
        display::install(std::move(headless));
        const int code = run(snapshot, screen);
        user::end();
        display::install(nullptr);
        return code;
    }
    display::open_standard_descriptors();
    return display::run_with_enough_stack([&] {
        if (!display::install_desktop_display()) return 1;
        int code;
        {
            const accessibility::bridge readers;
            code = run(snapshot, nullptr);
        }
        user::end();
        if (display::say_if_display_lost()) code = 1;
        display::install(nullptr);
        return code;
    });
}
