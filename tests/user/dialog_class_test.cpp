// The class a dialog template names for the dialog itself: the dialog manager keeps a dialog's
// state, and the font it made from the template, until default dialog processing sees the window
// go, so only a class made for dialogs (one that keeps the dialog's extra bytes and hands what it
// does not handle to DefDlgProc) can carry a dialog. A template naming any other class is refused
// rather than leaving the font and the state behind; the dialog fuzz target found this.
#include "platform/user/dialog_manager.h"
#include "tests/resources/template_writer.h"
#include "tests/support/headless.h"

namespace {

class DialogClass : public test::headless {};

INT_PTR CALLBACK accept_all(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

LRESULT CALLBACK own_dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefDlgProc(hwnd, message, wparam, lparam);
}

// A dialog of the named class with an 8-point font and one static control.
std::vector<std::uint8_t> dialog_of_class(const std::u16string& class_name) {
    test::template_writer t;
    t.header(DS_SETFONT | WS_POPUP, 1).u16(0).text(class_name).text(u"Of a class").font(u"MS Shell Dlg");
    t.static_item(100);
    return t.bytes;
}

TEST_F(DialogClass, AClassNotMadeForDialogsIsRefusedLeavingNothing) {
    for (const char16_t* name : {u"Static", u"Button"}) {
        HWND dialog = user::create_dialog(dialog_of_class(name), nullptr, nullptr, accept_all, 0);
        EXPECT_EQ(dialog, nullptr);
        DestroyWindow(dialog);
        EXPECT_EQ(live_windows(), std::size_t{0});
        EXPECT_EQ(gdi::live_object_count(), objects_at_start);
    }
}

TEST_F(DialogClass, AProgramsOwnDialogClassCarriesTheDialog) {
    WNDCLASS wc{};
    wc.lpfnWndProc = own_dialog_proc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "OwnDialog";
    RegisterClass(&wc);
    HWND dialog = user::create_dialog(dialog_of_class(u"OwnDialog"), nullptr, nullptr, accept_all, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(SendMessage(dialog, WM_GETFONT, 0, 0), 0);
    EXPECT_NE(GetDlgItem(dialog, 100), nullptr);
    DestroyWindow(dialog);
    EXPECT_EQ(gdi::live_object_count(), objects_at_start);
}

} // namespace
