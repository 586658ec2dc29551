// The process entry of a program on this platform: it connects to the desktop's display (Wayland
// or X11), then hands over to the framework as the platform's start-up does, its windows readable
// by the desktop's screen readers.
#include "platform/accessibility/bridge.h"
#include "platform/afx/afxwin.h"
#include "platform/display/backend.h"
#include "platform/display/desktop_display.h"
#include "platform/display/process_start.h"
#include "platform/user/start.h"

int main(int argc, char** argv) {
    display::open_standard_descriptors();
    return display::run_with_enough_stack([&] {
        user::start();
        if (!display::install_desktop_display()) return 1;
        std::string command_line = AfxCommandLineFrom(argc, argv);
        int code;
        {
            const accessibility::bridge readers;
            code = AfxWinMain(resources::module_instance(), nullptr, command_line.data(), SW_SHOWDEFAULT);
        }
        user::end();
        // Without its display the program could not finish what it was doing, whatever its own
        // code says. The readers have been told goodbye and the display is let go either way.
        if (display::say_if_display_lost()) code = 1;
        display::install(nullptr);
        return code;
    });
}
