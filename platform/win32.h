// The platform's API as the framework, the controls and the programs see it: on Windows the real
// one, elsewhere ours under the same names. Code above the platform includes this and nothing of
// the platform's own folders.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/resources/resource_table.h"
#include "platform/shell/shellapi.h"
#include "platform/user/winuser.h"
#endif
