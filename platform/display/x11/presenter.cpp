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

bool later_or_same(std::uint32_t sequence, std::uint32_t than) {
    return static_cast<std::int32_t>(sequence - than) >= 0;
}

} // namespace

// The segment's pages in this process. A surface made in them holds them too, and may outlive
// the presenter or the server's use of them.
struct presenter::segment {
    void* addr;
    std::size_t size; // whole pages
    bool shared = true;

    segment(void* a, std::size_t bytes) : addr(a), size((bytes + 4095) & ~std::size_t{4095}) {}
    ~segment() {
        if (shared) shmdt(addr);
        else munmap(addr, size);
    }
    segment(const segment&) = delete;
    segment& operator=(const segment&) = delete;

    // The server cannot see the segment: a surface drawn in it keeps its pixels, at the same
    // address, in private memory, so that nothing is left shared for no one. False, and the
    // segment kept as it is, when the memory cannot be had.
    bool make_private(const std::vector<std::uint8_t>& pixels) {
        void* fresh = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED) return false;
        std::memcpy(fresh, pixels.data(), std::min(pixels.size(), size));
        // Moved over the segment's pages in one step, which detaches them.
        if (mremap(fresh, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, addr) == MAP_FAILED) {
            munmap(fresh, size);
            return false;
        }
        shared = false;
        return true;
    }
};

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
    if (want_shm_) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.get(), &xcb_shm_id);
        want_shm_ = ext != nullptr && ext->present != 0;
        if (want_shm_) {
            shm_opcode_ = ext->major_opcode;
            shm_completion_ = static_cast<std::uint8_t>(ext->first_event + XCB_SHM_COMPLETION);
        }
    }
    // Made now, for the window's size: the server attaches the segment while the program paints.
    allocate(std::clamp(width, 1, largest_side), std::clamp(height, 1, largest_side));
}

presenter::~presenter() {
    release();
    xcb_free_gc(c_.get(), gc_);
}

void presenter::release() {
    // The server detaches after the puts before it, and keeps its own mapping until then: the
    // pages here may go at once (or stay the surface's).
    if (segment_attached()) {
        xcb_shm_detach(c_.get(), shm_seg_);
        shm_seg_ = 0;
    }
    segment_.reset();
    lent_ = false;
    server_reading_ = false;
    drawing_ = false;
    held_.clear();
    image_.reset();
    heap_.clear();
}

void presenter::allocate(int width, int height) {
    release();
    const std::size_t stride = format_.row_bytes(width);
    image_ = image{width, height, stride, stride * static_cast<std::size_t>(height), nullptr};
    fresh_ = true;
    if (want_shm_) attach_segment(image_->size);
    if (segment_) {
        image_->data = static_cast<std::uint8_t*>(segment_->addr);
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
    segment_ = std::make_shared<segment>(addr, size);
    shm_seg_ = xcb_generate_id(c_.get());
    attach_ = xcb_shm_attach_checked(c_.get(), shm_seg_, static_cast<std::uint32_t>(id), 0);
    attach_pending_ = true;
    // A question right behind it, sent at once: its answer comes back while the window is painted,
    // and then whether the attach went through is known at the first put without a trip.
    xcb_discard_reply(c_.get(), xcb_get_input_focus(c_.get()).sequence);
    xcb_flush(c_.get());
}

bool presenter::segment_attached() {
    if (attach_pending_) {
        attach_pending_ = false;
        if (xcb_generic_error_t* e = xcb_request_check(c_.get(), attach_)) {
            // A server that cannot see our memory never will: the copy moves to the heap, and a
            // surface made in the segment to private pages of its own.
            std::free(e);
            const auto* from = static_cast<const std::uint8_t*>(segment_->addr);
            heap_.assign(from, from + image_->size);
            image_->data = heap_.data();
            if (lent_) segment_->make_private(heap_);
            segment_.reset();
            lent_ = false;
            shm_seg_ = 0;
            want_shm_ = false;
        }
    }
    return shm_seg_ != 0;
}

void presenter::wait_for_server_reads() {
    // Each put asks for a completion event, which comes once the server is done with the segment
    // (an error comes instead when the put failed). Usually it has long come with other events by
    // the time the program draws again; if not, the events read meanwhile wait for the display.
    if (server_reading_) xcb_flush(c_.get());
    while (server_reading_) {
        reply<xcb_generic_event_t> e(xcb_wait_for_event(c_.get()));
        if (!e) {
            server_reading_ = false; // the connection is gone, and the server with it
            break;
        }
        heard(e.get());
        c_.keep(std::move(e));
    }
}

void presenter::heard(const xcb_generic_event_t* e) {
    if (!server_reading_) return;
    const std::uint8_t type = e->response_type & 0x7F;
    if (type == 0) {
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(e);
        if (error->major_code == shm_opcode_ && later_or_same(error->full_sequence, last_put_)) server_reading_ = false;
    } else if (type == shm_completion_) {
        const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(e);
        if (done->drawable == window_ && later_or_same(e->full_sequence, last_put_)) server_reading_ = false;
    }
}

std::optional<gdi::surface> presenter::make_surface(int width, int height) {
    if (!want_shm_ || !format_.matches_surface || width > largest_side || height > largest_side) return std::nullopt;
    // The segment made with the window serves if nothing has been drawn in it yet.
    if (!image_ || image_->width != width || image_->height != height || !fresh_ || lent_) allocate(width, height);
    if (!image_ || !segment_ || image_->stride != static_cast<std::size_t>(width) * sizeof(gdi::pixel))
        return std::nullopt;
    lent_ = true;
    return gdi::surface(width, height, std::shared_ptr<gdi::pixel>(segment_, static_cast<gdi::pixel*>(segment_->addr)));
}

void presenter::begin_drawing() {
    if (!lent_) return;
    wait_for_server_reads();
    drawing_ = true;
}

void presenter::settle() {
    drawing_ = false;
    if (held_.empty()) return;
    for (const RECT& r : held_.rects()) send(r);
    held_.clear();
}

bool presenter::in_place(const gdi::surface& pixels) const {
    return lent_ && image_ && pixels.width() == image_->width && pixels.height() == image_->height &&
           static_cast<const void*>(pixels.row(0)) == static_cast<const void*>(image_->data);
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
                format_.store(dst + (x - r.left) * bytes_per_pixel, format_.from_surface(src[x - r.left]));
        }
    }
}

void presenter::present(const gdi::surface& pixels, const gdi::region& dirty) {
    const int width = std::min(pixels.width(), largest_side);
    const int height = std::min(pixels.height(), largest_side);
    if (width <= 0 || height <= 0) return;
    if (!image_ || image_->width != width || image_->height != height) allocate(width, height);
    gdi::region area = dirty;
    if (fresh_) area = gdi::region(RECT{0, 0, width, height}); // a new copy has nothing in it yet
    fresh_ = false;
    drawing_ = false;
    area.add(held_);
    held_.clear();
    area.intersect(RECT{0, 0, width, height});
    if (!in_place(pixels)) {
        wait_for_server_reads();
        for (const RECT& r : area.rects()) copy_in(pixels, r);
    }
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
    if (!image_ || fresh_) return;
    // Exposed before the server drew a put of the whole copy (as when a window is mapped and
    // its first frame follows at once): already repaired.
    if (whole_sent_ && !later_or_same(reported_after, whole_sequence_)) return;
    // Half drawn: the frame shows it whole.
    if (drawing_) return held_.add(clipped(r, image_->width, image_->height));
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
        last_put_ = xcb_shm_put_image(c_.get(), window_, gc_, static_cast<std::uint16_t>(image_->width),
                                      static_cast<std::uint16_t>(image_->height), static_cast<std::uint16_t>(x),
                                      static_cast<std::uint16_t>(y), w, h, x, y, format_.depth,
                                      XCB_IMAGE_FORMAT_Z_PIXMAP, 1, shm_seg_, 0)
                        .sequence;
        return last_put_;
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
