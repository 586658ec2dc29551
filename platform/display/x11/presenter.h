// Puts a window's finished pixels on the screen, and answers an Expose from what it last showed
// without asking the program to paint. When the server offers shared memory and takes our
// pixels as they are, the window's surface is made in the MIT-SHM segment itself (make_surface)
// and each frame is put from it without a copy; the program's next drawing waits until the
// server has read the last put (begin_drawing), and exposures that come while it draws wait for
// the frame. Otherwise the presenter keeps a copy in the server's pixel format, in the segment or,
// without shared memory, on the heap, whose rectangles travel in plain image requests cut to fit
// the largest request.
#pragma once

#include "platform/display/x11/connection.h"
#include "platform/display/x11/pixel_format.h"
#include "platform/gdi/region.h"

#include <memory>
#include <optional>
#include <vector>

namespace display::x11 {

class presenter {
public:
    // The copy is made for a window of `width` x `height`; another size makes it again.
    presenter(connection& c, xcb_window_t window, const pixel_format& format, bool use_shm, int width, int height);
    ~presenter();
    presenter(const presenter&) = delete;
    presenter& operator=(const presenter&) = delete;

    // A black surface of `width` x `height` in the shared-memory segment; nothing where the
    // segment cannot be the surface (no shared memory, a pixel format of another layout).
    std::optional<gdi::surface> make_surface(int width, int height);
    // The program is about to draw into the surface: waits until the server has read it.
    void begin_drawing();
    // Takes `dirty` of `pixels` into the copy (unless `pixels` is the segment) and shows it.
    void present(const gdi::surface& pixels, const gdi::region& dirty);
    // Shows `r` of the copy again, for an exposure the server reported after the request with
    // the sequence number `reported_after`.
    void redraw(const RECT& r, std::uint32_t reported_after);
    // The program has nothing more to draw for now: exposures held back are answered.
    void settle();
    // Every event and error read from the server: a completion or an error of a put ends the wait
    // for it.
    void heard(const xcb_generic_event_t* e);
    // Whether anything has been presented since the copy was made.
    bool has_frame() const { return image_ && !fresh_; }

private:
    struct segment;
    // The copy's layout in the server's pixel format.
    struct image {
        int width = 0, height = 0;
        std::size_t stride = 0, size = 0; // bytes
        std::uint8_t* data = nullptr;     // heap_ or the segment
    };

    void allocate(int width, int height);
    void attach_segment(std::size_t size);
    // Whether the segment is attached on the server's side, finding out when not yet known.
    bool segment_attached();
    void release();
    bool in_place(const gdi::surface& pixels) const;
    void copy_in(const gdi::surface& pixels, const RECT& r);
    // The sequence number of the last request it took; 0 for nothing sent.
    unsigned int send(const RECT& r);
    void wait_for_server_reads();

    connection& c_;
    xcb_window_t window_;
    xcb_gcontext_t gc_;
    pixel_format format_;
    bool want_shm_;
    std::uint8_t shm_opcode_ = 0;     // the extension's request and first event codes, when it is used
    std::uint8_t shm_completion_ = 0; //
    std::optional<image> image_;      // describes the copy, once made
    std::vector<std::uint8_t> heap_;
    std::vector<std::uint8_t> staging_;
    std::shared_ptr<segment> segment_; // shared with the surface made in it
    bool lent_ = false;                // the segment is a surface's pixels
    std::uint32_t shm_seg_ = 0;
    xcb_void_cookie_t attach_{};
    bool attach_pending_ = false; // attached, unless the server refused: not asked yet
    bool fresh_ = false;          // nothing presented into the copy yet
    bool whole_sent_ = false;     // a put of the whole copy has gone out, as request
    std::uint32_t whole_sequence_ = 0;
    bool server_reading_ = false; // a shared-memory put may still be reading the segment
    std::uint32_t last_put_ = 0;  // the sequence number of the latest shared-memory put
    bool drawing_ = false;        // drawn into the lent segment since its last frame
    gdi::region held_;            // exposed while drawing: shown with the next frame
};

// Whether the server offers MIT-SHM at all (a remote server cannot share memory even then; the
// presenter finds that out when attaching fails). `ask_shm` sends the question ahead, so that its
// answer can share a round trip with others.
void ask_shm(connection& c);
bool server_offers_shm(connection& c);

} // namespace display::x11
