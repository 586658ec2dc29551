// The platform's start-up. The real platform has its system classes, colours and brushes ready
// before a program's first instruction; here a program's entry makes them ready with this one
// call, before anything else of the platform is used, so that no call depends on another having
// come first (FillRect with COLOR_x + 1 as a program's first drawing call paints that colour).
// The display is separate: a program installs the backend it runs on. A second call does nothing.
#pragma once

namespace user {

void start();

} // namespace user
