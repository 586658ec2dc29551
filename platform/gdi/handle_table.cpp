#include "platform/gdi/handle_table.h"

namespace gdi {

namespace {

// Handle layout: bits 0-19 slot index + 1, bits 20-35 generation, bits 40-43 kind, bit 44 a tag
// that marks the value as a drawing-object handle. Other handle families use other tags.
constexpr std::uintptr_t index_bits = 20;
constexpr std::uintptr_t index_mask = (std::uintptr_t{1} << index_bits) - 1;
constexpr std::uintptr_t generation_shift = 20;
constexpr std::uintptr_t generation_mask = 0xFFFF;
constexpr std::uintptr_t kind_shift = 40;
constexpr std::uintptr_t tag = std::uintptr_t{1} << 44;
constexpr std::size_t max_slots = index_mask - 1;
constexpr std::size_t reuse_threshold = 1024;

std::uintptr_t encode(std::uint32_t index, std::uint32_t generation, kind k) {
    return tag | (static_cast<std::uintptr_t>(k) << kind_shift) |
           ((generation & generation_mask) << generation_shift) | (index + 1);
}

} // namespace

handle_table& handle_table::instance() {
    static handle_table table;
    return table;
}

void* handle_table::insert(std::unique_ptr<object> obj) {
    std::uint32_t index;
    // Slots are reused oldest-first and only once enough are free, so that a stale handle would
    // need tens of millions of deletions before its generation could come round again.
    const bool table_full = slots_.size() >= max_slots;
    if (free_.size() > reuse_threshold || (table_full && !free_.empty())) {
        index = free_.front();
        free_.pop_front();
    } else {
        if (table_full) return nullptr;
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slot& s = slots_[index];
    const kind k = obj->type;
    if (!obj->stock) ++live_;
    s.obj = std::move(obj);
    return reinterpret_cast<void*>(encode(index, s.generation, k));
}

object* handle_table::find(const void* handle) const {
    const auto v = reinterpret_cast<std::uintptr_t>(handle);
    constexpr std::uintptr_t valid_bits =
        tag | (std::uintptr_t{0xF} << kind_shift) | (generation_mask << generation_shift) | index_mask;
    if ((v & tag) == 0 || (v & ~valid_bits) != 0) return nullptr;
    const std::uintptr_t index_plus_one = v & index_mask;
    if (index_plus_one == 0 || index_plus_one > slots_.size()) return nullptr;
    const slot& s = slots_[index_plus_one - 1];
    if (!s.obj || ((v >> generation_shift) & generation_mask) != (s.generation & generation_mask) ||
        static_cast<std::uintptr_t>(s.obj->type) != ((v >> kind_shift) & 0xF))
        return nullptr;
    return s.obj.get();
}

bool handle_table::erase(const void* handle) {
    object* o = find(handle);
    if (o == nullptr) return false;
    const auto index = static_cast<std::uint32_t>((reinterpret_cast<std::uintptr_t>(handle) & index_mask) - 1);
    slot& s = slots_[index];
    if (!s.obj->stock) --live_;
    // Move out first: an object's destructor may release other handles.
    std::unique_ptr<object> dying = std::move(s.obj);
    ++s.generation;
    free_.push_back(index);
    return true;
}

std::size_t live_object_count() { return handle_table::instance().live_count(); }

} // namespace gdi
