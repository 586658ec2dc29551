// The 32-bit pixel surface that every bitmap and every window's backing store is made of.
#pragma once

#include "platform/gdi/win_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace gdi {

// Large pixel stores are taken from the system as whole pages populated at once: every pixel
// is written as soon as the store exists, and one call that maps the pages costs far less than
// a page fault for every 4 KiB. Small ones come from the heap.
void* allocate_pixel_pages(std::size_t bytes);
void free_pixel_pages(void* p, std::size_t bytes);
// Whether a store of `bytes` comes as fresh pages, which the system gives zeroed: black already.
bool pixel_pages_zeroed(std::size_t bytes);

template <class T> struct pixel_allocator {
    using value_type = T;
    pixel_allocator() = default;
    template <class U> pixel_allocator(const pixel_allocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_pixel_pages(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { free_pixel_pages(p, n * sizeof(T)); }
    template <class U> bool operator==(const pixel_allocator<U>&) const { return true; }
    // A pixel made without a value is left as the memory has it: the surface writes what it must,
    // and a write over every pixel of a large store costs a pass over memory that is zero already.
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};

// Pixels are 0x00RRGGBB, the layout of a 24-bit TrueColor visual; the top byte is always zero.
using pixel = std::uint32_t;

constexpr pixel to_pixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF to_colorref(pixel p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

class surface {
public:
    // The largest surface the drawing services will allocate, in pixels (1 GiB of pixels).
    static constexpr std::int64_t max_pixels = std::int64_t{1} << 28;
    static constexpr int max_side = 1 << 16;

    static bool size_allowed(std::int64_t width, std::int64_t height) {
        return width > 0 && height > 0 && width <= max_side && height <= max_side && width * height <= max_pixels;
    }

    surface() = default;
    // Every pixel `fill`. Throws std::bad_alloc when the memory is not there; callers check
    // size_allowed first.
    surface(int width, int height, pixel fill = 0) : width_(width), height_(height), stride_(width), own_(count()) {
        if (fill != 0 || !pixel_pages_zeroed(own_.size() * sizeof(pixel))) std::fill(own_.begin(), own_.end(), fill);
    }
    // For a caller that writes every pixel before any is read (a bitmap decoded row by row): the
    // pixels are whatever the memory held.
    struct unwritten_t {};
    static constexpr unwritten_t unwritten{};
    surface(int width, int height, unwritten_t) : width_(width), height_(height), stride_(width), own_(count()) {}
    // Pixels in memory that someone else provides (a display's shared memory, which it shows without
    // copying): `height` rows of `width` pixels, each row `stride` pixels after the one before (at
    // least `width`: a window's rows inside a larger picture, with a frame around them), kept alive
    // by `memory` as long as the surface uses them. Copies of the surface are its own.
    surface(int width, int height, std::shared_ptr<pixel> memory, int stride = 0)
        : width_(width), height_(height), stride_(std::max(stride, width)), lent_(std::move(memory)) {}
    surface(const surface& other)
        : width_(other.width_), height_(other.height_), stride_(other.width_), own_(other.area()) {
        for (int y = 0; y < height_; ++y) std::copy_n(other.row(y), width_, row(y));
    }
    surface& operator=(const surface& other) {
        if (this != &other) *this = surface(other);
        return *this;
    }
    surface(surface&& other) noexcept
        : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
          stride_(std::exchange(other.stride_, 0)), own_(std::move(other.own_)), lent_(std::move(other.lent_)) {}
    surface& operator=(surface&& other) noexcept {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        own_ = std::move(other.own_);
        lent_ = std::move(other.lent_);
        return *this;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels from the start of one row to the start of the next.
    int stride() const { return stride_; }
    RECT bounds() const { return {0, 0, width_, height_}; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    pixel* row(int y) { return data() + static_cast<std::size_t>(y) * stride_; }
    const pixel* row(int y) const { return data() + static_cast<std::size_t>(y) * stride_; }
    pixel at(int x, int y) const { return row(y)[x]; }
    // Every pixel, row after row, where the rows lie next to each other: none for a lent surface
    // whose rows are further apart, which is read row by row.
    std::span<pixel> pixels() { return {data(), count()}; }
    std::span<const pixel> pixels() const { return {data(), count()}; }

private:
    pixel* data() { return lent_ ? lent_.get() : own_.data(); }
    const pixel* data() const { return lent_ ? lent_.get() : own_.data(); }
    std::size_t area() const { return width_ > 0 && height_ > 0 ? static_cast<std::size_t>(width_) * height_ : 0; }
    std::size_t count() const { return stride_ == width_ ? area() : 0; }

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<pixel, pixel_allocator<pixel>> own_;
    std::shared_ptr<pixel> lent_;
};

} // namespace gdi
