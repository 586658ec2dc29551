#include "platform/handles/handle_table.h"

#include <deque>
#include <vector>

namespace handles {

namespace {

static_assert(sizeof(void*) == 8, "handles carry slot, generation and kind in 64 bits");

// Handle layout: bits 0-19 slot index + 1, bits 20-35 generation, bits 40-47 kind; every other
// bit is zero. No kind is 0, so no small integer is a handle, and the kind sits where every
// pointer of a 64-bit process has bits set, so no pointer is one either.
constexpr std::uintptr_t index_bits = 20;
constexpr std::uintptr_t index_mask = (std::uintptr_t{1} << index_bits) - 1;
constexpr std::uintptr_t generation_shift = 20;
constexpr std::uintptr_t generation_mask = 0xFFFF;
constexpr std::uintptr_t kind_shift = 40;
constexpr std::uintptr_t kind_mask = 0xFF;
constexpr std::uintptr_t valid_bits = (kind_mask << kind_shift) | (generation_mask << generation_shift) | index_mask;
constexpr std::size_t max_slots = index_mask - 1;
// Slots are reused oldest-first and only once this many are free, so that a stale handle would
// need tens of millions of deletions before its generation could come round again.
constexpr std::size_t reuse_threshold = 1024;

struct slot {
    std::unique_ptr<object> obj;
    std::uint32_t generation = 0;
};

struct table {
    std::vector<slot> slots;
    std::deque<std::uint32_t> free;
    std::size_t live[kind_count] = {};
};

table& the_table() {
    static table t;
    return t;
}

std::uintptr_t encode(std::uint32_t index, std::uint32_t generation, kind k) {
    return (static_cast<std::uintptr_t>(k) << kind_shift) | ((generation & generation_mask) << generation_shift) |
           (index + 1);
}

// The slot a handle names, when the handle is well formed and its slot holds a live object of
// the handle's generation and kind.
slot* live_slot(const void* handle) {
    const auto v = reinterpret_cast<std::uintptr_t>(handle);
    if ((v & ~valid_bits) != 0) return nullptr;
    const std::uintptr_t k = (v >> kind_shift) & kind_mask;
    if (k == 0 || k >= kind_count) return nullptr;
    table& t = the_table();
    const std::uintptr_t index_plus_one = v & index_mask;
    if (index_plus_one == 0 || index_plus_one > t.slots.size()) return nullptr;
    slot& s = t.slots[index_plus_one - 1];
    if (!s.obj || ((v >> generation_shift) & generation_mask) != (s.generation & generation_mask) ||
        static_cast<std::uintptr_t>(s.obj->type) != k)
        return nullptr;
    return &s;
}

} // namespace

void* insert(std::unique_ptr<object> obj) {
    if (!obj) return nullptr;
    table& t = the_table();
    std::uint32_t index;
    const bool full = t.slots.size() >= max_slots;
    if (t.free.size() > reuse_threshold || (full && !t.free.empty())) {
        index = t.free.front();
        t.free.pop_front();
    } else {
        if (full) return nullptr;
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    slot& s = t.slots[index];
    const kind k = obj->type;
    if (!obj->permanent) ++t.live[static_cast<std::size_t>(k)];
    s.obj = std::move(obj);
    return reinterpret_cast<void*>(encode(index, s.generation, k));
}

object* find(const void* handle) {
    slot* s = live_slot(handle);
    return s != nullptr ? s->obj.get() : nullptr;
}

bool erase(const void* handle) {
    slot* s = live_slot(handle);
    if (s == nullptr) return false;
    table& t = the_table();
    if (!s->obj->permanent) --t.live[static_cast<std::size_t>(s->obj->type)];
    // Out of the table before it is destroyed: a destructor may release other handles, and the
    // slots may move while it does.
    std::unique_ptr<object> dying = std::move(s->obj);
    ++s->generation;
    t.free.push_back(static_cast<std::uint32_t>(s - t.slots.data()));
    return true;
}

std::size_t live_count(kind k) {
    const auto i = static_cast<std::size_t>(k);
    return i < kind_count ? the_table().live[i] : 0;
}

} // namespace handles
