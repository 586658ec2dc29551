// What a program shown on the desktop's display makes sure of first thing in its main, before
// anything opens a file or the display: that standard input, output and error are open, so that
// the display's connection never becomes one of them and a diagnostic line never lands in the
// display's stream (or in any other file); and that its work has a stack large enough for it, however
// small the stack limit it was started with.
#pragma once

#include <cstddef>

namespace display {

// The stack the programs' work is given when their own is limited to less: about twelve times
// what a dialog with a picture and a wrapped bold message was measured to need (76 KiB optimised,
// 88 KiB with the sanitizers), for the deepest font rasterising and whatever a desktop's theme costs.
inline constexpr std::size_t program_stack_bytes = std::size_t{1} << 20;

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed.
void open_standard_descriptors();

// Runs `work(context)` and returns its result: on the process's own stack when its limit allows
// program_stack_bytes, otherwise on a thread with a stack of that size, the one thread that then
// runs the program. When no such stack can be had, says so in one line on stderr and returns 1.
int run_with_enough_stack(int (*work)(void* context), void* context);

template <class Work> int run_with_enough_stack(Work work) {
    return run_with_enough_stack([](void* w) { return (*static_cast<Work*>(w))(); }, &work);
}

} // namespace display
