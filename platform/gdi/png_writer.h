// PNG output of surfaces and bitmaps, for tests and for the snapshot tool.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"

#include <string>

namespace gdi {

// Writes the pixels as an 8-bit RGB PNG. On failure returns false and leaves no file behind.
bool write_png(const surface& pixels, const std::string& path);
// The same for a bitmap handle; false for a handle that is not a live bitmap.
bool write_png(HBITMAP bitmap, const std::string& path);

} // namespace gdi
