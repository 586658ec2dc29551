// Drawing-object handles: the drawing services' view of the platform's handle table. A handle of
// any other kind (a window, a hook) is no drawing object here.
#pragma once

#include "platform/gdi/objects.h"
#include "platform/handles/handle_table.h"

#include <cstddef>
#include <memory>

namespace gdi {

inline bool is_drawing_kind(kind k) { return k >= kind::dc && k <= kind::bitmap; }

// Takes ownership; returns the new handle, or null when the table is full.
inline void* add_object(std::unique_ptr<object> obj) { return handles::insert(std::move(obj)); }
inline object* find_object(const void* handle) {
    handles::object* o = handles::find(handle);
    return o != nullptr && is_drawing_kind(o->type) ? static_cast<object*>(o) : nullptr;
}
// Destroys the object; false when the handle is no live drawing object.
inline bool remove_object(const void* handle) { return find_object(handle) != nullptr && handles::erase(handle); }

inline pen_object* find_pen(const void* h) { return handles::find_as<pen_object>(h, kind::pen); }
inline brush_object* find_brush(const void* h) { return handles::find_as<brush_object>(h, kind::brush); }
inline font_object* find_font(const void* h) { return handles::find_as<font_object>(h, kind::font); }
inline bitmap_object* find_bitmap(const void* h) { return handles::find_as<bitmap_object>(h, kind::bitmap); }
inline dc_object* find_dc(const void* h) { return handles::find_as<dc_object>(h, kind::dc); }

// How many drawing objects (contexts included, stock objects not) are alive.
std::size_t live_object_count();

} // namespace gdi
