#include "platform/display/x11/presenter.h"

#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

// Linux 5.14 and later; older kernels refuse it, and the pages are made as they are touched.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace display::x11 {

namespace {

// X coordinates and sizes are 16-bit; nothing past this can be shown anyway.
constexpr int largest_side = 32767;

RECT clipped(const RECT& r, int width, int height) { return gdi::rect_intersection(r, {0, 0, width, height}); }

} // namespace

void ask_shm(connection& c) { xcb_prefetch_extension_data(c.get(), &xcb_shm_id); }

bool server_offers_shm(connection& c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.get(), &xcb_shm_id);
    return ext != nullptr && ext->present != 0;
}

presenter::presenter(connection& c, xcb_window_t window, const pixel_format& format, bool use_shm, int width,
                     int height)
    : c_(c), window_(window), gc_(xcb_generate_id(c.get())), format_(format), want_shm_(use_shm) {
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(c.get(), gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    // Made now, for the window's size: the server attaches the segment while the program paints.
    allocate(std::clamp(width, 1, largest_side), std::clamp(height, 1, largest_side));
}

presenter::~presenter() {
    release();
    xcb_free_gc(c_.get(), gc_);
}

void presenter::release() {
    if (segment_attached()) {
        wait_for_server_reads();
        xcb_shm_detach(c_.get(), shm_seg_);
        shm_seg_ = 0;
    }
    if (shm_addr_ != nullptr) {
        shmdt(shm_addr_);
        shm_addr_ = nullptr;
    }
    if (image_ != nullptr) {
        image_->data = nullptr; // not the image's to free
        xcb_image_destroy(image_);
        image_ = nullptr;
    }
    heap_.clear();
}

void presenter::allocate(int width, int height) {
    release();
    image_ = xcb_image_create_native(c_.get(), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                                     XCB_IMAGE_FORMAT_Z_PIXMAP, format_.depth, nullptr, ~0u, nullptr);
    if (image_ == nullptr) return;
    fresh_ = true;
    if (want_shm_) attach_segment(image_->size);
    if (shm_addr_ != nullptr) {
        image_->data = static_cast<std::uint8_t*>(shm_addr_);
    } else {
        heap_.assign(image_->size, 0);
        image_->data = heap_.data();
    }
}

void presenter::attach_segment(std::size_t size) {
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return;
    void* addr = shmat(id, nullptr, 0);
    // Marked for removal at once, so that it goes when both sides detach even if we die; Linux
    // still lets the server attach it.
    shmctl(id, IPC_RMID, nullptr);
    if (addr == reinterpret_cast<void*>(-1)) return;
    // Every byte is written before the first put: the pages are made in one go.
    madvise(addr, size, MADV_POPULATE_WRITE);
    shm_addr_ = addr;
    shm_seg_ = xcb_generate_id(c_.get());
    attach_ = xcb_shm_attach_checked(c_.get(), shm_seg_, static_cast<std::uint32_t>(id), 0);
    attach_pending_ = true;
}

bool presenter::segment_attached() {
    if (attach_pending_) {
        attach_pending_ = false;
        if (xcb_generic_error_t* e = xcb_request_check(c_.get(), attach_)) {
            // A server that cannot see our memory never will: the copy moves to the heap.
            std::free(e);
            heap_.assign(static_cast<std::uint8_t*>(shm_addr_), static_cast<std::uint8_t*>(shm_addr_) + image_->size);
            image_->data = heap_.data();
            shmdt(shm_addr_);
            shm_addr_ = nullptr;
            shm_seg_ = 0;
            want_shm_ = false;
        }
    }
    return shm_seg_ != 0;
}

void presenter::wait_for_server_reads() {
    if (!server_reading_) return;
    // Requests run in order: once this is answered, every earlier put has read the segment.
    std::free(xcb_get_input_focus_reply(c_.get(), xcb_get_input_focus(c_.get()), nullptr));
    server_reading_ = false;
}

void presenter::copy_in(const gdi::surface& pixels, const RECT& r) {
    const std::size_t bytes_per_pixel = format_.bits_per_pixel / 8;
    for (LONG y = r.top; y < r.bottom; ++y) {
        const gdi::pixel* src = pixels.row(y) + r.left;
        std::uint8_t* dst = image_->data + static_cast<std::size_t>(y) * image_->stride + r.left * bytes_per_pixel;
        if (format_.matches_surface) {
            std::memcpy(dst, src, static_cast<std::size_t>(r.right - r.left) * sizeof(gdi::pixel));
        } else {
            for (LONG x = r.left; x < r.right; ++x)
                xcb_image_put_pixel(image_, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                    format_.from_surface(src[x - r.left]));
        }
    }
}

void presenter::present(const gdi::surface& pixels, const gdi::region& dirty) {
    const int width = std::min(pixels.width(), largest_side);
    const int height = std::min(pixels.height(), largest_side);
    if (width <= 0 || height <= 0) return;
    if (image_ == nullptr || image_->width != width || image_->height != height) allocate(width, height);
    if (image_ == nullptr) return;
    gdi::region area = dirty;
    if (fresh_) area = gdi::region(RECT{0, 0, width, height}); // a new copy has nothing in it yet
    fresh_ = false;
    wait_for_server_reads();
    area.intersect(RECT{0, 0, width, height});
    for (const RECT& r : area.rects()) copy_in(pixels, r);
    unsigned int last = 0;
    for (const RECT& r : area.rects()) last = send(r);
    const auto& sent = area.rects();
    if (sent.size() == 1 && sent.front().left == 0 && sent.front().top == 0 && sent.front().right == width &&
        sent.front().bottom == height) {
        whole_sent_ = true;
        whole_sequence_ = last;
    }
}

void presenter::redraw(const RECT& r, std::uint32_t reported_after) {
    if (image_ == nullptr || fresh_) return;
    // Exposed before the server drew a put of the whole copy (as when a window is mapped and
    // its first frame follows at once): already repaired.
    if (whole_sent_ && static_cast<std::int32_t>(reported_after - whole_sequence_) < 0) return;
    send(clipped(r, image_->width, image_->height));
}

unsigned int presenter::send(const RECT& r) {
    if (gdi::rect_empty(r)) return 0;
    const auto w = static_cast<std::uint16_t>(r.right - r.left);
    const auto h = static_cast<std::uint16_t>(r.bottom - r.top);
    const auto x = static_cast<std::int16_t>(r.left);
    const auto y = static_cast<std::int16_t>(r.top);
    if (segment_attached()) {
        server_reading_ = true;
        return xcb_shm_put_image(c_.get(), window_, gc_, image_->width, image_->height, static_cast<std::uint16_t>(x),
                                 static_cast<std::uint16_t>(y), w, h, x, y, format_.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                                 shm_seg_, 0)
            .sequence;
    }
    // The request's own header counts against the limit; big requests add four bytes to it.
    const std::size_t max_bytes =
        std::size_t{xcb_get_maximum_request_length(c_.get())} * 4 - sizeof(xcb_put_image_request_t) - 4;
    const std::size_t bytes_per_pixel = format_.bits_per_pixel / 8;
    unsigned int last = 0;
    for (const RECT& piece : image_pieces(r, format_, max_bytes)) {
        const int pw = piece.right - piece.left;
        const int ph = piece.bottom - piece.top;
        const std::size_t row = format_.row_bytes(pw);
        staging_.assign(row * static_cast<std::size_t>(ph), 0);
        for (int k = 0; k < ph; ++k)
            std::memcpy(staging_.data() + row * k,
                        image_->data + static_cast<std::size_t>(piece.top + k) * image_->stride +
                            piece.left * bytes_per_pixel,
                        pw * bytes_per_pixel);
        last = xcb_put_image(c_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(pw),
                             static_cast<std::uint16_t>(ph), static_cast<std::int16_t>(piece.left),
                             static_cast<std::int16_t>(piece.top), 0, format_.depth,
                             static_cast<std::uint32_t>(staging_.size()), staging_.data())
                   .sequence;
    }
    return last;
}

} // namespace display::x11
