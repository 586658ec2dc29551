// Looks resources up in the text of an X resource database (what xrdb puts in RESOURCE_MANAGER)
// the way the X resource manager would, but only for the few fully named resources asked for:
// one pass over the text, whatever its size, and nothing kept of the lines that name other
// resources. The text may come in pieces, as the server hands out a long property.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace display::x11 {

// For each of `names` (fully qualified with '.', such as "Xft.dpi"), the value the database
// gives it, or nothing. The syntax is the resource manager's: comments ("!"), directives ("#"),
// lines continued by a backslash at their end, blanks before the name and around the colon,
// the escapes "\ ", "\n" and "\ooo" in values; tight ('.') and loose ('*') bindings and '?'
// in names. Among entries that match, the most specific one wins by the manager's precedence
// (level by level from the left: a named component over '?' over a level left out, a tight
// binding over a loose one); between equally specific entries, the later line.
class resource_lookup {
public:
    explicit resource_lookup(std::span<const std::string_view> names);
    // The next piece of the text; pieces may end anywhere, in the middle of a line too.
    void feed(std::string_view piece);
    // The values, in the order of the names, once all the text was given. `cut_short` says the
    // text stops before the database's end: a last line without its newline may be broken off,
    // and is not believed.
    std::vector<std::optional<std::string>> finish(bool cut_short = false);

private:
    struct wanted {
        std::vector<std::string_view> levels;
        std::optional<std::string> value;
        std::vector<std::uint8_t> rank; // how specific the entry that gave the value is
    };
    void take_line(std::string_view line);
    void consider(std::string_view line);

    std::vector<wanted> names_;
    std::string carry_;  // a line the last piece broke off
    std::string joined_; // a line continued over several, without its escaped newlines
};

std::vector<std::optional<std::string>> lookup_resources(std::string_view database,
                                                         std::span<const std::string_view> names);

} // namespace display::x11
