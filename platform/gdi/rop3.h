// Ternary raster operations: the function byte of a ROP3 code (bits 16-23) is the truth table of
// the result over pattern P, source S and destination D, indexed by P*4 + S*2 + D.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"

namespace gdi {

constexpr std::uint8_t rop_function(DWORD rop) { return static_cast<std::uint8_t>((rop >> 16) & 0xFF); }

// The function bytes of the operations that have names, taken from the codes callers pass, and
// the one that leaves the destination as it is (which has none).
namespace rop {
inline constexpr std::uint8_t blackness = rop_function(BLACKNESS), whiteness = rop_function(WHITENESS),
                              srccopy = rop_function(SRCCOPY), notsrccopy = rop_function(NOTSRCCOPY),
                              patcopy = rop_function(PATCOPY), patinvert = rop_function(PATINVERT),
                              dstinvert = rop_function(DSTINVERT), srcand = rop_function(SRCAND),
                              srcpaint = rop_function(SRCPAINT), srcinvert = rop_function(SRCINVERT);
inline constexpr std::uint8_t destination = 0xAA;
} // namespace rop
constexpr bool rop_uses_source(std::uint8_t f) { return ((f >> 2) & 0x33) != (f & 0x33); }
constexpr bool rop_uses_pattern(std::uint8_t f) { return ((f >> 4) & 0x0F) != (f & 0x0F); }
constexpr bool rop_uses_destination(std::uint8_t f) { return ((f >> 1) & 0x55) != (f & 0x55); }

constexpr pixel apply_rop(std::uint8_t f, pixel p, pixel s, pixel d) {
    switch (f) {
    case rop::blackness: return 0;
    case rop::whiteness: return 0xFFFFFF;
    case rop::srccopy: return s;
    case rop::patcopy: return p;
    case rop::destination: return d;
    case rop::dstinvert: return ~d & 0xFFFFFF;
    case rop::notsrccopy: return ~s & 0xFFFFFF;
    case rop::srcand: return s & d;
    case rop::srcpaint: return s | d;
    case rop::srcinvert: return s ^ d;
    case rop::patinvert: return p ^ d;
    default: break;
    }
    pixel result = 0;
    for (int i = 0; i < 8; ++i) {
        if (((f >> i) & 1) == 0) continue;
        result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return result & 0xFFFFFF;
}

} // namespace gdi
