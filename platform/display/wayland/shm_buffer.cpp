/*
 * Makes wl_shm buffers whose pixels live in a sealed memfd that both this process and the
 * compositor map, and copies pixels into them. make maps the file and wraps the mapping in a
 * shared_ptr that unmaps it. lend hands out surfaces that point into that mapping and share its
 * ownership. The copy methods clip each rectangle to both sides, then copy whole 4-byte pixel runs
 * row by row.
 */
#include "platform/display/wayland/shm_buffer.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace display::wayland {

namespace {

// The compositor's release clears busy so the buffer may be written again. data is the shm_buffer
// registered in make.
void on_release(void* data, wl_buffer*) { static_cast<shm_buffer*>(data)->busy = false; }
constexpr wl_buffer_listener buffer_events{.release = on_release};

} // namespace

std::unique_ptr<shm_buffer> shm_buffer::make(wl_shm* shm, int width, int height) {
    if (!gdi::surface::size_allowed(width, height)) return nullptr;
    // Four bytes per XRGB8888 pixel: 800 x 600 gives a stride of 3200 and 1,920,000 bytes.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    const int fd = memfd_create("notice-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    std::unique_ptr<shm_buffer> b(new shm_buffer);
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
        // The compositor maps the same file: a smaller file would fault it, so it never shrinks.
        // The pages are populated in the one call that maps them: a fault for each would cost more.
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (memory != MAP_FAILED) {
            b->memory_ = std::shared_ptr<gdi::pixel>(static_cast<gdi::pixel*>(memory),
                                                     [bytes](gdi::pixel* p) { munmap(p, bytes); });
            // The pool can go at once: under the wl_shm protocol its memory stays while a buffer
            // made from it remains.
            wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
            b->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<std::int32_t>(stride),
                                                   WL_SHM_FORMAT_XRGB8888);
            wl_shm_pool_destroy(pool);
            wl_buffer_add_listener(b->buffer_, &buffer_events, b.get());
        }
    }
    // The fd is closed on every path. The mapping and the compositor's pool keep the memory
    // without it.
    close(fd);
    // A failed ftruncate or mmap leaves buffer_ null. b is then freed, and its memory_, if mapped,
    // is unmapped.
    if (b->buffer_ == nullptr) return nullptr;
    b->width_ = width;
    b->height_ = height;
    return b;
}

shm_buffer::~shm_buffer() {
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
}

gdi::surface shm_buffer::lend(POINT at, int width, int height) const {
    // The aliasing shared_ptr points at the pixel at `at` but owns the whole mapping. The
    // surface's stride stays the buffer's width_.
    return gdi::surface(width, height, std::shared_ptr<gdi::pixel>(memory_, row(at.y) + at.x), width_);
}

bool shm_buffer::holds(const gdi::surface& s, POINT at) const {
    // A lent surface is recognised by its buffer-wide stride and its first row pointing at `at`.
    return s.height() > 0 && s.stride() == width_ && s.row(0) == row(at.y) + at.x;
}

void shm_buffer::copy(const gdi::surface& from, const gdi::region& area, POINT to, SIZE padded) {
    // The copy is clipped to the buffer: width_ 100, to.x 90 and from 20 wide give w = 10.
    const int w = std::min(from.width(), width_ - static_cast<int>(to.x));
    const int h = std::min(from.height(), height_ - static_cast<int>(to.y));
    if (w <= 0 || h <= 0) return;
    const int padded_w = std::min<int>(padded.cx, width_ - to.x);
    const int padded_h = std::min<int>(padded.cy, height_ - to.y);
    for (RECT r : area.rects()) {
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>(r.right, w);
        r.bottom = std::min<LONG>(r.bottom, h);
        if (r.left >= r.right) continue;
        // Only a rectangle reaching the clipped right edge is extended into the padding.
        const LONG right = r.right == w ? padded_w : r.right; // with the padding beside the edge
        for (LONG y = r.top; y < r.bottom; ++y) {
            gdi::pixel* out = row(to.y + y) + to.x;
            // A lent surface's rows are already the buffer's own. Copying a row onto itself is
            // skipped.
            if (from.row(y) != out)
                std::memcpy(out + r.left, from.row(y) + r.left, static_cast<std::size_t>(r.right - r.left) * 4);
            // A side rounded up to the scale repeats the window's edge in its extra pixels.
            std::fill(out + r.right, out + right, out[r.right - 1]);
        }
        // The padding rows below the bottom edge copy the last real row, padding included.
        if (r.bottom == h)
            for (int y = h; y < padded_h; ++y)
                std::memcpy(row(to.y + y) + to.x + r.left, row(to.y + h - 1) + to.x + r.left,
                            static_cast<std::size_t>(right - r.left) * 4);
    }
}

void shm_buffer::copy_same_place(const gdi::surface& from, const gdi::region& area) {
    for (RECT r : area.rects()) {
        r.right = std::min<LONG>(r.right, std::min(width_, from.width()));
        r.bottom = std::min<LONG>(r.bottom, std::min(height_, from.height()));
        for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom; ++y)
            if (r.left < r.right && r.left >= 0)
                std::memcpy(row(y) + r.left, from.row(y) + r.left, static_cast<std::size_t>(r.right - r.left) * 4);
    }
}

void shm_buffer::copy(const shm_buffer& from, const RECT& from_rect, POINT to) {
    // width counts the rectangle's columns that lie within the source buffer.
    const LONG width = std::min<LONG>({from_rect.right, from.width_}) - from_rect.left;
    for (LONG y = from_rect.top; y < std::min<LONG>(from_rect.bottom, from.height_); ++y) {
        const LONG ty = to.y + (y - from_rect.top);
        if (ty < 0 || ty >= height_ || width <= 0) continue;
        // Each row is clipped to this buffer's right edge.
        const LONG n = std::min<LONG>(width, width_ - to.x);
        if (n > 0) std::memcpy(row(ty) + to.x, from.row(y) + from_rect.left, static_cast<std::size_t>(n) * 4);
    }
}

} // namespace display::wayland
