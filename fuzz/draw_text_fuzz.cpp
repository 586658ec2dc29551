// Fuzz target for DrawText on a memory context: any text, any format flags, any rectangle (near
// the bitmap or far out at the ends of the coordinate range), under a font of any height, width,
// weight and style, built in or found by fontconfig, and a shifted viewport. Measuring and drawing
// must not fault, leak an object, or draw outside the rectangle unless DT_NOCLIP says so.
//
// Input: sixteen bytes of how to draw, then the text.
//   [0..1] format; [2..9] left, top, right, bottom, signed 16-bit, each shifted left 15 bits
//   when its bit in [15] is set; [10..11] font height, signed, modulo 97; [12] font width;
//   [13] bits 0-2 face, bit 3 italic, bit 4 underline, bit 5 strike-out, bits 6-7 quality;
//   [14] weight / 4; [15] bits 0-3 far coordinates, bit 4 opaque background, bit 5 length -1
//   (up to a NUL), bits 6-7 viewport origin
#include "fuzz/check.h"
#include "platform/gdi/object_handles.h"
#include "platform/gdi/wingdi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t params = 16;
constexpr int width = 40, height = 24;
constexpr COLORREF paper = RGB(255, 255, 255);

// Built-in dialog faces, installed ones, and one that no system has.
constexpr const char* faces[] = {
    "",       "MS Shell Dlg", "Liberation Serif", "DejaVu Sans Mono", "no such face", "Liberation Sans",
    "System", "Nimbus Sans"};
constexpr POINT viewports[] = {{0, 0}, {7, -5}, {-30000, 20}, {1 << 30, -(1 << 30)}};

LONG coordinate(const std::uint8_t* p, bool far) {
    const auto v = static_cast<std::int16_t>(p[0] | p[1] << 8);
    return far ? static_cast<LONG>(static_cast<std::int64_t>(v) * (1 << 15)) : v;
}

// Whether any pixel outside `inside` (device coordinates) is not the paper colour.
bool drawn_outside(HDC dc, const RECT& inside) {
    POINT viewport{};
    SetViewportOrgEx(dc, 0, 0, &viewport);
    bool outside = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
            if (!in && GetPixel(dc, x, y) != paper) outside = true;
        }
    SetViewportOrgEx(dc, viewport.x, viewport.y, nullptr);
    return outside;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < params) return 0;
    const std::uint8_t* p = data;
    const std::size_t live = gdi::live_object_count();
    const UINT format = static_cast<UINT>(p[0] | p[1] << 8);
    const RECT given{coordinate(p + 2, p[15] & 1), coordinate(p + 4, p[15] & 2), coordinate(p + 6, p[15] & 4),
                     coordinate(p + 8, p[15] & 8)};
    LOGFONT lf{};
    // Heights within what a program shows text in: the largest fonts cost far more to rasterise
    // than to lay out, and their size is bounded by the font resolver.
    lf.lfHeight = static_cast<std::int16_t>(p[10] | p[11] << 8) % 97;
    lf.lfWidth = p[12];
    lf.lfItalic = (p[13] & 8) != 0;
    lf.lfUnderline = (p[13] & 16) != 0;
    lf.lfStrikeOut = (p[13] & 32) != 0;
    lf.lfQuality = static_cast<BYTE>(p[13] >> 6);
    lf.lfWeight = p[14] * 4;
    std::strncpy(lf.lfFaceName, faces[p[13] & 7], LF_FACESIZE - 1);
    const POINT viewport = viewports[p[15] >> 6];
    // The text is copied so that a length of -1 finds its terminator within the input's bytes.
    const std::string text(reinterpret_cast<const char*>(data + params), size - params);
    const int length = (p[15] & 32) != 0 ? -1 : static_cast<int>(text.size());

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HFONT font = CreateFontIndirect(&lf);
    FUZZ_CHECK(dc != nullptr && bitmap != nullptr && font != nullptr);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_font = SelectObject(dc, font);
    const RECT all{0, 0, width, height};
    HBRUSH white = CreateSolidBrush(paper);
    FillRect(dc, &all, white);
    DeleteObject(white);
    SetBkMode(dc, (p[15] & 16) != 0 ? OPAQUE : TRANSPARENT);
    SetBkColor(dc, RGB(0, 0, 255));
    SetTextColor(dc, RGB(255, 0, 0));
    SetViewportOrgEx(dc, viewport.x, viewport.y, nullptr);

    RECT measured = given;
    DrawText(dc, text.c_str(), length, &measured, format | DT_CALCRECT);
    // Measuring draws nothing and keeps the top left corner.
    FUZZ_CHECK(measured.left == given.left && measured.top == given.top);
    FUZZ_CHECK(!drawn_outside(dc, {0, 0, 0, 0}));

    RECT r = given;
    DrawText(dc, text.c_str(), length, &r, format & ~DT_CALCRECT);
    FUZZ_CHECK(r.left == given.left && r.top == given.top && r.right == given.right && r.bottom == given.bottom);
    if ((format & (DT_NOCLIP | DT_CALCRECT)) == 0) {
        const std::int64_t left = std::int64_t{given.left} + viewport.x, top = std::int64_t{given.top} + viewport.y;
        const std::int64_t right = std::int64_t{given.right} + viewport.x,
                           bottom = std::int64_t{given.bottom} + viewport.y;
        auto bound = [](std::int64_t v) { return static_cast<LONG>(v < -1 ? -1 : v > 1000 ? 1000 : v); };
        FUZZ_CHECK(!drawn_outside(dc, {bound(left), bound(top), bound(right), bound(bottom)}));
    }

    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    FUZZ_CHECK(gdi::live_object_count() == live);
    return 0;
}
