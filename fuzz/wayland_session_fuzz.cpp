// Fuzz target for the Wayland display as a whole, through libwayland-client, against a compositor
// the input plays. The compositor announces globals of the input's choosing at the versions it
// chooses, answers every sync, reads the program's requests to learn the objects it makes, and
// sends any event of any object it knows, at that object's version, with the input's values:
// configures of any size, scales, keymaps that are real, cut short or garbage, keys, pointer
// motion over the window's own frame, buffers released, globals removed, events for objects the
// program already let go of, and the connection's errors. The program meanwhile makes, shows,
// draws, retitles, hides and destroys its windows. Every event the backend hands on belongs to a
// window that exists, with a known virtual key, but for a new DPI, which is the display's and
// within reach; once the connection is lost it stays lost; and the sanitizers watch everything
// else.
//
// Input: a byte that chooses the globals, their versions, then a stream of steps, each a kind
// byte and the values its kind reads.
#include "fuzz/check.h"
#include "fuzz/compositor_input.h"
#include "platform/display/wayland/wayland_display.h"

#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <xdg-activation-v1-client-protocol.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace display;
using fuzz::reader;
using fuzz::us_keymap;

namespace {

// The globals a compositor may announce: the ones the backend binds, and one it does not know.
struct global_kind {
    const wl_interface* interface;
    std::uint32_t highest;
};
const std::array<global_kind, 10> globals{{{&wl_compositor_interface, 6},
                                           {&wl_shm_interface, 1},
                                           {&xdg_wm_base_interface, 5},
                                           {&zxdg_decoration_manager_v1_interface, 1},
                                           {&xdg_activation_v1_interface, 1},
                                           {&wl_seat_interface, 8},
                                           {&wl_output_interface, 4},
                                           {&wl_touch_interface, 1},
                                           {&wp_viewporter_interface, 1},
                                           {&wp_fractional_scale_manager_v1_interface, 1}}};

// The version an event or request first appeared in: the digits its signature starts with.
std::uint32_t since(const wl_message& m) {
    std::uint32_t v = 0;
    for (const char* p = m.signature; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<std::uint32_t>(*p - '0');
    return v == 0 ? 1 : v;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_bytes(std::vector<std::uint8_t>& out, const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + n);
    while (out.size() % 4 != 0) out.push_back(0);
}

int memfd_with(std::string_view content) {
    const int fd = memfd_create("compositor", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (!content.empty() && write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// The compositor's end of the connection.
class compositor {
public:
    explicit compositor(int fd) : fd_(fd) { objects_[1] = {&wl_display_interface, 1}; }
    ~compositor() {
        if (fd_ >= 0) close(fd_);
    }

    // Reads whatever the program has sent and learns the objects it made; syncs are answered, the
    // first after the registry was asked for with the globals the input chose.
    void read_requests(reader& in) {
        for (;;) {
            std::array<std::uint8_t, 4096> chunk;
            alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * 28)> control{};
            iovec io{chunk.data(), chunk.size()};
            msghdr msg{};
            msg.msg_iov = &io;
            msg.msg_iovlen = 1;
            msg.msg_control = control.data();
            msg.msg_controllen = control.size();
            const ssize_t got = recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
            if (got <= 0) break;
            // The program's descriptors (its buffers' memory) are of no use here.
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
                const std::size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < n; ++i) {
                    int passed;
                    std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
                    close(passed);
                }
            }
            pending_.insert(pending_.end(), chunk.begin(), chunk.begin() + got);
        }
        std::size_t at = 0;
        while (pending_.size() - at >= 8) {
            const std::uint32_t id = word(at), size = word(at + 4) >> 16, opcode = word(at + 4) & 0xffff;
            if (size < 8 || size % 4 != 0) {
                broken_ = true; // the program's own stream is never malformed
                break;
            }
            if (pending_.size() - at < size) break;
            request(id, opcode, at + 8, at + size, in);
            at += size;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    }

    // Any event of any object known, with the input's values.
    void any_event(reader& in) {
        if (objects_.empty()) return;
        auto it = objects_.begin();
        std::advance(it, in.byte() % objects_.size());
        const auto [id, object] = *it;
        if (object.interface->event_count == 0) return;
        const int opcode = in.byte() % object.interface->event_count;
        event_of(id, object, opcode, in);
    }

    // An event of an interface the input names by its place in the table, so that the fuzzer finds
    // the window's and the seat's events without first finding their objects.
    void event_for(const wl_interface& interface, reader& in) {
        std::vector<std::uint32_t> ids;
        for (const auto& [id, object] : objects_)
            if (object.interface == &interface) ids.push_back(id);
        if (ids.empty() || interface.event_count == 0) return;
        const std::uint32_t id = ids[in.byte() % ids.size()];
        event_of(id, objects_[id], in.byte() % interface.event_count, in);
    }

    // A global added or taken away while the program runs.
    void change_globals(reader& in) {
        if (registry_ == 0) return;
        if ((in.byte() & 1) != 0 || announced_.empty()) {
            announce(globals[in.byte() % globals.size()], in.byte());
        } else {
            auto it = announced_.begin();
            std::advance(it, in.byte() % announced_.size());
            std::vector<std::uint8_t> args;
            put32(args, *it);
            send(registry_, 1, args, {});
            announced_.erase(it);
        }
    }

    // The first sync after the registry: the globals, chosen by a byte and versioned by the input.
    void choose_globals(std::uint8_t which, reader versions) {
        choice_ = which;
        version_bytes_ = versions;
    }

    bool broken() const { return broken_; }
    int fd() const { return fd_; }
    void hang_up() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    struct object {
        const wl_interface* interface;
        std::uint32_t version;
    };

    std::uint32_t word(std::size_t at) const {
        std::uint32_t v;
        std::memcpy(&v, &pending_[at], 4);
        return v;
    }

    const wl_interface* bindable(std::string_view name) const {
        for (const global_kind& g : globals)
            if (name == g.interface->name) return g.interface;
        return nullptr;
    }

    void request(std::uint32_t id, std::uint32_t opcode, std::size_t at, std::size_t end, reader& in) {
        const auto found = objects_.find(id);
        if (found == objects_.end()) return; // made by a request this side did not follow
        const object target = found->second;
        if (opcode >= static_cast<std::uint32_t>(target.interface->method_count)) return;
        const wl_message& m = target.interface->methods[opcode];
        std::string_view last_string;
        std::uint32_t last_uint = 0;
        int arg = 0;
        for (const char* p = m.signature; *p != '\0' && at <= end; ++p) {
            const char c = *p;
            if ((c >= '0' && c <= '9') || c == '?') continue;
            const wl_interface* type = m.types[arg++];
            if (c == 'h') continue; // travels beside the bytes
            if (at + 4 > end) return;
            const std::uint32_t v = word(at);
            at += 4;
            if (c == 's' || c == 'a') {
                if (c == 's' && v > 0 && at + v <= end)
                    last_string = {reinterpret_cast<const char*>(&pending_[at]), v - 1};
                at += (static_cast<std::size_t>(v) + 3) / 4 * 4;
            } else if (c == 'u') {
                last_uint = v;
            } else if (c == 'n') {
                // wl_registry.bind names its interface and version before the new id.
                const wl_interface* made = type != nullptr ? type : bindable(last_string);
                const std::uint32_t version = type != nullptr ? target.version : last_uint;
                if (made != nullptr) objects_[v] = {made, version == 0 ? 1 : version};
                if (id == 1 && opcode == 1) {
                    registry_ = v;
                } else if (id == 1 && opcode == 0) {
                    if (!globals_sent_ && registry_ != 0) send_globals();
                    answer_sync(v, in);
                }
            }
        }
    }

    void send_globals() {
        globals_sent_ = true;
        const bool all = (choice_ & 0x80) == 0;
        for (std::size_t i = 0; i < globals.size(); ++i) {
            // Without the top bit the three the backend needs are always there.
            if (!all && (choice_ & (1u << i)) != 0) continue;
            if (all && i >= 3 && (choice_ & (1u << i)) != 0) continue;
            // The choice has a bit for eight: viewports and fractional scales come with decorations.
            if (i >= 8 && (choice_ & (1u << 3)) != 0) continue;
            announce(globals[i], version_bytes_.byte());
            if (globals[i].interface == &wl_output_interface && (choice_ & 0x40) != 0)
                announce(globals[i], version_bytes_.byte()); // a second output
        }
    }

    void announce(const global_kind& g, std::uint8_t version_byte) {
        const std::uint32_t name = next_name_++;
        // Mostly the highest version the table knows, sometimes any from 1 up.
        const std::uint32_t version = version_byte < 128 ? g.highest : 1 + version_byte % g.highest;
        std::vector<std::uint8_t> args;
        put32(args, name);
        const std::string_view interface = g.interface->name;
        put32(args, static_cast<std::uint32_t>(interface.size() + 1));
        std::string z(interface);
        put_bytes(args, z.c_str(), z.size() + 1);
        put32(args, version);
        send(registry_, 0, args, {});
        announced_.insert(name);
    }

    // Before the answer, a few events of the input's choosing, as a compositor tells new objects
    // about themselves during the program's round trips.
    void answer_sync(std::uint32_t callback, reader& in) {
        for (int n = in.byte() % 4; n > 0 && !in.empty(); --n) any_event(in);
        std::vector<std::uint8_t> args;
        put32(args, serial_++);
        send(callback, 0, args, {});
        args.clear();
        put32(args, callback);
        send(1, 1, args, {}); // wl_display.delete_id
    }

    void event_of(std::uint32_t id, const object& target, int opcode, reader& in) {
        const wl_message& m = target.interface->events[opcode];
        // A compositor sends only what the version it bound has.
        if (since(m) > target.version) return;
        std::vector<std::uint8_t> args;
        std::vector<int> fds;
        // The number after a file is its size (a keymap's): mostly the truth, sometimes not.
        std::optional<std::uint32_t> file_size;
        int arg = 0;
        for (const char* p = m.signature; *p != '\0'; ++p) {
            const char c = *p;
            if (c >= '0' && c <= '9') continue;
            const bool nullable = c == '?';
            const char kind = nullable ? *++p : c;
            const wl_interface* type = m.types[arg++];
            switch (kind) {
            case 'i':
            case 'u':
            case 'f':
                put32(args, file_size && (in.byte() & 1) == 0 ? *file_size : in.value());
                file_size.reset();
                break;
            case 's': {
                std::string text;
                if (target.interface == &wl_registry_interface)
                    text = globals[in.byte() % globals.size()].interface->name;
                else
                    for (int n = in.byte() % 40; n > 0 && !in.empty(); --n)
                        text += static_cast<char>(1 + in.byte() % 255);
                if (nullable && text.empty()) {
                    put32(args, 0);
                } else {
                    put32(args, static_cast<std::uint32_t>(text.size() + 1));
                    put_bytes(args, text.c_str(), text.size() + 1);
                }
                break;
            }
            case 'o': put32(args, object_argument(type, nullable, in)); break;
            case 'n': {
                const std::uint32_t made = next_server_id_++;
                if (type != nullptr) objects_[made] = {type, target.version};
                put32(args, made);
                break;
            }
            case 'a': {
                // Arrays a compositor sends are of 32-bit values (keys held, toplevel states).
                std::vector<std::uint32_t> values(in.byte() % 12);
                for (auto& v : values) v = in.value();
                put32(args, static_cast<std::uint32_t>(values.size() * 4));
                put_bytes(args, values.data(), values.size() * 4);
                break;
            }
            case 'h': {
                std::string content;
                const std::uint8_t how = in.byte();
                if (how % 3 == 0 && keymaps_++ < 2) content = us_keymap() + '\0';
                else if (how % 3 == 1 && keymaps_++ < 2) content = us_keymap().substr(0, in.u32() % us_keymap().size());
                else
                    for (int n = in.byte(); n > 0 && !in.empty(); --n) content += static_cast<char>(in.byte());
                const int fd = memfd_with(content);
                if (fd < 0) return;
                fds.push_back(fd);
                file_size = static_cast<std::uint32_t>(content.size());
                break;
            }
            default: break;
            }
        }
        send(id, static_cast<std::uint32_t>(opcode), args, fds);
        for (int fd : fds) close(fd);
    }

    // An object for an event to name: one of the type it must be, mostly; sometimes none, one
    // of another type or one never made, which ends the connection as a protocol error.
    std::uint32_t object_argument(const wl_interface* type, bool nullable, reader& in) {
        const std::uint8_t how = in.byte();
        if (how < 8) return nullable || how < 2 ? 0 : in.u32();
        std::vector<std::uint32_t> ids;
        for (const auto& [id, o] : objects_)
            if (type == nullptr || o.interface == type) ids.push_back(id);
        return ids.empty() ? 0 : ids[how % ids.size()];
    }

    void send(std::uint32_t id, std::uint32_t opcode, const std::vector<std::uint8_t>& args,
              const std::vector<int>& fds) {
        if (fd_ < 0) return;
        std::vector<std::uint8_t> message;
        put32(message, id);
        put32(message, static_cast<std::uint32_t>(8 + args.size()) << 16 | opcode);
        message.insert(message.end(), args.begin(), args.end());
        iovec io{message.data(), message.size()};
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * 4)> control{};
        if (!fds.empty()) {
            msg.msg_control = control.data();
            msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        // A program that stopped reading is one the compositor gives up on.
        if (sendmsg(fd_, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) hang_up();
    }

    int fd_;
    std::map<std::uint32_t, object> objects_;
    std::vector<std::uint8_t> pending_;
    std::set<std::uint32_t> announced_;
    std::uint32_t registry_ = 0;
    std::uint32_t next_name_ = 1;
    std::uint32_t next_server_id_ = 0xff000000u;
    std::uint32_t serial_ = 1;
    std::uint8_t choice_ = 0;
    reader version_bytes_{nullptr, 0};
    bool globals_sent_ = false;
    bool broken_ = false;
    int keymaps_ = 0;
};

// The program's windows, and the events it may be handed for them.
struct program {
    std::unique_ptr<backend> display;
    std::set<window_id> windows;
    // The surfaces the display made for windows, drawn in where they are.
    std::map<window_id, gdi::surface> surfaces;
    window_id next = 1;
    bool lost = false;

    // As the program's loop does: handles what came until nothing is left. A look that finds
    // nothing is made twice, because what the compositor's events made the program say leaves
    // only with the next look, as it would when the program goes to sleep.
    void take_events() {
        for (int n = 0, quiet = 0; n < 256 && quiet < 2; ++n) {
            const std::optional<event> e = display->poll_event();
            if (!e) {
                ++quiet;
                continue;
            }
            quiet = 0;
            if (e->kind == event::type::connection_lost) {
                lost = true;
                FUZZ_CHECK(display->lost());
                continue;
            }
            FUZZ_CHECK(!lost);
            // A new DPI is the display's, for no window in particular, and one the platform can draw at.
            if (e->kind == event::type::dpi_changed) {
                FUZZ_CHECK(e->window == 0 && e->dpi >= 96 && e->dpi <= 768);
                continue;
            }
            FUZZ_CHECK(windows.contains(e->window));
            if (e->kind == event::type::key_down || e->kind == event::type::key_up)
                FUZZ_CHECK(e->virtual_key != 0 && e->virtual_key < 256);
            if (e->kind == event::type::destroyed) windows.erase(e->window);
        }
    }

    void act(reader& in) {
        const window_id w = windows.empty() ? 0 : *std::next(windows.begin(), in.byte() % windows.size());
        switch (in.byte() % 8) {
        case 0:
            if (windows.size() < 3) {
                window_traits t;
                const LONG width = 1 + in.byte() * 3, height = 1 + in.byte() * 2;
                t.frame = {100, 100, 100 + width, 100 + height};
                t.title = (in.byte() & 1) != 0 ? "Warning" : "Ünïcödé title";
                t.dialog = (in.byte() & 1) != 0;
                t.fixed_size = (in.byte() & 1) != 0;
                display->create_window(next, t);
                windows.insert(next++);
            }
            break;
        case 1:
            if (w != 0) display->show_window(w, (in.byte() & 3) != 0);
            break;
        case 2:
            if (w != 0) {
                // The window manager draws at the size it asked for; the backend copes with any.
                const int width = 1 + in.byte() * 2, height = 1 + in.byte();
                const gdi::pixel colour = in.u32();
                const int left = in.byte() % width, top = in.byte() % height;
                const RECT r{left, top, left + 1 + in.byte(), top + 1 + in.byte()};
                if ((in.byte() & 1) != 0) {
                    display->present(w, gdi::surface(width, height, colour), gdi::region(r));
                    break;
                }
                // In the surface the display made, as the window manager draws: begun, then presented.
                gdi::surface& pixels = surfaces[w];
                if (pixels.width() != width || pixels.height() != height) {
                    pixels = gdi::surface();
                    pixels = display->make_surface(w, width, height);
                }
                display->begin_drawing(w, pixels);
                FUZZ_CHECK(pixels.width() == width && pixels.height() == height);
                for (LONG y = r.top; y < std::min<LONG>(r.bottom, height); ++y)
                    for (LONG x = r.left; x < std::min<LONG>(r.right, width); ++x) pixels.row(y)[x] = colour;
                display->present(w, pixels, gdi::region(r));
            }
            break;
        case 3:
            if (w != 0) display->set_title(w, (in.byte() & 1) != 0 ? "" : std::string(in.byte(), 'x'));
            break;
        case 4:
            if (w != 0) display->set_cursor(w, (in.byte() & 1) != 0 ? cursor_shape::hand : cursor_shape::arrow);
            break;
        case 5:
            if (w != 0) {
                const LONG width = static_cast<LONG>(in.value() % 70000),
                           height = static_cast<LONG>(in.value() % 70000);
                display->move_window(w, RECT{0, 0, width, height});
            }
            break;
        case 6:
            if (w != 0) {
                display->destroy_window(w);
                windows.erase(w);
                // The window manager lets go of the surface after the display forgot the window.
                if ((in.byte() & 1) != 0) surfaces.erase(w);
            }
            break;
        default:
            // The first wait: what the program put off until its first frame is done now.
            (void)display->wait_event(display->now());
            break;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The cursor theme is looked for, and not found: the backend's fallback is what is fuzzed,
    // not the theme files on this machine.
    setenv("XCURSOR_PATH", "/nonexistent", 1);
    setenv("XCURSOR_THEME", "none", 1);
    unsetenv("XDG_ACTIVATION_TOKEN");
    // libwayland's complaints about what the compositor sends are the point, not news.
    wl_log_set_handler_client([](const char*, va_list) {});
    (void)us_keymap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reader in{data, size};
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    compositor server(ends[0]);
    // The globals' versions are read from the 16 bytes after the choice, the steps after them.
    const std::uint8_t choice = in.byte();
    const reader versions{in.data, std::min<std::size_t>(in.left, 16)};
    server.choose_globals(choice, versions);
    in.data += versions.left;
    in.left -= versions.left;

    // libwayland-client takes a connected socket from WAYLAND_SOCKET and forgets the variable.
    setenv("WAYLAND_SOCKET", std::to_string(ends[1]).c_str(), 1);
    setenv("WAYLAND_DISPLAY", "fuzz", 1);
    program p;
    {
        // The backend's start waits for the compositor's answers: it plays its part meanwhile.
        std::atomic<bool> started{false};
        std::thread answering([&] {
            while (!started) {
                pollfd ready{server.fd(), POLLIN, 0};
                if (poll(&ready, 1, 5) > 0) server.read_requests(in);
                if ((ready.revents & (POLLHUP | POLLERR)) != 0) break;
            }
        });
        std::string error;
        p.display = connect_wayland(error);
        started = true;
        answering.join();
    }
    unsetenv("WAYLAND_SOCKET");
    if (!p.display) return 0;

    while (!in.empty() && !p.lost) {
        switch (in.byte() % 6) {
        case 0: p.act(in); break;
        case 1: server.any_event(in); break;
        case 2: {
            static constexpr std::array<const wl_interface*, 8> busy{
                &xdg_surface_interface, &xdg_toplevel_interface, &wl_pointer_interface, &wl_keyboard_interface,
                &wl_buffer_interface,   &wl_output_interface,    &wl_seat_interface,    &wl_callback_interface};
            server.event_for(*busy[in.byte() % busy.size()], in);
            break;
        }
        case 3: server.change_globals(in); break;
        case 4: server.hang_up(); break;
        default: break;
        }
        // The program's requests leave when it next reads its events; then the compositor reads them.
        p.take_events();
        server.read_requests(in);
        FUZZ_CHECK(!server.broken());
    }
    // The backend's goodbye is a round trip nobody answers once the compositor has gone.
    server.hang_up();
    p.display.reset();
    return 0;
}
