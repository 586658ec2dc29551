// x11-probe: the end-to-end tests' and the startup benchmark's hands and eyes on one X display.
// It watches the root for new windows (with Damage on each, to see them drawn), reads their
// properties and pixels, and acts as a user or a window manager would: keys and clicks through
// XTEST, close requests, covering windows, iconifying. Everything waits on X events with a
// deadline; nothing polls.
//
// Commands come one per line on stdin; each gets one JSON line on stdout. It prints
// {"ready": true} once it watches the root, so that a program started after that cannot map a
// window it misses.
#include <png.h>
#include <poll.h>
#include <time.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using reply = std::unique_ptr<T, free_deleter>;

double monotonic_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

struct tracked {
    bool top = false; // created as a child of the root
    bool override_redirect = false;
    bool mapped = false;
    double map_time = 0;
    xcb_damage_damage_t damage = 0;
    int damage_count = 0;
    double first_damage = 0;
    double last_damage = 0;
};

class probe {
public:
    probe() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_) != 0) {
            std::fprintf(stderr, "x11-probe: cannot open the display\n");
            std::exit(2);
        }
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
        damage_event_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root(), XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        keysyms_ = xcb_key_symbols_alloc(c_);
    }
    ~probe() {
        xcb_key_symbols_free(keysyms_);
        xcb_disconnect(c_);
    }

    std::string run(const std::string& line);

private:
    xcb_window_t root() const { return screen_->root; }
    xcb_atom_t atom(const std::string& name) {
        reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
        return r ? r->atom : XCB_NONE;
    }
    std::string atom_name(xcb_atom_t a) {
        reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr));
        if (!r) return "?";
        return std::string(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
    }
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    void track(xcb_window_t w, bool top, bool override_redirect) {
        tracked& t = windows_[w];
        t.top = top;
        t.override_redirect = override_redirect;
        const std::uint32_t mask =
            XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
        t.damage = xcb_generate_id(c_);
        xcb_damage_create(c_, t.damage, w, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        // It may have been mapped before we looked.
        reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
        if (a && a->map_state != XCB_MAP_STATE_UNMAPPED && !t.mapped) {
            t.mapped = true;
            t.map_time = monotonic_now();
        }
    }

    void handle(const xcb_generic_event_t* e) {
        const double now = monotonic_now();
        const std::uint8_t type = e->response_type & 0x7F;
        if (type == damage_event_) {
            const auto* d = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
            if (auto it = windows_.find(d->drawable); it != windows_.end()) {
                if (it->second.damage_count++ == 0) it->second.first_damage = now;
                it->second.last_damage = now;
            }
            xcb_damage_subtract(c_, d->damage, XCB_NONE, XCB_NONE);
            ++damage_events_;
            return;
        }
        switch (type) {
        case XCB_CREATE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_create_notify_event_t*>(e);
            if (c->parent == root()) track(c->window, true, c->override_redirect != 0);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            if (auto it = windows_.find(m->window); it != windows_.end() && !it->second.mapped) {
                it->second.mapped = true;
                it->second.map_time = now;
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* u = reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
            if (auto it = windows_.find(u->window); it != windows_.end()) it->second.mapped = false;
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if (m->window == root() && m->type == awaited_ping_[0] && m->data.data32[0] == awaited_ping_[1] &&
                m->data.data32[1] == awaited_ping_[2] && m->data.data32[2] == awaited_ping_[3])
                pong_ = true;
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
            windows_.erase(d->window);
            break;
        }
        default: break;
        }
    }

    // Handles events until `done` holds or `timeout` seconds pass.
    bool wait_until(double timeout, const std::function<bool()>& done) {
        const double deadline = monotonic_now() + timeout;
        for (;;) {
            xcb_flush(c_);
            while (reply<xcb_generic_event_t> e{xcb_poll_for_event(c_)}) handle(e.get());
            if (xcb_connection_has_error(c_) != 0) return false;
            if (done()) return true;
            const double left = deadline - monotonic_now();
            if (left <= 0) return false;
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left * 1000) + 1);
        }
    }

    std::optional<std::uint32_t> cardinal(xcb_window_t w, const char* name) {
        reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
        if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    }

    std::string geometry_json(xcb_window_t w) {
        reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        reply<xcb_translate_coordinates_reply_t> t(
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr));
        if (!g || !t) return R"({"error": "no such window"})";
        const tracked& tw = windows_[w];
        std::ostringstream o;
        o << "{\"window\": " << w << ", \"x\": " << t->dst_x << ", \"y\": " << t->dst_y << ", \"width\": " << g->width
          << ", \"height\": " << g->height << ", \"depth\": " << int(g->depth) << ", \"map_time\": " << std::fixed
          << tw.map_time << ", \"first_damage\": " << tw.first_damage << ", \"last_damage\": " << tw.last_damage
          << ", \"damage_count\": " << tw.damage_count << "}";
        return o.str();
    }

    std::string cmd_window(std::istringstream& args);
    std::string cmd_props(std::istringstream& args);
    std::string cmd_focus(std::istringstream& args);
    std::string cmd_frame(std::istringstream& args);
    std::string cmd_key(std::istringstream& args);
    std::string cmd_click(std::istringstream& args);
    std::string cmd_flood(std::istringstream& args);
    std::string cmd_remap(std::istringstream& args);
    std::string cmd_ping_flood(std::istringstream& args);
    std::string cmd_root_colour(std::istringstream& args);
    std::string cmd_wait_without(std::istringstream& args);
    std::string cmd_wait_placed(std::istringstream& args);
    std::string cmd_close(std::istringstream& args);
    std::string cmd_cover(std::istringstream& args);
    std::string cmd_delete(std::istringstream& args);
    std::string cmd_ping(std::istringstream& args);
    std::string cmd_iconify(std::istringstream& args);
    std::string cmd_activate(std::istringstream& args);
    std::string cmd_wait_map(std::istringstream& args, bool mapped);
    std::string cmd_screenshot(std::istringstream& args);
    std::string cmd_wait_wm(std::istringstream& args);
    std::string cmd_settle(std::istringstream& args);
    std::string cmd_wait_active(std::istringstream& args);
    std::string cmd_wait_listed(std::istringstream& args);
    std::string cmd_set_root(std::istringstream& args);

    // The window's pixels as 0xRRGGBB, whatever the visual.
    std::optional<std::vector<std::uint32_t>> pixels(xcb_window_t w, int& width, int& height);
    void client_message(xcb_window_t about, const char* type, std::uint32_t d0, std::uint32_t d1 = 0,
                        std::uint32_t d2 = 0) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = about;
        m.type = atom(type);
        m.data.data32[0] = d0;
        m.data.data32[1] = d1;
        m.data.data32[2] = d2;
        xcb_send_event(c_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&m));
        sync();
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    std::uint8_t damage_event_;
    xcb_key_symbols_t* keysyms_;
    std::map<xcb_window_t, tracked> windows_;
    long damage_events_ = 0;
    std::array<std::uint32_t, 4> awaited_ping_{}; // type, protocol, timestamp, window
    bool pong_ = false;
};

// window PID|any TIMEOUT: the first mapped top-level window of that process (or of anyone).
std::string probe::cmd_window(std::istringstream& args) {
    std::string who;
    double timeout = 5;
    args >> who >> timeout;
    const bool any = who == "any";
    const std::uint32_t pid = any ? 0 : static_cast<std::uint32_t>(std::stoul(who));
    xcb_window_t found = XCB_NONE;
    const bool ok = wait_until(timeout, [&] {
        for (auto& [w, t] : windows_) {
            if (!t.mapped || !t.top || t.override_redirect) continue;
            if (any || cardinal(w, "_NET_WM_PID") == pid) {
                found = w;
                return true;
            }
        }
        return false;
    });
    if (!ok) return R"({"error": "no window was mapped in time"})";
    return geometry_json(found);
}

// props WINDOW|root: every property, decoded by its type.
std::string probe::cmd_props(std::istringstream& args) {
    std::string which;
    args >> which;
    const xcb_window_t w = which == "root" ? root() : static_cast<xcb_window_t>(std::stoul(which));
    reply<xcb_list_properties_reply_t> list(xcb_list_properties_reply(c_, xcb_list_properties(c_, w), nullptr));
    if (!list) return R"({"error": "no such window"})";
    const xcb_atom_t* names = xcb_list_properties_atoms(list.get());
    const int count = xcb_list_properties_atoms_length(list.get());
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    std::ostringstream o;
    o << "{";
    for (int i = 0; i < count; ++i) {
        reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, names[i], XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr));
        if (!r) continue;
        if (i > 0) o << ", ";
        o << quoted(atom_name(names[i])) << ": ";
        const int length = xcb_get_property_value_length(r.get());
        const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(r.get()));
        if (r->format == 8 && (r->type == XCB_ATOM_STRING || r->type == utf8)) {
            // Lists of strings are NUL-separated (WM_CLASS).
            std::vector<std::string> parts(1);
            for (int k = 0; k < length; ++k) {
                if (data[k] == 0) parts.emplace_back();
                else parts.back() += static_cast<char>(data[k]);
            }
            if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
            if (parts.size() == 1) {
                // Latin-1 strings are passed on as bytes; JSON wants text, so widen to UTF-8.
                std::string text;
                for (unsigned char ch : parts[0]) {
                    if (r->type == XCB_ATOM_STRING && ch >= 0x80) {
                        text += static_cast<char>(0xC0 | (ch >> 6));
                        text += static_cast<char>(0x80 | (ch & 0x3F));
                    } else text += static_cast<char>(ch);
                }
                o << quoted(text);
            } else {
                o << "[";
                for (std::size_t k = 0; k < parts.size(); ++k) o << (k ? ", " : "") << quoted(parts[k]);
                o << "]";
            }
        } else if (r->format == 32 && r->type == XCB_ATOM_ATOM) {
            o << "[";
            for (int k = 0; k < length / 4; ++k)
                o << (k ? ", " : "") << quoted(atom_name(reinterpret_cast<const std::uint32_t*>(data)[k]));
            o << "]";
        } else if (r->format == 32) {
            o << "[";
            for (int k = 0; k < length / 4; ++k)
                o << (k ? ", " : "") << static_cast<std::int64_t>(reinterpret_cast<const std::uint32_t*>(data)[k]);
            o << "]";
        } else {
            o << quoted("(format " + std::to_string(r->format) + ")");
        }
    }
    o << "}";
    return o.str();
}

// focus WINDOW TIMEOUT: waits until the window has the keyboard.
std::string probe::cmd_focus(std::istringstream& args) {
    xcb_window_t w = 0;
    double timeout = 5;
    args >> w >> timeout;
    const bool ok = wait_until(timeout, [&] {
        reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        return f && f->focus == w;
    });
    return ok ? R"({"focused": true})" : R"({"focused": false})";
}

std::optional<std::vector<std::uint32_t>> probe::pixels(xcb_window_t w, int& width, int& height) {
    reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
    if (!g) return std::nullopt;
    width = g->width;
    height = g->height;
    reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, g->width, g->height, ~0u), nullptr));
    if (!img) return std::nullopt;
    const xcb_visualtype_t* visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem > 0; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == img->visual) visual = v.data;
    if (visual == nullptr) return std::nullopt;
    int bpp = 0, pad = 32;
    for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c_)); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == img->depth) bpp = f.data->bits_per_pixel, pad = f.data->scanline_pad;
    const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + pad - 1) / pad) * pad / 8;
    const std::uint8_t* data = xcb_get_image_data(img.get());
    const bool lsb = xcb_get_setup(c_)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    auto channel = [](std::uint32_t v, std::uint32_t mask) {
        const int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
        const std::uint32_t c = (v & mask) >> shift;
        // Narrow channels are widened to 8 bits over the whole range, as a display shows them.
        if (bits >= 8) return c >> (bits - 8);
        const std::uint32_t top = (1u << bits) - 1;
        return (c * 255 + top / 2) / top;
    };
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = data + y * stride + x * (bpp / 8);
            std::uint32_t v = 0;
            for (int b = 0; b < bpp / 8; ++b) v |= static_cast<std::uint32_t>(p[lsb ? b : bpp / 8 - 1 - b]) << (8 * b);
            out[static_cast<std::size_t>(y) * width + x] = channel(v, visual->red_mask) << 16 |
                                                           channel(v, visual->green_mask) << 8 |
                                                           channel(v, visual->blue_mask);
        }
    return out;
}

bool read_png(const std::string& path, std::vector<std::uint32_t>& out, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> buffer(PNG_IMAGE_SIZE(image) / 4);
    if (png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr) == 0) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    out.resize(buffer.size());
    for (std::size_t i = 0; i < buffer.size(); ++i) out[i] = buffer[i] & 0xFFFFFF; // BGRA bytes: 0xAARRGGBB
    return true;
}

bool write_png(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> opaque(pixels);
    for (auto& p : opaque) p |= 0xFF000000u;
    return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

// frame WINDOW PNG TIMEOUT [TOLERANCE]: waits until the window shows the image (each channel
// within TOLERANCE); on failure names the first differing pixel and writes what it saw next to
// the expected image as PNG.actual.png.
std::string probe::cmd_frame(std::istringstream& args) {
    xcb_window_t w = 0;
    std::string path;
    double timeout = 5;
    int tolerance = 0;
    args >> w >> path >> timeout >> tolerance;
    std::vector<std::uint32_t> expected;
    int ew = 0, eh = 0;
    if (!read_png(path, expected, ew, eh)) return R"({"error": "cannot read the expected image"})";
    std::vector<std::uint32_t> seen;
    int sw = 0, sh = 0;
    std::string difference = "\"no image\"";
    long damage_seen = -1;
    const bool ok = wait_until(timeout, [&] {
        if (damage_seen == damage_events_) return false; // nothing new was drawn
        damage_seen = damage_events_;
        auto p = pixels(w, sw, sh);
        if (!p) return false;
        seen = std::move(*p);
        if (sw != ew || sh != eh) {
            difference = quoted("size " + std::to_string(sw) + "x" + std::to_string(sh) + ", expected " +
                                std::to_string(ew) + "x" + std::to_string(eh));
            return false;
        }
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const std::uint32_t a = seen[i], b = expected[i];
            for (int shift : {0, 8, 16}) {
                const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                if (d > tolerance || -d > tolerance) {
                    char buf[128];
                    std::snprintf(buf, sizeof buf, "\"pixel (%zu, %zu) is #%06x, expected #%06x\"", i % sw, i / sw, a,
                                  b);
                    difference = buf;
                    return false;
                }
            }
        }
        return true;
    });
    if (ok) return R"({"match": true})";
    if (!seen.empty()) write_png(path + ".actual.png", seen, sw, sh);
    return "{\"match\": false, \"difference\": " + difference + "}";
}

// key KEYS: presses and releases keys as XTEST; KEYS is like "Return", "alt+n", "alt+F4".
std::string probe::cmd_key(std::istringstream& args) {
    std::string keys;
    args >> keys;
    std::vector<xcb_keycode_t> codes;
    std::stringstream parts(keys);
    for (std::string part; std::getline(parts, part, '+');) {
        const std::string name = part == "alt"     ? "Alt_L"
                                 : part == "ctrl"  ? "Control_L"
                                 : part == "shift" ? "Shift_L"
                                                   : part;
        const xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (sym == XKB_KEY_NoSymbol) return "{\"error\": " + quoted("unknown key " + part) + "}";
        std::unique_ptr<xcb_keycode_t, free_deleter> code(xcb_key_symbols_get_keycode(keysyms_, sym));
        if (!code || *code == XCB_NO_SYMBOL) return "{\"error\": " + quoted("no key types " + part) + "}";
        codes.push_back(*code);
    }
    for (xcb_keycode_t k : codes) xcb_test_fake_input(c_, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
    return R"({"sent": true})";
}

// flood WINDOW N: N pointer moves over the window, each with a press and release of a key that
// types a letter no control of a dialog answers to, sent as fast as the server takes them.
std::string probe::cmd_flood(std::istringstream& args) {
    xcb_window_t w = 0;
    int count = 0;
    args >> w >> count;
    reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
    reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr));
    if (!g || !t || g->width == 0 || g->height == 0) return R"({"error": "no such window"})";
    std::unique_ptr<xcb_keycode_t, free_deleter> key(xcb_key_symbols_get_keycode(keysyms_, XKB_KEY_q));
    if (!key || *key == XCB_NO_SYMBOL) return R"({"error": "no key types q"})";
    for (int i = 0; i < count; ++i) {
        const auto x = static_cast<std::int16_t>(t->dst_x + (i * 37) % g->width);
        const auto y = static_cast<std::int16_t>(t->dst_y + (i * 53) % g->height);
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), x, y, 0);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, *key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, *key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    sync();
    return R"({"sent": true})";
}

// click WINDOW X Y: the left button at (X, Y) of the window.
std::string probe::cmd_click(std::istringstream& args) {
    xcb_window_t w = 0;
    int x = 0, y = 0;
    args >> w >> x >> y;
    reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, w, root(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
        nullptr));
    if (!t) return R"({"error": "no such window"})";
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), t->dst_x, t->dst_y, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
    return R"({"sent": true})";
}

// close WINDOW: asks the window manager to close it, as a pager or taskbar does.
std::string probe::cmd_close(std::istringstream& args) {
    xcb_window_t w = 0;
    args >> w;
    client_message(w, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
    return R"({"sent": true})";
}

// delete WINDOW: what a window manager sends when the user closes the window (WM_DELETE_WINDOW).
std::string probe::cmd_delete(std::istringstream& args) {
    xcb_window_t w = 0;
    args >> w;
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.type = atom("WM_PROTOCOLS");
    m.data.data32[0] = atom("WM_DELETE_WINDOW");
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    sync();
    return R"({"sent": true})";
}

// ping WINDOW TIMEOUT: sends _NET_WM_PING as a window manager does and waits for the answer,
// which comes back to the root.
// remap COUNT: changes the key map COUNT times, as fast as the server takes it, as a layout switcher
// gone wrong would: the lowest key code, which no keyboard has, types F13 and F14 in turn. Every
// client hears of each change.
std::string probe::cmd_remap(std::istringstream& args) {
    int count = 0;
    args >> count;
    const xcb_keycode_t code = xcb_get_setup(c_)->min_keycode;
    const double start = monotonic_now();
    for (int i = 0; i < count; ++i) {
        const xcb_keysym_t sym = i % 2 == 0 ? XKB_KEY_F13 : XKB_KEY_F14;
        xcb_change_keyboard_mapping(c_, 1, code, 1, &sym);
    }
    const xcb_keysym_t none = XCB_NO_SYMBOL;
    xcb_change_keyboard_mapping(c_, 1, code, 1, &none);
    sync();
    return "{\"seconds\": " + std::to_string(monotonic_now() - start) + "}";
}

// ping-flood WINDOW COUNT: sends COUNT _NET_WM_PING messages, each with a time of its own, as
// fast as the server takes them, then waits until the window has answered the last one.
std::string probe::cmd_ping_flood(std::istringstream& args) {
    xcb_window_t w = 0;
    std::uint32_t count = 0;
    double timeout = 60;
    args >> w >> count >> timeout;
    const xcb_atom_t protocols = atom("WM_PROTOCOLS"), ping = atom("_NET_WM_PING");
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.type = protocols;
    m.data.data32[0] = ping;
    m.data.data32[2] = w;
    for (std::uint32_t i = 1; i <= count; ++i) {
        m.data.data32[1] = i;
        xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    }
    pong_ = false;
    awaited_ping_ = {protocols, ping, count, w};
    const double start = monotonic_now();
    const bool ok = wait_until(timeout, [&] { return pong_; });
    return std::string("{\"answered\": ") + (ok ? "true" : "false") +
           ", \"seconds\": " + std::to_string(monotonic_now() - start) + "}";
}

// root-colour RRGGBB: the root's background becomes that colour (a 24-bit screen's pixel), so
// that what shows through an unpainted window can be told from anything a program draws.
std::string probe::cmd_root_colour(std::istringstream& args) {
    std::uint32_t colour = 0;
    args >> std::hex >> colour >> std::dec;
    xcb_change_window_attributes(c_, root(), XCB_CW_BACK_PIXEL, &colour);
    xcb_clear_area(c_, 0, root(), 0, 0, 0, 0);
    sync();
    return R"({"set": true})";
}

// wait-placed WINDOW TIMEOUT X Y WIDTH HEIGHT: waits until the window is anywhere else than there
// (its place on the root, its size), as a window manager moves or sizes it; answers its geometry.
std::string probe::cmd_wait_placed(std::istringstream& args) {
    xcb_window_t w = 0;
    double timeout = 5;
    int x = 0, y = 0, width = 0, height = 0;
    args >> w >> timeout >> x >> y >> width >> height;
    wait_until(timeout, [&] {
        reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        reply<xcb_translate_coordinates_reply_t> t(
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr));
        return !g || !t || t->dst_x != x || t->dst_y != y || g->width != width || g->height != height;
    });
    return geometry_json(w);
}

// wait-without WINDOW RRGGBB TIMEOUT: waits until no pixel of the window has that colour; answers
// with how many still had it at the end.
std::string probe::cmd_wait_without(std::istringstream& args) {
    xcb_window_t w = 0;
    std::uint32_t colour = 0;
    double timeout = 5;
    args >> w >> std::hex >> colour >> std::dec >> timeout;
    long count = -1;
    const bool ok = wait_until(timeout, [&] {
        int width = 0, height = 0;
        const auto p = pixels(w, width, height);
        count = p ? std::count(p->begin(), p->end(), colour) : -1;
        return count == 0;
    });
    return std::string("{\"ok\": ") + (ok ? "true" : "false") + ", \"pixels\": " + std::to_string(count) + "}";
}

std::string probe::cmd_ping(std::istringstream& args) {
    xcb_window_t w = 0;
    double timeout = 5;
    args >> w >> timeout;
    const xcb_atom_t protocols = atom("WM_PROTOCOLS"), ping = atom("_NET_WM_PING");
    constexpr std::uint32_t stamp = 4242;
    pong_ = false;
    awaited_ping_ = {protocols, ping, stamp, w};
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.type = protocols;
    m.data.data32[0] = ping;
    m.data.data32[1] = stamp;
    m.data.data32[2] = w;
    xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    const bool ok = wait_until(timeout, [&] { return pong_; });
    return ok ? R"({"answered": true})" : R"({"answered": false})";
}

// cover WINDOW: maps a red window over it and takes it away again, leaving it to repaint.
std::string probe::cmd_cover(std::istringstream& args) {
    xcb_window_t w = 0;
    args >> w;
    reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
    reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr));
    if (!g || !t) return R"({"error": "no such window"})";
    const xcb_window_t cover = xcb_generate_id(c_);
    const std::uint32_t values[] = {0xFF0000, 1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, cover, root(), t->dst_x, t->dst_y, g->width, g->height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c_, cover);
    const bool shown = wait_until(5, [&] { return windows_[cover].mapped && windows_[cover].damage_count > 0; });
    xcb_destroy_window(c_, cover);
    sync();
    return shown ? R"({"covered": true})" : R"({"covered": false})";
}

// iconify WINDOW: asks the window manager to minimise it (ICCCM WM_CHANGE_STATE).
std::string probe::cmd_iconify(std::istringstream& args) {
    xcb_window_t w = 0;
    args >> w;
    client_message(w, "WM_CHANGE_STATE", 3 /* IconicState */);
    return R"({"sent": true})";
}

// activate WINDOW: asks the window manager to bring it back, as a taskbar does.
std::string probe::cmd_activate(std::istringstream& args) {
    xcb_window_t w = 0;
    args >> w;
    client_message(w, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME, XCB_NONE);
    return R"({"sent": true})";
}

// wait-mapped / wait-unmapped WINDOW TIMEOUT
std::string probe::cmd_wait_map(std::istringstream& args, bool mapped) {
    xcb_window_t w = 0;
    double timeout = 5;
    args >> w >> timeout;
    // A window destroyed meanwhile is unmapped: its unmapping and its end may come in one read.
    const bool ok = wait_until(timeout, [&] {
        const auto it = windows_.find(w);
        return it == windows_.end() ? !mapped : it->second.mapped == mapped;
    });
    return ok ? R"({"ok": true})" : R"({"ok": false})";
}

// screenshot PNG: the whole screen.
std::string probe::cmd_screenshot(std::istringstream& args) {
    std::string path;
    args >> path;
    int w = 0, h = 0;
    auto p = pixels(root(), w, h);
    if (!p || !write_png(path, *p, w, h)) return R"({"error": "cannot take the screenshot"})";
    return R"({"written": true})";
}

// wait-wm TIMEOUT [PROPERTY]: until a window manager has announced itself and published its work
// area, and (when named) the root has PROPERTY.
std::string probe::cmd_wait_wm(std::istringstream& args) {
    double timeout = 5;
    std::string ready;
    args >> timeout >> ready;
    const bool ok = wait_until(timeout, [&] {
        return cardinal(root(), "_NET_SUPPORTING_WM_CHECK").has_value() &&
               cardinal(root(), "_NET_WORKAREA").has_value() &&
               (ready.empty() || cardinal(root(), ready.c_str()).has_value());
    });
    return ok ? R"({"ok": true})" : R"({"ok": false})";
}

// wait-active WINDOW TIMEOUT: until the window manager names the window as the active one.
std::string probe::cmd_wait_active(std::istringstream& args) {
    xcb_window_t w = 0;
    double timeout = 5;
    args >> w >> timeout;
    const bool ok = wait_until(timeout, [&] { return cardinal(root(), "_NET_ACTIVE_WINDOW") == w; });
    return ok ? R"({"ok": true})" : R"({"ok": false})";
}

// wait-listed WINDOW TIMEOUT: until the window manager has taken the window in: it lists it among
// its clients and has given it a WM_STATE.
std::string probe::cmd_wait_listed(std::istringstream& args) {
    xcb_window_t w = 0;
    double timeout = 5;
    args >> w >> timeout;
    const bool ok = wait_until(timeout, [&] {
        reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr));
        if (!r || r->format != 32) return false;
        const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        const int n = xcb_get_property_value_length(r.get()) / 4;
        return std::find(ids, ids + n, w) != ids + n && cardinal(w, "WM_STATE").has_value();
    });
    return ok ? R"({"ok": true})" : R"({"ok": false})";
}

// settle WINDOW QUIET TIMEOUT: waits until the window has been drawn and then nothing more for
// QUIET seconds; reports its times.
std::string probe::cmd_settle(std::istringstream& args) {
    xcb_window_t w = 0;
    double quiet = 0.5, timeout = 10;
    args >> w >> quiet >> timeout;
    const double deadline = monotonic_now() + timeout;
    for (;;) {
        const tracked& t = windows_[w];
        const double last = t.last_damage;
        const double since = t.damage_count > 0 ? monotonic_now() - last : 0;
        if (t.damage_count > 0 && since >= quiet) break;
        const double wait = t.damage_count > 0 ? quiet - since : deadline - monotonic_now();
        if (monotonic_now() >= deadline) return R"({"error": "the window did not settle in time"})";
        const long before = damage_events_;
        wait_until(std::min(wait, deadline - monotonic_now()), [&] { return damage_events_ != before; });
    }
    return geometry_json(w);
}

// set-root PROPERTY FILE: sets a STRING property of the root to the file's bytes, as xrdb does with
// RESOURCE_MANAGER; in pieces, so that any size fits in requests of the core protocol's length.
std::string probe::cmd_set_root(std::istringstream& args) {
    std::string name, path;
    args >> name >> path;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return R"({"error": "cannot read the file"})";
    std::vector<char> bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const xcb_atom_t property = atom(name);
    constexpr std::size_t piece = 128 * 1024;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root(), property, XCB_ATOM_STRING, 8, 0, nullptr);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, root(), property, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(std::min(piece, bytes.size() - at)), bytes.data() + at);
    sync();
    return "{\"bytes\": " + std::to_string(bytes.size()) + "}";
}

std::string probe::run(const std::string& line) {
    std::istringstream args(line);
    std::string cmd;
    args >> cmd;
    if (xcb_connection_has_error(c_) != 0) return R"({"error": "the display is gone"})";
    try {
        if (cmd == "window") return cmd_window(args);
        if (cmd == "geometry") {
            xcb_window_t w = 0;
            args >> w;
            return geometry_json(w);
        }
        if (cmd == "props") return cmd_props(args);
        if (cmd == "focus") return cmd_focus(args);
        if (cmd == "frame") return cmd_frame(args);
        if (cmd == "key") return cmd_key(args);
        if (cmd == "click") return cmd_click(args);
        if (cmd == "flood") return cmd_flood(args);
        if (cmd == "remap") return cmd_remap(args);
        if (cmd == "ping-flood") return cmd_ping_flood(args);
        if (cmd == "root-colour") return cmd_root_colour(args);
        if (cmd == "wait-without") return cmd_wait_without(args);
        if (cmd == "wait-placed") return cmd_wait_placed(args);
        if (cmd == "close") return cmd_close(args);
        if (cmd == "cover") return cmd_cover(args);
        if (cmd == "delete") return cmd_delete(args);
        if (cmd == "ping") return cmd_ping(args);
        if (cmd == "iconify") return cmd_iconify(args);
        if (cmd == "activate") return cmd_activate(args);
        if (cmd == "wait-mapped") return cmd_wait_map(args, true);
        if (cmd == "wait-unmapped") return cmd_wait_map(args, false);
        if (cmd == "screenshot") return cmd_screenshot(args);
        if (cmd == "wait-wm") return cmd_wait_wm(args);
        if (cmd == "settle") return cmd_settle(args);
        if (cmd == "wait-active") return cmd_wait_active(args);
        if (cmd == "wait-listed") return cmd_wait_listed(args);
        if (cmd == "set-root") return cmd_set_root(args);
    } catch (const std::exception& e) {
        return "{\"error\": " + quoted(e.what()) + "}";
    }
    return "{\"error\": " + quoted("unknown command " + cmd) + "}";
}

} // namespace

int main() {
    probe p;
    std::cout << "{\"ready\": true}" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) continue;
        std::cout << p.run(line) << std::endl;
    }
    return 0;
}
