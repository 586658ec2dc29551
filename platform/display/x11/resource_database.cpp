#include "platform/display/x11/resource_database.h"

#include <algorithm>
#include <cstring>

namespace display::x11 {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool octal(char c) { return c >= '0' && c <= '7'; }
bool binding(char c) { return c == '.' || c == '*'; }

// The first newline from `from` on that no backslash escapes (`escaped_start`: the character
// before `from` is a backslash), or npos.
std::size_t line_end(std::string_view text, std::size_t from, bool escaped_start = false) {
    for (std::size_t at = from; at < text.size();) {
        const void* found = std::memchr(text.data() + at, '\n', text.size() - at);
        if (found == nullptr) break;
        const auto nl = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (!(nl == from ? escaped_start : text[nl - 1] == '\\')) return nl;
        at = nl + 1;
    }
    return std::string_view::npos;
}

struct component {
    std::string_view name;
    bool loose = false; // reached through '*': any number of levels may come before it
};

// "a.b*c" as components and the binding before each; runs of bindings count as one, loose if
// any of them is.
std::vector<component> split_name(std::string_view name) {
    std::vector<component> out;
    bool loose = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '.' && name[i] != '*') continue;
        if (i > start) {
            out.push_back({name.substr(start, i - start), loose});
            loose = false;
        }
        if (i < name.size() && name[i] == '*') loose = true;
        start = i + 1;
    }
    return out;
}

// How an entry meets one level of the name looked up; greater is more specific.
enum match_kind : std::uint8_t { skipped, any_loose, any_tight, named_loose, named_tight };
using ranking = std::vector<std::uint8_t>;

// The most specific way the entry's components from `e` on meet the name's levels from `n` on,
// one kind per level; nothing when they cannot.
std::optional<ranking> best_match(const std::vector<component>& entry, std::size_t e,
                                  const std::vector<std::string_view>& name, std::size_t n) {
    if (e == entry.size()) return n == name.size() ? std::optional<ranking>(ranking{}) : std::nullopt;
    if (n == name.size()) return std::nullopt;
    std::optional<ranking> best;
    const component& c = entry[e];
    // '?' stands for any one level but the last.
    const bool any = c.name == "?" && n + 1 < name.size();
    if (c.name == name[n] || any) {
        if (auto rest = best_match(entry, e + 1, name, n + 1)) {
            const match_kind kind = any ? (c.loose ? any_loose : any_tight) : (c.loose ? named_loose : named_tight);
            rest->insert(rest->begin(), kind);
            best = std::move(rest);
        }
    }
    if (c.loose) {
        if (auto rest = best_match(entry, e, name, n + 1)) {
            rest->insert(rest->begin(), skipped);
            if (!best || *rest > *best) best = std::move(rest);
        }
    }
    return best;
}

std::string unescape_value(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out.push_back(v[i]);
            continue;
        }
        const char next = v[i + 1];
        if (next == ' ' || next == '\t') {
            out.push_back(next);
            ++i;
        } else if (next == 'n') {
            out.push_back('\n');
            ++i;
        } else if (i + 3 < v.size() && octal(next) && octal(v[i + 2]) && octal(v[i + 3])) {
            out.push_back(static_cast<char>(((next - '0') << 6) | ((v[i + 2] - '0') << 3) | (v[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back('\\'); // not an escape: the backslash stands for itself
        }
    }
    return out;
}

} // namespace

resource_lookup::resource_lookup(std::span<const std::string_view> names) {
    for (std::string_view n : names) {
        wanted w;
        for (const component& c : split_name(n)) w.levels.push_back(c.name);
        if (w.levels.empty()) w.levels.emplace_back(); // matches no line: names are never empty
        names_.push_back(std::move(w));
    }
}

void resource_lookup::feed(std::string_view piece) {
    std::size_t at = 0;
    if (!carry_.empty()) {
        const std::size_t end = line_end(piece, 0, carry_.back() == '\\');
        carry_.append(piece.substr(0, end));
        if (end == std::string_view::npos) return;
        take_line(carry_);
        carry_.clear();
        at = end + 1;
    }
    while (at < piece.size()) {
        const std::size_t end = line_end(piece, at);
        if (end == std::string_view::npos) {
            carry_.assign(piece.substr(at));
            return;
        }
        take_line(piece.substr(at, end - at));
        at = end + 1;
    }
}

std::vector<std::optional<std::string>> resource_lookup::finish(bool cut_short) {
    if (!carry_.empty() && !cut_short) take_line(carry_);
    carry_.clear();
    std::vector<std::optional<std::string>> out;
    for (wanted& w : names_) out.push_back(std::move(w.value));
    return out;
}

void resource_lookup::take_line(std::string_view line) {
    if (line.find("\\\n") == std::string_view::npos) return consider(line);
    joined_.clear();
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (line[k] == '\\' && k + 1 < line.size() && line[k + 1] == '\n') ++k;
        else joined_.push_back(line[k]);
    }
    consider(joined_);
}

void resource_lookup::consider(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size() || line[i] == '!' || line[i] == '#') return;
    const std::size_t colon = line.find(':', i);
    if (colon == std::string_view::npos) return;
    std::string_view name = line.substr(i, colon - i);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    // Most lines are about other programs' resources: the last component tells at once, read
    // backwards from the colon.
    std::size_t last_end = name.size();
    while (last_end > 0 && binding(name[last_end - 1])) --last_end;
    std::size_t last_start = last_end;
    while (last_start > 0 && !binding(name[last_start - 1])) --last_start;
    const std::string_view last = name.substr(last_start, last_end - last_start);
    if (std::none_of(names_.begin(), names_.end(), [&](const wanted& w) { return w.levels.back() == last; })) return;
    if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) return; // not one name
    std::size_t value = colon + 1;
    while (value < line.size() && blank(line[value])) ++value;
    const std::vector<component> entry = split_name(name);
    for (wanted& w : names_) {
        if (w.levels.back() != last) continue;
        std::optional<ranking> rank = best_match(entry, 0, w.levels, 0);
        // Equally specific: the later line replaces the earlier, as when it is loaded.
        if (!rank || (w.value && *rank < w.rank)) continue;
        w.value = unescape_value(line.substr(value));
        w.rank = std::move(*rank);
    }
}

std::vector<std::optional<std::string>> lookup_resources(std::string_view database,
                                                         std::span<const std::string_view> names) {
    resource_lookup lookup(names);
    lookup.feed(database);
    return lookup.finish();
}

} // namespace display::x11
