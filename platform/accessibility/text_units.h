// Moving through a text as readers do: offsets count characters (not bytes) of valid UTF-8, and
// the units are characters, words, sentences, lines and paragraphs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace accessibility {

class text_view {
public:
    explicit text_view(std::string utf8);
    std::int32_t length() const { return static_cast<std::int32_t>(starts_.size() - 1); }
    std::int32_t clamp(std::int32_t offset) const;
    // The characters [from, to), each end clamped to the text.
    std::string slice(std::int32_t from, std::int32_t to) const;
    // The character at `offset`; 0 outside the text.
    char32_t at(std::int32_t offset) const;
    const std::string& utf8() const { return utf8_; }

private:
    std::string utf8_;
    std::vector<std::size_t> starts_; // one per character, and the end
};

enum class granularity : std::uint32_t { character = 0, word = 1, sentence = 2, line = 3, paragraph = 4 };

// The run of the given granularity around `offset`: [start, end). Lines end where `line_ends`
// says (the offsets after which a shown line ends; the line feeds when the caller passes none),
// paragraphs at line feeds, sentences at a full stop, question or exclamation mark followed by a
// blank, words at blanks. Outside the text: the empty run at its nearer end.
std::pair<std::int32_t, std::int32_t> run_at(const text_view& t, std::int32_t offset, granularity g,
                                             const std::vector<std::int32_t>& line_ends = {});

} // namespace accessibility
