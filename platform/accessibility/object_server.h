// The accessible objects on the bus: the application's root and one object per window, answering
// the calls of the desktop's accessibility protocol (AT-SPI2) from what accessible.h works out.
// Each interface is one table of its methods (member, signature, handler). Every method call gets
// an answer, a reply or a D-Bus error: a call of the wrong types, to an unknown or vanished
// object, for an unknown member or out of range is refused, never trusted.
#pragma once

// The window manager first: libdbus defines TRUE and FALSE as macros, which the platform declares.
#include "platform/user/winuser.h"

#include "platform/accessibility/message_writer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace accessibility {

// What the objects say of the application as a whole.
struct application_info {
    std::string bus_name; // ours, as the bus named us
    std::string program;  // the application's name, UTF-8
    object_ref desktop;   // the registry's root, once the registry has taken us in
    std::int32_t id = 0;  // the number the registry gave us
};

std::string path_of(HWND hwnd);
// The window an object path names: nothing for a path that is not a window's, a window handle
// (possibly no longer alive) for one that is.
std::optional<HWND> window_of(const char* path);
object_ref ref_of(const application_info& app, HWND hwnd); // null: the root

// The answer to a method call to one of our objects; null for a message that is not a method call.
message_ptr answer(DBusMessage* call, application_info& app);

} // namespace accessibility
