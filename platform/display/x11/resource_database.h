// Looks resources up in the text of an X resource database (what xrdb puts in RESOURCE_MANAGER)
// the way the X resource manager would, but only for the few fully named resources asked for:
// one pass over the text, whatever its size, and nothing kept of the lines that name other
// resources.
#pragma once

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
std::vector<std::optional<std::string>> lookup_resources(std::string_view database,
                                                         std::span<const std::string_view> names);

} // namespace display::x11
