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
