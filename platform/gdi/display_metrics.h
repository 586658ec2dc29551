// Facts about the screen that the drawing services need: its resolution in dots per inch, which
// turns point sizes into pixels. The display backend sets it; 96 until it does.
#pragma once

namespace gdi {

int display_dpi();
// Also rescales the stock fonts whose size is given in points.
void set_display_dpi(int dpi);

} // namespace gdi
