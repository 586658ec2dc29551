/*
 * Finds a display module beside the running program or in the installed folder, and hands back one
 * named entry point from it. open_module_entry reads the program's own path from /proc,
 * module_path turns that path into the module's, and dlopen binds the module at once.
 */
#include "platform/display/module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace display {

std::string module_path(std::string_view executable, std::string_view file) {
    const std::string installed = std::string(NOTICE_MODULE_DIR_FULL "/").append(file);
    const auto slash = executable.rfind('/');
    // A bare name has no folder and gets the installed path, and so does the empty string that
    // running_executable gives on failure.
    if (slash == std::string_view::npos) return installed;
    const std::string_view folder = executable.substr(0, slash);
    if (folder == NOTICE_BINDIR) return installed;
    return std::string(folder).append("/" NOTICE_MODULE_DIR_FROM_BINDIR "/").append(file);
}

namespace {

std::string running_executable() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink writes no terminating NUL, and a length that fills the buffer may have been cut
    // short, so it counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
    return std::string(path, static_cast<size_t>(length));
}

} // namespace

void* open_module_entry(const char* file, const char* entry, std::string& error) {
    const std::string module = module_path(running_executable(), file);
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        error = ::dlerror();
        return nullptr;
    }
    void* found = ::dlsym(handle, entry);
    if (found == nullptr) {
        error = module + " has no " + entry;
        ::dlclose(handle);
    }
    return found;
}

} // namespace display
