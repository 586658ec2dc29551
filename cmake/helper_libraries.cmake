# The system libraries the platform is built on, as two link targets:
#   notice_font_libs  FreeType, fontconfig and libpng (and what they need)
#   notice_x11_libs   libxcb, its util libraries, and the key map libraries
#   notice_dbus_lib   libdbus, for the accessibility bridge
#   notice_xkb_lib    xkbcommon, which reads the keymaps of both displays
#   notice_wayland_libs  libwayland-client and wayland-cursor, always shared (the compositor's
#                     own protocol library, as every Wayland client uses it)
#
# With NOTICE_STATIC_HELPERS the util libraries come from their static archives. A dynamic
# library costs a program start about a quarter of a millisecond on the machines this is
# measured on, and the notice would otherwise load 28 of them. libxcb, XKB and xkbcommon stay
# shared: xkbcommon-x11 is only shipped shared, and it must talk through the same libxcb as the
# rest of the program (each copy of libxcb numbers the extensions its own way).

find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(XCB_CORE REQUIRED IMPORTED_TARGET xcb xcb-xkb xkbcommon xkbcommon-x11)
pkg_check_modules(XCB_UTIL REQUIRED IMPORTED_TARGET xcb-icccm xcb-ewmh xcb-shm xcb-image xcb-cursor)
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client wayland-cursor)
pkg_check_modules(WAYLAND_TOOLS REQUIRED wayland-scanner wayland-protocols>=1.31)
# The protocol glue is generated at build time: the scanner, and where the descriptions are.
pkg_get_variable(wayland_scanner wayland-scanner wayland_scanner)
pkg_get_variable(wayland_protocols_dir wayland-protocols pkgdatadir)
find_package(PNG REQUIRED)

# `out` is set to the static archives of `names`, in the order given (users before what they use).
function(notice_static_archives out)
  set(archives)
  foreach(name ${ARGN})
    find_library(NOTICE_ARCHIVE_${name} NAMES lib${name}.a REQUIRED)
    list(APPEND archives ${NOTICE_ARCHIVE_${name}})
  endforeach()
  set(${out} ${archives} PARENT_SCOPE)
endfunction()

add_library(notice_font_libs INTERFACE)
add_library(notice_x11_libs INTERFACE)
add_library(notice_dbus_lib INTERFACE)
add_library(notice_xkb_lib INTERFACE)
target_link_libraries(notice_xkb_lib INTERFACE PkgConfig::XKBCOMMON)
add_library(notice_wayland_libs INTERFACE)
target_link_libraries(notice_wayland_libs INTERFACE PkgConfig::WAYLAND)
if(NOTICE_STATIC_HELPERS)
  notice_static_archives(font_archives fontconfig expat freetype png16 brotlidec brotlicommon z)
  target_include_directories(notice_font_libs SYSTEM INTERFACE ${FONTCONFIG_INCLUDE_DIRS} ${FREETYPE_INCLUDE_DIRS}
                                                               ${PNG_INCLUDE_DIRS})
  target_link_libraries(notice_font_libs INTERFACE ${font_archives} m)

  notice_static_archives(xcb_archives xcb-cursor xcb-render-util xcb-render xcb-image xcb-shm xcb-icccm xcb-ewmh
                         xcb-util)
  target_include_directories(notice_x11_libs SYSTEM INTERFACE ${XCB_UTIL_INCLUDE_DIRS})
  target_link_libraries(notice_x11_libs INTERFACE ${xcb_archives} PkgConfig::XCB_CORE)

  # The shared libdbus would bring libsystemd and five libraries of its own into every start.
  # The archive's two calls into libsystemd are the bus daemon's socket activation, which a
  # client never reaches; platform/accessibility/libdbus_static.cpp answers them.
  notice_static_archives(dbus_archives dbus-1)
  target_include_directories(notice_dbus_lib SYSTEM INTERFACE ${DBUS_INCLUDE_DIRS})
  add_library(notice_libdbus_static_calls STATIC ${PROJECT_SOURCE_DIR}/platform/accessibility/libdbus_static.cpp)
  target_link_libraries(notice_dbus_lib INTERFACE ${dbus_archives} notice_libdbus_static_calls)
else()
  target_link_libraries(notice_font_libs INTERFACE PkgConfig::FREETYPE PkgConfig::FONTCONFIG PNG::PNG)
  target_link_libraries(notice_x11_libs INTERFACE PkgConfig::XCB_UTIL PkgConfig::XCB_CORE)
  target_link_libraries(notice_dbus_lib INTERFACE PkgConfig::DBUS)
endif()
