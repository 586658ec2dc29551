// The key map library's X11 part, opened on the first call into it (late_library.h).
#include "platform/loading/late_library.h"

#include <xkbcommon/xkbcommon-x11.h>

namespace {
loading::late_library library{"libxkbcommon-x11.so.0"};
} // namespace

#define NOTICE_LATE(result, name, parameters, arguments) NOTICE_LATE_CALL(library, result, name, parameters, arguments)
#include "platform/loading/xkbcommon_x11.calls"
