// LoadImage for bitmap resources: the packed DIB of an RT_BITMAP resource becomes a new
// display-compatible bitmap, with the classic greys of its colour table optionally replaced by the
// current 3-D system colours. Every call makes a fresh bitmap, so a caller that reloads after a
// colour change sees the new colours.
#include "platform/gdi/dib.h"
#include "platform/resources/resource_table.h"

#include <memory>
#include <type_traits>

namespace {

// The drawing objects this loader makes for itself, released on every path out.
struct dc_deleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using unique_dc = std::unique_ptr<std::remove_pointer_t<HDC>, dc_deleter>;
struct object_deleter {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using unique_bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, object_deleter>;

// Puts a bitmap into a memory context for the length of a scope and takes it out again, so that
// the bitmap can be deleted or handed out afterwards.
class selected {
public:
    selected(HDC dc, HBITMAP bitmap) : dc_(dc), previous_(SelectObject(dc, bitmap)) {}
    ~selected() {
        if (previous_ != nullptr) SelectObject(dc_, previous_);
    }
    selected(const selected&) = delete;
    selected& operator=(const selected&) = delete;
    explicit operator bool() const { return previous_ != nullptr; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

void map_3d_colours(gdi::dib_image& image) {
    // Only a colour table can be recoloured; direct-colour pixels are left as they are.
    if (image.bits_per_pixel > 8) return;
    struct grey {
        BYTE level;
        int system_colour;
    };
    constexpr grey greys[] = {{128, COLOR_3DSHADOW}, {192, COLOR_3DFACE}, {223, COLOR_3DLIGHT}};
    for (RGBQUAD& q : image.colours)
        for (const grey& g : greys)
            if (q.rgbRed == g.level && q.rgbGreen == g.level && q.rgbBlue == g.level) {
                const COLORREF c = GetSysColor(g.system_colour);
                q = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
                break;
            }
}

// A new bitmap of the given size holding the whole of `source` stretched over it, or null.
HBITMAP stretched(HBITMAP source, int source_width, int source_height, int width, int height) {
    const unique_dc from(CreateCompatibleDC(nullptr));
    const unique_dc to(CreateCompatibleDC(nullptr));
    if (!from || !to) return nullptr;
    unique_bitmap result(CreateCompatibleBitmap(to.get(), width, height));
    if (!result) return nullptr;
    {
        const selected in(from.get(), source);
        const selected out(to.get(), result.get());
        if (!in || !out) return nullptr;
        SetStretchBltMode(to.get(), COLORONCOLOR);
        if (!StretchBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, source_width, source_height, SRCCOPY))
            return nullptr;
    }
    return result.release();
}

} // namespace

HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
    // Files, icons, cursors, shared and DIB-section images are beyond what this platform loads;
    // asking for them fails rather than quietly giving something else.
    if (instance != resources::module_instance() || type != IMAGE_BITMAP || (flags & ~LR_LOADMAP3DCOLORS) != 0 ||
        width < 0 || height < 0)
        return nullptr;
    const auto bytes = resources::find(RT_BITMAP, name);
    if (!bytes) return nullptr;
    auto image = gdi::parse_packed_dib(*bytes);
    if (!image) return nullptr;
    if ((flags & LR_LOADMAP3DCOLORS) != 0) map_3d_colours(*image);

    unique_bitmap bitmap(gdi::create_bitmap_from_dib(*image));
    if (!bitmap) return nullptr;
    // A zero dimension keeps the image's own.
    const int w = width != 0 ? width : image->width;
    const int h = height != 0 ? height : image->height;
    if (w == image->width && h == image->height) return bitmap.release();
    return stretched(bitmap.get(), image->width, image->height, w, h);
}
