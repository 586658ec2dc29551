// The floor the notice's start on Wayland is measured against: the least a client can do to show
// a window like the notice's, with no toolkit and nothing drawn. It connects, makes an
// xdg_toplevel titled "Warning" of 450 x 284, waits for the first configure, fills one wl_shm
// buffer with a single colour, commits it once, and waits until the compositor closes it.
#include <xdg-shell-client-protocol.h>

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Both the window and its single buffer use this fixed size. At 4 bytes a pixel the stride is 1800
// bytes and the buffer is 1800 * 284 = 511,200 bytes.
constexpr int width = 450, height = 284;

// Shared by every listener through its user-data pointer. The registry fills in the three globals,
// configured makes the buffer go out only once, and closed ends the main loop.
struct client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
    bool closed = false;
};

// Binds only the three globals the client needs, at versions 4, 1 and 1, and ignores every other
// interface.
void on_global(void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& c = *static_cast<client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        c.compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        c.shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        c.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener registry_events{on_global, on_global_remove};

// The compositor pings to check that the client is alive, so each ping gets its pong.
void on_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener wm_base_events{on_ping};

// Every configure must be acked. Only the first one attaches the buffer and commits, and later
// ones change nothing because the size is fixed.
void on_surface_configure(void* data, xdg_surface* xdg, std::uint32_t serial) {
    auto& c = *static_cast<client*>(data);
    xdg_surface_ack_configure(xdg, serial);
    if (c.configured) return;
    c.configured = true;
    wl_surface_attach(c.surface, c.buffer, 0, 0);
    wl_surface_damage_buffer(c.surface, 0, 0, width, height);
    wl_surface_commit(c.surface);
}
constexpr xdg_surface_listener surface_events{on_surface_configure};

// The toplevel's size hints, bounds and capabilities are ignored because min and max size pin the
// window at 450 x 284.
void on_configure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void on_close(void* data, xdg_toplevel*) { static_cast<client*>(data)->closed = true; }
void on_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void on_capabilities(void*, xdg_toplevel*, wl_array*) {}
constexpr xdg_toplevel_listener toplevel_events{on_configure, on_close, on_bounds, on_capabilities};

// Makes an anonymous memfd of one frame's size, maps it and fills every pixel with one colour. It
// then wraps the memory in a wl_shm pool and buffer. Destroying the pool straight away is allowed
// because the buffer keeps the memory.
wl_buffer* make_buffer(wl_shm* shm) {
    const int stride = width * 4, bytes = stride * height;
    const int fd = memfd_create("bare-client", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, bytes) != 0) return nullptr;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return nullptr;
    auto* pixels = static_cast<std::uint32_t*>(memory);
    for (int i = 0; i < width * height; ++i) pixels[i] = 0x00000080;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, bytes);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace

int main() {
    wl_display* d = wl_display_connect(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "bare-wayland-client: no compositor\n");
        return 1;
    }
    client c;
    wl_registry* r = wl_display_get_registry(d);
    wl_registry_add_listener(r, &registry_events, &c);
    // The roundtrip returns only after the compositor has announced every global, so the check
    // below sees the complete set.
    wl_display_roundtrip(d);
    if (c.compositor == nullptr || c.shm == nullptr || c.wm_base == nullptr) return 1;
    xdg_wm_base_add_listener(c.wm_base, &wm_base_events, &c);
    c.surface = wl_compositor_create_surface(c.compositor);
    xdg_surface* xdg = xdg_wm_base_get_xdg_surface(c.wm_base, c.surface);
    xdg_surface_add_listener(xdg, &surface_events, &c);
    xdg_toplevel* top = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(top, &toplevel_events, &c);
    xdg_toplevel_set_title(top, "Warning");
    xdg_toplevel_set_app_id(top, "bare-wayland-client");
    xdg_toplevel_set_min_size(top, width, height);
    xdg_toplevel_set_max_size(top, width, height);
    c.buffer = make_buffer(c.shm);
    // This first commit has no buffer attached. It asks for the initial configure, and an xdg
    // surface may not attach a buffer before acking that configure.
    wl_surface_commit(c.surface);
    // Each dispatch blocks until events arrive and runs their listeners. The loop ends when the
    // compositor closes the window or the connection fails.
    while (!c.closed && wl_display_dispatch(d) >= 0) {
    }
    wl_display_disconnect(d);
    return 0;
}
