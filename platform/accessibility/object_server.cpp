/*
 * Answers the AT-SPI method calls that screen readers send to the program's objects. answer()
 * turns a call's path into a target: the application root, or a window whose handle is written in
 * hex after the accessible path prefix. It then checks the interface against what that target
 * offers, finds the member in the per-interface method tables, and checks the whole argument
 * signature. Only then does a handler run; it reads arguments in order through `arguments` and
 * builds its reply with `writer`. Properties are listed afresh for each call, so Get, GetAll and
 * Set share one description, and Set can store the registry's Id in the shared application_info.
 */
#include "platform/accessibility/object_server.h"

#include "platform/accessibility/accessible.h"
#include "platform/accessibility/text_geometry.h"
#include "platform/accessibility/text_units.h"
#include "platform/display/backend.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace accessibility {

namespace {

// path_of appends a window handle to this prefix in lowercase hex and window_of parses it back, so
// a handle of 0x2a becomes ".../accessible/2a".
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

// The text goes through bus_text because it can carry a caller's path or member, and libdbus
// refuses a message whose text is not valid UTF-8.
message_ptr error(DBusMessage* call, const char* name, const std::string& text) {
    return message_ptr(dbus_message_new_error(call, name, bus_text(text).c_str()));
}

// A null fill gives an empty reply, as Set needs. Containers that fill opens are closed as their
// writers go out of scope, before the reply is returned. When libdbus cannot create the return
// message, the result is null.
message_ptr reply(DBusMessage* call, const std::function<void(writer&)>& fill) {
    message_ptr r(dbus_message_new_method_return(call));
    if (r && fill) {
        writer w(r.get());
        fill(w);
    }
    return r;
}

// The object a call is for: the application's root, or a window.
struct target {
    bool root = false;
    HWND hwnd = nullptr;
};

// The order matters: an interface-less call tries the interfaces in this order, and implements()
// uses the same list. The root has no Component, Action or Text, so those handlers only ever run
// with a real window handle. A window gains Action only while it has actions, and Text only while
// has_text says so.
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

// The root's children are the shown top-level windows, which is why index_in_parent looks a
// top-level window up in the same list.
std::vector<HWND> children(const target& t) { return t.root ? shown_top_levels() : children_of(t.hwnd); }

// There are three levels: the root's parent is the desktop object the registry gave, a top-level
// window's parent is the root, and a control's parent is its window.
object_ref parent_of(const application_info& app, const target& t) {
    if (t.root) return app.desktop;
    HWND parent = GetParent(t.hwnd);
    return parent != nullptr ? ref_of(app, parent) : object_ref{app.bus_name, root_path};
}

// Siblings come from the same lists that children() returns, so while they are unchanged,
// GetChildAtIndex on the parent with this index gives the window back. A window missing from its
// list answers -1, as the root does.
std::int32_t index_in_parent(const target& t) {
    if (t.root) return -1;
    HWND parent = GetParent(t.hwnd);
    const std::vector<HWND> siblings = parent != nullptr ? children_of(parent) : shown_top_levels();
    const auto it = std::find(siblings.begin(), siblings.end(), t.hwnd);
    return it == siblings.end() ? -1 : static_cast<std::int32_t>(it - siblings.begin());
}

// ---- Calls ----------------------------------------------------------------------------------------

struct call_context {
    // call_context holds references: the target and the application must outlive it. In answer()
    // and answer_cache both are locals or parameters of the same frame.
    DBusMessage* call;
    const target& t;
    application_info& app;

    message_ptr answer(const std::function<void(writer&)>& fill) const { return reply(call, fill); }
    message_ptr wrong_args(const std::string& what) const { return error(call, DBUS_ERROR_INVALID_ARGS, what); }
};

// The arguments of a call whose signature has been checked against its method's.
class arguments {
public:
    // Arguments are read strictly in sequence and without type checks; run() has already compared
    // the message's signature with the method's, so each read matches. Strings point into the call
    // message and live as long as it does.
    explicit arguments(DBusMessage* m) { dbus_message_iter_init(m, &it_); }
    std::int32_t i32() { return next<dbus_int32_t>(); }
    std::uint32_t u32() { return next<dbus_uint32_t>(); }
    bool boolean() { return next<dbus_bool_t>() != FALSE; }
    const char* str() { return next<const char*>(); }
    DBusMessageIter* iter() { return &it_; }

private:
    // T must be the C storage of the D-Bus type at the iterator; that is why boolean() reads a
    // dbus_bool_t rather than a bool.
    template <typename T> T next() {
        T v{};
        dbus_message_iter_get_basic(&it_, &v);
        dbus_message_iter_next(&it_);
        return v;
    }
    DBusMessageIter it_{};
};

using handler = message_ptr (*)(const call_context&, arguments&);

// One method of an interface: its name, the signature of its arguments, and what answers it.
struct method {
    const char* member;
    // This is compared with the whole signature of the message, so "" means the method takes no
    // arguments at all.
    const char* signature;
    handler run;
};

// Where the desktop does not say where windows are (Wayland), a reader asking for positions on
// the screen is refused, as native toolkits there refuse it, rather than told the window manager's
// own guess; positions in the window and in the parent are true everywhere.
bool screen_positions_known() {
    // With no display backend, screen positions are treated as known.
    const display::backend* b = display::current();
    return b == nullptr || b->knows_screen_positions();
}

// Values above coords::parent are refused, and so is screen when the desktop hides window
// positions; every Component and Text handler that takes a coordinate type passes it through here.
std::optional<coords> coord_kind(std::uint32_t value) {
    if (value > static_cast<std::uint32_t>(coords::parent)) return std::nullopt;
    if (value == static_cast<std::uint32_t>(coords::screen) && !screen_positions_known()) return std::nullopt;
    return static_cast<coords>(value);
}

role role_of_target(const target& t) { return t.root ? role::application : role_of(t.hwnd); }

// ---- org.a11y.atspi.Accessible --------------------------------------------------------------------

message_ptr get_child_at_index(const call_context& c, arguments& a) {
    // The index is checked before use: with three children, index 3 or -1 is an InvalidArgs error
    // rather than a read past the vector.
    const std::int32_t index = a.i32();
    const std::vector<HWND> kids = children(c.t);
    if (index < 0 || static_cast<std::size_t>(index) >= kids.size())
        return c.wrong_args("no child at index " + std::to_string(index));
    return c.answer([&](writer& w) { w.ref(ref_of(c.app, kids[static_cast<std::size_t>(index)])); });
}

message_ptr get_children(const call_context& c, arguments&) {
    return c.answer([&](writer& w) {
        writer list = w.open(DBUS_TYPE_ARRAY, "(so)");
        for (HWND child : children(c.t)) list.ref(ref_of(c.app, child));
    });
}

message_ptr get_index_in_parent(const call_context& c, arguments&) {
    return c.answer([&](writer& w) { w.i32(index_in_parent(c.t)); });
}

message_ptr get_relation_set(const call_context& c, arguments&) {
    // The temporary writer opens an empty a(ua(so)) and closes it at once, so readers get an empty
    // relation set.
    return c.answer([](writer& w) { writer list = w.open(DBUS_TYPE_ARRAY, "(ua(so))"); });
}

message_ptr get_role(const call_context& c, arguments&) {
    return c.answer([&](writer& w) { w.u32(static_cast<std::uint32_t>(role_of_target(c.t))); });
}

message_ptr get_role_name(const call_context& c, arguments&) {
    return c.answer([&](writer& w) { w.str(role_name(role_of_target(c.t))); });
}

message_ptr get_state(const call_context& c, arguments&) {
    return c.answer([&](writer& w) {
        writer list = w.open(DBUS_TYPE_ARRAY, "u");
        // The root has no window, so an empty state set is turned into the state words.
        for (std::uint32_t word : state_words(c.t.root ? state_set{} : states_of(c.t.hwnd))) list.u32(word);
    });
}

// This serves both Accessible.GetAttributes and the Text interface's default attributes, as an
// empty a{ss}.
message_ptr no_attributes(const call_context& c, arguments&) {
    return c.answer([](writer& w) { w.empty_dict(); });
}

message_ptr get_application(const call_context& c, arguments&) {
    // The application object is always this program's bus name at the root path, whatever object
    // is asked.
    return c.answer([&](writer& w) { w.ref({c.app.bus_name, root_path}); });
}

message_ptr get_interfaces(const call_context& c, arguments&) {
    return c.answer([&](writer& w) {
        writer list = w.open(DBUS_TYPE_ARRAY, "s");
        for (const char* i : interfaces_of(c.t)) list.str(i);
    });
}

// clang-format off
constexpr method accessible_methods[] = {
    {"GetChildAtIndex",      "i", get_child_at_index},
    {"GetChildren",          "",  get_children},
    {"GetIndexInParent",     "",  get_index_in_parent},
    {"GetRelationSet",       "",  get_relation_set},
    {"GetRole",              "",  get_role},
    {"GetRoleName",          "",  get_role_name},
    {"GetLocalizedRoleName", "",  get_role_name},
    {"GetState",             "",  get_state},
    {"GetAttributes",        "",  no_attributes},
    {"GetApplication",       "",  get_application},
    {"GetInterfaces",        "",  get_interfaces},
};
// clang-format on

// ---- org.a11y.atspi.Application -------------------------------------------------------------------

message_ptr get_locale(const call_context& c, arguments&) {
    // The locale category in the call's u argument is not read: every category gets the same name.
    return c.answer([](writer& w) { w.str(locale_name); });
}

constexpr method application_methods[] = {{"GetLocale", "u", get_locale}};

// ---- org.a11y.atspi.Component ---------------------------------------------------------------------

message_ptr wrong_coords(const call_context& c) {
    // The wording follows screen_positions_known, so a reader on a desktop that hides positions
    // learns why a screen coordinate type was refused.
    return c.wrong_args(screen_positions_known() ? "the coordinate type is 0, 1 or 2"
                                                 : "the coordinate type is 1 or 2: this desktop keeps where windows "
                                                   "are on the screen to itself");
}

message_ptr contains(const call_context& c, arguments& a) {
    // Two declarators in one declaration are initialized in order, so x is read before y.
    const std::int32_t x = a.i32(), y = a.i32();
    const auto kind = coord_kind(a.u32());
    if (!kind) return wrong_coords(c);
    const auto e = extents_of(c.t.hwnd, *kind);
    // In 64 bits: the caller's point and the extents may be at opposite ends of the ints.
    const bool inside =
        e && x >= e->x && y >= e->y && std::int64_t{x} - e->x < e->width && std::int64_t{y} - e->y < e->height;
    return c.answer([&](writer& w) { w.boolean(inside); });
}

message_ptr get_accessible_at_point(const call_context& c, arguments& a) {
    const std::int32_t x = a.i32(), y = a.i32();
    const auto kind = coord_kind(a.u32());
    if (!kind) return wrong_coords(c);
    HWND child = child_at(c.t.hwnd, x, y, *kind);
    // With no child at the point, the reply is object_ref{}: an empty bus name with the null path.
    return c.answer([&](writer& w) { w.ref(child != nullptr ? ref_of(c.app, child) : object_ref{}); });
}

// GetExtents sends (iiii) and GetPosition (ii) from the same extents; a window without extents
// answers zeros.
message_ptr extents_answer(const call_context& c, arguments& a, bool with_size) {
    const auto kind = coord_kind(a.u32());
    if (!kind) return wrong_coords(c);
    const extents e = extents_of(c.t.hwnd, *kind).value_or(extents{});
    return c.answer([&](writer& w) {
        writer s = w.open(DBUS_TYPE_STRUCT);
        s.i32(e.x);
        s.i32(e.y);
        if (with_size) {
            s.i32(e.width);
            s.i32(e.height);
        }
    });
}

message_ptr get_extents(const call_context& c, arguments& a) { return extents_answer(c, a, true); }
message_ptr get_position(const call_context& c, arguments& a) { return extents_answer(c, a, false); }

message_ptr get_size(const call_context& c, arguments&) {
    // GetSize takes no coordinate type; it asks for screen extents and sends only their width and
    // height.
    const extents e = extents_of(c.t.hwnd, coords::screen).value_or(extents{});
    return c.answer([&](writer& w) {
        writer s = w.open(DBUS_TYPE_STRUCT);
        s.i32(e.width);
        s.i32(e.height);
    });
}

// Top-level windows are windows to the desktop, controls widgets within them.
message_ptr get_layer(const call_context& c, arguments&) {
    return c.answer([&](writer& w) { w.u32(GetParent(c.t.hwnd) == nullptr ? 7 : 3); });
}

message_ptr get_mdi_z_order(const call_context& c, arguments&) {
    // The answer is a constant -1 as an int16.
    return c.answer([](writer& w) { w.i16(-1); });
}

message_ptr grab_focus_call(const call_context& c, arguments&) {
    return c.answer([&](writer& w) { w.boolean(grab_focus(c.t.hwnd)); });
}

message_ptr get_alpha(const call_context& c, arguments&) {
    // Every object answers an alpha of 1.0.
    return c.answer([](writer& w) { w.dbl(1.0); });
}

// clang-format off
constexpr method component_methods[] = {
    {"Contains",             "iiu", contains},
    {"GetAccessibleAtPoint", "iiu", get_accessible_at_point},
    {"GetExtents",           "u",   get_extents},
    {"GetPosition",          "u",   get_position},
    {"GetSize",              "",    get_size},
    {"GetLayer",             "",    get_layer},
    {"GetMDIZOrder",         "",    get_mdi_z_order},
    {"GrabFocus",            "",    grab_focus_call},
    {"GetAlpha",             "",    get_alpha},
};
// clang-format on

// ---- org.a11y.atspi.Action ------------------------------------------------------------------------

message_ptr get_actions(const call_context& c, arguments&) {
    return c.answer([&](writer& w) {
        writer list = w.open(DBUS_TYPE_ARRAY, "(sss)");
        for (const action& act : actions_of(c.t.hwnd)) {
            writer s = list.open(DBUS_TYPE_STRUCT);
            s.str(act.name);
            s.str(act.description);
            // key_binding_of depends only on the window, so every action of a window reports the
            // same binding.
            s.str(key_binding_of(c.t.hwnd));
        }
    });
}

// The action a call names by its index, or the error that says there is none.
template <typename F> message_ptr with_action(const call_context& c, arguments& a, F answer) {
    // The action list is fetched afresh for each call, and the index is checked against it before
    // the callback gets the action and its index.
    const std::int32_t index = a.i32();
    const std::vector<action> list = actions_of(c.t.hwnd);
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return c.wrong_args("no action at index " + std::to_string(index));
    return answer(list[static_cast<std::size_t>(index)], index);
}

message_ptr get_action_name(const call_context& c, arguments& a) {
    return with_action(c, a, [&](const action& act, int) { return c.answer([&](writer& w) { w.str(act.name); }); });
}

message_ptr get_action_description(const call_context& c, arguments& a) {
    return with_action(c, a,
                       [&](const action& act, int) { return c.answer([&](writer& w) { w.str(act.description); }); });
}

message_ptr get_key_binding(const call_context& c, arguments& a) {
    return with_action(
        c, a, [&](const action&, int) { return c.answer([&](writer& w) { w.str(key_binding_of(c.t.hwnd)); }); });
}

message_ptr do_action_call(const call_context& c, arguments& a) {
    return with_action(c, a, [&](const action&, int index) {
        // The reply carries do_action's result for the index that was checked.
        return c.answer([&](writer& w) { w.boolean(do_action(c.t.hwnd, index)); });
    });
}

// clang-format off
constexpr method action_methods[] = {
    {"GetActions",       "",  get_actions},
    {"GetName",          "i", get_action_name},
    {"GetLocalizedName", "i", get_action_name},
    {"GetDescription",   "i", get_action_description},
    {"GetKeyBinding",    "i", get_key_binding},
    {"DoAction",         "i", do_action_call},
};
// clang-format on

// ---- org.a11y.atspi.Text --------------------------------------------------------------------------

text_view text_in(const call_context& c) { return text_view(text_of(c.t.hwnd)); }

// Sends the run's text with its start and end offsets, the (sii) reply of the string-at-offset
// calls.
message_ptr run_answer(const call_context& c, const text_view& text, std::pair<std::int32_t, std::int32_t> run) {
    return c.answer([&](writer& w) {
        w.str(text.slice(run.first, run.second));
        w.i32(run.first);
        w.i32(run.second);
    });
}

message_ptr get_text(const call_context& c, arguments& a) {
    const std::int32_t from = a.i32(), to = a.i32();
    const text_view text = text_in(c);
    // An end of -1 means the end of the text.
    return c.answer([&](writer& w) { w.str(text.slice(from, to < 0 ? text.length() : to)); });
}

message_ptr get_character_at_offset(const call_context& c, arguments& a) {
    const std::int32_t offset = a.i32();
    // The character at the offset, as text_view::at returns it, is sent as an int32.
    return c.answer([&](writer& w) { w.i32(static_cast<std::int32_t>(text_in(c).at(offset))); });
}

message_ptr string_at_offset(const call_context& c, std::int32_t offset, std::uint32_t unit) {
    // Units above paragraph are refused before any text is fetched.
    if (unit > static_cast<std::uint32_t>(granularity::paragraph)) return c.wrong_args("no such granularity");
    const text_view text = text_in(c);
    const auto g = static_cast<granularity>(unit);
    // Lines are the lines shown, where the control wraps the text.
    std::vector<std::int32_t> line_ends;
    // Only line runs use the control's shown line ends. Without geometry, and for every other
    // unit, run_at gets an empty list.
    if (g == granularity::line)
        if (const auto geometry = text_geometry_of(c.t.hwnd)) line_ends = geometry->line_ends;
    return run_answer(c, text, run_at(text, offset, g, line_ends));
}

message_ptr get_string_at_offset(const call_context& c, arguments& a) {
    // The offset is read into a local first: in string_at_offset(c, a.i32(), a.u32()) the
    // evaluation order is unspecified, and the arguments must be read in sequence.
    const std::int32_t offset = a.i32();
    return string_at_offset(c, offset, a.u32());
}

// The older call counts boundaries (char; word start, end; sentence start, end; line start, end).
message_ptr get_text_at_offset(const call_context& c, arguments& a) {
    const std::int32_t offset = a.i32();
    const std::uint32_t boundary = a.u32();
    // Boundaries map as pairs: 0 gives 0; 1 and 2 give 1; 3 and 4 give 2; 5 and 6 give 3. For
    // example, boundary 4 gives (4 + 1) / 2 = 2. Anything above 6 becomes 99.
    return string_at_offset(c, offset, boundary == 0 ? 0 : boundary <= 6 ? (boundary + 1) / 2 : 99);
}

// One run: the label draws its whole text alike.
message_ptr attribute_run(const call_context& c, arguments&) {
    // This serves GetAttributes (i) and GetAttributeRun (ib) alike. Their arguments are not read:
    // the run is always 0 to the text's length, with no attributes.
    const std::int32_t length = text_in(c).length();
    return c.answer([&](writer& w) {
        w.empty_dict();
        w.i32(0);
        w.i32(length);
    });
}

message_ptr get_n_selections(const call_context& c, arguments&) {
    return c.answer([](writer& w) { w.i32(0); });
}

// Nothing is ever selected: the first selection is the empty one at the start, as toolkits
// answer; there is no other.
message_ptr get_selection(const call_context& c, arguments& a) {
    const std::int32_t index = a.i32();
    if (index != 0) return c.wrong_args("no selection " + std::to_string(index));
    return c.answer([](writer& w) {
        w.i32(0);
        w.i32(0);
    });
}

// Text extents are four separate ints, not a struct as in Component's GetExtents.
message_ptr box_answer(const call_context& c, const extents& e) {
    return c.answer([&](writer& w) {
        w.i32(e.x);
        w.i32(e.y);
        w.i32(e.width);
        w.i32(e.height);
    });
}

message_ptr get_character_extents(const call_context& c, arguments& a) {
    const std::int32_t offset = a.i32();
    const auto kind = coord_kind(a.u32());
    if (!kind) return wrong_coords(c);
    const auto g = text_geometry_of(c.t.hwnd);
    // The offset is checked against the character cells; the box then covers the one cell from
    // offset to offset + 1.
    if (!g || offset < 0 || static_cast<std::size_t>(offset) >= g->cells.size())
        return c.wrong_args("no character at offset " + std::to_string(offset));
    return box_answer(c, range_box(c.t.hwnd, *g, offset, offset + 1, *kind));
}

message_ptr get_range_extents(const call_context& c, arguments& a) {
    const std::int32_t from = a.i32(), to = a.i32();
    const auto kind = coord_kind(a.u32());
    if (!kind) return wrong_coords(c);
    const auto g = text_geometry_of(c.t.hwnd);
    const auto length = static_cast<std::int64_t>(g ? g->cells.size() : 0);
    // An empty range is allowed: with 10 cells, 10 to 10 is accepted and 10 to 11 is refused.
    if (!g || from < 0 || to < from || to > length)
        return c.wrong_args("no range " + std::to_string(from) + " to " + std::to_string(to));
    return box_answer(c, range_box(c.t.hwnd, *g, from, to, *kind));
}

message_ptr get_offset_at_point(const call_context& c, arguments& a) {
    const std::int32_t x = a.i32(), y = a.i32();
    const auto kind = coord_kind(a.u32());
    if (!kind) return wrong_coords(c);
    const auto g = text_geometry_of(c.t.hwnd);
    // Without text geometry, every point answers -1.
    return c.answer([&](writer& w) { w.i32(g ? offset_at(c.t.hwnd, *g, x, y, *kind) : -1); });
}

// The characters within a box, a range per shown line. A character cut by an edge is in unless
// that edge clips (the clip types: 0 none, 1 the low edge, 2 the high edge, 3 both).
message_ptr get_bounded_ranges(const call_context& c, arguments& a) {
    const std::int32_t x = a.i32(), y = a.i32(), width = a.i32(), height = a.i32();
    // All seven arguments are read in order before anything is checked, since arguments can only
    // be read in sequence.
    const auto kind = coord_kind(a.u32());
    const std::uint32_t x_clip = a.u32(), y_clip = a.u32();
    if (!kind) return wrong_coords(c);
    // Negative sizes and clip types above 3 are refused before any geometry is fetched.
    if (width < 0 || height < 0 || x_clip > 3 || y_clip > 3) return c.wrong_args("a box and clip types 0 to 3");
    const auto g = text_geometry_of(c.t.hwnd);
    const text_view text = text_in(c);
    // The box in screen coordinates, in 64 bits: the caller's ints may be at their ends.
    const POINT o = origin_on_screen(c.t.hwnd, *kind);
    const std::int64_t left = std::int64_t{x} + o.x, top = std::int64_t{y} + o.y;
    const std::int64_t right = left + width, bottom = top + height;
    // A cell spanning lo to hi must overlap the box's from to to. A clip bit then drops a cell
    // crossing that edge: with a box from 100 to 200, a cell from 90 to 110 is in with clip 0 and
    // out with clip 1.
    const auto within = [](std::int64_t lo, std::int64_t hi, std::int64_t from, std::int64_t to, std::uint32_t clip) {
        if (hi <= from || lo >= to) return false;
        if ((clip & 1) != 0 && lo < from) return false;
        if ((clip & 2) != 0 && hi > to) return false;
        return true;
    };
    return c.answer([&](writer& w) {
        writer list = w.open(DBUS_TYPE_ARRAY, "(iisv)");
        // Without geometry the reply is an empty array, still closed by its writer.
        if (!g) return;
        std::int32_t line_start = 0;
        // Each line runs from the previous line's end to its own. A range spans from its first to
        // its last cell in the box, so cells between them count even when outside it.
        for (const std::int32_t line_end : g->line_ends) {
            std::int32_t first = -1, last = -1;
            for (std::int32_t k = line_start; k < line_end; ++k) {
                const extents& e = g->cells[static_cast<std::size_t>(k)];
                // Cells of zero width take no room on screen and are never counted.
                if (e.width == 0) continue;
                if (within(e.x, std::int64_t{e.x} + e.width, left, right, x_clip) &&
                    within(e.y, std::int64_t{e.y} + e.height, top, bottom, y_clip)) {
                    if (first < 0) first = k;
                    last = k + 1;
                }
            }
            line_start = line_end;
            if (first < 0) continue;
            writer range = list.open(DBUS_TYPE_STRUCT);
            range.i32(first);
            range.i32(last);
            range.str(text.slice(first, last));
            // Each range carries a variant holding an empty string.
            writer v = range.open(DBUS_TYPE_VARIANT, "s");
            v.str("");
        }
    });
}

// clang-format off
constexpr method text_methods[] = {
    {"GetText",                "ii",      get_text},
    {"GetCharacterAtOffset",   "i",       get_character_at_offset},
    {"GetStringAtOffset",      "iu",      get_string_at_offset},
    {"GetTextAtOffset",        "iu",      get_text_at_offset},
    {"GetAttributes",          "i",       attribute_run},
    {"GetAttributeRun",        "ib",      attribute_run},
    {"GetDefaultAttributes",   "",        no_attributes},
    {"GetDefaultAttributeSet", "",        no_attributes},
    {"GetNSelections",         "",        get_n_selections},
    {"GetSelection",           "i",       get_selection},
    {"GetCharacterExtents",    "iu",      get_character_extents},
    {"GetRangeExtents",        "iiu",     get_range_extents},
    {"GetOffsetAtPoint",       "iiu",     get_offset_at_point},
    {"GetBoundedRanges",       "iiiiuuu", get_bounded_ranges},
};
// clang-format on

// ---- org.freedesktop.DBus.Properties --------------------------------------------------------------

struct property {
    const char* name;
    const char* signature;
    std::function<void(writer&)> write;
};

// The list is rebuilt on each call and its writers capture the target and application by
// reference, so it is used only within the call. An interface with no properties here, such as
// Component, gives an empty list and an empty GetAll.
std::vector<property> properties_of(const target& t, std::string_view iface, const application_info& app) {
    std::vector<property> list;
    if (iface == accessible_iface) {
        list.push_back({"Name", "s", [&](writer& w) { w.str(t.root ? app.program : name_of(t.hwnd)); }});
        list.push_back({"Description", "s", [](writer& w) { w.str(""); }});
        list.push_back({"Parent", "(so)", [&](writer& w) { w.ref(parent_of(app, t)); }});
        list.push_back({"ChildCount", "i", [&](writer& w) { w.i32(static_cast<std::int32_t>(children(t).size())); }});
        list.push_back({"Locale", "s", [](writer& w) { w.str(locale_name); }});
        // The identifier is the control's dialog ID in decimal; the root has an empty one.
        list.push_back({"AccessibleId", "s",
                        [&](writer& w) { w.str(t.root ? std::string() : std::to_string(GetDlgCtrlID(t.hwnd))); }});
    } else if (iface == application_iface) {
        list.push_back({"ToolkitName", "s", [](writer& w) { w.str("notice-platform"); }});
        list.push_back({"Version", "s", [](writer& w) { w.str("1.0"); }});
        list.push_back({"AtspiVersion", "s", [](writer& w) { w.str("2.1"); }});
        // Set can change this value: see set_property.
        list.push_back({"Id", "i", [&](writer& w) { w.i32(app.id); }});
    } else if (iface == action_iface) {
        list.push_back(
            {"NActions", "i", [&](writer& w) { w.i32(static_cast<std::int32_t>(actions_of(t.hwnd).size())); }});
    } else if (iface == text_iface) {
        list.push_back({"CharacterCount", "i", [&](writer& w) { w.i32(text_view(text_of(t.hwnd)).length()); }});
        list.push_back({"CaretOffset", "i", [](writer& w) { w.i32(0); }});
    }
    return list;
}

message_ptr unknown_interface(const call_context& c, const char* iface) {
    return error(c.call, DBUS_ERROR_UNKNOWN_INTERFACE, std::string("the object has no interface ") + iface);
}

message_ptr unknown_property(const call_context& c, const char* name) {
    return error(c.call, DBUS_ERROR_UNKNOWN_PROPERTY, std::string("no property ") + name);
}

message_ptr get_property(const call_context& c, arguments& a) {
    const char* iface = a.str();
    const char* name = a.str();
    // The named interface must be one the target implements, even though answer() lets every
    // Properties call through.
    if (!implements(c.t, iface)) return unknown_interface(c, iface);
    for (const property& p : properties_of(c.t, iface, c.app))
        if (std::strcmp(p.name, name) == 0)
            return c.answer([&](writer& w) {
                writer v = w.open(DBUS_TYPE_VARIANT, p.signature);
                // The value goes inside a variant whose signature comes from the property's entry.
                p.write(v);
            });
    return unknown_property(c, name);
}

message_ptr get_all_properties(const call_context& c, arguments& a) {
    const char* iface = a.str();
    if (!implements(c.t, iface)) return unknown_interface(c, iface);
    return c.answer([&](writer& w) {
        // Each property becomes one entry of the a{sv}, with its value wrapped in a variant.
        writer dict = w.open(DBUS_TYPE_ARRAY, "{sv}");
        for (const property& p : properties_of(c.t, iface, c.app)) {
            writer entry = dict.open(DBUS_TYPE_DICT_ENTRY);
            entry.str(p.name);
            writer v = entry.open(DBUS_TYPE_VARIANT, p.signature);
            p.write(v);
        }
    });
}

message_ptr set_property(const call_context& c, arguments& a) {
    const char* iface = a.str();
    const char* name = a.str();
    if (!implements(c.t, iface)) return unknown_interface(c, iface);
    // Unknown interfaces and names get the same errors as in Get, before the read-only check.
    const auto props = properties_of(c.t, iface, c.app);
    if (std::none_of(props.begin(), props.end(), [&](const property& p) { return std::strcmp(p.name, name) == 0; }))
        return unknown_property(c, name);
    // The registry numbers the application when it takes it in; nothing else may be written.
    if (!(c.t.root && std::strcmp(iface, application_iface) == 0 && std::strcmp(name, "Id") == 0))
        return error(c.call, DBUS_ERROR_PROPERTY_READ_ONLY, std::string(name) + " is read-only");
    DBusMessageIter value;
    // After the two strings have been read, the iterator is on the variant, and the Id is read
    // from inside it.
    dbus_message_iter_recurse(a.iter(), &value);
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_INT32) return c.wrong_args("Id is a 32-bit integer (i)");
    dbus_int32_t id = 0;
    dbus_message_iter_get_basic(&value, &id);
    // Setting the Id is the only write this server accepts.
    c.app.id = id;
    return c.answer(nullptr);
}

// clang-format off
constexpr method properties_methods[] = {
    {"Get",    "ss",  get_property},
    {"GetAll", "s",   get_all_properties},
    {"Set",    "ssv", set_property},
};
// clang-format on

// ---- org.a11y.atspi.Cache -------------------------------------------------------------------------

// Readers ask for our objects in bulk first; we keep no cache of them, and they then ask object
// by object.
message_ptr get_items(const call_context& c, arguments&) {
    // The reply is an empty array of the cache's item signature, opened and closed by the
    // temporary writer.
    return c.answer([](writer& w) { writer items = w.open(DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)"); });
}

constexpr method cache_methods[] = {{"GetItems", "", get_items}};

// ---- Dispatch -------------------------------------------------------------------------------------

struct interface_table {
    const char* name;
    std::span<const method> methods;
};

// clang-format off
constexpr interface_table object_interfaces[] = {
    {accessible_iface,  accessible_methods},
    {application_iface, application_methods},
    {component_iface,   component_methods},
    {action_iface,      action_methods},
    {text_iface,        text_methods},
    {properties_iface,  properties_methods},
};
// clang-format on

const method* find_method(std::string_view iface, std::string_view member) {
    // The search is linear. Cache is not in this table: its only method is reached through the
    // cache path.
    for (const interface_table& table : object_interfaces)
        if (iface == table.name)
            for (const method& m : table.methods)
                if (member == m.member) return &m;
    return nullptr;
}

message_ptr run(const call_context& c, const method& m) {
    // A wrong signature is refused here, so a GetChildAtIndex sent with (u) gets "GetChildAtIndex
    // takes (i)", and handlers never read past their arguments.
    if (!dbus_message_has_signature(c.call, m.signature))
        return c.wrong_args(std::string(m.member) + " takes (" + m.signature + ")");
    arguments a(c.call);
    return m.run(c, a);
}

message_ptr unknown_method(DBusMessage* call, const char* member) {
    return error(call, DBUS_ERROR_UNKNOWN_METHOD, std::string("no method ") + member);
}

message_ptr answer_cache(DBusMessage* call, const char* iface, const char* member, application_info& app) {
    // A call with no interface is accepted here, and any interface other than Cache is refused.
    if (iface != nullptr && std::strcmp(iface, cache_iface) != 0)
        return error(call, DBUS_ERROR_UNKNOWN_INTERFACE, std::string("the cache has no interface ") + iface);
    // The cache's handler does not read the target, so a default one with no window is enough.
    const target none;
    const call_context c{call, none, app};
    for (const method& m : cache_methods)
        if (std::strcmp(member, m.member) == 0) return run(c, m);
    return unknown_method(call, member);
}

} // namespace

std::string path_of(HWND hwnd) {
    // Two hex digits per byte fit every uintptr_t, so to_chars cannot run out of room here.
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
    // Empty digit strings and ones longer than any handle are refused before parsing.
    if (digits == end || end - digits > static_cast<std::ptrdiff_t>(2 * sizeof(std::uintptr_t))) return std::nullopt;
    std::uintptr_t value = 0;
    const auto r = std::from_chars(digits, end, value, 16);
    // Trailing characters or a bad digit refuse the path. from_chars also accepts upper-case
    // digits, so ".../2A" finds the same window as ".../2a".
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return reinterpret_cast<HWND>(value);
}

object_ref ref_of(const application_info& app, HWND hwnd) { return {app.bus_name, path_of(hwnd)}; }

message_ptr answer(DBusMessage* call, application_info& app) {
    // Signals and other messages that are not method calls get no reply at all.
    if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL) return nullptr;
    const char* path = dbus_message_get_path(call);
    const char* member = dbus_message_get_member(call);
    const char* iface = dbus_message_get_interface(call);
    if (path == nullptr || member == nullptr) return error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
    // The cache path is matched before any window is parsed.
    if (std::strcmp(path, cache_path) == 0) return answer_cache(call, iface, member, app);

    target t;
    if (std::strcmp(path, root_path) == 0) {
        t.root = true;
    } else {
        const std::optional<HWND> hwnd = window_of(path);
        if (!hwnd) return error(call, DBUS_ERROR_UNKNOWN_OBJECT, std::string("no object at ") + path);
        // A path can name a window that has since been destroyed; IsWindow catches that before any
        // handler uses the handle.
        if (!IsWindow(*hwnd))
            return error(call, DBUS_ERROR_UNKNOWN_OBJECT, std::string("the window of ") + path + " is gone");
        t.hwnd = *hwnd;
    }

    const call_context c{call, t, app};
    if (iface != nullptr) {
        // Properties is always let through, but its handlers check the interface they are asked
        // about.
        if (std::strcmp(iface, properties_iface) != 0 && !implements(t, iface)) return unknown_interface(c, iface);
        if (const method* m = find_method(iface, member)) return run(c, *m);
        return unknown_method(call, member);
    }
    // A call without an interface goes to the first of the object's interfaces that has the member.
    for (const char* i : interfaces_of(t))
        if (const method* m = find_method(i, member)) return run(c, *m);
    return unknown_method(call, member);
}

} // namespace accessibility
