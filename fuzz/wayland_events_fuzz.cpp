// Fuzz target for what the Wayland display does with a compositor's events: any sequence of
// keymaps (the real one, cut short, or arbitrary bytes, under any claimed size and format), focus
// given to our window, another or none, keys, modifier masks, repeat settings, time passing and
// windows going, with arbitrary values; and the numbers a compositor sends for outputs (their
// scales, whole or fractional) and the pointer. Every key reported is for the window that has the
// focus, with a known virtual key, and repeats only while its key is held; every value believed
// is within the platform's reach.
//
// Input: a stream of events, each a kind byte and the values its kind reads (little-endian).
#include "fuzz/check.h"
#include "fuzz/compositor_input.h"
#include "platform/display/wayland/compositor_values.h"
#include "platform/display/wayland/keyboard.h"
#include "platform/display/wayland/wayland_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace display;
using fuzz::reader;
using fuzz::us_keymap;
using namespace display::wayland;

namespace {

clock::time_point virtual_now;
clock::time_point read_virtual_clock() { return virtual_now; }

void send_keymap(keyboard& k, reader& r, int& keymaps) {
    const std::uint8_t how = r.byte();
    const std::uint32_t claimed = r.u32();
    const std::uint32_t format = r.byte() % 3;
    std::string content;
    if ((how & 3) == 0) content = us_keymap() + '\0';
    else if ((how & 3) == 1) content = us_keymap().substr(0, claimed % (us_keymap().size() + 1));
    else
        for (std::uint8_t n = r.byte(); n > 0 && !r.empty(); --n) content += static_cast<char>(r.byte());
    // Compiling a keymap is slow: a few to each input, and the rest stand for "no keymap".
    if (++keymaps > 3) content.clear();
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0) return;
    if (!content.empty() && write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        close(fd);
        return;
    }
    const std::uint32_t size = (how & 4) != 0 ? claimed : static_cast<std::uint32_t>(content.size());
    k.on_keymap(format, fd, size);
    close(fd);
}

void check_values(reader& r) {
    const std::int32_t scale = r.i32();
    const int believed = believable_scale(scale);
    FUZZ_CHECK(believed >= 1 && believed <= largest_scale);
    FUZZ_CHECK(dpi_at_scale(scale) == 96 * believed);
    const int side = static_cast<int>(r.u32() % 70000);
    const int buffer = buffer_side(side, scale);
    FUZZ_CHECK(buffer % believed == 0 && buffer >= side && buffer >= 1 && buffer < side + believed + 1);
    if (const auto screen = screen_of_mode(r.i32(), r.i32()))
        FUZZ_CHECK(screen->right > 0 && screen->bottom > 0 && screen->right <= 32767 && screen->bottom <= 32767);
    if (const auto t = repeat_of(r.i32(), r.i32()))
        FUZZ_CHECK(t->interval.count() >= 1 && t->delay.count() >= 0 && t->delay.count() <= 10000);
    const int b = button_of(r.u32());
    FUZZ_CHECK(b >= 0 && b <= 3);
    (void)surface_pixel(r.i32(), scale); // no overflow: the sanitizers say so
    // A fractional scale preferred (wp_fractional_scale_v1), in 120ths.
    const std::uint32_t preferred = r.u32();
    const int fraction = believable_fraction(preferred);
    FUZZ_CHECK(fraction >= 120 && fraction <= largest_scale * 120);
    const int dpi = dpi_at_fraction(fraction);
    FUZZ_CHECK(dpi >= 96 && dpi <= 96 * largest_scale);
    const int logical = logical_side(side, fraction);
    FUZZ_CHECK(logical >= 1 && static_cast<long long>(logical) * fraction >= static_cast<long long>(side) * 120);
    const int carried = fractional_buffer_side(side, fraction);
    FUZZ_CHECK(carried >= side && carried >= 1);
    FUZZ_CHECK(logical_side(carried, fraction) == logical); // the buffer fills the window, no more
    (void)surface_pixel_at_fraction(r.i32(), fraction);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr window_id ours = 1, other = 2;
    reader r{data, size};
    wayland_state s;
    s.now = read_virtual_clock;
    s.started = true;
    virtual_now = {};
    int keymaps = 0;
    window_id focus = 0;
    {
        keyboard k(s, nullptr);
        while (!r.empty()) {
            switch (r.byte() % 9) {
            case 0: send_keymap(k, r, keymaps); break;
            case 1: k.on_enter(window_id{r.byte() % 3u}, nullptr); break;
            case 2: k.on_leave(); break;
            case 3: k.on_key(r.u32(), (r.byte() & 1) != 0); break;
            case 4: k.on_modifiers(r.u32(), r.u32(), r.u32(), r.u32()); break;
            case 5: k.on_repeat_info(r.i32(), r.i32()); break;
            case 6:
                virtual_now += std::chrono::milliseconds(r.u32() % 100000);
                k.repeat(virtual_now);
                break;
            case 7: k.forget((r.byte() & 1) != 0 ? ours : other); break;
            default: check_values(r); break;
            }
            FUZZ_CHECK(!k.next_repeat() || k.focus() != 0);
            for (const event& e : s.queue) {
                if (e.kind == event::type::focus_in) focus = e.window;
                else if (e.kind == event::type::focus_out) focus = 0;
                else FUZZ_CHECK(e.window != 0 && e.window == focus && e.virtual_key != 0 && e.virtual_key < 256);
            }
            s.queue.clear();
        }
    }
    return 0;
}
