// The answers to the accessibility protocol's calls, made in process without a bus: what a reader
// asks of the application and of each window, and every wrong call refused with the D-Bus error
// that says why (wrong types, unknown or vanished objects, unknown members, out of range, huge).
#include "platform/accessibility/object_server.h"
#include "tests/support/headless.h"

#include <climits>
#include <cstdint>
#include <map>

namespace {

using namespace accessibility;

// Interface names used two ways below: as the interface of a call, and as the first string
// argument of Properties.Get, GetAll and Set, which picks whose property is read or written.
constexpr char accessible[] = "org.a11y.atspi.Accessible";
constexpr char component[] = "org.a11y.atspi.Component";
constexpr char action[] = "org.a11y.atspi.Action";
constexpr char text[] = "org.a11y.atspi.Text";
constexpr char properties[] = "org.freedesktop.DBus.Properties";

// Each test gets a fresh top-level window holding a two-line label and a default push button, plus
// the application's bus details; every expected answer in the tables is worked out from the
// coordinates and texts set here.
class ObjectServer : public test::headless {
protected:
    // The base set-up runs before any window is made, and TearDown destroys the windows before the
    // base tears down, so the windows never outlive the headless environment.
    void SetUp() override {
        test::headless::SetUp();
        // Placed at 100,50 and sized 300 by 200, so its screen extents are 100,50,300,200 and its
        // last pixel is 399,249. The title holds the single byte 0xE9, not UTF-8, yet the Name
        // expected later is the two-byte UTF-8 form, while bus_text alone would turn that byte
        // into a replacement sequence; so Name must convert the title, not only pass it through
        // bus_text.
        top = CreateWindowEx(0, "Spy", "Caf\xE9", WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 100, 50, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
        // The rectangle is left, top, right, bottom within the top window: 200 by 40 at 10,20,
        // hence 110,70 on screen. The ampersand marks a mnemonic and is dropped from the text,
        // leaving "One line.\nA second line": nine letters, the newline at offset 9, the second
        // line from 10 to 23, 23 characters in all.
        label = make_child(top, "Static", {10, 20, 210, 60}, WS_VISIBLE, 0, 5, "One line.\nA &second line");
        // 80 by 25 at 10,100, so a window point such as 20,110 falls on it. The ampersand before N
        // gives the key binding Alt+N, and BS_DEFPUSHBUTTON gives the default state checked at the
        // end of the first test.
        button = make_child(top, "Button", {10, 100, 90, 125}, WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 1, "&Next >");
        // ":1.7" is the bus name in every object reference the answers carry, "notice" is the
        // root's Name, and the desktop pair is what the root reports as its Parent.
        app.bus_name = ":1.7";
        app.program = "notice";
        app.desktop = {":1.0", root_path};
    }
    // DestroyWindow on the top window also destroys its children, so the label and button need no
    // call of their own.
    void TearDown() override {
        DestroyWindow(top);
        test::headless::TearDown();
    }

    // A call and its answer; the message is built by `args` (nothing to append by default).
    message_ptr ask(const std::string& path, const char* iface, const char* member,
                    const std::function<void(DBusMessageIter*)>& args = nullptr) {
        // The call is never sent, so no connection numbers it; the serial is set by hand so the
        // answer has a nonzero serial to reply to. iface may be null, which some rows use to test
        // lookup by member alone.
        message_ptr call(dbus_message_new_method_call(":1.9", path.c_str(), iface, member));
        dbus_message_set_serial(call.get(), 7);
        if (args) {
            DBusMessageIter it;
            dbus_message_iter_init_append(call.get(), &it);
            args(&it);
        }
        // answer gives a null message when there is nothing to answer; the expectation records the
        // miss, but the null is still returned so callers can test for it.
        message_ptr r = answer(call.get(), app);
        EXPECT_TRUE(r) << member << " was not answered";
        return r;
    }
    // A normal return gives "", so the tables write "" for success and the error name for each
    // refusal.
    static std::string error_name(const message_ptr& r) {
        return dbus_message_get_type(r.get()) == DBUS_MESSAGE_TYPE_ERROR ? dbus_message_get_error_name(r.get()) : "";
    }
    static std::string signature(const message_ptr& r) { return dbus_message_get_signature(r.get()); }

    static void i32(DBusMessageIter* it, dbus_int32_t v) { dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &v); }
    static void u32(DBusMessageIter* it, dbus_uint32_t v) { dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &v); }
    // Strings are appended by the address of the pointer, because dbus_message_iter_append_basic
    // takes a pointer to the value and a string's value is its char pointer.
    static void str(DBusMessageIter* it, const char* v) { dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &v); }

    // The answer's arguments, each read as text for easy comparison: "s:..", "i:..", "u:..",
    // "b:..", a struct or array as its members in brackets.
    static std::string read(DBusMessageIter* it) {
        std::string out;
        // Walks the arguments of one level; first keeps the comma off the front, so two ints read
        // as "10,20".
        for (bool first = true; dbus_message_iter_get_arg_type(it) != DBUS_TYPE_INVALID; dbus_message_iter_next(it)) {
            if (!first) out += ",";
            first = false;
            const int type = dbus_message_iter_get_arg_type(it);
            if (type == DBUS_TYPE_STRING || type == DBUS_TYPE_OBJECT_PATH) {
                const char* s = nullptr;
                dbus_message_iter_get_basic(it, &s);
                out += s;
            } else if (type == DBUS_TYPE_INT32 || type == DBUS_TYPE_UINT32 || type == DBUS_TYPE_BOOLEAN) {
                // INT32, UINT32 and BOOLEAN are all four bytes on the wire, so one unsigned read
                // serves them; INT32 is cast back so an offset of -1 reads as "-1", not
                // 4294967295.
                dbus_uint32_t v = 0;
                dbus_message_iter_get_basic(it, &v);
                out += type == DBUS_TYPE_INT32 ? std::to_string(static_cast<dbus_int32_t>(v)) : std::to_string(v);
            } else {
                // Every other type is taken as a container and read recursively in brackets: a Get
                // reply's variant reads "[23]", an array of (bus name, path) structs
                // "[[:1.7,path]]", and the null reference "[,/org/a11y/atspi/null]".
                DBusMessageIter sub;
                dbus_message_iter_recurse(it, &sub);
                out += "[" + read(&sub) + "]";
            }
        }
        return out;
    }
    static std::string values(const message_ptr& r) {
        DBusMessageIter it;
        // A message with no arguments reads as "".
        return dbus_message_iter_init(r.get(), &it) ? read(&it) : "";
    }

    // Filled by SetUp; the object paths in the tables come from them through path_of.
    HWND top = nullptr, label = nullptr, button = nullptr;
    application_info app;
};

TEST_F(ObjectServer, TheApplicationAndItsWindowsAnswerAsAReaderAsks) {
    const std::string w = path_of(top), l = path_of(label), b = path_of(button);
    // Properties.Get answers with one variant, so every answer from get carries one extra pair of
    // brackets, as in "[notice]".
    const auto get = [&](const std::string& path, const char* iface, const char* name) {
        return values(ask(path, properties, "Get", [&](DBusMessageIter* it) {
            str(it, iface);
            str(it, name);
        }));
    };
    struct row {
        std::string path;
        const char* iface;
        const char* member;
        std::function<void(DBusMessageIter*)> args;
        std::string answer;
    };
    // Roles are compared as the protocol's numbers: 75 for the application root, 16 for the
    // dialog-framed window (named "dialog"), 29 for the label, 43 for the button (named "push
    // button"). The answers show the coordinate types: 0 is the screen (the label at 110,70), 1
    // the window and 2 the parent, both 10,20 for the label because its parent is the window. The
    // window's children come as label, then button.
    const row table[] = {
        {root_path, accessible, "GetRole", nullptr, "75"},
        {root_path, accessible, "GetChildren", nullptr, "[[:1.7," + w + "]]"},
        {root_path, accessible, "GetChildAtIndex", [](DBusMessageIter* it) { i32(it, 0); }, "[:1.7," + w + "]"},
        {root_path, accessible, "GetInterfaces", nullptr, "[org.a11y.atspi.Accessible,org.a11y.atspi.Application]"},
        {w, accessible, "GetRole", nullptr, "16"},
        {w, accessible, "GetRoleName", nullptr, "dialog"},
        {w, accessible, "GetIndexInParent", nullptr, "0"},
        {w, accessible, "GetChildren", nullptr, "[[:1.7," + l + "],[:1.7," + b + "]]"},
        {w, component, "GetExtents", [](DBusMessageIter* it) { u32(it, 0); }, "[100,50,300,200]"},
        {l, component, "GetExtents", [](DBusMessageIter* it) { u32(it, 0); }, "[110,70,200,40]"},
        {l, component, "GetExtents", [](DBusMessageIter* it) { u32(it, 1); }, "[10,20,200,40]"},
        {l, component, "GetPosition", [](DBusMessageIter* it) { u32(it, 2); }, "[10,20]"},
        {l, component, "GetSize", nullptr, "[200,40]"},
        {w, component, "Contains",
         [](DBusMessageIter* it) {
             // On screen the window covers x 100 to 399 and y 50 to 249, so 399,249 is inside and
             // 400,249 in the next row is one past the right edge: right and bottom edges are
             // exclusive.
             i32(it, 399);
             i32(it, 249);
             u32(it, 0);
         },
         "1"},
        {w, component, "Contains",
         [](DBusMessageIter* it) {
             i32(it, 400);
             i32(it, 249);
             u32(it, 0);
         },
         "0"},
        {w, component, "GetAccessibleAtPoint",
         [](DBusMessageIter* it) {
             // Window point 20,110 lies in the button's 10..89 by 100..124, so the button is
             // answered.
             i32(it, 20);
             i32(it, 110);
             u32(it, 1);
         },
         "[:1.7," + b + "]"},
        {w, component, "GetAccessibleAtPoint",
         [](DBusMessageIter* it) {
             // 250,150 is on the window but on no child; the answer is the null reference with an
             // empty bus name, not the window itself.
             i32(it, 250);
             i32(it, 150);
             u32(it, 1);
         },
         "[,/org/a11y/atspi/null]"},
        // Points at the ends of the ints: moved into screen coordinates they leave the ints.
        {w, component, "GetAccessibleAtPoint",
         [](DBusMessageIter* it) {
             // From window coordinates the window's screen origin 100,50 is added, so y becomes
             // INT_MAX + 50, which no int holds; the answer is the null reference, neither an
             // error nor a wrapped point.
             i32(it, INT_MIN);
             i32(it, INT_MAX);
             u32(it, 1);
         },
         "[,/org/a11y/atspi/null]"},
        {l, component, "GetAccessibleAtPoint",
         [](DBusMessageIter* it) {
             // The label's parent coordinates go through the top window's origin, so x becomes
             // INT_MAX + 100 and overflows the same way.
             i32(it, INT_MAX);
             i32(it, INT_MIN);
             u32(it, 2);
         },
         "[,/org/a11y/atspi/null]"},
        {w, component, "Contains",
         [](DBusMessageIter* it) {
             // An out-of-reach point is answered as not contained, 0, rather than refused.
             i32(it, INT_MAX);
             i32(it, INT_MAX);
             u32(it, 2);
         },
         "0"},
        {l, accessible, "GetRole", nullptr, "29"},
        {l, accessible, "GetIndexInParent", nullptr, "0"},
        {l, text, "GetText",
         [](DBusMessageIter* it) {
             // An end of -1 reads to the end of the text; the mnemonic's ampersand is not part of
             // it.
             i32(it, 0);
             i32(it, -1);
         },
         "One line.\nA second line"},
        {l, text, "GetText",
         [](DBusMessageIter* it) {
             // A range beyond both ends is cut to the whole text.
             i32(it, INT_MIN);
             i32(it, INT_MAX);
         },
         "One line.\nA second line"},
        {l, text, "GetText",
         [](DBusMessageIter* it) {
             // A backward range gives empty text here, while GetRangeExtents refuses the same 5..2
             // with InvalidArgs.
             i32(it, 5);
             i32(it, 2);
         },
         ""},
        {l, text, "GetCharacterAtOffset", [](DBusMessageIter* it) { i32(it, 4); }, "108"},
        {l, text, "GetCharacterAtOffset", [](DBusMessageIter* it) { i32(it, 999); }, "0"},
        {l, text, "GetStringAtOffset",
         [](DBusMessageIter* it) {
             // Offset 12 is the "s" of "second". Granularity 3 gives the whole line, 10 to 23;
             // granularity 1 in the next row gives the word, 12 to 18; granularity 0 gives one
             // character, so offset 2 answers "e", 2 to 3. In the rows before, offset 4 is the "l"
             // of "line", answered as its code 108, and offset 999 answers 0 rather than an error.
             i32(it, 12);
             u32(it, 3);
         },
         "A second line,10,23"},
        {l, text, "GetStringAtOffset",
         [](DBusMessageIter* it) {
             i32(it, 12);
             u32(it, 1);
         },
         "second,12,18"},
        {l, text, "GetStringAtOffset",
         [](DBusMessageIter* it) {
             i32(it, 2);
             u32(it, 0);
         },
         "e,2,3"},
        {l, text, "GetTextAtOffset",
         [](DBusMessageIter* it) {
             // Unlike GetStringAtOffset by line, this answer for the first line includes the
             // newline and so ends at 10.
             i32(it, 0);
             u32(it, 5);
         },
         "One line.\n,0,10"},
        // Where the text is: the lines as drawn, in each kind of coordinates; a box with the letters
        // it cuts ("e" at its right edge) and without them.
        {l, text, "GetCharacterExtents",
         [](DBusMessageIter* it) {
             // The first character's box on screen starts at the label's 110,70 and is 11 by 16;
             // in window coordinates, in the next row, the same box starts at 10,20.
             i32(it, 0);
             u32(it, 0);
         },
         "110,70,11,16"},
        {l, text, "GetCharacterExtents",
         [](DBusMessageIter* it) {
             i32(it, 0);
             u32(it, 1);
         },
         "10,20,11,16"},
        {l, text, "GetRangeExtents",
         [](DBusMessageIter* it) {
             // The second line's top is one line height below the label's top: 20 + 16 = 36 in
             // parent coordinates.
             i32(it, 10);
             i32(it, 23);
             u32(it, 2);
         },
         "10,36,94,16"},
        {l, text, "GetRangeExtents",
         [](DBusMessageIter* it) {
             // An empty range at the end of the text gives a zero-width box after the last letter:
             // 110 + 94 = 204 across and 70 + 16 = 86 down, matching the second line's extent in
             // the row above.
             i32(it, 23);
             i32(it, 23);
             u32(it, 0);
         },
         "204,86,0,16"},
        {l, text, "GetOffsetAtPoint",
         [](DBusMessageIter* it) {
             // 111,71 is one pixel inside the label's top-left corner on screen, on the first
             // character, offset 0.
             i32(it, 111);
             i32(it, 71);
             u32(it, 0);
         },
         "0"},
        {l, text, "GetOffsetAtPoint",
         [](DBusMessageIter* it) {
             // In window coordinates 11,40 is 1,20 inside the label, on the second line, whose
             // first character is offset 10.
             i32(it, 11);
             i32(it, 40);
             u32(it, 1);
         },
         "10"},
        {l, text, "GetOffsetAtPoint",
         [](DBusMessageIter* it) {
             // 300,71 is still inside the label, which spans x 110 to 309, but no character is
             // drawn there, so the answer is -1.
             i32(it, 300);
             i32(it, 71);
             u32(it, 0);
         },
         "-1"},
        {l, text, "GetOffsetAtPoint",
         [](DBusMessageIter* it) {
             // A point whose conversion overflows also answers -1 rather than an error.
             i32(it, INT_MIN);
             i32(it, INT_MAX);
             u32(it, 2);
         },
         "-1"},
        {l, text, "GetSelection", [](DBusMessageIter* it) { i32(it, 0); }, "0,0"},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             // The arguments are the box's x, y, width and height, then the coordinate type and
             // the x and y clip types. A box exactly over the label returns both lines with their
             // offsets and an empty attribute list each.
             i32(it, 110);
             i32(it, 70);
             i32(it, 200);
             i32(it, 40);
             u32(it, 0);
             u32(it, 0);
             u32(it, 0);
         },
         "[[0,9,One line.,[]],[10,23,A second line,[]]]"},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             // The box spans x 110 to 134 and cuts the "e" of "One"; x clip type 2 leaves that
             // letter out, giving "On", 0 to 2, while x clip type 0 in the next row keeps it,
             // giving "One", 0 to 3.
             i32(it, 110);
             i32(it, 70);
             i32(it, 25);
             i32(it, 16);
             u32(it, 0);
             u32(it, 2);
             u32(it, 3);
         },
         "[[0,2,On,[]]]"},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             i32(it, 110);
             i32(it, 70);
             i32(it, 25);
             i32(it, 16);
             u32(it, 0);
             u32(it, 0);
             u32(it, 3);
         },
         "[[0,3,One,[]]]"},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             // x plus width is INT_MIN + INT_MAX = -1, so the box ends left of the screen's origin
             // and holds no text: an empty list, not an error.
             i32(it, INT_MIN);
             i32(it, INT_MIN);
             i32(it, INT_MAX);
             i32(it, INT_MAX);
             u32(it, 0);
             u32(it, 0);
             u32(it, 0);
         },
         "[]"},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             // Moving INT_MAX from parent coordinates to the screen overflows; the answer is again
             // an empty list.
             i32(it, INT_MAX);
             i32(it, INT_MAX);
             i32(it, INT_MAX);
             i32(it, INT_MAX);
             u32(it, 2);
             u32(it, 0);
             u32(it, 0);
         },
         "[]"},
        {b, accessible, "GetRole", nullptr, "43"},
        {b, action, "GetActions", nullptr, "[[click,Presses the button,Alt+N]]"},
        {b, action, "GetName", [](DBusMessageIter* it) { i32(it, 0); }, "click"},
        {b, action, "GetKeyBinding", [](DBusMessageIter* it) { i32(it, 0); }, "Alt+N"},
        {b, accessible, "GetInterfaces", nullptr,
         "[org.a11y.atspi.Accessible,org.a11y.atspi.Component,org.a11y.atspi.Action]"},
        // Without an interface, the first of the object's interfaces with the member answers.
        {b, nullptr, "GetRoleName", nullptr, "push button"},
        {"/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", nullptr, "[]"},
    };
    // Each row is its own call; a row passes only with no error name and the exact flattened
    // answer, and SCOPED_TRACE names the row that failed.
    for (const row& r : table) {
        SCOPED_TRACE(std::string(r.path) + " " + r.member);
        const message_ptr a = ask(r.path, r.iface, r.member, r.args);
        EXPECT_EQ(error_name(a), "");
        EXPECT_EQ(values(a), r.answer);
    }
    // The root's Name is the program and its Parent the desktop given in SetUp, on the desktop's
    // bus name; a window's Parent is the root on the application's own bus name.
    EXPECT_EQ(get(root_path, accessible, "Name"), "[notice]");
    EXPECT_EQ(get(root_path, accessible, "Parent"), "[[:1.0,/org/a11y/atspi/accessible/root]]");
    EXPECT_EQ(get(root_path, accessible, "ChildCount"), "[1]");
    EXPECT_EQ(get(w, accessible, "Name"), "[Caf\xC3\xA9]");
    EXPECT_EQ(get(w, accessible, "Parent"), "[[:1.7,/org/a11y/atspi/accessible/root]]");
    EXPECT_EQ(get(l, accessible, "Parent"), "[[:1.7," + w + "]]");
    // The label's Name is its text without the ampersand, and its CharacterCount of 23 includes
    // the newline.
    EXPECT_EQ(get(l, accessible, "Name"), "[One line.\nA second line]");
    EXPECT_EQ(get(l, text, "CharacterCount"), "[23]");
    // NActions matches the single entry GetActions lists: the name, a description and the key
    // binding from the mnemonic.
    EXPECT_EQ(get(b, action, "NActions"), "[1]");
    // The state set comes as an array of 32-bit words.
    EXPECT_EQ(signature(ask(b, accessible, "GetState")), "au");
    // The button is the default one (39) and focusable (11): word 0 bit 11, word 1 bit 7.
    const std::string button_states = values(ask(b, accessible, "GetState"));
    // substr(1) skips the opening bracket and stoul stops at the comma, giving word 0; the text
    // after the first comma gives word 1. State 39 lands in word 1 as bit 39 - 32 = 7.
    EXPECT_EQ(std::stoul(button_states.substr(1)) & (1u << 11), 1u << 11);
    EXPECT_EQ(std::stoul(button_states.substr(button_states.find(',') + 1)) & (1u << 7), 1u << 7);

    // The registry numbers the application; nothing else may be written.
    const message_ptr set = ask(root_path, properties, "Set", [](DBusMessageIter* it) {
        str(it, "org.a11y.atspi.Application");
        str(it, "Id");
        DBusMessageIter v;
        dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "i", &v);
        i32(&v, 42);
        dbus_message_iter_close_container(it, &v);
    });
    EXPECT_EQ(error_name(set), "");
    EXPECT_EQ(get(root_path, "org.a11y.atspi.Application", "Id"), "[42]");
    // GetAll answers with an array of name and variant entries, hence the double brackets:
    // CharacterCount 23 and CaretOffset 0.
    const std::string all = values(ask(l, properties, "GetAll", [](DBusMessageIter* it) { str(it, text); }));
    EXPECT_EQ(all, "[[CharacterCount,[23]],[CaretOffset,[0]]]");
}

// A desktop that keeps where windows are to itself (Wayland): positions in the window and in the
// parent are answered as anywhere, and every call in screen coordinates is refused, none answered
// with the window manager's own guess of where the window is (100, 50 here).
class ObjectServerWithoutScreenPositions : public ObjectServer {
protected:
    // Overrides the options of the headless base so this fixture's display keeps screen positions
    // to itself; every other option keeps its default.
    display::headless_display::options options() const override {
        display::headless_display::options o;
        o.knows_screen_positions = false;
        return o;
    }
};

TEST_F(ObjectServerWithoutScreenPositions, OnlyPositionsInTheWindowAndTheParentAreAnswered) {
    const std::string w = path_of(top), l = path_of(label), b = path_of(button);
    // Builders for the three argument shapes used below: a point with a coordinate type, a
    // coordinate type alone, and character offset 0 with a coordinate type.
    const auto point = [](std::int32_t x, std::int32_t y, std::uint32_t kind) {
        return [=](DBusMessageIter* it) {
            i32(it, x);
            i32(it, y);
            u32(it, kind);
        };
    };
    const auto kind = [](std::uint32_t k) { return [=](DBusMessageIter* it) { u32(it, k); }; };
    const auto character = [](std::uint32_t k) {
        return [=](DBusMessageIter* it) {
            i32(it, 0);
            u32(it, k);
        };
    };
    struct row {
        std::string path;
        const char* iface;
        const char* member;
        std::function<void(DBusMessageIter*)> args;
        std::string answer; // empty: refused as InvalidArgs
    };
    // In its own coordinates the window starts at 0,0; the label answers 10,20 in both window and
    // parent coordinates because its parent is the window. Every type 0 row is refused, even for
    // points the window covers.
    const row table[] = {
        {w, component, "GetExtents", kind(1), "[0,0,300,200]"},
        {l, component, "GetExtents", kind(1), "[10,20,200,40]"},
        {l, component, "GetExtents", kind(2), "[10,20,200,40]"},
        {l, component, "GetPosition", kind(1), "[10,20]"},
        {l, component, "GetSize", nullptr, "[200,40]"},
        {w, component, "Contains", point(299, 199, 1), "1"},
        {w, component, "GetAccessibleAtPoint", point(20, 110, 1), "[:1.7," + b + "]"},
        {l, text, "GetCharacterExtents", character(1), "10,20,11,16"},
        {w, component, "GetExtents", kind(0), ""},
        {l, component, "GetExtents", kind(0), ""},
        {l, component, "GetPosition", kind(0), ""},
        {w, component, "Contains", point(150, 100, 0), ""},
        {w, component, "GetAccessibleAtPoint", point(120, 160, 0), ""},
        {l, text, "GetCharacterExtents", character(0), ""},
        {l, text, "GetOffsetAtPoint", point(115, 75, 0), ""},
    };
    for (const row& r : table) {
        SCOPED_TRACE(std::string(r.path) + " " + r.member);
        const message_ptr a = ask(r.path, r.iface, r.member, r.args);
        // An empty expected answer means the call must fail with InvalidArgs; any other means no
        // error and exactly that answer.
        EXPECT_EQ(error_name(a), r.answer.empty() ? DBUS_ERROR_INVALID_ARGS : "");
        if (!r.answer.empty()) {
            EXPECT_EQ(values(a), r.answer);
        }
    }
}

TEST_F(ObjectServer, WrongCallsGetTheErrorThatSaysWhy) {
    const std::string l = path_of(label), b = path_of(button);
    // A child made and destroyed at once, with its path taken while it lived, gives an object that
    // has vanished.
    const HWND gone = make_child(top, "Static", {0, 0, 5, 5}, WS_VISIBLE, 0, 9, "");
    const std::string gone_path = path_of(gone);
    DestroyWindow(gone);
    // Builds Properties.Set arguments for Application.Id around a variant of any signature, so
    // only the right type can be shown to be taken.
    const auto variant_of = [](const char* sig, std::function<void(DBusMessageIter*)> fill) {
        return [sig, fill](DBusMessageIter* it) {
            str(it, "org.a11y.atspi.Application");
            str(it, "Id");
            DBusMessageIter v;
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, sig, &v);
            fill(&v);
            dbus_message_iter_close_container(it, &v);
        };
    };
    // A million integers where one coordinate type belongs.
    const auto huge = [](DBusMessageIter* it) {
        DBusMessageIter a;
        dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "i", &a);
        // Four million bytes of int32 where a single uint32 or int32 belongs; each such call is
        // refused as InvalidArgs.
        for (dbus_int32_t i = 0; i < 1'000'000; ++i) dbus_message_iter_append_basic(&a, DBUS_TYPE_INT32, &i);
        dbus_message_iter_close_container(it, &a);
    };
    struct row {
        std::string path;
        const char* iface;
        const char* member;
        std::function<void(DBusMessageIter*)> args;
        const char* error;
    };
    // Unknown objects: "zz" is not hex, 18 hex digits exceed 64 bits, "1" names no window, the
    // next path lies outside the accessible tree, and the last names the destroyed child. Known
    // objects refuse extra, wrong-typed or missing arguments and out-of-range indexes with
    // InvalidArgs, members no interface has with UnknownMethod, and interfaces they lack with
    // UnknownInterface, such as Action on the label or Component on the root.
    const row table[] = {
        {"/org/a11y/atspi/accessible/zz", accessible, "GetRole", nullptr, DBUS_ERROR_UNKNOWN_OBJECT},
        {"/org/a11y/atspi/accessible/123456789012345678", accessible, "GetRole", nullptr, DBUS_ERROR_UNKNOWN_OBJECT},
        {"/org/a11y/atspi/accessible/1", accessible, "GetRole", nullptr, DBUS_ERROR_UNKNOWN_OBJECT},
        {"/somewhere/else", accessible, "GetRole", nullptr, DBUS_ERROR_UNKNOWN_OBJECT},
        {gone_path, accessible, "GetRole", nullptr, DBUS_ERROR_UNKNOWN_OBJECT},
        {l, accessible, "GetRole", [](DBusMessageIter* it) { i32(it, 1); }, DBUS_ERROR_INVALID_ARGS},
        {l, accessible, "GetChildAtIndex", [](DBusMessageIter* it) { str(it, "0"); }, DBUS_ERROR_INVALID_ARGS},
        {l, accessible, "GetChildAtIndex", [](DBusMessageIter* it) { i32(it, 0); }, DBUS_ERROR_INVALID_ARGS},
        {root_path, accessible, "GetChildAtIndex", [](DBusMessageIter* it) { i32(it, -1); }, DBUS_ERROR_INVALID_ARGS},
        {root_path, accessible, "GetChildAtIndex", [](DBusMessageIter* it) { i32(it, INT_MAX); },
         DBUS_ERROR_INVALID_ARGS},
        {l, accessible, "Frobnicate", nullptr, DBUS_ERROR_UNKNOWN_METHOD},
        {l, nullptr, "Frobnicate", nullptr, DBUS_ERROR_UNKNOWN_METHOD},
        {l, "org.example.Nothing", "GetRole", nullptr, DBUS_ERROR_UNKNOWN_INTERFACE},
        {l, action, "DoAction", [](DBusMessageIter* it) { i32(it, 0); }, DBUS_ERROR_UNKNOWN_INTERFACE},
        {root_path, component, "GetExtents", [](DBusMessageIter* it) { u32(it, 0); }, DBUS_ERROR_UNKNOWN_INTERFACE},
        {b, text, "GetText",
         [](DBusMessageIter* it) {
             // The button has no Text interface, so even a well-formed GetText is refused with
             // UnknownInterface.
             i32(it, 0);
             i32(it, -1);
         },
         DBUS_ERROR_UNKNOWN_INTERFACE},
        {l, component, "GetExtents", [](DBusMessageIter* it) { u32(it, 3); }, DBUS_ERROR_INVALID_ARGS},
        {l, component, "GetExtents", huge, DBUS_ERROR_INVALID_ARGS},
        {l, component, "Contains",
         [](DBusMessageIter* it) {
             // Contains without its coordinate type is refused.
             i32(it, 1);
             i32(it, 1);
         },
         DBUS_ERROR_INVALID_ARGS},
        {b, action, "DoAction", [](DBusMessageIter* it) { i32(it, 1); }, DBUS_ERROR_INVALID_ARGS},
        {b, action, "GetName", [](DBusMessageIter* it) { i32(it, -1); }, DBUS_ERROR_INVALID_ARGS},
        {b, action, "GetName", huge, DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetStringAtOffset",
         [](DBusMessageIter* it) {
             // Granularities 0, 1 and 3 were answered above; 9 is refused.
             i32(it, 0);
             u32(it, 9);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetText", [](DBusMessageIter* it) { i32(it, 0); }, DBUS_ERROR_INVALID_ARGS},
        // Offsets outside the text, ranges backwards or beyond it, no such selection or clip type.
        {l, text, "GetCharacterExtents",
         [](DBusMessageIter* it) {
             // Character offsets must lie in 0..22: -1, 23 (one past the last letter), INT_MAX and
             // INT_MIN are refused, although GetCharacterAtOffset answered 999 with 0.
             i32(it, -1);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetCharacterExtents",
         [](DBusMessageIter* it) {
             i32(it, 23);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetCharacterExtents",
         [](DBusMessageIter* it) {
             i32(it, INT_MAX);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetCharacterExtents",
         [](DBusMessageIter* it) {
             i32(it, INT_MIN);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetCharacterExtents",
         [](DBusMessageIter* it) {
             i32(it, 0);
             // Coordinate type 3 is refused.
             u32(it, 3);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetRangeExtents",
         [](DBusMessageIter* it) {
             // Ranges must run forward within 0..23: an end of 23 is allowed, as the empty range
             // answered above shows, but 24 is refused.
             i32(it, 5);
             i32(it, 2);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetRangeExtents",
         [](DBusMessageIter* it) {
             i32(it, -1);
             i32(it, 3);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetRangeExtents",
         [](DBusMessageIter* it) {
             i32(it, 0);
             i32(it, 24);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetRangeExtents",
         [](DBusMessageIter* it) {
             i32(it, INT_MIN);
             i32(it, INT_MAX);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetRangeExtents",
         [](DBusMessageIter* it) {
             i32(it, INT_MAX);
             i32(it, INT_MIN);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetRangeExtents",
         [](DBusMessageIter* it) {
             // Coordinate types 7 and UINT32_MAX, and a missing one, are refused.
             i32(it, 0);
             i32(it, 1);
             u32(it, 7);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetRangeExtents",
         [](DBusMessageIter* it) {
             i32(it, 0);
             i32(it, 1);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetOffsetAtPoint",
         [](DBusMessageIter* it) {
             i32(it, 0);
             i32(it, 0);
             u32(it, UINT32_MAX);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetSelection", [](DBusMessageIter* it) { i32(it, 1); }, DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetSelection", [](DBusMessageIter* it) { i32(it, -1); }, DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetSelection", [](DBusMessageIter* it) { i32(it, INT_MAX); }, DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetSelection", [](DBusMessageIter* it) { i32(it, INT_MIN); }, DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             // A negative width or height is refused, and so are coordinate type 3, x clip type 4
             // and y clip type UINT32_MAX.
             i32(it, 0);
             i32(it, 0);
             i32(it, -1);
             i32(it, 5);
             u32(it, 0);
             u32(it, 0);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             i32(it, 0);
             i32(it, 0);
             i32(it, 5);
             i32(it, INT_MIN);
             u32(it, 0);
             u32(it, 0);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             i32(it, 0);
             i32(it, 0);
             i32(it, 5);
             i32(it, 5);
             u32(it, 3);
             u32(it, 0);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             i32(it, 0);
             i32(it, 0);
             i32(it, 5);
             i32(it, 5);
             u32(it, 0);
             u32(it, 4);
             u32(it, 0);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetBoundedRanges",
         [](DBusMessageIter* it) {
             i32(it, 0);
             i32(it, 0);
             i32(it, 5);
             i32(it, 5);
             u32(it, 0);
             u32(it, 0);
             u32(it, UINT32_MAX);
         },
         DBUS_ERROR_INVALID_ARGS},
        {l, text, "GetBoundedRanges", huge, DBUS_ERROR_INVALID_ARGS},
        {l, properties, "Get",
         [](DBusMessageIter* it) {
             // An unknown property on an interface the object has gives UnknownProperty; a
             // property of an interface it lacks gives UnknownInterface.
             str(it, accessible);
             str(it, "Nope");
         },
         DBUS_ERROR_UNKNOWN_PROPERTY},
        {l, properties, "Get",
         [](DBusMessageIter* it) {
             str(it, action);
             str(it, "NActions");
         },
         DBUS_ERROR_UNKNOWN_INTERFACE},
        {l, properties, "Get", [](DBusMessageIter* it) { str(it, accessible); }, DBUS_ERROR_INVALID_ARGS},
        {l, properties, "GetAll", huge, DBUS_ERROR_INVALID_ARGS},
        {l, properties, "Set",
         [](DBusMessageIter* it) {
             // Set needs its value in a variant, so a bare string is refused as InvalidArgs. Id
             // refuses a string variant on the root, and on the label, which has no Application
             // interface, a Set of Id gives UnknownInterface.
             str(it, accessible);
             str(it, "Name");
             str(it, "x");
         },
         DBUS_ERROR_INVALID_ARGS},
        {root_path, properties, "Set", variant_of("s", [](DBusMessageIter* v) { str(v, "42"); }),
         DBUS_ERROR_INVALID_ARGS},
        {l, properties, "Set", variant_of("i", [](DBusMessageIter* v) { i32(v, 1); }), DBUS_ERROR_UNKNOWN_INTERFACE},
        {"/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", [](DBusMessageIter* it) { i32(it, 1); },
         DBUS_ERROR_INVALID_ARGS},
        {"/org/a11y/atspi/cache", accessible, "GetRole", nullptr, DBUS_ERROR_UNKNOWN_INTERFACE},
    };
    // Only the error name is compared; the text inside an error does not matter here.
    for (const row& r : table) {
        SCOPED_TRACE(std::string(r.path) + " " + r.member);
        EXPECT_EQ(error_name(ask(r.path, r.iface, r.member, r.args)), r.error);
    }
    // A well-typed Set of a property that exists but is not Id is refused as read-only.
    const message_ptr read_only = ask(path_of(top), properties, "Set", [](DBusMessageIter* it) {
        str(it, accessible);
        str(it, "Name");
        DBusMessageIter v;
        dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "s", &v);
        str(&v, "Hacked");
        dbus_message_iter_close_container(it, &v);
    });
    EXPECT_EQ(error_name(read_only), DBUS_ERROR_PROPERTY_READ_ONLY);
    // app.id is still 0 after every refused Set, including the string "42" offered for Id.
    EXPECT_EQ(app.id, 0);

    // Signals and replies are not calls: there is nothing to answer.
    message_ptr signal(dbus_message_new_signal(root_path, accessible, "Ping"));
    // answer returns null for a signal.
    EXPECT_FALSE(answer(signal.get(), app));
}

// Each byte that cannot start or continue a valid sequence becomes one replacement sequence: one
// for the lone byte, two for the overlong pair, three for the surrogate, four past the maximum,
// two for the cut-short pair; the NUL byte is replaced too.
TEST(BusText, OnlyValidUtf8ReachesTheBus) {
    const std::pair<std::string, std::string> table[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},                                           // a Windows-1252 byte
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // an overlong slash
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
        {std::string("a\0b", 3), "a\xEF\xBF\xBD"
                                 "b"},
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // cut short
    };
    for (const auto& [in, out] : table) EXPECT_EQ(bus_text(in), out);
}

TEST(ObjectPaths, NameWindowsAndNothingElse) {
    // A handle wider than 32 bits, so the path has to carry the whole 64-bit value.
    const HWND h = reinterpret_cast<HWND>(std::uintptr_t{0x200000300001});
    // The path is the handle in lowercase hex with no prefix or padding, and window_of reads it
    // back to the same handle.
    EXPECT_EQ(path_of(h), "/org/a11y/atspi/accessible/200000300001");
    EXPECT_EQ(window_of(path_of(h).c_str()), h);
    // Refused: no digits, the root, a sign, a further path segment, and 17 hex digits, one more
    // than 64 bits hold; the root is an object but not a window.
    for (const char* bad :
         {"/org/a11y/atspi/accessible/", "/org/a11y/atspi/accessible/root", "/org/a11y/atspi/accessible/-1",
          "/org/a11y/atspi/accessible/1/2", "/org/a11y/atspi/accessible/10000000000000000"})
        EXPECT_FALSE(window_of(bad).has_value()) << bad;
}

} // namespace
