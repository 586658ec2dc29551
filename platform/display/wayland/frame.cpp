#include "platform/display/wayland/frame.h"

#include "platform/gdi/code_page.h"
#include "platform/gdi/surface_dc.h"

#include <algorithm>
#include <cstring>

namespace display::wayland {

namespace {

// The classic colours: the platform's defaults, which a frame drawn below the window manager
// cannot ask it for.
constexpr COLORREF face = 0xC0C0C0, light = 0xC0C0C0, highlight = 0xFFFFFF, shadow = 0x808080, dark = 0x000000;
constexpr COLORREF active_caption = 0x800000, inactive_caption = 0x808080; // 0x00BBGGRR
constexpr COLORREF active_text = 0xFFFFFF, inactive_text = 0xC0C0C0;

// At 96 DPI: the dialog frame's three lines, the caption's height, the close box's size.
constexpr int frame_lines = 3, caption_height = 18, box_width = 16, box_height = 14, box_margin = 2;

void fill(HDC dc, RECT r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A rectangle's edge one line of `width` thick: top and left in `top_left`, bottom and right in
// `bottom_right`.
void edge(HDC dc, RECT r, int width, COLORREF top_left, COLORREF bottom_right) {
    if (width <= 0) return;
    fill(dc, {r.left, r.top, r.right, r.top + width}, top_left);
    fill(dc, {r.left, r.top, r.left + width, r.bottom}, top_left);
    fill(dc, {r.left, r.bottom - width, r.right, r.bottom}, bottom_right);
    fill(dc, {r.right - width, r.top, r.right, r.bottom}, bottom_right);
}

RECT inset(RECT r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// The title as the drawing services' narrow text: what Windows-1252 cannot say becomes '?'.
std::string narrow(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        char byte = '?';
        for (unsigned n = 1; n < 256; ++n)
            if (gdi::cp1252_to_unicode(static_cast<unsigned char>(n)) == c) byte = static_cast<char>(n);
        out += byte;
    }
    return out;
}

void draw_close_box(HDC dc, RECT box, const frame_layout& f, bool pressed) {
    fill(dc, box, face);
    const int first = f.px(1), second = f.px(2) - f.px(1);
    if (pressed) {
        edge(dc, box, first, dark, highlight);
        edge(dc, inset(box, first), second, shadow, face);
    } else {
        edge(dc, box, first, highlight, dark);
        edge(dc, inset(box, first), second, face, shadow);
    }
    // clang-format off
    static constexpr const char* glyph[] = {
        "##....##",
        ".##..##.",
        "..####..",
        "...##...",
        "..####..",
        ".##..##.",
        "##....##",
    };
    // clang-format on
    // Each dot of the glyph between the distances of its edges, as the frame's lines are.
    const int shift = pressed ? f.px(1) : 0;
    const int left = box.left + (box.right - box.left - f.px(8)) / 2 + shift;
    const int top = box.top + (box.bottom - box.top - f.px(7)) / 2 + shift;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x)
            if (glyph[y][x] == '#')
                fill(dc, {left + f.px(x), top + f.px(y), left + f.px(x + 1), top + f.px(y + 1)}, dark);
}

// The first side of at least `pixels` that is a whole number of logical pixels at the scale, if
// one is within reach; else `pixels`, which the viewport shows a little resampled.
int whole_logical_side(int pixels, int scale120) {
    constexpr int reach = 16;
    for (int side = pixels; side < pixels + reach; ++side)
        if (static_cast<long long>(side) * 120 % scale120 == 0) return side;
    return pixels;
}

} // namespace

frame_layout layout_frame(int client_width, int client_height, int scale) {
    return layout_frame_at_fraction(client_width, client_height, scale * 120);
}

frame_layout layout_frame_at_fraction(int client_width, int client_height, int scale120) {
    frame_layout f;
    f.scale120 = std::clamp(scale120, 120, 8 * 120);
    const int border = f.px(frame_lines);
    f.caption = {border, border, border + client_width, f.px(frame_lines + caption_height)};
    f.client = {border, f.caption.bottom, border + client_width, f.caption.bottom + client_height};
    // At a whole scale every part is a whole multiple of it already.
    f.width = whole_logical_side(f.client.right + border, f.scale120);
    f.height = whole_logical_side(f.client.bottom + border, f.scale120);
    const int box_right = f.caption.right - f.px(box_margin);
    const int box_top = f.caption.top + f.px(box_margin);
    f.close_box = {box_right - f.px(box_width), box_top, box_right, box_top + f.px(box_height)};
    return f;
}

frame_part part_at(const frame_layout& f, int x, int y) {
    const auto in = [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    if (in(f.client)) return frame_part::client;
    if (in(f.close_box)) return frame_part::close_box;
    if (in(f.caption)) return frame_part::caption;
    return frame_part::border;
}

void draw_frame(gdi::surface& target, const frame_layout& f, const frame_state& state) {
    gdi::region everything(RECT{0, 0, f.width, f.height});
    everything.subtract(f.client);
    HDC dc = gdi::create_surface_dc(target, {0, 0}, everything);
    if (dc == nullptr) return;
    const RECT all{0, 0, f.width, f.height};
    // Face first: a side padded to whole logical pixels has more of it on the right and below.
    fill(dc, all, face);
    edge(dc, all, f.px(1), light, dark);
    edge(dc, inset(all, f.px(1)), f.px(2) - f.px(1), highlight, shadow);
    fill(dc, f.caption, state.active ? active_caption : inactive_caption);

    LOGFONT lf{};
    lf.lfHeight = -f.px(11); // 8 points at 96 DPI
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, state.active ? active_text : inactive_text);
    RECT text{f.caption.left + f.px(2), f.caption.top, f.close_box.left - f.px(2), f.caption.bottom};
    const std::string title = narrow(state.title);
    DrawText(dc, title.c_str(), static_cast<int>(title.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);

    draw_close_box(dc, f.close_box, f, state.close_pressed);
    gdi::delete_surface_dc(dc);
}

} // namespace display::wayland
