// Opening the programs' display modules (notice-wayland.so, notice-x11.so): each display is built
// as a module of its own that links its system libraries, so that a program maps the libraries
// of the one display it is shown on and none of the other's. The modules lie in one folder, fixed
// when the programs are built.
#pragma once

#include <string>
#include <string_view>

namespace display {

// Where the module `file` is for the program running from `executable`: in the installed
// modules' folder for a program in the installed programs' folder, else at the same place
// relative to the program (a build tree, or an installation moved as a whole). Both are fixed when
// the program is built: nothing in the environment or the working directory chooses what code is
// loaded.
std::string module_path(std::string_view executable, std::string_view file);

// The entry point `entry` of the module `file`, opened for the running program and bound at once,
// so that a module that does not fit the program fails here, where the program can still say so
// and go on, rather than at its first call; it stays loaded, the backend's code being in it.
// Nothing, and why in `error`, when it cannot be had.
void* open_module_entry(const char* file, const char* entry, std::string& error);

} // namespace display
