/*
 * Maps a key to the scan code the PC keyboard sends for it, found either by the XKB name of its
 * position or by the virtual key it gives on a US keyboard. Both lookups scan one table, keys,
 * from its start and take the first match, so the table's order decides which key wins when two
 * share a virtual key. Before the search, aliases rewrites XKB's other names to the table's.
 */
#include "platform/display/scan_codes.h"

#include <algorithm>
#include <array>

namespace display {

namespace {

struct key_position {
    // Compared whole and case-sensitively, so "ac01" finds nothing.
    std::string_view position; // XKB's name for it
    // A virtual key may appear on more than one row: 0x10 is on both shift keys, and 0x0D is on
    // Return and on the keypad's Enter.
    unsigned us_virtual_key;   // what it gives on a US keyboard with Num Lock on
    // Some keys share a code and differ only by extended: Return is {0x1C}, the keypad's Enter
    // {0x1C, true}.
    scan_code scan;
};

// The keys of the 105-key PC keyboard, row by row. Where two keys give the same virtual key,
// the main block's comes first, so that a US lookup finds it.
constexpr key_position keys[] = {
    {"ESC", 0x1B, {0x01}},        {"AE01", '1', {0x02}},        {"AE02", '2', {0x03}},
    {"AE03", '3', {0x04}},        {"AE04", '4', {0x05}},        {"AE05", '5', {0x06}},
    {"AE06", '6', {0x07}},        {"AE07", '7', {0x08}},        {"AE08", '8', {0x09}},
    {"AE09", '9', {0x0A}},        {"AE10", '0', {0x0B}},        {"AE11", 0xBD, {0x0C}},
    {"AE12", 0xBB, {0x0D}},       {"BKSP", 0x08, {0x0E}},       {"TAB", 0x09, {0x0F}},
    {"AD01", 'Q', {0x10}},        {"AD02", 'W', {0x11}},        {"AD03", 'E', {0x12}},
    {"AD04", 'R', {0x13}},        {"AD05", 'T', {0x14}},        {"AD06", 'Y', {0x15}},
    {"AD07", 'U', {0x16}},        {"AD08", 'I', {0x17}},        {"AD09", 'O', {0x18}},
    {"AD10", 'P', {0x19}},        {"AD11", 0xDB, {0x1A}},       {"AD12", 0xDD, {0x1B}},
    {"RTRN", 0x0D, {0x1C}},       {"LCTL", 0x11, {0x1D}},       {"AC01", 'A', {0x1E}},
    {"AC02", 'S', {0x1F}},        {"AC03", 'D', {0x20}},        {"AC04", 'F', {0x21}},
    {"AC05", 'G', {0x22}},        {"AC06", 'H', {0x23}},        {"AC07", 'J', {0x24}},
    {"AC08", 'K', {0x25}},        {"AC09", 'L', {0x26}},        {"AC10", 0xBA, {0x27}},
    {"AC11", 0xDE, {0x28}},       {"TLDE", 0xC0, {0x29}},       {"LFSH", 0x10, {0x2A}},
    {"BKSL", 0xDC, {0x2B}},       {"AC12", 0xDC, {0x2B}},       {"AB01", 'Z', {0x2C}},
    {"AB02", 'X', {0x2D}},        {"AB03", 'C', {0x2E}},        {"AB04", 'V', {0x2F}},
    {"AB05", 'B', {0x30}},        {"AB06", 'N', {0x31}},        {"AB07", 'M', {0x32}},
    {"AB08", 0xBC, {0x33}},       {"AB09", 0xBE, {0x34}},       {"AB10", 0xBF, {0x35}},
    {"RTSH", 0x10, {0x36}},       {"KPMU", 0x6A, {0x37}},       {"LALT", 0x12, {0x38}},
    {"SPCE", 0x20, {0x39}},       {"CAPS", 0x14, {0x3A}},       {"FK01", 0x70, {0x3B}},
    {"FK02", 0x71, {0x3C}},       {"FK03", 0x72, {0x3D}},       {"FK04", 0x73, {0x3E}},
    {"FK05", 0x74, {0x3F}},       {"FK06", 0x75, {0x40}},       {"FK07", 0x76, {0x41}},
    {"FK08", 0x77, {0x42}},       {"FK09", 0x78, {0x43}},       {"FK10", 0x79, {0x44}},
    {"NMLK", 0x90, {0x45, true}}, {"SCLK", 0x91, {0x46}},       {"KP7", 0x67, {0x47}},
    {"KP8", 0x68, {0x48}},        {"KP9", 0x69, {0x49}},        {"KPSU", 0x6D, {0x4A}},
    {"KP4", 0x64, {0x4B}},        {"KP5", 0x65, {0x4C}},        {"KP6", 0x66, {0x4D}},
    {"KPAD", 0x6B, {0x4E}},       {"KP1", 0x61, {0x4F}},        {"KP2", 0x62, {0x50}},
    {"KP3", 0x63, {0x51}},        {"KP0", 0x60, {0x52}},        {"KPDL", 0x6E, {0x53}},
    {"LSGT", 0xE2, {0x56}},       {"FK11", 0x7A, {0x57}},       {"FK12", 0x7B, {0x58}},
    {"KPEN", 0x0D, {0x1C, true}}, {"RCTL", 0x11, {0x1D, true}}, {"KPDV", 0x6F, {0x35, true}},
    {"PRSC", 0x2C, {0x37, true}}, {"RALT", 0x12, {0x38, true}}, {"PAUS", 0x13, {0x45}},
    {"HOME", 0x24, {0x47, true}}, {"UP", 0x26, {0x48, true}},   {"PGUP", 0x21, {0x49, true}},
    {"LEFT", 0x25, {0x4B, true}}, {"RGHT", 0x27, {0x4D, true}}, {"END", 0x23, {0x4F, true}},
    {"DOWN", 0x28, {0x50, true}}, {"PGDN", 0x22, {0x51, true}}, {"INS", 0x2D, {0x52, true}},
    {"DELE", 0x2E, {0x53, true}}, {"LWIN", 0x5B, {0x5B, true}}, {"RWIN", 0x5C, {0x5C, true}},
    {"COMP", 0x5D, {0x5D, true}},
};

// XKB's other names for the same positions.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> aliases{
    {{"LMTA", "LWIN"}, {"RMTA", "RWIN"}, {"MENU", "COMP"}, {"SYRQ", "PRSC"}, {"BRK", "PAUS"}, {"ALGR", "RALT"}}};

} // namespace

// Takes position by value, so the alias rewrite changes only this local copy.
std::optional<scan_code> scan_code_at(std::string_view position) {
    // One pass is enough, since every alias names a row of the table and never another alias:
    // "ALGR" becomes "RALT" and finds {0x38, extended}.
    for (const auto& [alias, name] : aliases)
        if (position == alias) position = name;
    // A linear search over the table; a name in no row ends at std::end(keys) and gives nothing.
    const auto* k =
        std::find_if(std::begin(keys), std::end(keys), [&](const key_position& p) { return p.position == position; });
    if (k == std::end(keys)) return std::nullopt;
    return k->scan;
}

std::optional<scan_code> us_scan_code_of(unsigned virtual_key) {
    // The first row with the virtual key wins: 0x10 finds the left shift's 0x2A, never the right's
    // 0x36, and 0x0D finds Return, not the keypad's extended Enter.
    const auto* k = std::find_if(std::begin(keys), std::end(keys),
                                 [&](const key_position& p) { return p.us_virtual_key == virtual_key; });
    // Virtual keys that no row has, such as 0 or F13's 0x7C, give nothing.
    if (k == std::end(keys)) return std::nullopt;
    return k->scan;
}

} // namespace display
