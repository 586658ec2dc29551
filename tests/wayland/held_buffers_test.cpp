// The program draws straight into its wl_shm buffers, and the compositor owns a buffer from its
// commit until it lets go of it: a compositor of our own (libwayland-server, in a thread of the
// test) keeps a copy of every buffer it is given and, at every commit, finds each buffer it still
// holds as it was given. It lets go as the desktops do: when the next buffer comes (mutter), at
// once (a compositor that copies), or never (the program must make new buffers). And the buffer
// committed last is the window's pixels as drawn, with the frame around them where the window
// draws its own.
#include "platform/display/wayland/frame.h"
#include "platform/display/wayland/wayland_display.h"

#include <wayland-server.h>
#include <xdg-decoration-unstable-v1-server-protocol.h>
#include <xdg-shell-server-protocol.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

using namespace display;

// Three release policies for the test compositor. at_next_commit releases every held buffer once
// another buffer is committed. at_once releases a buffer as soon as its pixels are copied. never
// keeps each buffer until the program destroys it, so the program has to make new buffers to keep
// drawing.
enum class letting_go { at_next_commit, at_once, never };

// A minimal compositor that runs on its own thread over one socket pair. It copies each committed
// wl_shm buffer and checks, at every later commit, that the buffers it still holds are unchanged.
// It also keeps the last committed buffer's pixels for the test to read.
class compositor {
public:
    compositor(letting_go policy, bool decorations) : policy_(policy) {
        int ends[2];
        // ends[0] becomes the server's client connection, and ends[1] is handed to the program
        // through client_end().
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
        // This registers wl_shm so the program can create shared-memory buffers. Without it,
        // wl_shm_buffer_get in read() and commit() would find no shm buffer.
        wl_display_init_shm(display_);
        wl_global_create(display_, &wl_compositor_interface, 4, this, bind_compositor);
        wl_global_create(display_, &xdg_wm_base_interface, 1, this, bind_wm_base);
        if (decorations) wl_global_create(display_, &zxdg_decoration_manager_v1_interface, 1, this, bind_decorations);
        wl_client_create(display_, ends[0]);
        client_end_ = ends[1];
        // The dispatch timeout is 5 ms, so stopping_ is checked again about that often even when
        // no requests arrive. The flush sends configures, releases and frame-done events out
        // without waiting for the next request.
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stopping_) {
                wl_event_loop_dispatch(loop, 5);
                wl_display_flush_clients(display_);
            }
        });
    }
    // The thread must be joined before the clients are destroyed, so nothing dispatches while
    // resources go away. Destroying the clients runs the held buffers' destroy listeners. Those
    // listeners live in held_, which is destroyed only after this body, so their memory is still
    // valid.
    ~compositor() {
        stopping_ = true;
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }

    int client_end() const { return client_end_; }
    // Commits are counted on the compositor thread while the test thread polls, so reading the
    // count takes the lock.
    int commits() {
        std::lock_guard lock(m_);
        return buffers_committed_;
    }
    std::vector<std::string> faults() {
        std::lock_guard lock(m_);
        return faults_;
    }
    // The pixels of the buffer committed last, `width` wide.
    std::vector<std::uint32_t> shown(int& width, int& height) {
        // Before any commit that carried an shm buffer, the sizes are 0 and the vector is empty.
        std::lock_guard lock(m_);
        width = shown_width_;
        height = shown_height_;
        return shown_;
    }

private:
    // There is one of these per wl_surface, allocated in create_surface and freed by the surface's
    // destructor. pending is the buffer attached since the last commit. asked_configure makes sure
    // the xdg_surface gets only its first configure.
    struct surface_state {
        compositor* c;
        wl_resource* pending = nullptr;
        wl_resource* xdg = nullptr;
        wl_resource* toplevel = nullptr;
        bool asked_configure = false;
    };
    // This holds the copy taken at commit time. Entries live behind unique_ptr so that gone's
    // address stays fixed when held_ grows. The resource's destroy-listener list links into it.
    struct held_buffer {
        wl_resource* buffer;
        std::vector<std::uint32_t> pixels;
        wl_listener gone;
    };

    // Rows are copied into a tightly packed width*height vector, dropping any stride padding. For
    // example, width 120 with stride 512 copies 480 bytes from each 512-byte row. A buffer that is
    // not shm yields an empty vector. Four bytes are assumed per pixel.
    static std::vector<std::uint32_t> read(wl_resource* buffer) {
        wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
        if (shm == nullptr) return {};
        const int width = wl_shm_buffer_get_width(shm), height = wl_shm_buffer_get_height(shm);
        const int stride = wl_shm_buffer_get_stride(shm);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
        // libwayland brackets access to client memory this way so that a client shrinking its pool
        // does not crash the server.
        wl_shm_buffer_begin_access(shm);
        const auto* data = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm));
        for (int y = 0; y < height; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * width, data + static_cast<std::size_t>(y) * stride,
                        static_cast<std::size_t>(width) * 4);
        wl_shm_buffer_end_access(shm);
        return out;
    }

    void hold(wl_resource* buffer, std::vector<std::uint32_t> pixels) {
        auto h = std::make_unique<held_buffer>(held_buffer{buffer, std::move(pixels), {}});
        // A buffer the program destroys is no longer the compositor's to read.
        h->gone.notify = [](wl_listener* l, void*) {
            // This recovers the held_buffer from its embedded listener.
            held_buffer* gone = wl_container_of(l, gone, gone);
            // The listener is unlinked here, and buffer is set to null below. A later let_go then
            // returns early instead of unlinking twice or releasing a destroyed buffer.
            wl_list_remove(&gone->gone.link);
            gone->buffer = nullptr;
        };
        wl_resource_add_destroy_listener(buffer, &h->gone);
        held_.push_back(std::move(h));
    }
    // This does nothing for a buffer already destroyed. Otherwise it unlinks the listener before
    // releasing, so no notification can arrive for an entry that no longer holds the buffer.
    void let_go(held_buffer& h) {
        if (h.buffer == nullptr) return;
        wl_list_remove(&h.gone.link);
        wl_buffer_send_release(h.buffer);
        h.buffer = nullptr;
    }

    // The order matters. Held buffers are checked before the new buffer is taken, so any write
    // made since the last commit is caught. Configure is sent before the early return, so the
    // program's first commit, which carries no buffer, still gets its configure.
    void commit(surface_state& s) {
        std::lock_guard lock(m_);
        // Every buffer still held is as it was given.
        for (auto& h : held_)
            if (h->buffer != nullptr && read(h->buffer) != h->pixels)
                faults_.push_back("a buffer the compositor held was written before commit " +
                                  std::to_string(buffers_committed_ + 1));
        // Entries whose buffers the program destroyed are dropped. Their pixels no longer belong
        // to the compositor.
        std::erase_if(held_, [](const auto& h) { return h->buffer == nullptr; });
        // A toplevel gets one configure of 0 by 0, which leaves the size to the program. A serial
        // from the display then acknowledges the xdg_surface.
        if (s.toplevel != nullptr && !s.asked_configure) {
            s.asked_configure = true;
            wl_array states;
            wl_array_init(&states);
            xdg_toplevel_send_configure(s.toplevel, 0, 0, &states);
            wl_array_release(&states);
            xdg_surface_send_configure(s.xdg, wl_display_next_serial(display_));
        }
        // The pending buffer is taken out so that a later commit without a new attach carries no
        // buffer. Such a commit leaves shown_ and the commit count as they are.
        wl_resource* buffer = std::exchange(s.pending, nullptr);
        if (buffer == nullptr) return;
        wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
        shown_ = read(buffer);
        shown_width_ = shm != nullptr ? wl_shm_buffer_get_width(shm) : 0;
        shown_height_ = shm != nullptr ? wl_shm_buffer_get_height(shm) : 0;
        // Under at_next_commit, every held buffer is released here. Under the other policies, only
        // an older entry for this same buffer is released and dropped, so the buffer is then held
        // exactly once.
        for (auto& h : held_)
            if (h->buffer == buffer || policy_ == letting_go::at_next_commit) let_go(*h);
        std::erase_if(held_, [](const auto& h) { return h->buffer == nullptr; });
        // Under at_once, the buffer is released right after its pixels are copied into shown_.
        // Otherwise the copy in shown_ becomes the reference that later commits check against.
        if (policy_ == letting_go::at_once) wl_buffer_send_release(buffer);
        else hold(buffer, shown_);
        // The count rises only for commits that carried a buffer. The test's waits rely on this.
        ++buffers_committed_;
    }

    // The requests, each as its interface lists them; what this compositor does not act on does
    // nothing.
    static surface_state& state_of(wl_resource* r) {
        // Surfaces, their xdg_surface and their toplevel all carry the same surface_state pointer
        // as user data, so this works on any of them.
        return *static_cast<surface_state*>(wl_resource_get_user_data(r));
    }
    static void destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }

    // A null buffer attach leaves pending null, and the next commit then returns before showing
    // anything.
    static void surface_attach(wl_client*, wl_resource* r, wl_resource* buffer, std::int32_t, std::int32_t) {
        state_of(r).pending = buffer;
    }
    static void surface_damage(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
    // The callback is answered and destroyed at once, so the program never waits for a frame
    // callback.
    static void surface_frame(wl_client* client, wl_resource*, std::uint32_t id) {
        wl_resource* cb = wl_resource_create(client, &wl_callback_interface, 1, id);
        wl_callback_send_done(cb, 0);
        wl_resource_destroy(cb);
    }
    static void surface_region(wl_client*, wl_resource*, wl_resource*) {}
    static void surface_commit(wl_client*, wl_resource* r) { state_of(r).c->commit(state_of(r)); }
    static void surface_int(wl_client*, wl_resource*, std::int32_t) {}
    static void surface_offset(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}
    // The order must follow wl_surface's requests: destroy, attach, damage, frame, the opaque and
    // input regions, commit, transform, scale, damage_buffer and offset.
    static constexpr struct wl_surface_interface surface_requests {
        destroy, surface_attach, surface_damage, surface_frame, surface_region, surface_region, surface_commit,
            surface_int, surface_int, surface_damage, surface_offset
    };

    // The new surface_state gets its compositor from the wl_compositor resource's user data, which
    // bind_compositor set to this.
    static void create_surface(wl_client* client, wl_resource* r, std::uint32_t id) {
        wl_resource* s = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(r), id);
        auto* state = new surface_state{static_cast<compositor*>(wl_resource_get_user_data(r))};
        wl_resource_set_implementation(s, &surface_requests, state, [](wl_resource* res) {
            // Its roles may go after it, as when the program hangs up.
            surface_state* gone = &state_of(res);
            // Clearing the roles' user data makes their destructors, which check for null, skip
            // the state that is freed just below.
            if (gone->xdg != nullptr) wl_resource_set_user_data(gone->xdg, nullptr);
            if (gone->toplevel != nullptr) wl_resource_set_user_data(gone->toplevel, nullptr);
            delete gone;
        });
    }
    // Regions are accepted and ignored, and they carry no state.
    static void create_region(wl_client* client, wl_resource*, std::uint32_t id) {
        static constexpr struct wl_region_interface region_requests {
            destroy, [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
                [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
        };
        wl_resource_set_implementation(wl_resource_create(client, &wl_region_interface, 1, id), &region_requests,
                                       nullptr, nullptr);
    }
    static constexpr struct wl_compositor_interface compositor_requests { create_surface, create_region };
    // data is the compositor passed to wl_global_create, and it becomes the resource's user data
    // for create_surface.
    static void bind_compositor(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        wl_resource_set_implementation(wl_resource_create(client, &wl_compositor_interface, version, id),
                                       &compositor_requests, data, nullptr);
    }

    static void nothing(wl_client*, wl_resource*) {}
    static void string(wl_client*, wl_resource*, const char*) {}
    static void sized(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}
    static constexpr struct xdg_toplevel_interface toplevel_requests {
        destroy, [](wl_client*, wl_resource*, wl_resource*) {}, string, string,
            [](wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::int32_t, std::int32_t) {},
            [](wl_client*, wl_resource*, wl_resource*, std::uint32_t) {},
            [](wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::uint32_t) {}, sized, sized, nothing, nothing,
            [](wl_client*, wl_resource*, wl_resource*) {}, nothing, nothing
    };
    // The toplevel shares the surface's state. Its destructor clears s.toplevel only while the
    // surface still exists, because the surface's destructor sets the user data to null first.
    static void get_toplevel(wl_client* client, wl_resource* r, std::uint32_t id) {
        surface_state& s = state_of(r);
        s.toplevel = wl_resource_create(client, &xdg_toplevel_interface, wl_resource_get_version(r), id);
        wl_resource_set_implementation(s.toplevel, &toplevel_requests, &s, [](wl_resource* res) {
            if (wl_resource_get_user_data(res) != nullptr) state_of(res).toplevel = nullptr;
        });
    }
    static constexpr struct xdg_surface_interface xdg_surface_requests {
        destroy, get_toplevel, [](wl_client*, wl_resource*, std::uint32_t, wl_resource*, wl_resource*) {},
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
            [](wl_client*, wl_resource*, std::uint32_t) {}
    };
    static void get_xdg_surface(wl_client* client, wl_resource* r, std::uint32_t id, wl_resource* surface) {
        surface_state& s = state_of(surface);
        s.xdg = wl_resource_create(client, &xdg_surface_interface, wl_resource_get_version(r), id);
        // A new xdg_surface resets asked_configure so that it gets its own first configure.
        s.asked_configure = false;
        wl_resource_set_implementation(s.xdg, &xdg_surface_requests, &s, [](wl_resource* res) {
            if (wl_resource_get_user_data(res) != nullptr) state_of(res).xdg = nullptr;
        });
    }
    static constexpr struct xdg_wm_base_interface wm_base_requests {
        destroy, [](wl_client*, wl_resource*, std::uint32_t) {}, get_xdg_surface,
            [](wl_client*, wl_resource*, std::uint32_t) {}
    };
    static void bind_wm_base(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        wl_resource_set_implementation(wl_resource_create(client, &xdg_wm_base_interface, version, id),
                                       &wm_base_requests, data, nullptr);
    }

    // Server-side decorations, granted whenever asked for.
    static constexpr struct zxdg_toplevel_decoration_v1_interface decoration_requests {
        destroy,
            [](wl_client*, wl_resource* r, std::uint32_t mode) { zxdg_toplevel_decoration_v1_send_configure(r, mode); },
            nothing
    };
    static constexpr struct zxdg_decoration_manager_v1_interface decorations_requests {
        // Each toplevel decoration has no user data and tracks nothing, because only the echoed
        // mode matters here.
        destroy, [](wl_client* client, wl_resource*, std::uint32_t id, wl_resource*) {
            wl_resource_set_implementation(wl_resource_create(client, &zxdg_toplevel_decoration_v1_interface, 1, id),
                                           &decoration_requests, nullptr, nullptr);
        }
    };
    static void bind_decorations(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        wl_resource_set_implementation(wl_resource_create(client, &zxdg_decoration_manager_v1_interface, version, id),
                                       &decorations_requests, data, nullptr);
    }

    letting_go policy_;
    // This is created in the member initialiser, before the constructor body, which uses it at
    // once.
    wl_display* display_ = wl_display_create();
    int client_end_ = -1;
    // This is atomic because it is written by the test thread and read by the compositor thread.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    // The lock guards held_, faults_, shown_, its size and the commit count, which the compositor
    // thread writes and the test thread reads.
    std::mutex m_;
    std::vector<std::unique_ptr<held_buffer>> held_;
    std::vector<std::string> faults_;
    std::vector<std::uint32_t> shown_;
    int shown_width_ = 0, shown_height_ = 0;
    int buffers_committed_ = 0;
};

constexpr window_id window = 1;

// Draws `r` in `colour` as the window manager does (drawing begun, then presented) into the
// window's surface and into the picture the test expects, and waits until the compositor has the
// frame and the program has heard what the compositor said since.
void draw_only(backend& d, gdi::surface& pixels, gdi::surface& expected, const RECT& r, gdi::pixel colour) {
    // Every pixel written into the window's surface is also written into expected, so expected
    // always mirrors what the window should show.
    d.begin_drawing(window, pixels);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) pixels.row(y)[x] = expected.row(y)[x] = colour;
    d.present(window, pixels, gdi::region(r));
}
// This waits up to ten seconds of the backend's clock for the commit count, in 5 ms waits. It then
// drains every pending event so the program has acted on the releases and configures sent so far.
void wait_for(backend& d, compositor& c, int commits) {
    const auto deadline = d.now() + std::chrono::seconds(10);
    while (c.commits() < commits && d.now() < deadline) (void)d.wait_event(d.now() + std::chrono::milliseconds(5));
    while (d.poll_event()) {
    }
}
void draw(backend& d, compositor& c, gdi::surface& pixels, gdi::surface& expected, const RECT& r, gdi::pixel colour) {
    // The count is taken before drawing, so the wait is for exactly one more buffer-carrying
    // commit.
    const int before = c.commits();
    draw_only(d, pixels, expected, r, colour);
    wait_for(d, c, before + 1);
}

// The client area of the buffer committed last equals `expected`.
void expect_shown(compositor& c, const gdi::surface& expected, POINT at) {
    // Only the low 24 bits are compared, which drops alpha. at shifts into the client area when
    // the window draws its own frame.
    int width = 0, height = 0;
    const std::vector<std::uint32_t> shown = c.shown(width, height);
    // An ASSERT failure here returns from this helper only. The size checks keep the indexing
    // below inside shown.
    ASSERT_GE(width, at.x + expected.width());
    ASSERT_GE(height, at.y + expected.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(shown[static_cast<std::size_t>(at.y + y) * width + at.x + x] & 0xFFFFFF, expected.at(x, y))
                << "at " << x << ", " << y;
}

TEST(HeldBuffers, TheProgramNeverWritesABufferTheCompositorHoldsAndShowsEveryFrameWhole) {
    struct row {
        letting_go policy;
        bool decorations; // without, the window draws its own frame around the client area
        const char* name;
    };
    const row rows[] = {
        {letting_go::at_next_commit, true, "let go when the next comes"},
        {letting_go::at_next_commit, false, "let go when the next comes, own frame"},
        {letting_go::at_once, true, "let go at once"},
        {letting_go::never, true, "never let go"},
    };
    setenv("WAYLAND_DISPLAY", "held-buffers-test", 1);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        compositor c(r.policy, r.decorations);
        std::string error;
        // The backend speaks over the socket-pair end that the compositor created, rather than a
        // named socket.
        std::unique_ptr<backend> d = connect_wayland(error, c.client_end());
        ASSERT_TRUE(d) << error;
        int width = 120, height = 80;
        window_traits traits;
        traits.frame = {0, 0, width, height};
        traits.title = "Warning";
        traits.fixed_size = true;
        d->create_window(window, traits);
        gdi::surface pixels = d->make_surface(window, width, height);
        d->show_window(window, true);
        gdi::surface expected(width, height, 0);
        // Without server-side decorations, the client area starts where layout_frame places it
        // inside the window's own frame.
        const POINT at = r.decorations ? POINT{0, 0}
                                       : POINT{wayland::layout_frame(width, height, 1).client.left,
                                               wayland::layout_frame(width, height, 1).client.top};

        // A whole first frame, then bands here and there, overlapping, each frame its own colour.
        draw(*d, c, pixels, expected, {0, 0, width, height}, 0x204060);
        // The bands overlap and reach the edges, and one is a single pixel. Band i is drawn in
        // 0x010203 times (i + 5), so band 0 is 0x050A0F and band 6 is 0x0B1621.
        const RECT bands[] = {{0, 0, width, 10}, {10, 5, 50, 40},       {0, 70, width, 80}, {100, 0, 120, 80},
                              {30, 30, 31, 31},  {0, 0, width, height}, {5, 60, 115, 75}};
        for (std::size_t i = 0; i < std::size(bands); ++i) {
            SCOPED_TRACE(i);
            draw(*d, c, pixels, expected, bands[i], 0x010203u * static_cast<gdi::pixel>(i + 5));
            expect_shown(c, expected, at);
        }
        // Frames in a burst, the program hearing nothing from the compositor meanwhile.
        {
            const int before = c.commits();
            // Sixteen frames are drawn without waiting, so the program cannot count on releases
            // between them. Frame i fills rows 20+i to 43 in 0x0F0F0F times (i + 1), so the last
            // is 0xF0F0F0.
            for (int i = 0; i < 16; ++i)
                draw_only(*d, pixels, expected, {0, 20 + i, width, 44}, 0x0F0F0Fu * static_cast<gdi::pixel>(i + 1));
            (void)d->poll_event();
            // This waits until all sixteen commits have carried a buffer before the final picture
            // is checked.
            wait_for(*d, c, before + 16);
            expect_shown(c, expected, at);
        }
        // A new size: a new surface, black, then drawn on as before.
        width = 90;
        height = 100;
        // The old surface is replaced by an empty one before the new one is made, so the two never
        // exist together.
        pixels = gdi::surface();
        pixels = d->make_surface(window, width, height);
        expected = gdi::surface(width, height, 0);
        draw(*d, c, pixels, expected, {20, 20, 40, 40}, 0xABCDEF);
        draw(*d, c, pixels, expected, {0, 90, width, height}, 0x123456);
        // The frame layout is taken again for the new size, because the client area's offset may
        // depend on it.
        const POINT at_new = r.decorations ? POINT{0, 0}
                                           : POINT{wayland::layout_frame(width, height, 1).client.left,
                                                   wayland::layout_frame(width, height, 1).client.top};
        expect_shown(c, expected, at_new);
        // Faults collected over the whole row cover every commit, including the burst and the
        // resize.
        EXPECT_EQ(c.faults(), std::vector<std::string>{});
        d->destroy_window(window);
        // The backend goes before the compositor leaves scope, so the compositor's destructor
        // finds the client already hung up.
        d.reset();
    }
}

} // namespace
