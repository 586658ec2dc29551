// Puts a window's finished pixels on the screen. It keeps its own copy of what it last showed,
// in the server's pixel format, so that an Expose is answered from the copy without asking the
// program to paint. The copy lives in a MIT-SHM segment when the server offers shared memory;
// otherwise rectangles travel in plain image requests, cut to fit the largest request.
#pragma once

#include "platform/display/x11/connection.h"
#include "platform/display/x11/pixel_format.h"
#include "platform/gdi/region.h"

#include <xcb/xcb_image.h>

#include <vector>

namespace display::x11 {

class presenter {
public:
    // The copy is made for a window of `width` x `height`; another size makes it again.
    presenter(connection& c, xcb_window_t window, const pixel_format& format, bool use_shm, int width, int height);
    ~presenter();
    presenter(const presenter&) = delete;
    presenter& operator=(const presenter&) = delete;

    // Takes `dirty` of `pixels` into the copy and shows it.
    void present(const gdi::surface& pixels, const gdi::region& dirty);
    // Shows `r` of the copy again, for an exposure the server reported after the request with
    // the sequence number `reported_after`.
    void redraw(const RECT& r, std::uint32_t reported_after);
    // Whether anything has been presented since the copy was made.
    bool has_frame() const { return image_ != nullptr && !fresh_; }

private:
    void allocate(int width, int height);
    void attach_segment(std::size_t size);
    // Whether the segment is attached on the server's side, finding out when not yet known.
    bool segment_attached();
    void release();
    void copy_in(const gdi::surface& pixels, const RECT& r);
    // The sequence number of the last request it took; 0 for nothing sent.
    unsigned int send(const RECT& r);
    void wait_for_server_reads();

    connection& c_;
    xcb_window_t window_;
    xcb_gcontext_t gc_;
    pixel_format format_;
    bool want_shm_;
    xcb_image_t* image_ = nullptr; // describes the copy; its data is heap_ or the segment
    std::vector<std::uint8_t> heap_;
    std::vector<std::uint8_t> staging_;
    void* shm_addr_ = nullptr;
    std::uint32_t shm_seg_ = 0;
    xcb_void_cookie_t attach_{};
    bool attach_pending_ = false; // attached, unless the server refused: not asked yet
    bool fresh_ = false;          // nothing presented into the copy yet
    bool whole_sent_ = false;     // a put of the whole copy has gone out, as request
    std::uint32_t whole_sequence_ = 0;
    bool server_reading_ = false; // a shared-memory put may still be reading the segment
};

// Whether the server offers MIT-SHM at all (a remote server cannot share memory even then; the
// presenter finds that out when attaching fails). `ask_shm` sends the question ahead, so that its
// answer can share a round trip with others.
void ask_shm(connection& c);
bool server_offers_shm(connection& c);

} // namespace display::x11
