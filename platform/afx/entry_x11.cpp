// The process entry of a program on this platform: it connects to the desktop's display, then
// hands over to the framework as the platform's start-up does.
#include "platform/afx/afxwin.h"
#include "platform/display/x11/x11_display.h"
#include "platform/gdi/font_instance.h"

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    gdi::prepare_fonts(); // while the display is being reached
    std::string error;
    std::unique_ptr<display::backend> x11 = display::connect_x11(error);
    if (!x11) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return 1;
    }
    display::install(std::move(x11));
    std::string command_line = AfxCommandLineFrom(argc, argv);
    const int code = AfxWinMain(resources::module_instance(), nullptr, command_line.data(), SW_SHOWDEFAULT);
    display::install(nullptr);
    return code;
}
