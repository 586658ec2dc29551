// Fuzz target for bitmap resources: the packed DIB parser and decoder, and the way the picture
// control takes a bitmap in: LoadImage with LR_LOADMAP3DCOLORS (the 3-D greys of the colour table
// recoloured), its own size or stretched, then a StretchBlt of all but the last column and row
// over a destination of some size, under each stretch mode, mirrored or not.
//
// Input: eight bytes of how to load and paint, then the bitmap resource's bytes.
//   [0] bit 0: LoadImage asks for a size ([5] x [6]); bits 1-2: stretch mode - 1;
//       bit 3, bit 4: the destination mirrored across, down
//   [1..2], [3..4]: destination width and height, little-endian, modulo 512
//   [5], [6]: the size asked of LoadImage; [7]: where the picture starts, as a signed byte
#include "fuzz/check.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/object_handles.h"
#include "platform/resources/resource_table.h"
#include "platform/user/start.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t params = 8;
constexpr std::size_t max_resource = 0xFFFF;

// The resource table keeps what was registered once, so every possible length has a resource of
// its own, whose id is that length and whose bytes end where the buffer ends: a read past the
// end of a resource is a read past the end of the heap block, which AddressSanitizer reports.
struct resource_buffer {
    std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[max_resource]};
    std::vector<resources::entry> entries;

    resource_buffer() {
        entries.reserve(max_resource);
        for (std::size_t length = 1; length < max_resource; ++length) {
            const std::span<const std::uint8_t> tail(bytes.get() + max_resource - length, length);
            entries.push_back({2, nullptr, static_cast<WORD>(length), nullptr, 0, tail});
        }
        resources::register_module(entries);
    }
    LPCSTR put(const std::uint8_t* data, std::size_t length) {
        std::memcpy(bytes.get() + max_resource - length, data, length);
        return MAKEINTRESOURCE(static_cast<WORD>(length));
    }
};

int u16_at(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// Paints `bitmap` as the picture control does, over a destination of the given size.
void paint(HBITMAP bitmap, const std::uint8_t* p) {
    BITMAP info{};
    FUZZ_CHECK(GetObject(bitmap, sizeof info, &info) == static_cast<int>(sizeof info));
    const int width = u16_at(p + 1) % 512, height = u16_at(p + 3) % 512;
    const int origin = static_cast<std::int8_t>(p[7]);
    HDC screen = CreateCompatibleDC(nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(screen, width + 1, height + 1);
    FUZZ_CHECK(screen != nullptr && source != nullptr && target != nullptr);
    HGDIOBJ old_target = SelectObject(screen, target);
    HGDIOBJ old_source = SelectObject(source, bitmap);
    FUZZ_CHECK(old_target != nullptr && old_source != nullptr);
    SetStretchBltMode(screen, 1 + (p[0] >> 1 & 3));
    const int across = (p[0] & 8) != 0 ? -width : width, down = (p[0] & 16) != 0 ? -height : height;
    FUZZ_CHECK(StretchBlt(screen, origin, origin, across, down, source, 0, 0, info.bmWidth - 1, info.bmHeight - 1,
                          SRCCOPY) != FALSE);
    SelectObject(source, old_source);
    SelectObject(screen, old_target);
    DeleteObject(target);
    DeleteDC(source);
    DeleteDC(screen);
}

} // namespace

// LoadImage maps the 3D colours to the system's, which the window manager's start makes, as a
// program's entry does before it loads anything.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    user::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static resource_buffer buffer;
    if (size <= params || size - params >= max_resource) return 0;
    const std::uint8_t* p = data;
    const std::span<const std::uint8_t> dib(data + params, size - params);
    const std::size_t live = gdi::live_object_count();

    // The parser has checked everything the decoder relies on, and an input this small cannot ask
    // for more memory than there is, so a parsed image always becomes a bitmap its size.
    const auto image = gdi::parse_packed_dib(dib);
    if (image) {
        HBITMAP decoded = gdi::create_bitmap_from_dib(*image);
        BITMAP info{};
        FUZZ_CHECK(GetObject(decoded, sizeof info, &info) == static_cast<int>(sizeof info) &&
                   info.bmWidth == image->width && info.bmHeight == image->height && DeleteObject(decoded));
    }

    const bool sized = (p[0] & 1) != 0;
    const int width = sized ? p[5] : 0, height = sized ? p[6] : 0;
    auto* bitmap = static_cast<HBITMAP>(LoadImage(resources::module_instance(), buffer.put(dib.data(), dib.size()),
                                                  IMAGE_BITMAP, width, height, LR_LOADMAP3DCOLORS));
    // LoadImage reads the same bytes: it succeeds exactly when they parse.
    FUZZ_CHECK((bitmap != nullptr) == image.has_value());
    if (bitmap != nullptr) {
        BITMAP info{};
        FUZZ_CHECK(GetObject(bitmap, sizeof info, &info) == static_cast<int>(sizeof info));
        FUZZ_CHECK(info.bmWidth == (width != 0 ? width : image->width) &&
                   info.bmHeight == (height != 0 ? height : image->height));
        paint(bitmap, p);
        FUZZ_CHECK(DeleteObject(bitmap) != FALSE);
    }
    FUZZ_CHECK(gdi::live_object_count() == live);
    return 0;
}
