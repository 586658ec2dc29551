// The one table behind every handle the platform gives out: drawing objects, windows, hooks,
// cursors and resources. A handle carries its slot, the slot's generation and the kind of object,
// so a stale handle (its slot since reused), a handle of another kind, a null handle and a value
// that was never a handle are all refused without touching freed memory. The table holds objects
// by their kind alone; what a kind means is the business of the layer that makes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace handles {

enum class kind : std::uint8_t {
    // The drawing services'.
    dc = 1,
    pen,
    brush,
    font,
    bitmap,
    // The window manager's.
    window,
    cbt_hook,
    win_event_hook,
    cursor,
    // The resource services'.
    resource,
    resource_data,
};
inline constexpr std::size_t kind_count = static_cast<std::size_t>(kind::resource_data) + 1;

struct object {
    explicit object(kind k) : type(k) {}
    virtual ~object() = default;
    object(const object&) = delete;
    object& operator=(const object&) = delete;

    const kind type;
    // Made by the platform itself for the whole run (stock objects, the system colours' brushes,
    // the standard cursors): never counted among the live objects, and never freed by a program.
    bool permanent = false;
};

// Takes ownership; the new handle, or null when the table is full.
void* insert(std::unique_ptr<object> obj);
// The object behind a live handle, or null.
object* find(const void* handle);
template <class T> T* find_as(const void* handle, kind k) {
    object* o = find(handle);
    return o != nullptr && o->type == k ? static_cast<T*>(o) : nullptr;
}
// Destroys the object; false when the handle is not live.
bool erase(const void* handle);

// How many objects of a kind are alive, permanent ones not counted.
std::size_t live_count(kind k);

} // namespace handles
