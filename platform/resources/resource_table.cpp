// The table of resources built into the program, and the platform's resource functions over it.
// Handles given out here are tagged addresses of table records; each is looked up in the table
// before use, so a stale, foreign or mistyped handle is refused without being dereferenced.
#include "platform/resources/resource_table.h"

#include "platform/resources/dialog_template.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>

#include <unistd.h>

namespace resources {

namespace {

// Records never move once registered (a deque only appends), so their addresses can be handles.
std::deque<entry>& table() {
    static std::deque<entry> entries;
    return entries;
}

// The low bits of a record's address are free (records are pointer-aligned); they tell the two
// kinds of handle apart so that an HGLOBAL is never taken for an HRSRC or the other way round.
constexpr std::uintptr_t resource_tag = 1;
constexpr std::uintptr_t data_tag = 2;
constexpr std::uintptr_t tag_mask = 3;
static_assert(alignof(entry) > tag_mask);

std::uintptr_t tagged(const entry& e, std::uintptr_t tag) {
    return reinterpret_cast<std::uintptr_t>(&e) | tag;
}

const entry* untag(const void* handle, std::uintptr_t tag) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & tag_mask) != tag) return nullptr;
    for (const entry& e : table())
        if (tagged(e, tag) == value) return &e;
    return nullptr;
}

// Names are folded to upper case the way the platform stores them: ASCII and the letters of
// Windows-1252, byte by byte.
unsigned char fold(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
    case 0x9A:
        return 0x8A; // š
    case 0x9C:
        return 0x8C; // œ
    case 0x9E:
        return 0x8E; // ž
    case 0xFF:
        return 0x9F; // ÿ
    default:
        return c;
    }
}

bool same_name(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
        if (*a == '\0') return true;
    }
}

// A numeric key matches a numeric id only; a text key matches a text name only.
bool matches(LPCSTR key, WORD id, const char* name) {
    if (IS_INTRESOURCE(key)) return name == nullptr && LOWORD(reinterpret_cast<std::uintptr_t>(key)) == id;
    return name != nullptr && same_name(key, name);
}

const entry* find_entry(LPCSTR type, LPCSTR name, WORD language) {
    // A null type or name is the numeric key 0, which no resource has.
    if (type == nullptr || name == nullptr) return nullptr;
    for (const entry& e : table())
        if (matches(type, e.type_id, e.type_name) && matches(name, e.id, e.name) &&
            (language == 0 || e.language == language))
            return &e;
    return nullptr;
}

} // namespace

// Where an empty resource locks to: a non-null address that holds nothing.
const std::uint8_t empty_resource = 0;

void register_module(std::span<const entry> entries) {
    table().insert(table().end(), entries.begin(), entries.end());
    for (const entry& e : entries)
        if (matches(RT_DIALOG, e.type_id, e.type_name))
            note_template_memory(e.bytes.empty() ? std::span<const std::uint8_t>(&empty_resource, 0) : e.bytes);
}

HINSTANCE module_instance() {
    // Where the platform's linker has always placed a program's image; any fixed non-null value
    // would do, since only this module exists.
    return reinterpret_cast<HINSTANCE>(std::uintptr_t{0x00400000});
}

std::optional<std::span<const std::uint8_t>> find(LPCSTR type, LPCSTR name, WORD language) {
    if (const entry* e = find_entry(type, name, language)) return e->bytes;
    return std::nullopt;
}

} // namespace resources

HMODULE GetModuleHandle(LPCSTR module_name) {
    return module_name == nullptr ? resources::module_instance() : nullptr;
}

DWORD GetModuleFileName(HMODULE module, LPSTR file_name, DWORD size) {
    if ((module != nullptr && module != resources::module_instance()) || file_name == nullptr || size == 0) return 0;
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0) return 0;
    const auto copied = static_cast<DWORD>(std::min<std::size_t>(static_cast<std::size_t>(length), size - 1));
    std::memcpy(file_name, path, copied);
    file_name[copied] = '\0';
    return copied;
}

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) {
    if (module != resources::module_instance()) return nullptr;
    const resources::entry* e = resources::find_entry(type, name, 0);
    return e != nullptr ? reinterpret_cast<HRSRC>(resources::tagged(*e, resources::resource_tag)) : nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (module != resources::module_instance()) return nullptr;
    const resources::entry* e = resources::untag(resource, resources::resource_tag);
    return e != nullptr ? reinterpret_cast<HGLOBAL>(resources::tagged(*e, resources::data_tag)) : nullptr;
}

LPVOID LockResource(HGLOBAL data) {
    const resources::entry* e = resources::untag(data, resources::data_tag);
    if (e == nullptr) return nullptr;
    // Resources are read-only; the platform's signature hands them out without const all the same.
    // An empty resource still locks to a non-null address, which the caller must not read.
    return const_cast<std::uint8_t*>(e->bytes.empty() ? &resources::empty_resource : e->bytes.data());
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    if (module != resources::module_instance()) return 0;
    const resources::entry* e = resources::untag(resource, resources::resource_tag);
    return e != nullptr ? static_cast<DWORD>(e->bytes.size()) : 0;
}
