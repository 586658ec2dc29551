/*
 * Gives each character of a UTF-8 string an index, then finds the runs of text a reader moves by.
 * text_view records the byte where each character starts, plus the end, so a character offset maps
 * straight to bytes. slice and at work through that table. run_at sees the text only through
 * length() and at(), and takes the optional shown line ends to choose where lines break.
 */
#include "platform/accessibility/text_units.h"

#include <algorithm>

namespace accessibility {

// A byte starts a character unless its top two bits are 10, which marks a continuation byte. For
// "héllo" (h, C3 A9, l, l, o) the starts are 0, 1, 3, 4, 5, then the end 6, so length() is 5.
text_view::text_view(std::string utf8) : utf8_(std::move(utf8)) {
    for (std::size_t i = 0; i < utf8_.size(); ++i)
        if ((static_cast<unsigned char>(utf8_[i]) & 0xC0) != 0x80) starts_.push_back(i);
    starts_.push_back(utf8_.size());
}

std::int32_t text_view::clamp(std::int32_t offset) const { return std::clamp(offset, 0, length()); }

std::string text_view::slice(std::int32_t from, std::int32_t to) const {
    from = clamp(from);
    to = clamp(to);
    if (to <= from) return {};
    const std::size_t a = starts_[static_cast<std::size_t>(from)], b = starts_[static_cast<std::size_t>(to)];
    return utf8_.substr(a, b - a);
}

char32_t text_view::at(std::int32_t offset) const {
    if (offset < 0 || offset >= length()) return 0;
    const std::size_t start = starts_[static_cast<std::size_t>(offset)];
    const auto* p = reinterpret_cast<const unsigned char*>(utf8_.data() + start);
    const std::size_t n = starts_[static_cast<std::size_t>(offset) + 1] - start;
    if (n == 1) return p[0];
    // The lead byte keeps only its payload bits: 0xFF >> 3 = 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. Each later byte then adds six bits.
    char32_t c = p[0] & (0xFF >> (n + 1));
    for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
}

namespace {

bool blank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

std::pair<std::int32_t, std::int32_t> run_at(const text_view& t, std::int32_t offset, granularity g,
                                             const std::vector<std::int32_t>& line_ends) {
    const std::int32_t n = t.length();
    // Offset -3 gives {0, 0}, and an offset of n or more gives {n, n}.
    if (offset < 0 || offset >= n) return {offset < 0 ? 0 : n, offset < 0 ? 0 : n};
    if (g == granularity::character) return {offset, offset + 1};
    const auto space = [&](std::int32_t i) { return blank(t.at(i)); };
    std::int32_t start = offset, end = offset;
    // On a blank the run is the word just before it, ending at the blank. For "ab cd" at offset 2
    // this gives {0, 2}.
    if (g == granularity::word) {
        while (start > 0 && !space(start - 1)) --start;
        while (end < n && !space(end)) ++end;
        return {start, end};
    }
    if (g == granularity::line && !line_ends.empty()) {
        // The shown lines: each runs from the end of the one before to its own end.
        const auto it = std::upper_bound(line_ends.begin(), line_ends.end(), offset);
        const std::int32_t first = it == line_ends.begin() ? 0 : *(it - 1);
        return {first, it == line_ends.end() ? n : *it};
    }
    const auto breaks_after = [&](std::int32_t i) {
        if (g == granularity::sentence) {
            const char32_t c = t.at(i);
            return (c == '.' || c == '?' || c == '!') && (i + 1 >= n || space(i + 1));
        }
        return t.at(i) == '\n';
    };
    while (start > 0 && !breaks_after(start - 1)) --start;
    while (end < n && !breaks_after(end)) ++end;
    // A paragraph's run takes in its line feed, and a sentence's run takes in its closing mark.
    if (end < n) ++end; // the break belongs to the run it ends
    if (g == granularity::sentence)
        while (end < n && space(end)) ++end; // a sentence keeps the blanks after it
    return {start, end};
}

} // namespace accessibility
