// Ternary raster operations: the function byte of a ROP3 code (bits 16-23) is the truth table of
// the result over pattern P, source S and destination D, indexed by P*4 + S*2 + D.
#pragma once

#include "platform/gdi/surface.h"

namespace gdi {

constexpr std::uint8_t rop_function(DWORD rop) { return static_cast<std::uint8_t>((rop >> 16) & 0xFF); }
constexpr bool rop_uses_source(std::uint8_t f) { return ((f >> 2) & 0x33) != (f & 0x33); }
constexpr bool rop_uses_pattern(std::uint8_t f) { return ((f >> 4) & 0x0F) != (f & 0x0F); }
constexpr bool rop_uses_destination(std::uint8_t f) { return ((f >> 1) & 0x55) != (f & 0x55); }

constexpr pixel apply_rop(std::uint8_t f, pixel p, pixel s, pixel d) {
    switch (f) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x5A: return p ^ d;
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
