// The requests of the X server's XKB extension, opened on the first call into it (late_library.h).
#include "platform/loading/late_library.h"

#include "platform/loading/xcb_xkb.h"

namespace {
loading::late_library library{"libxcb-xkb.so.1"};
} // namespace

#define NOTICE_LATE(result, name, parameters, arguments) NOTICE_LATE_CALL(library, result, name, parameters, arguments)
#include "platform/loading/xcb_xkb.calls"
