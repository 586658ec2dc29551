// Finds a window that draws its own frame on a screenshot of a whole desktop, and says how its frame
// compares with the one the backend must draw around it. The window is found by its client area,
// which must be CLIENT.png's pixels exactly (a desktop that cannot list its windows, such as
// mutter, gives no other way); the frame the backend would draw around that client area, titled
// TITLE, active, at SCALE, is then compared part by part with what is on the screen around it.
// Prints JSON:
//   {"found": false}  when the client area is nowhere on the screen, or
//   {"found": true, "window": [X, Y, W, H], "client": [X, Y], "close_box": [L, T, R, B],
//    "differing": {"caption": N, "close_box": N, "border": N}}
// with screen coordinates and the number of differing pixels in each part of the frame (a pixel of
// the frame off the screen counts as differing).
//
//   frame-find CLIENT.png SCREEN.png TITLE [SCALE]
#include "platform/display/wayland/frame.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool read(const char* path, gdi::surface& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return false;
    if (!gdi::surface::size_allowed(image.width, image.height)) return false;
    out = gdi::surface(static_cast<int>(image.width), static_cast<int>(image.height));
    std::size_t i = 0;
    for (auto& p : out.pixels()) {
        p = (gdi::pixel{rgb[i]} << 16) | (gdi::pixel{rgb[i + 1]} << 8) | rgb[i + 2];
        i += 3;
    }
    return true;
}

bool client_at(const gdi::surface& screen, const gdi::surface& client, int left, int top) {
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x)
            if (screen.at(left + x, top + y) != client.at(x, y)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: frame-find CLIENT.png SCREEN.png TITLE [SCALE]\n");
        return 2;
    }
    gdi::surface client, screen;
    if (!read(argv[1], client) || !read(argv[2], screen)) {
        std::printf("{\"error\": \"cannot read the images\"}\n");
        return 1;
    }
    const int scale = argc == 5 ? std::atoi(argv[4]) : 1;
    if (scale < 1 || scale > 8) {
        std::fprintf(stderr, "frame-find: a scale of 1 to 8\n");
        return 2;
    }
    int found_x = -1, found_y = -1;
    for (int y = 0; found_x < 0 && y + client.height() <= screen.height(); ++y)
        for (int x = 0; x + client.width() <= screen.width(); ++x)
            if (client_at(screen, client, x, y)) {
                found_x = x, found_y = y;
                break;
            }
    if (found_x < 0) {
        std::printf("{\"found\": false}\n");
        return 0;
    }

    // The frame as the backend draws it, its client area left as the client drew it.
    const display::wayland::frame_layout f = display::wayland::layout_frame(client.width(), client.height(), scale);
    gdi::surface framed(f.width, f.height);
    display::wayland::draw_frame(framed, f, {argv[3], true, false});
    const int left = found_x - f.client.left, top = found_y - f.client.top;
    long caption = 0, close_box = 0, border = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const auto part = display::wayland::part_at(f, x, y);
            if (part == display::wayland::frame_part::client) continue;
            const int sx = left + x, sy = top + y;
            const bool same = sx >= 0 && sy >= 0 && sx < screen.width() && sy < screen.height() &&
                              screen.at(sx, sy) == framed.at(x, y);
            if (same) continue;
            if (part == display::wayland::frame_part::caption) ++caption;
            else if (part == display::wayland::frame_part::close_box) ++close_box;
            else ++border;
        }
    std::printf("{\"found\": true, \"window\": [%d, %d, %d, %d], \"client\": [%d, %d], \"close_box\": [%d, %d, %d, "
                "%d], \"differing\": {\"caption\": %ld, \"close_box\": %ld, \"border\": %ld}}\n",
                left, top, f.width, f.height, found_x, found_y, left + int{f.close_box.left},
                top + int{f.close_box.top}, left + int{f.close_box.right}, top + int{f.close_box.bottom}, caption,
                close_box, border);
    return 0;
}
