// The font configuration library, for faces other than the built-in dialog face, opened on the
// first call into it (late_library.h).
#include "platform/loading/late_library.h"

#include <fontconfig/fontconfig.h>

namespace {
loading::late_library library{"libfontconfig.so.1"};
} // namespace

#define NOTICE_LATE(result, name, parameters, arguments) NOTICE_LATE_CALL(library, result, name, parameters, arguments)
#include "platform/loading/fontconfig.calls"
