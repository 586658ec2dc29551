/*
 * Copies text for the bus, keeping each well-formed UTF-8 sequence and putting a three-byte
 * replacement mark in place of each byte that cannot start one, NUL included.
 */
#include "platform/accessibility/bus_text.h"

namespace accessibility {

std::string bus_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xC3 shifted right by five is 6, so n is 2; a stray
        // continuation byte gives 0.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = n != 0 && i + n <= text.size() && c != 0;
        char32_t cp = n == 1 ? c : n == 0 ? 0 : char32_t(c & (0x7F >> n));
        for (std::size_t k = 1; valid && k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            valid = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8 either.
        if (valid && n > 1)
            valid = cp >= (n == 2   ? 0x80u
                           : n == 3 ? 0x800u
                                    : 0x10000u) &&
                    cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (valid) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            // Only the bad byte is skipped, so the byte after it is tried afresh as a lead.
            ++i;
        }
    }
    return out;
}

} // namespace accessibility
