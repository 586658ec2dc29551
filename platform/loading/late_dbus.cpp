// The D-Bus client library, for the accessibility bridge, opened on the first call into it (late_library.h).
#include "platform/loading/late_library.h"

#include <dbus/dbus.h>

#include <cstdarg>

namespace {
loading::late_library library{"libdbus-1.so.3"};
} // namespace

#define NOTICE_LATE(result, name, parameters, arguments) NOTICE_LATE_CALL(library, result, name, parameters, arguments)
#include "platform/loading/dbus.calls"

// The one variadic function: it takes its arguments on to the library's own va_list form.
extern "C" dbus_bool_t dbus_message_get_args(DBusMessage* message, DBusError* error, int first_arg_type, ...) {
    va_list arguments;
    va_start(arguments, first_arg_type);
    const dbus_bool_t result = dbus_message_get_args_valist(message, error, first_arg_type, arguments);
    va_end(arguments);
    return result;
}
