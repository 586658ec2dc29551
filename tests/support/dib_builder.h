// Packed DIBs for tests, laid out field by field from a readable description, so that a test
// says which pixels it stores rather than carrying binary blobs.
#pragma once

#include "platform/gdi/wingdi.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace test {

struct dib_spec {
    std::int32_t width = 0;
    std::int32_t height = 0; // as stored: negative for top-down
    std::uint16_t bits_per_pixel = 0;
    std::vector<COLORREF> table;
    // Rows in storage order, one value per pixel: a table index for 1, 4 and 8 bits, a COLORREF
    // for 24 and 32 bits. Packed most significant bits first and padded to 4 bytes.
    std::vector<std::vector<std::uint32_t>> rows;
    // When set, written instead of `rows`, byte for byte.
    std::optional<std::vector<std::vector<std::uint8_t>>> raw_rows;

    std::uint32_t header_size = 40;
    std::uint16_t planes = 1;
    std::uint32_t compression = BI_RGB;
    std::uint32_t size_image = 0;
    std::optional<std::uint32_t> colours_used; // default: the table's length
};

// The common fields in one call; the rest keep their defaults.
inline dib_spec dib(std::int32_t width, std::int32_t height, std::uint16_t bits_per_pixel,
                    std::vector<COLORREF> table = {}, std::vector<std::vector<std::uint32_t>> rows = {}) {
    dib_spec s;
    s.width = width;
    s.height = height;
    s.bits_per_pixel = bits_per_pixel;
    s.table = std::move(table);
    s.rows = std::move(rows);
    return s;
}

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline std::vector<std::uint8_t> pack_row(const std::vector<std::uint32_t>& values, int bpp) {
    std::vector<std::uint8_t> row;
    if (bpp >= 24) {
        for (std::uint32_t c : values) {
            row.push_back(GetBValue(c));
            row.push_back(GetGValue(c));
            row.push_back(GetRValue(c));
            // A value in the unused byte of 32-bit pixels, which readers must ignore.
            if (bpp == 32) row.push_back(0xA5);
        }
    } else {
        const int per_byte = 8 / bpp;
        row.assign((values.size() + per_byte - 1) / per_byte, 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int shift = 8 - bpp * static_cast<int>(i % per_byte + 1);
            row[i / per_byte] |= static_cast<std::uint8_t>((values[i] & ((1u << bpp) - 1)) << shift);
        }
    }
    return row;
}

inline std::vector<std::uint8_t> build_dib(const dib_spec& s) {
    std::vector<std::uint8_t> out;
    put32(out, s.header_size);
    put32(out, static_cast<std::uint32_t>(s.width));
    put32(out, static_cast<std::uint32_t>(s.height));
    put16(out, s.planes);
    put16(out, s.bits_per_pixel);
    put32(out, s.compression);
    put32(out, s.size_image);
    put32(out, 2835); // 72 DPI, unused
    put32(out, 2835);
    put32(out, s.colours_used.value_or(static_cast<std::uint32_t>(s.table.size())));
    put32(out, 0);
    if (s.header_size > out.size()) out.resize(s.header_size, 0);
    for (COLORREF c : s.table) {
        out.push_back(GetBValue(c));
        out.push_back(GetGValue(c));
        out.push_back(GetRValue(c));
        out.push_back(0);
    }
    auto append_padded = [&](const std::vector<std::uint8_t>& row) {
        out.insert(out.end(), row.begin(), row.end());
        while (out.size() % 4 != s.header_size % 4) out.push_back(0);
    };
    if (s.raw_rows) {
        for (const auto& row : *s.raw_rows) append_padded(row);
    } else {
        for (const auto& row : s.rows) append_padded(pack_row(row, s.bits_per_pixel));
    }
    return out;
}

} // namespace test
