# What `cmake --install` puts under the prefix: the three programs, the display modules the notice
# and the label gallery open (notice-wayland.so on a Wayland desktop, notice-x11.so on X11), their
# manual pages and the notice's
# desktop entry. The Debian package (debian/) is made from the same rules.
include(GNUInstallDirs)

install(TARGETS notice notice-snapshot label-gallery RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Private modules, in the programs' own folder under the library folder: no other program links them.
install(TARGETS notice_wayland_module notice_x11_module LIBRARY DESTINATION ${NOTICE_MODULE_DIR})

# Manual pages are installed compressed, as the desktop's man reads them and as Debian ships them.
find_program(NOTICE_GZIP gzip REQUIRED)
set(manuals)
foreach(page notice notice-snapshot label-gallery)
  set(manual ${CMAKE_CURRENT_BINARY_DIR}/${page}.1.gz)
  add_custom_command(OUTPUT ${manual} COMMAND ${NOTICE_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/${page}.1 > ${manual}
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1 VERBATIM)
  list(APPEND manuals ${manual})
endforeach()
add_custom_target(notice_manuals ALL DEPENDS ${manuals})
install(FILES ${manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Named after the app id the window gives the desktop (the program's name), so that the desktop
# finds it.
install(FILES ${PROJECT_SOURCE_DIR}/app/notice.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
