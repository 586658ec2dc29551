// The key map library, opened on the first call into it (late_library.h).
#include "platform/loading/late_library.h"

#include <xkbcommon/xkbcommon.h>

namespace {
loading::late_library library{"libxkbcommon.so.0"};
} // namespace

#define NOTICE_LATE(result, name, parameters, arguments) NOTICE_LATE_CALL(library, result, name, parameters, arguments)
#include "platform/loading/xkbcommon.calls"
