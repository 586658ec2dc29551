#include "platform/display/x11/setup_reply.h"

#include <cstring>

namespace display::x11 {

namespace {

// The sizes of the protocol's fixed records, which are also the sizes of xcb's structs.
constexpr std::size_t header_bytes = 8; // status, reason length, version, length in 4-byte units
constexpr std::size_t setup_bytes = 40; // the header and the fixed fields before the vendor
constexpr std::size_t format_bytes = 8;
constexpr std::size_t screen_bytes = 40;
constexpr std::size_t depth_bytes = 8;
constexpr std::size_t visual_bytes = 24;
static_assert(sizeof(xcb_setup_t) == setup_bytes && sizeof(xcb_format_t) == format_bytes &&
              sizeof(xcb_screen_t) == screen_bytes && sizeof(xcb_depth_t) == depth_bytes &&
              sizeof(xcb_visualtype_t) == visual_bytes);

// The protocol's fields are in the byte order the client asked for, which xcb asks to be its own.
std::size_t u8_at(std::span<const std::uint8_t> b, std::size_t at) { return b[at]; }
std::size_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

std::size_t padded(std::size_t n) { return (n + 3) / 4 * 4; }

// Walks one screen's depths from `at`; where the screen ends, or 0 when it runs past `size`.
std::size_t screen_end(std::span<const std::uint8_t> b, std::size_t at) {
    if (b.size() - at < screen_bytes) return 0;
    const std::size_t depths = u8_at(b, at + offsetof(xcb_screen_t, allowed_depths_len));
    at += screen_bytes;
    for (std::size_t d = 0; d < depths; ++d) {
        if (b.size() - at < depth_bytes) return 0;
        const std::size_t visuals = u16_at(b, at + offsetof(xcb_depth_t, visuals_len));
        at += depth_bytes;
        if ((b.size() - at) / visual_bytes < visuals) return 0;
        at += visuals * visual_bytes;
    }
    return at;
}

} // namespace

bool setup_reply_fits(std::span<const std::uint8_t> b) {
    if (b.size() < setup_bytes) return false;
    // The total the header states is what xcb read; more or less than that is not this block.
    if (header_bytes + 4 * u16_at(b, offsetof(xcb_setup_t, length)) != b.size()) return false;
    const std::size_t vendor = u16_at(b, offsetof(xcb_setup_t, vendor_len));
    const std::size_t formats = u8_at(b, offsetof(xcb_setup_t, pixmap_formats_len));
    const std::size_t screens = u8_at(b, offsetof(xcb_setup_t, roots_len));
    std::size_t at = setup_bytes;
    if (b.size() - at < padded(vendor)) return false;
    at += padded(vendor);
    if ((b.size() - at) / format_bytes < formats) return false;
    at += formats * format_bytes;
    for (std::size_t s = 0; s < screens; ++s)
        if ((at = screen_end(b, at)) == 0) return false;
    // The stated length is the lists' own, nothing after them: a count too large that still
    // lands inside the block (lists read from the wrong places) shows here.
    return at == b.size();
}

bool setup_reply_fits(const xcb_setup_t* setup) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(setup);
    return setup_reply_fits({bytes, header_bytes + 4 * std::size_t{setup->length}});
}

} // namespace display::x11
