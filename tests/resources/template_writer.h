// Extended dialog templates for tests, written field by field, and little-endian reads of raw
// resource bytes, so that a test states which bytes it means rather than carrying blobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace test {

// The value of the `width` bytes at `offset`, little-endian.
inline std::uint32_t le(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return v;
}

class template_writer {
public:
    template_writer& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    template_writer& u16(std::uint32_t v) {
        return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
    }
    template_writer& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // UTF-16 units, then the terminating zero unit unless told not to.
    template_writer& text(const std::u16string& s, bool terminate = true) {
        for (char16_t c : s) u16(c);
        return terminate ? u16(0) : *this;
    }
    template_writer& ordinal(std::uint16_t v) { return u16(0xFFFF).u16(v); }
    template_writer& align() {
        while (bytes.size() % 4 != 0) u8(0);
        return *this;
    }

    // A DLGTEMPLATEEX header up to and including the window class; the title and font follow.
    template_writer& header(std::uint32_t style, std::uint16_t items, std::uint16_t version = 1,
                            std::uint16_t signature = 0xFFFF) {
        u16(version).u16(signature).u32(0).u32(0).u32(style).u16(items);
        return u16(0).u16(0).u16(100).u16(50);
    }
    // No menu and the platform's dialog class.
    template_writer& names() { return u16(0).u16(0); }
    // 8 points, normal weight, upright, DEFAULT_CHARSET.
    template_writer& font(const std::u16string& face, bool terminate = true) {
        return u16(8).u16(0).u8(0).u8(1).text(face, terminate);
    }
    // An item's fixed fields, aligned; the class, title and creation data follow.
    template_writer& item(std::uint32_t id, std::uint32_t style = 0x50000000, std::int16_t x = 1, std::int16_t y = 2) {
        align().u32(0).u32(0).u32(style);
        return u16(static_cast<std::uint16_t>(x)).u16(static_cast<std::uint16_t>(y)).u16(30).u16(10).u32(id);
    }
    // A whole item: a static control with no title and no creation data.
    template_writer& static_item(std::uint32_t id) { return item(id).ordinal(0x82).u16(0).u16(0); }

    std::vector<std::uint8_t> bytes;
};

} // namespace test
