// How a program finds the compositor's socket and the Wayland display module: the socket as the
// Wayland library would, the module only where the program was built to look.
#include "platform/display/module_loader.h"
#include "platform/display/wayland_loader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using display::module_path;
using display::wayland_socket_path;

TEST(WaylandModuleLoading, TheSocketIsWhereTheLibraryLooks) {
    struct row {
        const char* name;
        const char* runtime_dir;
        std::optional<std::string> path;
    };
    const std::string deep = "/" + std::string(102, 'r'); // with "/w-1" a path of 107 bytes and its NUL
    const row rows[] = {
        {"wayland-1", "/run/user/1000", "/run/user/1000/wayland-1"},
        {"/tmp/elsewhere/wayland-7", nullptr, "/tmp/elsewhere/wayland-7"},
        {"/tmp/elsewhere/wayland-7", "/run/user/1000", "/tmp/elsewhere/wayland-7"},
        {"wayland-1", nullptr, std::nullopt},
        {"wayland-1", "", std::nullopt},
        {nullptr, "/run/user/1000", std::nullopt},
        {"", "/run/user/1000", std::nullopt},
        {"w-1", deep.c_str(), deep + "/w-1"},
        {"w-12", deep.c_str(), std::nullopt}, // one byte more than a socket address holds
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.name ? r.name : "(unset)") + " in " + (r.runtime_dir ? r.runtime_dir : "(unset)"));
        EXPECT_EQ(wayland_socket_path(r.name, r.runtime_dir), r.path);
    }
}

TEST(WaylandModuleLoading, TheModuleIsTheInstalledOneOnlyForTheInstalledProgram) {
    const std::string bindir = NOTICE_BINDIR;
    const std::string installed = NOTICE_MODULE_DIR_FULL;
    const std::string relative = NOTICE_MODULE_DIR_FROM_BINDIR;
    struct row {
        std::string executable;
        std::string folder;
    };
    const row rows[] = {
        {bindir + "/notice", installed},
        {"", installed}, // no /proc: the installed module
        {"/work/build/release/bin/notice", "/work/build/release/bin/" + relative},
        {bindir + "x/notice", bindir + "x/" + relative}, // a folder whose name only starts as the installed one
        {bindir + "/sub/notice", bindir + "/sub/" + relative},
    };
    for (const char* module : {"notice-wayland.so", "notice-x11.so"})
        for (const auto& r : rows) {
            SCOPED_TRACE(r.executable + " " + module);
            EXPECT_EQ(module_path(r.executable, module), r.folder + "/" + module);
        }
    EXPECT_EQ(relative.rfind("../", 0), 0u) << "the modules lie outside the programs' folder";
}

} // namespace
