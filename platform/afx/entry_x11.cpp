// The process entry of a program on this platform: it connects to the desktop's display, then
// hands over to the framework as the platform's start-up does, its windows readable by the
// desktop's screen readers.
#include "platform/accessibility/bridge.h"
#include "platform/afx/afxwin.h"
#include "platform/display/x11/x11_display.h"

int main(int argc, char** argv) {
    if (!display::install_x11()) return 1;
    std::string command_line = AfxCommandLineFrom(argc, argv);
    int code;
    {
        const accessibility::bridge readers;
        code = AfxWinMain(resources::module_instance(), nullptr, command_line.data(), SW_SHOWDEFAULT);
    }
    display::install(nullptr);
    return code;
}
