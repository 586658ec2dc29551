// Listens on the root of $DISPLAY, as a launcher showing busy launches does, and prints each
// startup-notification message whole, one a line, as it arrives ("ready" first, once it listens).
// The pieces of a message come in client messages of 20 bytes from one window, the first typed
// _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, and the message ends at its nul.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r != nullptr ? r->atom : XCB_NONE;
    std::free(r);
    return a;
}

} // namespace

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "startup_listener: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t begin = intern(c, "_NET_STARTUP_INFO_BEGIN"), more = intern(c, "_NET_STARTUP_INFO");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
    std::printf("ready\n");
    std::fflush(stdout);
    std::map<xcb_window_t, std::string> partial;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if (m->format == 8 && (m->type == begin || m->type == more)) {
                if (m->type == begin) partial[m->window].clear();
                std::string& text = partial[m->window];
                const char* data = reinterpret_cast<const char*>(m->data.data8);
                const std::size_t n = strnlen(data, 20);
                text.append(data, n);
                if (n < 20) {
                    std::printf("%s\n", text.c_str());
                    std::fflush(stdout);
                    partial.erase(m->window);
                }
            }
        }
        std::free(e);
    }
    xcb_disconnect(c);
    return 0;
}
