# The system libraries the platform is built on. Every one is the distribution's own shared
# library: nothing a distribution ships is copied into the programs, so its fixes reach them.
#
# How each is linked follows one rule: what a dialog's first frame needs is linked as usual,
# what serves only later or rarely is opened on the first call into it (platform/loading/), so
# that the start pays neither its loading nor its relocations.
#
#   linked (notice_font_libs): FreeType (it draws the first frame's text)
#   linked by the X11 display module only (notice_x11_libs), which a program opens when it goes
#   to X11 (platform/display/x11_module.h):
#     libxcb with its shm extension (the window and its first picture) and randr (the monitor the
#     window is placed on, asked before it is made); the few ICCCM and EWMH properties and the
#     image layout are written on libxcb itself
#   linked by the Wayland display module only (notice_wayland_libs), which a program opens when
#   a compositor answers (platform/display/wayland_module.h):
#     libwayland-client and wayland-cursor (their protocol glue refers to the libraries' data,
#     which a trampoline cannot stand for)
#   opened on the first call (notice_late_<name>, platform/loading/):
#     fontconfig       faces other than the built-in dialog face
#     xkbcommon (notice_xkb_lib), xkbcommon-x11, libxcb-xkb
#                      the key map, read when the program first waits (the X11 ones' trampolines
#                      are in the X11 display module)
#     libxcb-cursor    the cursor theme, read when the program first waits (the same)
#     libdbus-1        the accessibility bus, reached after the first frame
#   linked only by the programs that write PNG files (notice_png_lib): libpng
#
# A new library follows the same rule: linked if the first frame needs it, else a list of its
# calls and a trampoline file in platform/loading/.

find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(XCB_CORE REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-randr)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
pkg_check_modules(XKBCOMMON_X11 REQUIRED IMPORTED_TARGET xkbcommon-x11)
pkg_check_modules(XCB_XKB REQUIRED IMPORTED_TARGET xcb-xkb)
pkg_check_modules(XCB_CURSOR REQUIRED IMPORTED_TARGET xcb-cursor)
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client wayland-cursor)
pkg_check_modules(WAYLAND_TOOLS REQUIRED wayland-scanner wayland-protocols>=1.31)
# The protocol glue is generated at build time: the scanner, and where the descriptions are.
pkg_get_variable(wayland_scanner wayland-scanner wayland_scanner)
pkg_get_variable(wayland_protocols_dir wayland-protocols pkgdatadir)
find_package(PNG REQUIRED)

add_library(notice_font_libs INTERFACE)
target_link_libraries(notice_font_libs INTERFACE PkgConfig::FREETYPE)
add_library(notice_x11_libs INTERFACE)
target_link_libraries(notice_x11_libs INTERFACE PkgConfig::XCB_CORE)
add_library(notice_wayland_libs INTERFACE)
target_link_libraries(notice_wayland_libs INTERFACE PkgConfig::WAYLAND)
# The key map library, for both displays, through its trampolines.
add_library(notice_xkb_lib INTERFACE)
target_link_libraries(notice_xkb_lib INTERFACE notice_late_xkbcommon)
add_library(notice_png_lib INTERFACE)
target_link_libraries(notice_png_lib INTERFACE PNG::PNG)
