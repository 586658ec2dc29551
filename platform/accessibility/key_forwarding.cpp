#include "platform/accessibility/key_forwarding.h"

#include "platform/accessibility/message_writer.h"

#include "platform/user/key_listener.h"

#include <xkbcommon/xkbcommon.h>

namespace accessibility {

namespace {

constexpr char registry_name[] = "org.a11y.atspi.Registry";
constexpr char controller_path[] = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr char controller_iface[] = "org.a11y.atspi.DeviceEventController";
constexpr char listener_iface[] = "org.a11y.atspi.DeviceEventListener";
constexpr char listener_signals[] = "type='signal',interface='org.a11y.atspi.DeviceEventListener',"
                                    "path='/org/a11y/atspi/registry/deviceeventcontroller'";
// How long libdbus keeps waiting for an answer that came too late for its key.
constexpr int late_answer_ms = 25'000;

// Sends a call; its pending answer, or null when it could not be sent.
DBusPendingCall* ask(DBusConnection* conn, DBusMessage* m, int timeout_ms) {
    if (m == nullptr) return nullptr;
    DBusPendingCall* p = nullptr;
    if (!dbus_connection_send_with_reply(conn, m, &p, timeout_ms)) p = nullptr;
    return p;
}

void cancel(DBusPendingCall*& p) {
    if (p == nullptr) return;
    dbus_pending_call_cancel(p);
    dbus_pending_call_unref(p);
    p = nullptr;
}

} // namespace

key_report report_of(const display::event& e) {
    key_report k;
    k.type = e.kind == display::event::type::key_up ? 1 : 0;
    k.keysym = static_cast<std::int32_t>(e.keysym);
    // The registry reads the key's code and the modifier state as 16-bit numbers: an X key code
    // and an X state fit.
    k.key_code = static_cast<std::int16_t>(e.key_code);
    k.modifiers = static_cast<std::int16_t>(e.key_state);
    k.time = static_cast<std::int32_t>(e.time);
    // A key that types a character is told by it; any other by its symbol's name ("KP_Enter"),
    // which is how readers know their command keys.
    char buffer[64] = {};
    const int bytes = xkb_keysym_to_utf8(e.keysym, buffer, sizeof buffer);
    const auto first = static_cast<unsigned char>(buffer[0]);
    if (bytes > 1 && !(bytes == 2 && (first < 0x20 || first == 0x7F))) {
        k.text = buffer;
        k.is_text = true;
    } else if (xkb_keysym_get_name(e.keysym, buffer, sizeof buffer) > 0) {
        k.text = buffer;
    }
    return k;
}

key_forwarding::key_forwarding(DBusConnection* conn) : conn_(conn) {
    // The registry says when a reader's key listener comes or goes; until one is there, keys
    // cost nothing.
    if (const message_ptr m = method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch")) {
        writer(m.get()).str(listener_signals);
        dbus_message_set_no_reply(m.get(), TRUE);
        dbus_connection_send(conn_, m.get(), nullptr);
    }
    ask_listeners();
    user::set_key_listener([this](const display::event& e) { return forward(e); });
}

key_forwarding::~key_forwarding() {
    user::set_key_listener(nullptr);
    cancel(asking_);
    cancel(late_);
}

bool key_forwarding::on_signal(DBusMessage* m) {
    if (!dbus_message_is_signal(m, listener_iface, "KeystrokeListenerRegistered") &&
        !dbus_message_is_signal(m, listener_iface, "KeystrokeListenerDeregistered"))
        return false;
    // The signal tells of one listener; the registry's list says whether any is left.
    ask_listeners();
    return true;
}

void key_forwarding::ask_listeners() {
    cancel(asking_);
    const message_ptr m = method_call(registry_name, controller_path, controller_iface, "GetKeystrokeListeners");
    asking_ = ask(conn_, m.get(), DBUS_TIMEOUT_USE_DEFAULT);
    if (asking_ == nullptr) return;
    dbus_pending_call_set_notify(
        asking_,
        [](DBusPendingCall* p, void* data) {
            auto* self = static_cast<key_forwarding*>(data);
            if (DBusMessage* r = dbus_pending_call_steal_reply(p)) {
                DBusMessageIter it, list;
                if (dbus_message_get_type(r) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                    dbus_message_has_signature(r, "a(souua(iisi)u(bbb))") && dbus_message_iter_init(r, &it)) {
                    dbus_message_iter_recurse(&it, &list);
                    self->listening_ = dbus_message_iter_get_arg_type(&list) != DBUS_TYPE_INVALID;
                }
                dbus_message_unref(r);
            }
            dbus_pending_call_unref(self->asking_);
            self->asking_ = nullptr;
        },
        this, nullptr);
}

bool key_forwarding::forward(const display::event& e) {
    if (!listening_ || late_ != nullptr || e.keysym == 0) return false;
    const key_report k = report_of(e);
    message_ptr m = method_call(registry_name, controller_path, controller_iface, "NotifyListenersSync");
    if (!m) return false;
    {
        writer w(m.get());
        writer s = w.open(DBUS_TYPE_STRUCT);
        s.u32(k.type);
        s.i32(k.keysym);
        s.i16(k.key_code);
        s.i16(k.modifiers);
        s.i32(k.time);
        s.str(k.text);
        s.boolean(k.is_text);
    }
    DBusPendingCall* p = ask(conn_, m.get(), late_answer_ms);
    if (p == nullptr) return false;

    // The program waits for the answer, answering its readers' calls meanwhile: a reader may
    // ask about the program before it decides.
    using clock = display::clock;
    const auto until = clock::now() + key_answer_wait;
    while (!dbus_pending_call_get_completed(p)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now()).count();
        if (left <= 0 || !dbus_connection_read_write_dispatch(conn_, static_cast<int>(left))) break;
    }
    if (!dbus_pending_call_get_completed(p)) {
        // Too late for this key, which goes to the program; no more keys are asked about until
        // the registry has answered (or libdbus has given up on it).
        late_ = p;
        dbus_pending_call_set_notify(
            p,
            [](DBusPendingCall*, void* data) {
                auto* self = static_cast<key_forwarding*>(data);
                dbus_pending_call_unref(self->late_);
                self->late_ = nullptr;
            },
            this, nullptr);
        return false;
    }
    dbus_bool_t consumed = FALSE;
    if (DBusMessage* r = dbus_pending_call_steal_reply(p)) {
        if (dbus_message_get_type(r) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
            !dbus_message_get_args(r, nullptr, DBUS_TYPE_BOOLEAN, &consumed, DBUS_TYPE_INVALID))
            consumed = FALSE;
        dbus_message_unref(r);
    }
    dbus_pending_call_unref(p);
    return consumed == TRUE;
}

} // namespace accessibility
