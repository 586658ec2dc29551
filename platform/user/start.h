// The platform's start-up and its end. The real platform has its system classes, colours and
// brushes ready before a program's first instruction; here a program's entry makes them ready
// with user::start, before anything else of the platform is used, so that no call depends on
// another having come first (FillRect with COLOR_x + 1 as a program's first drawing call paints
// that colour). user::end, the entry's last step, ends the window manager's state (state.h):
// every window, class, timer, hook and message goes, and a start after it begins afresh. The
// display is separate: a program installs the backend it runs on. A second start does nothing.
#pragma once

namespace user {

void start();
void end();

} // namespace user
