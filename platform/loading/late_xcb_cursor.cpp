// The cursor theme library, opened on the first call into it (late_library.h).
#include "platform/loading/late_library.h"

#include <xcb/xcb_cursor.h>

namespace {
loading::late_library library{"libxcb-cursor.so.0"};
} // namespace

#define NOTICE_LATE(result, name, parameters, arguments) NOTICE_LATE_CALL(library, result, name, parameters, arguments)
#include "platform/loading/xcb_cursor.calls"
