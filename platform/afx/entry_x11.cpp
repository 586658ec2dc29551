// The process entry of a program on this platform: it connects to the desktop's display, then
// hands over to the framework as the platform's start-up does, its windows readable by the
// desktop's screen readers.
#include "platform/accessibility/bridge.h"
#include "platform/afx/afxwin.h"
#include "platform/display/x11/process_start.h"
#include "platform/display/x11/x11_display.h"
#include "platform/user/start.h"

int main(int argc, char** argv) {
    display::x11::open_standard_descriptors();
    return display::x11::run_with_enough_stack([&] {
        user::start();
        if (!display::install_x11()) return 1;
        std::string command_line = AfxCommandLineFrom(argc, argv);
        int code;
        {
            const accessibility::bridge readers;
            code = AfxWinMain(resources::module_instance(), nullptr, command_line.data(), SW_SHOWDEFAULT);
        }
        display::install(nullptr);
        return code;
    });
}
