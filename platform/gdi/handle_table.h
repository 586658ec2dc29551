// The table behind every drawing-object handle. A handle carries its slot, the slot's generation
// and the object kind, so stale handles (slot reused), foreign handles (wrong kind or not ours)
// and null handles are all rejected without touching freed memory.
#pragma once

#include "platform/gdi/objects.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace gdi {

class handle_table {
public:
    static handle_table& instance();

    // Takes ownership; returns the new handle, or null when the table is full.
    void* insert(std::unique_ptr<object> obj);
    object* find(const void* handle) const;
    template <class T> T* find_as(const void* handle, kind k) const {
        object* o = find(handle);
        return o != nullptr && o->type == k ? static_cast<T*>(o) : nullptr;
    }
    // Destroys the object; false when the handle is not live.
    bool erase(const void* handle);

    // Objects alive that were not made by the drawing services themselves (stock objects).
    std::size_t live_count() const { return live_; }

private:
    handle_table() = default;

    struct slot {
        std::unique_ptr<object> obj;
        std::uint32_t generation = 0;
    };
    std::vector<slot> slots_;
    std::deque<std::uint32_t> free_;
    std::size_t live_ = 0;
};

inline pen_object* find_pen(const void* h) { return handle_table::instance().find_as<pen_object>(h, kind::pen); }
inline brush_object* find_brush(const void* h) {
    return handle_table::instance().find_as<brush_object>(h, kind::brush);
}
inline font_object* find_font(const void* h) {
    return handle_table::instance().find_as<font_object>(h, kind::font);
}
inline bitmap_object* find_bitmap(const void* h) {
    return handle_table::instance().find_as<bitmap_object>(h, kind::bitmap);
}
inline dc_object* find_dc(const void* h) { return handle_table::instance().find_as<dc_object>(h, kind::dc); }

// How many drawing objects (contexts included, stock objects not) are alive.
std::size_t live_object_count();

} // namespace gdi
