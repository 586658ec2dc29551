// Contexts that draw straight onto a surface owned by someone else: the window manager's window
// contexts, which are memory contexts' equals except that they draw into a top-level window's
// backing surface, shifted to the window's place and clipped to what of it may be painted.
#pragma once

#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"

#include <string>

namespace gdi {

// A new context on `target` whose logical (0, 0) is `origin` on the surface and which draws only
// inside `clip` (surface coordinates). The caller keeps the surface alive until it deletes the context.
HDC create_surface_dc(surface& target, POINT origin, const region& clip);
// Deletes such a context (DeleteDC refuses to); false for any other handle.
bool delete_surface_dc(HDC hdc);

// What of a context differs from how every new context starts, attributes and objects, named
// for a reader ("background mode, text colour"); empty when nothing does.
std::string changed_from_defaults(HDC hdc);

// Brushes given as a system colour index + 1, as the platform allows for FillRect and class
// backgrounds, are resolved by whoever owns the system colours.
using system_brush_resolver = HBRUSH (*)(int colour_index);
void set_system_brush_resolver(system_brush_resolver resolver);
HBRUSH resolve_brush(HBRUSH brush);

} // namespace gdi
