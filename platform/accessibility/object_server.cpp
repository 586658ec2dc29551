#include "platform/accessibility/object_server.h"

#include "platform/accessibility/accessible.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <vector>

namespace accessibility {

namespace {

constexpr char accessible_path_prefix[] = "/org/a11y/atspi/accessible/";
constexpr char accessible_iface[] = "org.a11y.atspi.Accessible";
constexpr char application_iface[] = "org.a11y.atspi.Application";
constexpr char component_iface[] = "org.a11y.atspi.Component";
constexpr char action_iface[] = "org.a11y.atspi.Action";
constexpr char text_iface[] = "org.a11y.atspi.Text";
constexpr char properties_iface[] = "org.freedesktop.DBus.Properties";
constexpr char cache_path[] = "/org/a11y/atspi/cache";
constexpr char cache_iface[] = "org.a11y.atspi.Cache";

// The program's texts are English, as its dialog template says (English, United States).
constexpr char locale_name[] = "en_US";

// Appends to a message, or to a container that it closes when it goes.
class out {
public:
    explicit out(DBusMessage* m) { dbus_message_iter_init_append(m, &it_); }
    out(DBusMessageIter* parent, int type, const char* signature) : parent_(parent) {
        dbus_message_iter_open_container(parent, type, signature, &it_);
    }
    ~out() {
        if (parent_ != nullptr) dbus_message_iter_close_container(parent_, &it_);
    }
    out(const out&) = delete;
    out& operator=(const out&) = delete;

    out open(int type, const char* signature = nullptr) { return out(&it_, type, signature); }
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
        out s = open(DBUS_TYPE_STRUCT);
        s.str(r.bus);
        s.path(r.path);
    }
    void empty_dict() { out d = open(DBUS_TYPE_ARRAY, "{ss}"); }

private:
    DBusMessageIter it_{};
    DBusMessageIter* parent_ = nullptr;
};

message_ptr error(DBusMessage* call, const char* name, const std::string& text) {
    return message_ptr(dbus_message_new_error(call, name, bus_text(text).c_str()));
}

message_ptr reply(DBusMessage* call, const std::function<void(out&)>& fill) {
    message_ptr r(dbus_message_new_method_return(call));
    if (r && fill) {
        out o(r.get());
        fill(o);
    }
    return r;
}

// The object a call is for: the application's root, or a window.
struct target {
    bool root = false;
    HWND hwnd = nullptr;
};

std::vector<const char*> interfaces_of(const target& t) {
    if (t.root) return {accessible_iface, application_iface};
    std::vector<const char*> list{accessible_iface, component_iface};
    if (!actions_of(t.hwnd).empty()) list.push_back(action_iface);
    if (has_text(t.hwnd)) list.push_back(text_iface);
    return list;
}

bool implements(const target& t, std::string_view iface) {
    const auto list = interfaces_of(t);
    return std::any_of(list.begin(), list.end(), [&](const char* i) { return iface == i; });
}

std::vector<HWND> children(const target& t) { return t.root ? shown_top_levels() : children_of(t.hwnd); }

object_ref parent_of(const application_info& app, const target& t) {
    if (t.root) return app.desktop;
    HWND parent = GetParent(t.hwnd);
    return parent != nullptr ? ref_of(app, parent) : object_ref{app.bus_name, root_path};
}

std::int32_t index_in_parent(const target& t) {
    if (t.root) return -1;
    HWND parent = GetParent(t.hwnd);
    const std::vector<HWND> siblings = parent != nullptr ? children_of(parent) : shown_top_levels();
    const auto it = std::find(siblings.begin(), siblings.end(), t.hwnd);
    return it == siblings.end() ? -1 : static_cast<std::int32_t>(it - siblings.begin());
}

// ---- Text: offsets count characters, and the text is valid UTF-8 -----------------------------------

std::vector<std::size_t> char_starts(const std::string& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

struct text_view {
    std::string utf8;
    std::vector<std::size_t> starts; // one per character, and the end
    explicit text_view(std::string s) : utf8(std::move(s)), starts(char_starts(utf8)) {}
    std::int32_t length() const { return static_cast<std::int32_t>(starts.size() - 1); }
    std::int32_t clamp(std::int32_t offset) const { return std::clamp(offset, 0, length()); }
    std::string slice(std::int32_t from, std::int32_t to) const {
        from = clamp(from);
        to = clamp(to);
        if (to <= from) return {};
        return utf8.substr(starts[static_cast<std::size_t>(from)],
                           starts[static_cast<std::size_t>(to)] - starts[static_cast<std::size_t>(from)]);
    }
    char32_t at(std::int32_t offset) const {
        if (offset < 0 || offset >= length()) return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(utf8.data() + starts[static_cast<std::size_t>(offset)]);
        const std::size_t n = starts[static_cast<std::size_t>(offset) + 1] - starts[static_cast<std::size_t>(offset)];
        if (n == 1) return p[0];
        char32_t c = p[0] & (0xFF >> (n + 1));
        for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
        return c;
    }
};

enum class granularity : std::uint32_t { character = 0, word = 1, sentence = 2, line = 3, paragraph = 4 };

// The run of the given granularity around `offset`: [start, end). Lines and paragraphs end at line
// feeds (the label's own line breaks; the wrapping of its drawing is not told), sentences at a
// full stop, question or exclamation mark followed by a blank, words at blanks.
std::pair<std::int32_t, std::int32_t> run_at(const text_view& t, std::int32_t offset, granularity g) {
    const std::int32_t n = t.length();
    if (offset < 0 || offset >= n) return {offset < 0 ? 0 : n, offset < 0 ? 0 : n};
    if (g == granularity::character) return {offset, offset + 1};
    const auto space = [&](std::int32_t i) {
        const char32_t c = t.at(i);
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    std::int32_t start = offset, end = offset;
    if (g == granularity::word) {
        while (start > 0 && !space(start - 1)) --start;
        while (end < n && !space(end)) ++end;
        return {start, end};
    }
    const auto breaks_after = [&](std::int32_t i) {
        if (g == granularity::sentence) {
            const char32_t c = t.at(i);
            return (c == '.' || c == '?' || c == '!') && (i + 1 >= n || space(i + 1));
        }
        return t.at(i) == '\n';
    };
    while (start > 0 && !breaks_after(start - 1)) --start;
    while (end < n && !breaks_after(end)) ++end;
    if (end < n) ++end; // the break belongs to the run it ends
    if (g == granularity::sentence)
        while (end < n && space(end)) ++end; // a sentence keeps the blanks after it
    return {start, end};
}

// ---- Properties -----------------------------------------------------------------------------------

struct property {
    const char* name;
    const char* signature;
    std::function<void(out&)> write;
};

std::vector<property> properties_of(const target& t, std::string_view iface, const application_info& app) {
    std::vector<property> list;
    if (iface == accessible_iface) {
        list.push_back({"Name", "s", [&](out& o) { o.str(t.root ? app.program : name_of(t.hwnd)); }});
        list.push_back({"Description", "s", [](out& o) { o.str(""); }});
        list.push_back({"Parent", "(so)", [&](out& o) { o.ref(parent_of(app, t)); }});
        list.push_back({"ChildCount", "i", [&](out& o) { o.i32(static_cast<std::int32_t>(children(t).size())); }});
        list.push_back({"Locale", "s", [](out& o) { o.str(locale_name); }});
        list.push_back({"AccessibleId", "s",
                        [&](out& o) { o.str(t.root ? std::string() : std::to_string(GetDlgCtrlID(t.hwnd))); }});
    } else if (iface == application_iface) {
        list.push_back({"ToolkitName", "s", [](out& o) { o.str("notice-platform"); }});
        list.push_back({"Version", "s", [](out& o) { o.str("1.0"); }});
        list.push_back({"AtspiVersion", "s", [](out& o) { o.str("2.1"); }});
        list.push_back({"Id", "i", [&](out& o) { o.i32(app.id); }});
    } else if (iface == action_iface) {
        list.push_back({"NActions", "i", [&](out& o) { o.i32(static_cast<std::int32_t>(actions_of(t.hwnd).size())); }});
    } else if (iface == text_iface) {
        list.push_back({"CharacterCount", "i", [&](out& o) { o.i32(text_view(text_of(t.hwnd)).length()); }});
        list.push_back({"CaretOffset", "i", [](out& o) { o.i32(0); }});
    }
    return list;
}

message_ptr properties_call(DBusMessage* call, const target& t, application_info& app) {
    const char* member = dbus_message_get_member(call);
    const auto unknown_iface = [&](const char* iface) {
        return error(call, DBUS_ERROR_UNKNOWN_INTERFACE, std::string("the object has no interface ") + iface);
    };
    if (std::strcmp(member, "Get") == 0) {
        const char* iface = nullptr;
        const char* name = nullptr;
        if (!dbus_message_has_signature(call, "ss") ||
            !dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
            return error(call, DBUS_ERROR_INVALID_ARGS, "Get takes an interface and a property name (ss)");
        if (!implements(t, iface)) return unknown_iface(iface);
        for (const property& p : properties_of(t, iface, app))
            if (std::strcmp(p.name, name) == 0)
                return reply(call, [&](out& o) {
                    out v = o.open(DBUS_TYPE_VARIANT, p.signature);
                    p.write(v);
                });
        return error(call, DBUS_ERROR_UNKNOWN_PROPERTY, std::string("no property ") + name);
    }
    if (std::strcmp(member, "GetAll") == 0) {
        const char* iface = nullptr;
        if (!dbus_message_has_signature(call, "s") ||
            !dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID))
            return error(call, DBUS_ERROR_INVALID_ARGS, "GetAll takes an interface name (s)");
        if (!implements(t, iface)) return unknown_iface(iface);
        return reply(call, [&](out& o) {
            out dict = o.open(DBUS_TYPE_ARRAY, "{sv}");
            for (const property& p : properties_of(t, iface, app)) {
                out entry = dict.open(DBUS_TYPE_DICT_ENTRY);
                entry.str(p.name);
                out v = entry.open(DBUS_TYPE_VARIANT, p.signature);
                p.write(v);
            }
        });
    }
    if (std::strcmp(member, "Set") == 0) {
        DBusMessageIter it;
        if (!dbus_message_has_signature(call, "ssv") || !dbus_message_iter_init(call, &it))
            return error(call, DBUS_ERROR_INVALID_ARGS, "Set takes an interface, a property name and a value (ssv)");
        const char* iface = nullptr;
        const char* name = nullptr;
        dbus_message_iter_get_basic(&it, &iface);
        dbus_message_iter_next(&it);
        dbus_message_iter_get_basic(&it, &name);
        dbus_message_iter_next(&it);
        if (!implements(t, iface)) return unknown_iface(iface);
        const auto props = properties_of(t, iface, app);
        if (std::none_of(props.begin(), props.end(), [&](const property& p) { return std::strcmp(p.name, name) == 0; }))
            return error(call, DBUS_ERROR_UNKNOWN_PROPERTY, std::string("no property ") + name);
        // The registry numbers the application when it takes it in; nothing else may be written.
        if (!(t.root && std::strcmp(iface, application_iface) == 0 && std::strcmp(name, "Id") == 0))
            return error(call, DBUS_ERROR_PROPERTY_READ_ONLY, std::string(name) + " is read-only");
        DBusMessageIter value;
        dbus_message_iter_recurse(&it, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_INT32)
            return error(call, DBUS_ERROR_INVALID_ARGS, "Id is a 32-bit integer (i)");
        dbus_int32_t id = 0;
        dbus_message_iter_get_basic(&value, &id);
        app.id = id;
        return reply(call, nullptr);
    }
    return nullptr;
}

// ---- Methods --------------------------------------------------------------------------------------

struct call_context {
    DBusMessage* call;
    const target& t;
    application_info& app;

    bool takes(const char* signature) const { return dbus_message_has_signature(call, signature); }
    message_ptr wrong_args(const std::string& what) const { return error(call, DBUS_ERROR_INVALID_ARGS, what); }
};

std::optional<coords> coord_kind(dbus_uint32_t value) {
    if (value > static_cast<dbus_uint32_t>(coords::parent)) return std::nullopt;
    return static_cast<coords>(value);
}

std::optional<message_ptr> accessible_call(const call_context& c, std::string_view m) {
    DBusMessage* call = c.call;
    const target& t = c.t;
    if (m == "GetChildAtIndex") {
        dbus_int32_t index = 0;
        if (!c.takes("i") || !dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID))
            return c.wrong_args("GetChildAtIndex takes an index (i)");
        const std::vector<HWND> kids = children(t);
        if (index < 0 || static_cast<std::size_t>(index) >= kids.size())
            return c.wrong_args("no child at index " + std::to_string(index));
        return reply(call, [&](out& o) { o.ref(ref_of(c.app, kids[static_cast<std::size_t>(index)])); });
    }
    static constexpr std::string_view no_arguments[] = {
        "GetChildren",          "GetIndexInParent", "GetRelationSet", "GetRole",        "GetRoleName",
        "GetLocalizedRoleName", "GetState",         "GetAttributes",  "GetApplication", "GetInterfaces"};
    if (std::find(std::begin(no_arguments), std::end(no_arguments), m) == std::end(no_arguments)) return std::nullopt;
    if (!c.takes("")) return c.wrong_args("the method takes no arguments");
    if (m == "GetChildren")
        return reply(call, [&](out& o) {
            out list = o.open(DBUS_TYPE_ARRAY, "(so)");
            for (HWND child : children(t)) list.ref(ref_of(c.app, child));
        });
    if (m == "GetIndexInParent") return reply(call, [&](out& o) { o.i32(index_in_parent(t)); });
    if (m == "GetRelationSet") return reply(call, [](out& o) { out list = o.open(DBUS_TYPE_ARRAY, "(ua(so))"); });
    const role r = t.root ? role::application : role_of(t.hwnd);
    if (m == "GetRole") return reply(call, [&](out& o) { o.u32(static_cast<std::uint32_t>(r)); });
    if (m == "GetRoleName" || m == "GetLocalizedRoleName") return reply(call, [&](out& o) { o.str(role_name(r)); });
    if (m == "GetState")
        return reply(call, [&](out& o) {
            out list = o.open(DBUS_TYPE_ARRAY, "u");
            for (std::uint32_t word : state_words(t.root ? state_set{} : states_of(t.hwnd))) list.u32(word);
        });
    if (m == "GetAttributes") return reply(call, [](out& o) { o.empty_dict(); });
    if (m == "GetApplication") return reply(call, [&](out& o) { o.ref({c.app.bus_name, root_path}); });
    if (m == "GetInterfaces")
        return reply(call, [&](out& o) {
            out list = o.open(DBUS_TYPE_ARRAY, "s");
            for (const char* i : interfaces_of(t)) list.str(i);
        });
    return std::nullopt;
}

std::optional<message_ptr> application_call(const call_context& c, std::string_view m) {
    if (m == "GetLocale") {
        if (!c.takes("u")) return c.wrong_args("GetLocale takes a locale category (u)");
        return reply(c.call, [](out& o) { o.str(locale_name); });
    }
    return std::nullopt;
}

std::optional<message_ptr> component_call(const call_context& c, std::string_view m) {
    DBusMessage* call = c.call;
    HWND hwnd = c.t.hwnd;
    if (m == "Contains" || m == "GetAccessibleAtPoint") {
        dbus_int32_t x = 0, y = 0;
        dbus_uint32_t kind = 0;
        if (!c.takes("iiu") ||
            !dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_UINT32, &kind,
                                   DBUS_TYPE_INVALID) ||
            !coord_kind(kind))
            return c.wrong_args("takes a point and a coordinate type 0 to 2 (iiu)");
        if (m == "Contains") {
            const auto e = extents_of(hwnd, *coord_kind(kind));
            // In 64 bits: the caller's point and the extents may be at opposite ends of the ints.
            const bool inside =
                e && x >= e->x && y >= e->y && std::int64_t{x} - e->x < e->width && std::int64_t{y} - e->y < e->height;
            return reply(call, [&](out& o) { o.boolean(inside); });
        }
        HWND child = child_at(hwnd, x, y, *coord_kind(kind));
        return reply(call, [&](out& o) { o.ref(child != nullptr ? ref_of(c.app, child) : object_ref{}); });
    }
    if (m == "GetExtents" || m == "GetPosition") {
        dbus_uint32_t kind = 0;
        if (!c.takes("u") || !dbus_message_get_args(call, nullptr, DBUS_TYPE_UINT32, &kind, DBUS_TYPE_INVALID) ||
            !coord_kind(kind))
            return c.wrong_args("takes a coordinate type 0 to 2 (u)");
        const extents e = extents_of(hwnd, *coord_kind(kind)).value_or(extents{});
        return reply(call, [&](out& o) {
            out s = o.open(DBUS_TYPE_STRUCT);
            s.i32(e.x);
            s.i32(e.y);
            if (m == "GetExtents") {
                s.i32(e.width);
                s.i32(e.height);
            }
        });
    }
    static constexpr std::string_view no_arguments[] = {"GetSize", "GetLayer", "GetMDIZOrder", "GrabFocus", "GetAlpha"};
    if (std::find(std::begin(no_arguments), std::end(no_arguments), m) == std::end(no_arguments)) return std::nullopt;
    if (!c.takes("")) return c.wrong_args("the method takes no arguments");
    if (m == "GetSize") {
        const extents e = extents_of(hwnd, coords::screen).value_or(extents{});
        return reply(call, [&](out& o) {
            out s = o.open(DBUS_TYPE_STRUCT);
            s.i32(e.width);
            s.i32(e.height);
        });
    }
    // Top-level windows are windows to the desktop, controls widgets within them.
    if (m == "GetLayer") return reply(call, [&](out& o) { o.u32(GetParent(hwnd) == nullptr ? 7 : 3); });
    if (m == "GetMDIZOrder") return reply(call, [](out& o) { o.i16(-1); });
    if (m == "GrabFocus") return reply(call, [&](out& o) { o.boolean(grab_focus(hwnd)); });
    if (m == "GetAlpha") return reply(call, [](out& o) { o.dbl(1.0); });
    return std::nullopt;
}

std::optional<message_ptr> action_call(const call_context& c, std::string_view m) {
    DBusMessage* call = c.call;
    HWND hwnd = c.t.hwnd;
    const std::vector<action> list = actions_of(hwnd);
    if (m == "GetActions") {
        if (!c.takes("")) return c.wrong_args("GetActions takes no arguments");
        return reply(call, [&](out& o) {
            out a = o.open(DBUS_TYPE_ARRAY, "(sss)");
            for (const action& act : list) {
                out s = a.open(DBUS_TYPE_STRUCT);
                s.str(act.name);
                s.str(act.description);
                s.str(key_binding_of(hwnd));
            }
        });
    }
    if (m != "GetName" && m != "GetLocalizedName" && m != "GetDescription" && m != "GetKeyBinding" && m != "DoAction")
        return std::nullopt;
    dbus_int32_t index = 0;
    if (!c.takes("i") || !dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID))
        return c.wrong_args("takes an action index (i)");
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return c.wrong_args("no action at index " + std::to_string(index));
    const action& act = list[static_cast<std::size_t>(index)];
    if (m == "DoAction") return reply(call, [&](out& o) { o.boolean(do_action(hwnd, index)); });
    return reply(call, [&](out& o) {
        o.str(m == "GetDescription" ? act.description : m == "GetKeyBinding" ? key_binding_of(hwnd) : act.name);
    });
}

std::optional<message_ptr> text_call(const call_context& c, std::string_view m) {
    DBusMessage* call = c.call;
    const text_view text(text_of(c.t.hwnd));
    const auto run_reply = [&](std::pair<std::int32_t, std::int32_t> run) {
        return reply(call, [&](out& o) {
            o.str(text.slice(run.first, run.second));
            o.i32(run.first);
            o.i32(run.second);
        });
    };
    if (m == "GetText") {
        dbus_int32_t from = 0, to = 0;
        if (!c.takes("ii") ||
            !dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &from, DBUS_TYPE_INT32, &to, DBUS_TYPE_INVALID))
            return c.wrong_args("GetText takes a start and an end offset (ii)");
        // An end of -1 means the end of the text.
        return reply(call, [&](out& o) { o.str(text.slice(from, to < 0 ? text.length() : to)); });
    }
    if (m == "GetCharacterAtOffset") {
        dbus_int32_t offset = 0;
        if (!c.takes("i") || !dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &offset, DBUS_TYPE_INVALID))
            return c.wrong_args("GetCharacterAtOffset takes an offset (i)");
        return reply(call, [&](out& o) { o.i32(static_cast<std::int32_t>(text.at(offset))); });
    }
    if (m == "GetStringAtOffset" || m == "GetTextAtOffset") {
        dbus_int32_t offset = 0;
        dbus_uint32_t unit = 0;
        if (!c.takes("iu") ||
            !dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &offset, DBUS_TYPE_UINT32, &unit, DBUS_TYPE_INVALID))
            return c.wrong_args("takes an offset and a granularity (iu)");
        // The older call counts boundaries (char; word start, end; sentence start, end; line start, end).
        if (m == "GetTextAtOffset") unit = unit == 0 ? 0 : unit <= 2 ? 1 : unit <= 4 ? 2 : unit <= 6 ? 3 : 99;
        if (unit > static_cast<dbus_uint32_t>(granularity::paragraph)) return c.wrong_args("no such granularity");
        return run_reply(run_at(text, offset, static_cast<granularity>(unit)));
    }
    if (m == "GetAttributes" || m == "GetAttributeRun") {
        dbus_int32_t offset = 0;
        dbus_bool_t with_defaults = FALSE;
        const bool ok =
            m == "GetAttributes"
                ? c.takes("i") && dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &offset, DBUS_TYPE_INVALID)
                : c.takes("ib") && dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &offset, DBUS_TYPE_BOOLEAN,
                                                         &with_defaults, DBUS_TYPE_INVALID);
        if (!ok) return c.wrong_args("takes an offset (i, or ib for GetAttributeRun)");
        // One run: the label draws its whole text alike.
        return reply(call, [&](out& o) {
            o.empty_dict();
            o.i32(0);
            o.i32(text.length());
        });
    }
    if (m != "GetDefaultAttributes" && m != "GetDefaultAttributeSet" && m != "GetNSelections") return std::nullopt;
    if (!c.takes("")) return c.wrong_args("the method takes no arguments");
    if (m == "GetDefaultAttributes" || m == "GetDefaultAttributeSet")
        return reply(call, [](out& o) { o.empty_dict(); });
    if (m == "GetNSelections") return reply(call, [](out& o) { o.i32(0); });
    return std::nullopt;
}

std::optional<message_ptr> interface_call(const call_context& c, std::string_view iface, std::string_view m) {
    if (iface == accessible_iface) return accessible_call(c, m);
    if (iface == application_iface) return application_call(c, m);
    if (iface == component_iface) return component_call(c, m);
    if (iface == action_iface) return action_call(c, m);
    if (iface == text_iface) return text_call(c, m);
    return std::nullopt;
}

} // namespace

std::string bus_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = n != 0 && i + n <= text.size() && c != 0;
        char32_t cp = n == 1 ? c : n == 0 ? 0 : char32_t(c & (0x7F >> n));
        for (std::size_t k = 1; valid && k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            valid = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8 either.
        if (valid && n > 1)
            valid = cp >= (n == 2   ? 0x80u
                           : n == 3 ? 0x800u
                                    : 0x10000u) &&
                    cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (valid) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string path_of(HWND hwnd) {
    char digits[2 * sizeof(std::uintptr_t)];
    const auto r = std::to_chars(std::begin(digits), std::end(digits), reinterpret_cast<std::uintptr_t>(hwnd), 16);
    return accessible_path_prefix + std::string(digits, r.ptr);
}

std::optional<HWND> window_of(const char* path) {
    if (path == nullptr) return std::nullopt;
    const std::size_t prefix = sizeof accessible_path_prefix - 1;
    if (std::strncmp(path, accessible_path_prefix, prefix) != 0) return std::nullopt;
    const char* digits = path + prefix;
    const char* end = digits + std::strlen(digits);
    if (digits == end || end - digits > static_cast<std::ptrdiff_t>(2 * sizeof(std::uintptr_t))) return std::nullopt;
    std::uintptr_t value = 0;
    const auto r = std::from_chars(digits, end, value, 16);
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return reinterpret_cast<HWND>(value);
}

object_ref ref_of(const application_info& app, HWND hwnd) { return {app.bus_name, path_of(hwnd)}; }

message_ptr answer(DBusMessage* call, application_info& app) {
    if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL) return nullptr;
    const char* path = dbus_message_get_path(call);
    const char* member = dbus_message_get_member(call);
    const char* iface = dbus_message_get_interface(call);
    if (path == nullptr || member == nullptr) return error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");

    // Readers ask for our objects in bulk first; we keep no cache of them, and they then ask
    // object by object.
    if (std::strcmp(path, cache_path) == 0) {
        if (iface != nullptr && std::strcmp(iface, cache_iface) != 0)
            return error(call, DBUS_ERROR_UNKNOWN_INTERFACE, std::string("the cache has no interface ") + iface);
        if (std::strcmp(member, "GetItems") != 0)
            return error(call, DBUS_ERROR_UNKNOWN_METHOD, std::string("no method ") + member);
        if (!dbus_message_has_signature(call, ""))
            return error(call, DBUS_ERROR_INVALID_ARGS, "GetItems takes no arguments");
        return reply(call, [](out& o) { out items = o.open(DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)"); });
    }

    target t;
    if (std::strcmp(path, root_path) == 0) {
        t.root = true;
    } else {
        const std::optional<HWND> hwnd = window_of(path);
        if (!hwnd) return error(call, DBUS_ERROR_UNKNOWN_OBJECT, std::string("no object at ") + path);
        if (!IsWindow(*hwnd))
            return error(call, DBUS_ERROR_UNKNOWN_OBJECT, std::string("the window of ") + path + " is gone");
        t.hwnd = *hwnd;
    }

    if (iface != nullptr && std::strcmp(iface, properties_iface) == 0)
        if (message_ptr r = properties_call(call, t, app)) return r;
    const call_context c{call, t, app};
    if (iface != nullptr && std::strcmp(iface, properties_iface) != 0) {
        if (!implements(t, iface))
            return error(call, DBUS_ERROR_UNKNOWN_INTERFACE, std::string("the object has no interface ") + iface);
        if (auto r = interface_call(c, iface, member)) return std::move(*r);
    } else if (iface == nullptr) {
        // A call without an interface goes to the first of the object's interfaces that has the member.
        for (const char* i : interfaces_of(t))
            if (auto r = interface_call(c, i, member)) return std::move(*r);
    }
    return error(call, DBUS_ERROR_UNKNOWN_METHOD, std::string("no method ") + member);
}

} // namespace accessibility
