// RegisterWindowMessage: message numbers agreed on by name between parts of a program that share
// no header of numbers, such as a control and whoever asks it about itself.
#include "platform/user/winuser.h"

#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr UINT first_registered = 0xC000, last_registered = 0xFFFF;

// For the whole process, not in the window manager's state: a number is often registered during
// static initialisation, before the entry starts the window manager, and kept in a static after
// it has ended and started again (as the tests do), so the names must keep their numbers.
std::vector<std::string>& registered() {
    static std::vector<std::string> names;
    return names;
}

} // namespace

UINT RegisterWindowMessage(LPCSTR name) {
    if (name == nullptr || *name == '\0') return 0;
    std::vector<std::string>& names = registered();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0) return first_registered + static_cast<UINT>(i);
    if (names.size() > last_registered - first_registered) return 0;
    names.emplace_back(name);
    return first_registered + static_cast<UINT>(names.size() - 1);
}
