// The process entry of a program on Windows: the C runtime's GUI start-up has constructed the
// static objects and found the command line and show command; the framework takes over from here.
#include "platform/afx/afxwin.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command) {
    return AfxWinMain(instance, previous, command_line, show_command);
}
