// The one way this bridge writes D-Bus messages: the object server's replies, the events it tells
// and the calls it makes all append their values through `writer`, so that every text on the bus
// is repaired to UTF-8 the same way and every container is closed.
#pragma once

#include "platform/accessibility/bus_text.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace accessibility {

struct message_unref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using message_ptr = std::unique_ptr<DBusMessage, message_unref>;

inline constexpr char root_path[] = "/org/a11y/atspi/accessible/root";
inline constexpr char null_path[] = "/org/a11y/atspi/null";

// An object on the bus: a bus name and a path.
struct object_ref {
    std::string bus;
    std::string path = null_path;
};

// Appends to a message, or to a container that it closes when it goes.
class writer {
public:
    explicit writer(DBusMessage* m) { dbus_message_iter_init_append(m, &it_); }
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;
    ~writer() {
        if (parent_ != nullptr) dbus_message_iter_close_container(parent_, &it_);
    }

    // A container within this one: DBUS_TYPE_STRUCT, DBUS_TYPE_DICT_ENTRY, or an array or variant
    // of the given signature.
    writer open(int type, const char* signature = nullptr) { return writer(&it_, type, signature); }

    void str(std::string_view s) {
        const std::string text = bus_text(s);
        const char* p = text.c_str();
        dbus_message_iter_append_basic(&it_, DBUS_TYPE_STRING, &p);
    }
    void path(const std::string& p) {
        const char* c = p.c_str();
        dbus_message_iter_append_basic(&it_, DBUS_TYPE_OBJECT_PATH, &c);
    }
    void i32(std::int32_t v) { dbus_message_iter_append_basic(&it_, DBUS_TYPE_INT32, &v); }
    void u32(std::uint32_t v) { dbus_message_iter_append_basic(&it_, DBUS_TYPE_UINT32, &v); }
    void i16(std::int16_t v) { dbus_message_iter_append_basic(&it_, DBUS_TYPE_INT16, &v); }
    void boolean(bool v) {
        const dbus_bool_t b = v ? TRUE : FALSE;
        dbus_message_iter_append_basic(&it_, DBUS_TYPE_BOOLEAN, &b);
    }
    void dbl(double v) { dbus_message_iter_append_basic(&it_, DBUS_TYPE_DOUBLE, &v); }
    void ref(const object_ref& r) {
        writer s = open(DBUS_TYPE_STRUCT);
        s.str(r.bus);
        s.path(r.path);
    }
    void empty_dict() { writer d = open(DBUS_TYPE_ARRAY, "{ss}"); }

private:
    writer(DBusMessageIter* parent, int type, const char* signature) : parent_(parent) {
        dbus_message_iter_open_container(parent, type, signature, &it_);
    }

    DBusMessageIter it_{};
    DBusMessageIter* parent_ = nullptr;
};

inline message_ptr method_call(const char* destination, const char* path, const char* iface, const char* member) {
    return message_ptr(dbus_message_new_method_call(destination, path, iface, member));
}

} // namespace accessibility
