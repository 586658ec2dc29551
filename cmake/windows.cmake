# The Windows build: the framework classes, the two controls, the notice and its resources, the
# label gallery and the tests that draw through the public API, all against the real platform's
# headers and import libraries. None of platform/user, gdi, display, resources or shell is built:
# Windows is those.
enable_language(RC)
# The framework is narrow-character throughout; std::min and std::max stay functions.
add_compile_definitions(NOMINMAX)
# The oldest Windows the programs run on is Vista: the C++ runtime imports GetTickCount64. The
# headers offer nothing newer, and the executables' headers claim that version (a loader refuses
# a program that claims a newer system than its own).
add_compile_definitions(_WIN32_WINNT=0x0600 WINVER=0x0600)
add_link_options(-Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0)
# Release executables carry no symbol table and none of the runtime's debug information.
add_link_options($<$<CONFIG:Release>:-s>)

# Makes a program's version information and application manifest (cmake/windows/) part of it.
function(notice_windows_program target description)
  set(program_name ${target})
  set(program_description ${description})
  set(program_manifest ${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${program_manifest})
endfunction()
enable_testing()

add_subdirectory(platform/afx)
add_subdirectory(controls/picture)
add_subdirectory(controls/label)
add_subdirectory(tools)
add_subdirectory(resources)
add_subdirectory(app)
add_subdirectory(tools/label_gallery)

# The tests that run on both platforms, with GoogleTest built from Debian's sources (the googletest
# package) for this target and linked in statically; tests/wine runs them under Wine.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(tests/portable)
