// The server's answer to the connection: a block of nested lists (the vendor's name, the pixmap
// formats, the screens with their depths and those with their visuals), each counted by the
// server. xcb reads the block by its stated total length and walks the lists by their counts
// without comparing the two; a server that claims more than it sent would have every reader of
// the block walk past its end. The block is checked once, before anything reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <xcb/xcb.h>

namespace display::x11 {

// True when the lists the block counts fill its bytes (from the status byte on) exactly.
bool setup_reply_fits(std::span<const std::uint8_t> block);
// The same for the block xcb holds for a connection, whose size its header states.
bool setup_reply_fits(const xcb_setup_t* setup);

} // namespace display::x11
