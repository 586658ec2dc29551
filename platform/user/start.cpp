#include "platform/user/start.h"

#include "platform/user/internal.h"

namespace user {

void start() {
    static bool started = false;
    if (started) return;
    started = true;
    // The colours first: the system classes' windows paint with their brushes.
    install_system_colours();
    register_system_classes();
}

} // namespace user
