// display-contract-client: one top-level window shown through the backend interface alone, with
// nothing of the window manager above it, so that what the contract tests see is the backend's
// doing. It shows a pattern in which every pixel differs from its neighbours, writes the pattern
// to PATTERN.png for the test to compare the screen with, and reports on stdout, one line each,
// what reaches it: "ready DPI", "key VK CHARACTER MODIFIERS", "button N X Y", "close", and "dpi
// NEW DISPLAY" when the desktop's scale changed (the DPI the display told, and the one it now
// says it has). A close
// request ends it with status 0; a display that goes away ends it with one line on stderr and 1.
// The window's pixels are a surface the display makes; each click draws a burst of frames into a
// band of it, one band further down each time, each frame shown as soon as it is drawn and only
// the band said to have changed, and before the line of the click it writes what the window ends
// up showing to PATTERN.png.N (N, the click's count).
//
//   display-contract-client PATTERN.png              the desktop's display, as the programs choose it
//   display-contract-client PATTERN.png --headless DPI
//
// On the headless display the test gives the input on stdin, one line for each wait: "key VK
// CHARACTER [MODIFIERS]", "click X Y", "close", "dpi DPI" (the desktop's scale changes), "vanish"
// (the display goes away), "window" (says
// "window WIDTH HEIGHT TITLE" as the display keeps them) or "shot PATH" (writes what it shows).
#include "platform/display/backend.h"
#include "platform/display/desktop_display.h"
#include "platform/display/headless/headless_display.h"
#include "platform/gdi/png_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr int width = 160;
constexpr int height = 96;
constexpr display::window_id window = 1;
// Not ASCII, so that a title passed on as bytes of another encoding would show.
const char* const title = "Contract \xE2\x80\x93 d\xC3\xA9j\xC3\xA0 vu";

gdi::surface pattern() {
    gdi::surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.row(y)[x] = (static_cast<gdi::pixel>(x * 37 + y) & 0xFF) << 16 |
                          (static_cast<gdi::pixel>(y * 53 + x * 3) & 0xFF) << 8 |
                          (static_cast<gdi::pixel>((x ^ y) * 11) & 0xFF);
    return s;
}

// A band of rows, drawn over in `frames` frames shown one after the other; the last one stays.
void draw_burst(display::backend& d, gdi::surface& pixels, const gdi::surface& base, int band, const std::string& out) {
    constexpr int band_rows = 24, frames = 16;
    const RECT rows{0, band * band_rows % height, width, std::min(height, band * band_rows % height + band_rows)};
    gdi::surface expected = pixels;
    for (int frame = 1; frame <= frames; ++frame) {
        d.begin_drawing(window, pixels);
        const gdi::pixel mask = static_cast<gdi::pixel>(frame) * 0x0F0F0Fu;
        for (LONG y = rows.top; y < rows.bottom; ++y)
            for (int x = 0; x < width; ++x) pixels.row(y)[x] = base.row(y)[x] ^ mask;
        if (frame == frames) {
            for (LONG y = rows.top; y < rows.bottom; ++y)
                for (int x = 0; x < width; ++x) expected.row(y)[x] = pixels.row(y)[x];
            gdi::write_png(expected, out);
        }
        d.present(window, pixels, gdi::region(rows));
    }
}

// A question answered is input too: without an event the display would take two such waits in a
// row for a program that waits for input that never comes. The client ignores pointer moves.
void answered(display::headless_display& d) {
    std::fflush(stdout);
    d.inject({display::event::type::mouse_move, window});
}

// One line of the test's input for the headless display.
void headless_input(display::headless_display& d) {
    std::string line;
    if (!std::getline(std::cin, line)) std::exit(2);
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "key") {
        unsigned vk = 0, character = 0, modifiers = 0;
        in >> vk >> character >> modifiers;
        d.press_key(window, vk, static_cast<char>(character), static_cast<display::modifier>(modifiers));
    } else if (verb == "click") {
        int x = 0, y = 0;
        in >> x >> y;
        d.click(window, x, y);
    } else if (verb == "close") {
        d.request_close(window);
    } else if (verb == "dpi") {
        int dpi = 0;
        in >> dpi;
        d.change_dpi(dpi);
    } else if (verb == "vanish") {
        d.inject({display::event::type::connection_lost});
    } else if (verb == "window") {
        // What the display keeps of the window: the size of its pixels and its title.
        const auto* w = d.window(window);
        if (w != nullptr)
            std::printf("window %d %d %s\n", w->shown.width(), w->shown.height(), w->traits.title.c_str());
        else std::printf("window none\n");
        answered(d);
    } else if (verb == "shot") {
        std::string path;
        in >> path;
        const auto* w = d.window(window);
        std::printf("shot %s\n", w != nullptr && gdi::write_png(w->shown, path) ? "written" : "failed");
        answered(d);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--headless")) {
        std::fprintf(stderr, "usage: %s PATTERN.png [--headless DPI]\n", argv[0]);
        return 2;
    }
    const gdi::surface shown = pattern();
    if (!gdi::write_png(shown, argv[1])) return 2;
    if (argc == 4) {
        display::headless_display::options o;
        o.dpi = std::atoi(argv[3]);
        auto headless = std::make_unique<display::headless_display>(o);
        headless->on_idle = headless_input;
        display::install(std::move(headless));
    } else if (!display::install_desktop_display()) {
        return 1;
    }
    display::backend& d = *display::current();
    std::printf("ready %d\n", d.dpi());
    std::fflush(stdout);

    display::window_traits traits;
    traits.frame = {100, 100, 100 + width, 100 + height};
    traits.title = title;
    traits.fixed_size = true;
    d.create_window(window, traits);
    d.show_window(window, true);
    gdi::surface pixels = d.make_surface(window, width, height);
    d.begin_drawing(window, pixels);
    for (int y = 0; y < height; ++y) std::copy_n(shown.row(y), width, pixels.row(y));
    d.present(window, pixels, gdi::region(RECT{0, 0, width, height}));
    d.activate(window);
    int clicks = 0;

    for (;;) {
        const auto e = d.wait_event(std::nullopt);
        if (!e) continue;
        using type = display::event::type;
        switch (e->kind) {
        case type::key_down:
            std::printf("key %u %u %u\n", e->virtual_key, static_cast<unsigned char>(e->character),
                        static_cast<unsigned>(e->modifiers));
            break;
        case type::button_down:
            draw_burst(d, pixels, shown, clicks, std::string(argv[1]) + "." + std::to_string(clicks + 1));
            ++clicks;
            std::printf("button %d %d %d\n", e->button, e->x, e->y);
            break;
        case type::dpi_changed: std::printf("dpi %d %d\n", e->dpi, d.dpi()); break;
        case type::close_request:
            std::printf("close\n");
            d.destroy_window(window);
            return 0;
        case type::connection_lost: display::say_if_display_lost(); return 1;
        default: break;
        }
        std::fflush(stdout);
    }
}
