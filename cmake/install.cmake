# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it:
# the programs, the licence of the face built into them, and the notice's manual page.
include(GNUInstallDirs)

install(TARGETS notice notice-snapshot label-gallery RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LiberationSans-COPYRIGHT DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages are installed compressed, as the desktop's man reads them.
find_program(NOTICE_GZIP gzip REQUIRED)
set(manual ${CMAKE_CURRENT_BINARY_DIR}/notice.1.gz)
add_custom_command(OUTPUT ${manual}
                   COMMAND ${NOTICE_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/notice.1 > ${manual}
                   DEPENDS ${PROJECT_SOURCE_DIR}/docs/notice.1 VERBATIM)
add_custom_target(notice_manual ALL DEPENDS ${manual})
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME notice)
set(CPACK_PACKAGE_CONTACT "notice maintainers <maintainers@users.noreply.c-seed-6f371f65.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "modal notice dialog for the X desktop")
set(CPACK_PACKAGE_DESCRIPTION "notice shows a modal dialog captioned Warning: a banner picture with a message
over it and a Next button. It ends when the button is pressed or the window is
closed. label-gallery shows every style of the styled label control, and
notice-snapshot renders the notice to a PNG file without a display.")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The shared libraries the programs load are read off the programs by dpkg-shlibdeps, so the
# package's dependencies are those of what was built, not a list kept by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs use but no library dependency can show: the desktop's opener, to which links
# and documents are handed, and fontconfig's configuration, read by the fontconfig linked into the
# programs when a face other than the built-in dialog face is asked for. Without either they still
# work: a link does not open, and every face is drawn in the dialog face.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fontconfig-config")
include(CPack)
