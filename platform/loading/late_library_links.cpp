// late-library-links: a program linked to the real libraries that the platform opens late, taking
// the address of every function the trampolines stand for. It is built, not run: linking it shows
// that each listed name is in the libraries, and the Debian package reads its dependencies on
// those libraries, with their versions, off it as off the programs.
#include <fontconfig/fontconfig.h>
#include <xcb/xcb_cursor.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/loading/xcb_xkb.h"

#include <dbus/dbus.h>

#include <cstdio>

#define NOTICE_LATE(result, name, parameters, arguments) reinterpret_cast<const void*>(&name),

// Of external linkage, so that it and every address in it stay in the program.
extern const void* const late_calls[];
const void* const late_calls[] = {
#include "platform/loading/dbus.calls"
#include "platform/loading/fontconfig.calls"
#include "platform/loading/xcb_cursor.calls"
#include "platform/loading/xcb_xkb.calls"
#include "platform/loading/xkbcommon.calls"
#include "platform/loading/xkbcommon_x11.calls"
};

int main() {
    std::printf("%zu functions of libraries opened late\n", sizeof late_calls / sizeof late_calls[0]);
    return 0;
}
