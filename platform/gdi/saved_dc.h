// Keeps a context's objects and attributes for a scope and puts them back at its end, for the
// drawing the platform does itself: whatever it selects or sets, the caller's context is as it was.
#pragma once

#include "platform/gdi/wingdi.h"

namespace gdi {

class saved_dc {
public:
    explicit saved_dc(HDC dc) : dc_(dc), level_(SaveDC(dc)) {}
    ~saved_dc() {
        if (level_ != 0) RestoreDC(dc_, level_);
    }
    saved_dc(const saved_dc&) = delete;
    saved_dc& operator=(const saved_dc&) = delete;

private:
    HDC dc_;
    int level_;
};

} // namespace gdi
