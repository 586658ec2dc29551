# The Windows build: the framework classes, the two controls, the notice and its resources, the
# label gallery and the tests that draw through the public API, all against the real platform's
# headers and import libraries. None of platform/user, gdi, display, resources or shell is built:
# Windows is those.
enable_language(RC)
# The framework is narrow-character throughout; std::min and std::max stay functions.
add_compile_definitions(NOMINMAX)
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
