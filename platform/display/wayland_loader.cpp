#include "platform/display/wayland_loader.h"

#include "platform/display/module_loader.h"
#include "platform/display/wayland_module.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace display {

std::optional<std::string> wayland_socket_path(const char* name, const char* runtime_dir) {
    if (name == nullptr || *name == '\0') return std::nullopt;
    std::string path;
    if (*name == '/') {
        path = name;
    } else {
        if (runtime_dir == nullptr || *runtime_dir == '\0') return std::nullopt;
        path = std::string(runtime_dir) + "/" + name;
    }
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return path;
}

namespace {

// A connection to the compositor, or -1.
int connect_socket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int connected;
    do connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::unique_ptr<backend> connect_wayland_module(std::string& error, bool& module_failed) {
    module_failed = false;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        error = "no Wayland display: WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    // A socket handed down by whoever started the program is the library's to take; otherwise the
    // compositor must answer before any Wayland code is loaded, so that a WAYLAND_DISPLAY left
    // over from a compositor that is gone costs an X11 start nothing.
    int socket = -1;
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (handed == nullptr || *handed == '\0') {
        const auto path = wayland_socket_path(name, std::getenv("XDG_RUNTIME_DIR"));
        if (path) socket = connect_socket(*path);
        if (socket < 0) {
            error = std::string("cannot connect to the Wayland display \"") + name + "\"";
            return nullptr;
        }
    }
    std::string why;
    auto entry = reinterpret_cast<notice_wayland_connect_function>(
        open_module_entry(notice_wayland_module, notice_wayland_entry, why));
    if (entry == nullptr) {
        error = "cannot load the Wayland display: " + why;
        if (socket >= 0) ::close(socket);
        module_failed = true;
        return nullptr;
    }
    return std::unique_ptr<backend>(entry(socket, &error));
}

} // namespace display
