// The picture control and the styled label created in code, configured and painted, on either
// platform, against the same controls from the notice's template bound by data exchange as the
// notice binds them: the same pixels.
#include "controls/label/styled_label.h"
#include "controls/picture/picture_static.h"
#include "resources/resource.h"
#include "tests/portable/desktop.h"

#include <functional>
#include <sstream>
#include <vector>

namespace {

// The notice's banner and message, as the notice binds them: a dialog made from the notice's
// template, with a framework object over it so that owner-draw requests come back to the picture.
struct from_template {
    CWnd dialog;
    CPictureStatic banner;
    CStyledLabel message;

    static INT_PTR CALLBACK proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

    bool open() {
        HINSTANCE instance = GetModuleHandle(nullptr);
        HRSRC found = FindResource(instance, MAKEINTRESOURCE(IDD_NOTICE), RT_DIALOG);
        HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (bytes == nullptr) return false;
        HWND hwnd = CreateDialogIndirectParam(instance, static_cast<LPCDLGTEMPLATE>(bytes), nullptr, &proc, 0);
        if (hwnd == nullptr || !dialog.SubclassWindow(hwnd)) return false;
        CDataExchange dx(&dialog, FALSE);
        DDX_Control(&dx, IDC_BANNER, banner);
        DDX_Control(&dx, IDC_MESSAGE, message);
        return banner.GetSafeHwnd() != nullptr && message.GetSafeHwnd() != nullptr;
    }
    // Where a control lies in the dialog's client area.
    CRect place(const CWnd& control) const {
        CRect r;
        control.GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        return r;
    }
};

class ControlsInCode : public test::desktop {
protected:
    // The colours of `area` of a top-level window's client area, row by row.
    std::vector<COLORREF> pixels(HWND window, const RECT& area) const {
        std::vector<COLORREF> v;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) v.push_back(shown(window, x, y));
        return v;
    }
    static ::testing::AssertionResult same(const std::vector<COLORREF>& made, const std::vector<COLORREF>& expected,
                                           int width) {
        if (made.size() != expected.size())
            return ::testing::AssertionFailure() << made.size() << " pixels, " << expected.size() << " expected";
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < made.size(); ++i)
            if (made[i] != expected[i] && differing++ == 0) first = i;
        if (differing == 0) return ::testing::AssertionSuccess();
        std::ostringstream s;
        s << differing << " pixels differ, the first at (" << first % static_cast<std::size_t>(width) << ", "
          << first / static_cast<std::size_t>(width) << "): 0x" << std::hex << made[first] << ", expected 0x"
          << expected[first];
        return ::testing::AssertionFailure() << s.str();
    }
};

TEST_F(ControlsInCode, ThePictureAndTheLabelMadeInCodePaintAsTheOnesFromTheTemplate) {
    // Each case configures the controls after binding or creation. A label made in code has no
    // dialog font to start from: it is given the template's face, and each case sets the size.
    const struct {
        const char* name;
        std::function<void(CPictureStatic&)> picture;
        std::function<void(CStyledLabel&)> label;
    } cases[] = {
        {"the notice: the banner, and white bold 12-point type straight on it",
         [](CPictureStatic& p) { p.LoadBitmapResource(IDB_BANNER); },
         [](CStyledLabel& l) {
             l.SetForeColor(RGB(255, 255, 255)).SetTransparentMode(TRUE).SetPointSize(12).SetBold(TRUE);
         }},
        {"no picture; a gradient, italic, with relief", [](CPictureStatic&) {},
         [](CStyledLabel& l) {
             l.SetFill(RGB(0, 0, 128), RGB(135, 206, 250), TRUE)
                 .SetForeColor(RGB(255, 236, 120))
                 .SetRelief(TRUE, TRUE)
                 .SetItalic(TRUE)
                 .SetPointSize(10);
         }},
        {"the picture's text over it; turned label on a solid fill",
         [](CPictureStatic& p) {
             p.LoadBitmapResource(IDB_BANNER);
             p.SetWindowText("Over the banner");
         },
         [](CStyledLabel& l) {
             l.SetFill(RGB(255, 244, 214), 0, FALSE).SetBold(TRUE).SetPointSize(11).SetRotation(20, TRUE);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        from_template made;
        ASSERT_TRUE(made.open());
        c.picture(made.banner);
        c.label(made.message);
        pump();
        const CRect banner_at = made.place(made.banner), message_at = made.place(made.message);
        ASSERT_TRUE(EqualRect(&banner_at, CRect(0, 0, 450, 244))) << "the notice's layout";
        const std::vector<COLORREF> expected = pixels(made.dialog.GetSafeHwnd(), banner_at);
        CString text;
        made.message.GetWindowText(text);
        CFont* dialog_font = made.dialog.GetFont();
        LOGFONT face{};
        ASSERT_NE(dialog_font, nullptr);
        dialog_font->GetLogFont(&face);
        made.dialog.DestroyWindow();

        // The same controls in a window of the notice's size, told to use the dialog's font as the
        // dialog tells its controls.
        HWND top = make_top(450, 284);
        CWnd frame;
        frame.SubclassWindow(top);
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&face));
        CPictureStatic banner;
        CStyledLabel message;
        ASSERT_TRUE(banner.Create("", WS_VISIBLE | WS_GROUP | SS_LEFT, banner_at, &frame, IDC_BANNER));
        ASSERT_TRUE(message.Create(text, WS_VISIBLE | WS_GROUP | SS_LEFT, message_at, &frame, IDC_MESSAGE));
        banner.SetFont(&font, FALSE);
        message.SetFont(&font, FALSE);
        c.picture(banner);
        message.SetFaceName(face.lfFaceName, face.lfCharSet);
        c.label(message);
        pump();
        EXPECT_TRUE(same(pixels(top, banner_at), expected, banner_at.Width()));
        DestroyWindow(top);
    }
    EXPECT_TRUE(test::holds_objects(objects_at_start));
}

} // namespace
