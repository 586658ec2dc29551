// Fuzz target for the packed DIB parser: any bytes either parse into an image that decodes into
// a bitmap, or are refused; neither may read out of bounds or leak a handle.
#include "platform/gdi/dib.h"
#include "platform/gdi/handle_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t live = gdi::live_object_count();
    if (const auto image = gdi::parse_packed_dib({data, size})) {
        // Large but allowed images are parsed; decoding them is what the bitmap loader would do too.
        HBITMAP bitmap = gdi::create_bitmap_from_dib(*image);
        if (bitmap != nullptr && !DeleteObject(bitmap)) std::abort();
    }
    if (gdi::live_object_count() != live) std::abort();
    return 0;
}
