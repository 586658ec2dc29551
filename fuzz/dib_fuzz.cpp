// Fuzz target for the packed DIB parser: any bytes either parse into an image that decodes into
// a bitmap, or are refused; neither may read out of bounds, fail to decode or leak a handle.
#include "platform/gdi/dib.h"
#include "platform/gdi/handle_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t live = gdi::live_object_count();
    if (const auto image = gdi::parse_packed_dib({data, size})) {
        // The parser has checked everything the decoder relies on, and an input this small cannot
        // ask for more memory than there is, so a parsed image always becomes a bitmap its size.
        HBITMAP bitmap = gdi::create_bitmap_from_dib(*image);
        BITMAP info{};
        if (GetObject(bitmap, sizeof info, &info) != static_cast<int>(sizeof info) || info.bmWidth != image->width ||
            info.bmHeight != image->height || !DeleteObject(bitmap))
            std::abort();
    }
    if (gdi::live_object_count() != live) std::abort();
    return 0;
}
