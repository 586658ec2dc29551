// Fuzz target for what an X server says while a program starts: the setup block (with its
// vendor, pixmap formats, screens, depths and visuals, each counted by the server) and the replies
// and events that follow it, as one stream of bytes from a server that then hangs up. The backend
// starts on it, or says in one line why it cannot; once started it answers what the window
// manager asks at start-up (the screen, the work area, the resolution) within what a screen can be.
//
// Input: the server's side of the connection, from the first byte of the setup block on. The
// stream is cut before the first reply or event whose stated length runs past the input: xcb
// allocates what a header states before it reads the rest (up to 16 GiB), which is xcb's affair
// and not what this target looks at; what is inside the packets it delivers is. For the same
// reason a refusal (status 0) states no longer a reason than its block holds: xcb copies the
// stated reason to stderr from the block without checking it against the block's length.
#include "fuzz/check.h"
#include "platform/display/backend.h"
#include "platform/display/x11/x11_display.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Start-up never needs more.
constexpr std::size_t most_bytes = 64 * 1024;

bool within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.left < inner.right && inner.top < inner.bottom;
}

// Where the stream stops being whole packets: the setup block, then replies and events of 32
// bytes, replies (1) and generic events (35) with 4 more bytes for each their header states. xcb
// reads the type byte as it comes for a reply but without its "sent" bit (0x80) for a generic
// event: a 0x81 is an event of 32 bytes to it, and the walk must step as xcb does or it loses the
// packets' edges and lets a stated length through.
std::size_t whole_packets(const std::uint8_t* data, std::size_t size) {
    const auto u16 = [&](std::size_t at) { return std::size_t{data[at]} | std::size_t{data[at + 1]} << 8; };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (size < 8 || 8 + 4 * u16(6) > size) return size; // a short setup block: xcb asks for no more than 256 KiB
    std::size_t at = 8 + 4 * u16(6);
    while (size - at >= 32) {
        const bool stated = data[at] == 1 || (data[at] & 0x7F) == 35;
        const std::size_t length = 32 + (stated ? 4 * u32(at + 4) : 0);
        if (length > size - at) break;
        at += length;
    }
    return at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > most_bytes) return 0;
    size = whole_packets(data, size);
    std::vector<std::uint8_t> stream(data, data + size);
    if (size >= 8 && stream[0] == 0) {
        const std::size_t block = 4 * (std::size_t{stream[6]} | std::size_t{stream[7]} << 8);
        stream[1] = static_cast<std::uint8_t>(std::min<std::size_t>(stream[1], block));
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    const int program = ends[0], server = ends[1];
    // A server speaks once the program's opening (12 bytes, no authorisation) has come: xcb reads
    // whatever arrives while it writes, and would take an early setup block for packets.
    std::thread speaker([&] {
        std::uint8_t opening[12];
        for (std::size_t got = 0; got < sizeof opening;) {
            const ssize_t n = recv(server, opening + got, sizeof opening - got, 0);
            if (n <= 0) return;
            got += static_cast<std::size_t>(n);
        }
        for (std::size_t at = 0; at < size;) {
            const ssize_t n = send(server, stream.data() + at, size - at, MSG_NOSIGNAL);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        shutdown(server, SHUT_WR);
    });

    std::string error;
    std::unique_ptr<display::backend> b = display::connect_x11(xcb_connect_to_fd(program, nullptr), "fuzz", error);
    FUZZ_CHECK(b != nullptr || (!error.empty() && error.find('\n') == std::string::npos));
    if (b) {
        const RECT screen = b->screen();
        FUZZ_CHECK(screen.left == 0 && screen.top == 0 && within(screen, {0, 0, 32767, 32767}));
        // Each question is a round trip of its own, and each answer may say another size.
        FUZZ_CHECK(within(b->work_area(), {0, 0, 32767, 32767}));
        FUZZ_CHECK(b->dpi() >= 24 && b->dpi() <= 960);
        b.reset();
    }
    speaker.join();
    close(server);
    return 0;
}
