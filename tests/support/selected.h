// An object selected into a context for the duration of a test step.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/gdi/wingdi.h"
#endif

namespace test {

class selected {
public:
    selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~selected() { SelectObject(dc_, previous_); }
    selected(const selected&) = delete;
    selected& operator=(const selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

} // namespace test
