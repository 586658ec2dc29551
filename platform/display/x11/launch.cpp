/*
 * Reads a launcher's startup id from the environment, marks a window with it, and sends the
 * message that ends the launch. launch_from_id checks the id and reads an optional trailing time.
 * mark_launch_window writes the id and time as properties. end_launch formats the id with
 * remove_message and sends it to the root in 20-byte client messages.
 */
#include "platform/display/x11/launch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace display::x11 {

namespace {

// Launchers make ids of a few dozen bytes; a message is sent in pieces of 20, so a longer one is
// no launcher's.
constexpr std::size_t longest_id = 512;

// Printable UTF-8: well-formed sequences, none of them a control character.
bool printable_utf8(std::string_view s) {
    // The lead byte fixes the sequence's length: below 0x80 one byte, 110xxxxx two, 1110xxxx
    // three, 11110xxx four. Any other lead byte, or a sequence cut off by the end, refuses the
    // whole string, and each following byte must be 10xxxxxx. For "é", C3 A9: 0xC3 >> 5 is 6, so
    // two bytes.
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x20 || b == 0x7F) return false;
        const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > s.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

} // namespace

launch launch_from_id(std::string_view id) {
    if (id.empty() || id.size() > longest_id || !printable_utf8(id)) return {};
    launch l{std::string(id), std::nullopt};
    // The last _TIME counts: "a_TIME1_TIME42" gives 42. Ten digits may still exceed 32 bits, as
    // 4294967296 does; the id is then kept without a time.
    const std::size_t at = id.rfind("_TIME");
    if (at == std::string_view::npos) return l;
    const std::string_view digits = id.substr(at + 5);
    // A server time is 32 bits; anything else after _TIME is part of the name, not a time.
    if (digits.empty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }))
        return l;
    const unsigned long long t = std::strtoull(std::string(digits).c_str(), nullptr, 10);
    if (t <= UINT32_MAX) l.user_time = static_cast<std::uint32_t>(t);
    return l;
}

launch take_launch() {
    const char* id = std::getenv("DESKTOP_STARTUP_ID");
    if (id == nullptr) return {};
    // The id is copied into the launch before unsetenv, which may free the string getenv returned.
    launch l = launch_from_id(id);
    unsetenv("DESKTOP_STARTUP_ID");
    return l;
}

std::string remove_message(std::string_view id) {
    // Quotes only when needed: a"b becomes remove: ID="a\"b", while abc stays remove: ID=abc.
    const bool quoted = id.find_first_of(" \"\\") != std::string_view::npos;
    std::string out = "remove: ID=";
    if (quoted) out.push_back('"');
    for (const char ch : id) {
        if (quoted && (ch == '"' || ch == '\\')) out.push_back('\\');
        out.push_back(ch);
    }
    if (quoted) out.push_back('"');
    return out;
}

void mark_launch_window(connection& c, xcb_window_t w, const launch& l) {
    const atoms& a = c.atom();
    xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, a.net_startup_id, a.utf8_string, 8,
                        static_cast<std::uint32_t>(l.id.size()), l.id.data());
    if (l.user_time)
        xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, w, a.net_wm_user_time, XCB_ATOM_CARDINAL, 32, 1,
                            &*l.user_time);
}

void end_launch(connection& c, xcb_window_t from, const launch& l) {
    const xcb_atom_t begin = c.atom().net_startup_info_begin;
    const xcb_atom_t more = c.atom().net_startup_info;
    std::string message = remove_message(l.id);
    message.push_back('\0'); // the receiver knows the message is whole by its nul
    // The first piece has the begin type and the rest the continuation type; the zeroed piece pads
    // the last one. A 12-byte id makes 24 bytes with prefix and nul: a piece of 20, then one of 4.
    for (std::size_t at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t piece{};
        piece.response_type = XCB_CLIENT_MESSAGE;
        piece.format = 8;
        piece.window = from;
        piece.type = at == 0 ? begin : more;
        const std::size_t n = std::min<std::size_t>(20, message.size() - at);
        std::memcpy(piece.data.data8, message.data() + at, n);
        xcb_send_event(c.get(), 0, c.root(), XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&piece));
    }
}

} // namespace display::x11
