// Where a key sits on the keyboard, as programs are told it: the scan code the classic PC
// keyboard sends for the key, and whether it is one of the extended keys (those the enhanced
// keyboard added, which send a prefix first: the right Ctrl and Alt, the cursor and editing
// blocks, the keypad's Enter and divide). A key keeps its scan code whatever layout is active
// and whatever it types.
#pragma once

#include <optional>
#include <string_view>

namespace display {

struct scan_code {
    unsigned code = 0; // 1 to 0x7F
    bool extended = false;
    bool operator==(const scan_code&) const = default;
};

// By the XKB name of the key's position ("AC01" is the first letter key of the home row);
// nothing for a position the PC keyboard has no key at.
std::optional<scan_code> scan_code_at(std::string_view position);

// The key that gives `virtual_key` on a US keyboard with Num Lock on: the keyboard the headless
// display has. Nothing for a virtual key none of its keys gives.
std::optional<scan_code> us_scan_code_of(unsigned virtual_key);

} // namespace display
