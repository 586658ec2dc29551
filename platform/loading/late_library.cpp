#include "platform/loading/late_library.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>

namespace loading {

void* late_library::symbol(const char* name) {
    std::call_once(opened_, [this] {
        // Lazy binding: of a library's functions, only those the program calls are ever resolved.
        handle_ = dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
        if (handle_ == nullptr) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, dlerror());
    });
    if (handle_ == nullptr) return nullptr;
    void* found = dlsym(handle_, name);
    if (found == nullptr) std::fprintf(stderr, "%s: %s has no %s\n", program_invocation_short_name, soname_, name);
    return found;
}

} // namespace loading
