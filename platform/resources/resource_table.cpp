// The table of resources built into the program, and the platform's resource functions over it.
// Each resource has two handles in the platform's handle table, one to find it by (HRSRC) and one
// for its loaded data (HGLOBAL), so that neither is taken for the other or for any other handle.
#include "platform/resources/resource_table.h"

#include "platform/handles/handle_table.h"
#include "platform/user/dialog_template.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

#include <unistd.h>

namespace resources {

namespace {

struct record {
    entry resource;
    HRSRC found = nullptr;    // what FindResource gives
    HGLOBAL loaded = nullptr; // what LoadResource gives
};

// Records never move once registered (a deque only appends), so handles can point at them.
std::deque<record>& table() {
    static std::deque<record> records;
    return records;
}

// A resource as the handle table holds it, found or loaded: the record it stands for.
struct resource_handle final : handles::object {
    resource_handle(handles::kind k, const record* r) : handles::object(k), of(r) { permanent = true; }
    const record* of;
};

const record* record_of(const void* handle, handles::kind k) {
    const auto* h = handles::find_as<resource_handle>(handle, k);
    return h != nullptr ? h->of : nullptr;
}

// Names are folded to upper case the way the platform stores them: ASCII and the letters of
// Windows-1252, byte by byte.
unsigned char fold(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A; // š
    case 0x9C: return 0x8C; // œ
    case 0x9E: return 0x8E; // ž
    case 0xFF: return 0x9F; // ÿ
    default: return c;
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

const record* find_record(LPCSTR type, LPCSTR name, WORD language) {
    // A null type or name is the numeric key 0, which no resource has.
    if (type == nullptr || name == nullptr) return nullptr;
    for (const record& r : table()) {
        const entry& e = r.resource;
        if (matches(type, e.type_id, e.type_name) && matches(name, e.id, e.name) &&
            (language == 0 || e.language == language))
            return &r;
    }
    return nullptr;
}

} // namespace

// Where an empty resource locks to: a non-null address that holds nothing.
const std::uint8_t empty_resource = 0;

void register_module(std::span<const entry> entries) {
    for (const entry& e : entries) {
        record& r = table().emplace_back(record{e});
        r.found = static_cast<HRSRC>(handles::insert(std::make_unique<resource_handle>(handles::kind::resource, &r)));
        r.loaded = handles::insert(std::make_unique<resource_handle>(handles::kind::resource_data, &r));
        if (matches(RT_DIALOG, e.type_id, e.type_name))
            user::note_template_memory(e.bytes.empty() ? std::span<const std::uint8_t>(&empty_resource, 0) : e.bytes);
    }
}

HINSTANCE module_instance() {
    // Where the platform's linker has always placed a program's image; any fixed non-null value
    // would do, since only this module exists.
    return reinterpret_cast<HINSTANCE>(std::uintptr_t{0x00400000});
}

std::optional<std::span<const std::uint8_t>> find(LPCSTR type, LPCSTR name, WORD language) {
    if (const record* r = find_record(type, name, language)) return r->resource.bytes;
    return std::nullopt;
}

} // namespace resources

HMODULE GetModuleHandle(LPCSTR module_name) { return module_name == nullptr ? resources::module_instance() : nullptr; }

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
    const resources::record* r = resources::find_record(type, name, 0);
    return r != nullptr ? r->found : nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (module != resources::module_instance()) return nullptr;
    const resources::record* r = resources::record_of(resource, handles::kind::resource);
    return r != nullptr ? r->loaded : nullptr;
}

LPVOID LockResource(HGLOBAL data) {
    const resources::record* r = resources::record_of(data, handles::kind::resource_data);
    if (r == nullptr) return nullptr;
    const resources::entry* e = &r->resource;
    // Resources are read-only; the platform's signature hands them out without const all the same.
    // An empty resource still locks to a non-null address, which the caller must not read.
    return const_cast<std::uint8_t*>(e->bytes.empty() ? &resources::empty_resource : e->bytes.data());
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    if (module != resources::module_instance()) return 0;
    const resources::record* r = resources::record_of(resource, handles::kind::resource);
    return r != nullptr ? static_cast<DWORD>(r->resource.bytes.size()) : 0;
}
