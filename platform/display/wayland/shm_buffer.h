// One frame's worth of pixels in memory shared with the compositor (a wl_shm buffer), in the
// compositor's XRGB8888, which is the platform's own pixel layout: rows are copied as they are.
#pragma once

#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"

#include <wayland-client.h>

#include <memory>

namespace display::wayland {

class shm_buffer {
public:
    // Nothing when the memory cannot be had.
    static std::unique_ptr<shm_buffer> make(wl_shm* shm, int width, int height);
    ~shm_buffer();
    shm_buffer(const shm_buffer&) = delete;
    shm_buffer& operator=(const shm_buffer&) = delete;

    wl_buffer* get() const { return buffer_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // A surface of `width` x `height` pixels drawn straight into the buffer from `at`; the memory
    // stays for as long as the surface uses it, after the buffer is gone.
    gdi::surface lend(POINT at, int width, int height) const;
    // Whether `s` is the buffer's own memory from `at`, as lent.
    bool holds(const gdi::surface& s, POINT at) const;
    // Copies `area` of `from` (clipped to it) into the buffer with its origin at `to` (nothing to
    // copy where `from` is the buffer's own memory there). `padded` is the size `from` takes in
    // the buffer (its sides rounded up to the output's scale): the extra pixels repeat the
    // nearest edge pixels of `from`.
    void copy(const gdi::surface& from, const gdi::region& area, POINT to, SIZE padded);
    // Copies `area` of `from`, a surface of the buffer's own size, to the same place.
    void copy_same_place(const gdi::surface& from, const gdi::region& area);
    // Copies the rectangle `from_rect` of another buffer to `to` in this one.
    void copy(const shm_buffer& from, const RECT& from_rect, POINT to);

    // Held by the compositor since it was attached, until it says it has let go.
    bool busy = false;
    // What changed in other buffers' frames since this one was written (client coordinates), and
    // whether the window's own frame has changed since.
    gdi::region owed;
    bool frame_owed = true;

private:
    shm_buffer() = default;
    wl_buffer* buffer_ = nullptr;
    std::shared_ptr<gdi::pixel> memory_; // unmapped when the last of the buffer and its lent surfaces goes
    int width_ = 0, height_ = 0;
    gdi::pixel* row(int y) const { return memory_.get() + static_cast<std::size_t>(y) * width_; }
};

} // namespace display::wayland
