// The extended dialog template reader. A template comes from a resource that may be damaged, so
// every field is read through a cursor that refuses to step past the end: a short read ends the
// parse with nothing, whatever was read before it.
#include "platform/user/dialog_template.h"

#include "platform/gdi/code_page.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace user {

namespace {

// Longer strings than this are taken as damage rather than text: no window title or control
// text the platform shows comes near it, and it bounds the work a hostile template can cause.
constexpr std::size_t max_string_units = 32767;
// Fixed part of an item (helpID, exStyle, style, x, y, cx, cy, id) plus the smallest class,
// title and extraCount that can follow it: one unit, one unit and one count.
constexpr std::size_t min_item_bytes = 24 + 2 + 2 + 2;

constexpr WORD ordinal_marker = 0xFFFF;

char to_cp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (unsigned b = 0x80; b < 0xA0; ++b)
        if (gdi::cp1252_to_unicode(static_cast<unsigned char>(b)) == c) return static_cast<char>(b);
    return '?';
}

class cursor {
public:
    explicit cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t offset() const { return offset_; }
    std::size_t remaining() const { return bytes_.size() - offset_; }

    bool u8(BYTE& out) {
        if (remaining() < 1) return false;
        out = bytes_[offset_++];
        return true;
    }
    bool u16(WORD& out) {
        if (remaining() < 2) return false;
        out = static_cast<WORD>(bytes_[offset_] | bytes_[offset_ + 1] << 8);
        offset_ += 2;
        return true;
    }
    bool u32(DWORD& out) {
        WORD low = 0, high = 0;
        if (remaining() < 4 || !u16(low) || !u16(high)) return false;
        out = static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16;
        return true;
    }
    bool s16(SHORT& out) {
        WORD w = 0;
        if (!u16(w)) return false;
        out = static_cast<SHORT>(w);
        return true;
    }
    bool skip(std::size_t n) {
        if (remaining() < n) return false;
        offset_ += n;
        return true;
    }
    // Items are aligned to four bytes from the start of the template.
    bool align4() { return skip((4 - offset_ % 4) % 4); }
    bool bytes(std::size_t n, std::vector<std::uint8_t>& out) {
        if (remaining() < n) return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(offset_ + n));
        offset_ += n;
        return true;
    }

    // A zero-terminated UTF-16 string, converted to Windows-1252; a pair of surrogates is one
    // character, and whatever the code page cannot show becomes '?'.
    bool string(std::string& out) {
        out.clear();
        for (std::size_t units = 0;; ++units) {
            WORD unit = 0;
            if (units > max_string_units || !u16(unit)) return false;
            if (unit == 0) return true;
            if (unit >= 0xD800 && unit <= 0xDBFF && remaining() >= 2) {
                const WORD next = static_cast<WORD>(bytes_[offset_] | bytes_[offset_ + 1] << 8);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    offset_ += 2;
                    ++units;
                }
                out.push_back('?');
                continue;
            }
            out.push_back(to_cp1252(unit));
        }
    }

    // A zero unit (none), 0xFFFF and an ordinal, or a string.
    bool name(name_or_ordinal& out) {
        out = {};
        if (remaining() < 2) return false;
        const WORD first = static_cast<WORD>(bytes_[offset_] | bytes_[offset_ + 1] << 8);
        if (first == ordinal_marker) {
            WORD ordinal = 0;
            if (!skip(2) || !u16(ordinal)) return false;
            out.ordinal = ordinal;
            return true;
        }
        return string(out.text);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

bool read_item(cursor& in, dialog_item& item) {
    WORD extra = 0;
    return in.align4() && in.u32(item.help_id) && in.u32(item.ex_style) && in.u32(item.style) && in.s16(item.x) &&
           in.s16(item.y) && in.s16(item.cx) && in.s16(item.cy) && in.u32(item.id) && in.name(item.window_class) &&
           in.name(item.title) && in.u16(extra) && in.bytes(extra, item.creation_data);
}

} // namespace

std::optional<dialog_template> parse_dialog_template(std::span<const std::uint8_t> bytes) {
    cursor in(bytes);
    dialog_template t;
    WORD count = 0;
    if (!in.u16(t.version) || !in.u16(t.signature) || t.version != 1 || t.signature != ordinal_marker)
        return std::nullopt;
    if (!in.u32(t.help_id) || !in.u32(t.ex_style) || !in.u32(t.style) || !in.u16(count) || !in.s16(t.x) ||
        !in.s16(t.y) || !in.s16(t.cx) || !in.s16(t.cy) || !in.name(t.menu) || !in.name(t.window_class) ||
        !in.string(t.title))
        return std::nullopt;
    if ((t.style & DS_SETFONT) != 0 &&
        (!in.u16(t.point_size) || !in.u16(t.weight) || !in.u8(t.italic) || !in.u8(t.charset) || !in.string(t.typeface)))
        return std::nullopt;

    // A count the remaining bytes cannot hold is refused before anything is allocated for it.
    if (count > in.remaining() / min_item_bytes) return std::nullopt;
    t.items.resize(count);
    for (dialog_item& item : t.items)
        if (!read_item(in, item)) return std::nullopt;
    return t;
}

namespace {

// Not part of the window manager's state: the resource table notes the executable's dialog
// resources while static objects are made, before any entry has started the window manager.
std::vector<std::span<const std::uint8_t>>& template_memory() {
    static std::vector<std::span<const std::uint8_t>> noted;
    return noted;
}

} // namespace

void note_template_memory(std::span<const std::uint8_t> bytes) { template_memory().push_back(bytes); }

std::span<const std::uint8_t> template_at(const void* address) {
    const auto* at = static_cast<const std::uint8_t*>(address);
    if (at == nullptr) return {};
    const auto place = reinterpret_cast<std::uintptr_t>(at);
    for (const auto& noted : template_memory()) {
        const auto start = reinterpret_cast<std::uintptr_t>(noted.data());
        if (place >= start && place < start + noted.size()) return {at, noted.size() - (place - start)};
    }
    // An empty resource's address holds nothing to read.
    for (const auto& noted : template_memory())
        if (noted.empty() && noted.data() == at) return {};
    // Read as far as the template's own counts say: the reader stops at its end. The length stays
    // within the address space so that no bound it checks can wrap.
    const std::uintptr_t room = std::numeric_limits<std::uintptr_t>::max() - place;
    return {at, static_cast<std::size_t>(std::min<std::uintptr_t>(room, PTRDIFF_MAX))};
}

} // namespace user
