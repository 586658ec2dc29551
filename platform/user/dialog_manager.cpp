// The dialog manager: dialogs and their controls from extended templates, dialog units, default
// dialog processing, the keyboard interface and EndDialog. The modal loop is the framework's
// (CDialog::RunModalLoop in platform/afx/dialog.cpp), as on the real platform with this framework.
#include "platform/user/dialog_manager.h"

#include "platform/gdi/display_metrics.h"
#include "platform/gdi/saved_dc.h"
#include "platform/user/dialog_template.h"
#include "platform/user/internal.h"
#include "platform/user/state.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace user {

namespace {

constexpr char measuring_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::unordered_map<HWND, dialog_state>& dialogs() { return the_state().dialogs; }

dialog_state* state_of(HWND hwnd) {
    auto it = dialogs().find(hwnd);
    return it == dialogs().end() ? nullptr : &it->second;
}

// Dialog base units: the font's average width of A-Z a-z, rounded, and its height.
SIZE base_units(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    SIZE extent{};
    GetTextExtentPoint32(dc, measuring_alphabet, 52, &extent);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

RECT map_units(RECT r, int bx, int by) {
    return {MulDiv(r.left, bx, 4), MulDiv(r.top, by, 8), MulDiv(r.right, bx, 4), MulDiv(r.bottom, by, 8)};
}

// A top-level dialog is moved onto the work area, its top-left corner first, so that its caption
// and the start of its contents can be reached however large it is or wherever it was placed.
RECT kept_on_work_area(const RECT& r) {
    RECT work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    using wide = long long;
    const wide w = wide{r.right} - r.left, h = wide{r.bottom} - r.top;
    const wide x = std::max<wide>(std::min<wide>(r.left, work.right - w), work.left);
    const wide y = std::max<wide>(std::min<wide>(r.top, work.bottom - h), work.top);
    // The work area is on the screen, so the corner is a small number; the size is the template's.
    return {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(std::min<wide>(x + w, INT_MAX)),
            static_cast<LONG>(std::min<wide>(y + h, INT_MAX))};
}

const char* predefined_class(WORD ordinal) {
    switch (ordinal) {
    case 0x0080: return "Button";
    case 0x0082: return "Static";
    default: return nullptr; // edit, list box, scroll bar and combo box do not exist here
    }
}

bool is_push_button(HWND hwnd) {
    return (SendMessage(hwnd, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The first control whose text marks `c` as its mnemonic ("&c", any case; "&&" is no mark).
HWND find_mnemonic(HWND dialog, char c) {
    const auto wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // The control's own visibility counts: the dialog itself may not be shown yet.
        if ((GetWindowLong(child, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) continue;
        char text[256];
        const int n = GetWindowText(child, text, sizeof text);
        for (int i = 0; i + 1 < n; ++i) {
            if (text[i] != '&') continue;
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            if (std::tolower(static_cast<unsigned char>(text[i + 1])) == wanted) return child;
            break;
        }
    }
    return nullptr;
}

// A label's mnemonic moves the focus to the control after it, in a dialog; a plain window that
// keyboard navigation runs through IsDialogMessage does not move its focus that way, and only the
// character is spent, as on the real platform.
bool activate_mnemonic(HWND dialog, char c) {
    HWND target = find_mnemonic(dialog, c);
    if (target == nullptr) return false;
    if (is_push_button(target)) {
        SendMessage(target, BM_CLICK, 0, 0);
    } else if (HWND next = GetNextDlgTabItem(dialog, target, FALSE); next != nullptr && state_of(dialog) != nullptr) {
        SetFocus(next);
    }
    return true;
}

void send_command(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Messages whose result a dialog procedure returns directly rather than through DWLP_MSGRESULT.
bool returns_directly(UINT message) {
    return message == WM_INITDIALOG || message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN ||
           message == WM_CTLCOLORDLG || message == WM_QUERYDRAGICON;
}

} // namespace

namespace {

using user::dialog_template;

// The font the template names (DS_SETFONT), made for the dialog, which owns it; null for none.
HFONT template_font(const dialog_template& tpl) {
    if ((tpl.style & DS_SETFONT) == 0) return nullptr;
    LOGFONT lf{};
    lf.lfHeight = -MulDiv(tpl.point_size, gdi::display_dpi(), 72);
    lf.lfWeight = tpl.weight;
    lf.lfItalic = tpl.italic;
    lf.lfCharSet = tpl.charset;
    std::strncpy(lf.lfFaceName, tpl.typeface.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Where the dialog goes: its dialog units in pixels, from the parent's client area unless
// DS_ABSALIGN, and a top-level dialog on the work area.
RECT dialog_rect(const dialog_template& tpl, SIZE units, HWND parent) {
    RECT r = map_units({tpl.x, tpl.y, tpl.x + tpl.cx, tpl.y + tpl.cy}, units.cx, units.cy);
    if (parent != nullptr && (tpl.style & DS_ABSALIGN) == 0) {
        POINT origin{r.left, r.top};
        ClientToScreen(parent, &origin);
        OffsetRect(&r, origin.x - r.left, origin.y - r.top);
    }
    if ((tpl.style & WS_CHILD) == 0) r = kept_on_work_area(r);
    return r;
}

// The dialog's own window, hidden while its controls are made, with the state DefDlgProc keeps
// for it and its font. Null when it cannot be made; the font is deleted then.
HWND make_dialog_window(const dialog_template& tpl, HINSTANCE instance, HWND parent, DLGPROC proc, HFONT font,
                        SIZE units) {
    const std::string class_name = tpl.window_class.text.empty() ? dialog_class_name : tpl.window_class.text;
    // The dialog's state, and the font made for it, go when DefDlgProc sees the window go, which
    // only a class made for dialogs promises: one that keeps the dialog's extra bytes.
    WNDCLASS dialog_class{};
    if (!GetClassInfo(instance, class_name.c_str(), &dialog_class) || dialog_class.cbWndExtra < DLGWINDOWEXTRA) {
        DeleteObject(font);
        return nullptr;
    }
    const RECT r = dialog_rect(tpl, units, parent);
    HWND dialog = CreateWindowEx(tpl.ex_style, class_name.c_str(), tpl.title.c_str(), tpl.style & ~WS_VISIBLE, r.left,
                                 r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, instance, nullptr);
    if (dialog == nullptr) {
        DeleteObject(font);
        return nullptr;
    }
    dialog_state& st = dialogs()[dialog];
    st.proc = proc;
    st.font = font;
    st.owns_font = font != nullptr;
    st.base_x = units.cx;
    st.base_y = units.cy;
    if (font != nullptr) SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return dialog;
}

// One control for each item, in the dialog's font; a default push button becomes the dialog's
// default. False when a control cannot be made.
bool make_controls(HWND dialog, const dialog_template& tpl, HINSTANCE instance, HFONT font, SIZE units) {
    for (const user::dialog_item& item : tpl.items) {
        const char* cls =
            item.window_class.ordinal ? predefined_class(*item.window_class.ordinal) : item.window_class.text.c_str();
        if (cls == nullptr) return false;
        const RECT r = map_units({item.x, item.y, item.x + item.cx, item.y + item.cy}, units.cx, units.cy);
        void* creation_data =
            item.creation_data.empty() ? nullptr : const_cast<std::uint8_t*>(item.creation_data.data());
        HWND control =
            CreateWindowEx(item.ex_style, cls, item.title.text.c_str(), item.style | WS_CHILD, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, dialog,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance, creation_data);
        if (control == nullptr) return false;
        state_of(dialog)->controls.push_back(control);
        if (font != nullptr) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && is_push_button(control))
            state_of(dialog)->default_id = static_cast<WORD>(item.id);
    }
    return true;
}

// WM_INITDIALOG, the first focus, and the dialog shown when its template asks. Null when the
// dialog is gone by then.
HWND initialise(HWND dialog, const dialog_template& tpl, LPARAM init_param) {
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    const LRESULT wants_focus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init_param);
    if (!IsWindow(dialog)) return nullptr;
    if (wants_focus != 0 && first != nullptr && IsWindow(first)) SetFocus(first);
    if ((tpl.style & WS_VISIBLE) != 0 && !state_of(dialog)->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        if ((tpl.style & DS_SETFOREGROUND) != 0) SetForegroundWindow(dialog);
    }
    return IsWindow(dialog) ? dialog : nullptr;
}

} // namespace

HWND create_dialog(std::span<const std::uint8_t> template_bytes, HINSTANCE instance, HWND parent, DLGPROC proc,
                   LPARAM init_param) {
    // Read once, here: every step below works from what was read.
    const auto tpl = user::parse_dialog_template(template_bytes);
    if (!tpl) return nullptr;
    if (parent != nullptr && !IsWindow(parent)) return nullptr;
    HFONT font = template_font(*tpl);
    const SIZE units = base_units(font);
    HWND dialog = make_dialog_window(*tpl, instance, parent, proc, font, units);
    if (dialog == nullptr) return nullptr;
    state_of(dialog)->made_from = std::make_shared<const dialog_template>(*tpl);
    if (!make_controls(dialog, *tpl, instance, font, units)) {
        DestroyWindow(dialog);
        return nullptr;
    }
    return initialise(dialog, *tpl, init_param);
}

namespace {

// The dialog again at the DPI the screen now has: its template's font made anew, and the dialog
// and each control sized and placed in that font's dialog units, as they would have been had the
// dialog been made at this DPI. The dialog stays where it is (on the top-left corner `at`).
void lay_out_again(HWND dialog, dialog_state& st, POINT at) {
    const std::shared_ptr<const dialog_template> tpl = st.made_from;
    HFONT font = template_font(*tpl);
    const SIZE units = base_units(font);
    HFONT before = st.owns_font ? st.font : nullptr;
    st.font = font;
    st.owns_font = font != nullptr;
    st.base_x = units.cx;
    st.base_y = units.cy;
    const std::vector<HWND> controls = st.controls;
    for (std::size_t i = 0; i < controls.size() && i < tpl->items.size(); ++i) {
        const user::dialog_item& item = tpl->items[i];
        HWND control = controls[i];
        if (!IsWindow(control) || GetParent(control) != dialog) continue;
        const RECT r = map_units({item.x, item.y, item.x + item.cx, item.y + item.cy}, units.cx, units.cy);
        MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        if (font != nullptr) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    const RECT r = map_units({tpl->x, tpl->y, tpl->x + tpl->cx, tpl->y + tpl->cy}, units.cx, units.cy);
    SetWindowPos(dialog, nullptr, at.x, at.y, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (before != nullptr) DeleteObject(before);
}

} // namespace

} // namespace user

using namespace user;

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (dialog_state* st = state_of(hwnd); st != nullptr && st->proc != nullptr) {
        SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 0);
        const INT_PTR handled = st->proc(hwnd, message, wparam, lparam);
        if (!IsWindow(hwnd)) return 0;
        if (handled != 0) return returns_directly(message) ? handled : GetWindowLongPtr(hwnd, DWLP_MSGRESULT);
    }
    dialog_state* st = state_of(hwnd);
    switch (message) {
    case WM_ERASEBKGND: {
        // WM_CTLCOLORDLG may set colours on the context; they are for this erase only.
        const gdi::saved_dc keep(reinterpret_cast<HDC>(wparam));
        auto brush =
            reinterpret_cast<HBRUSH>(SendMessage(hwnd, WM_CTLCOLORDLG, wparam, reinterpret_cast<LPARAM>(hwnd)));
        if (brush == nullptr) brush = GetSysColorBrush(COLOR_3DFACE);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wparam), &r, brush);
        return 1;
    }
    case WM_CLOSE:
        // Closing a dialog is cancelling it.
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case DM_GETDEFID: return st != nullptr && st->default_id != 0 ? MAKELPARAM(st->default_id, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (st != nullptr) st->default_id = static_cast<WORD>(wparam);
        return TRUE;
    case WM_SYSCOLORCHANGE:
        // Controls hear of colour changes only through their dialog.
        for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
            SendMessage(child, WM_SYSCOLORCHANGE, 0, 0);
        return 0;
    case WM_ACTIVATE:
        if (st != nullptr && LOWORD(wparam) == 0) st->saved_focus = GetFocus();
        return 0;
    case WM_SETFOCUS:
        if (st != nullptr && IsChild(hwnd, st->saved_focus)) SetFocus(st->saved_focus);
        else if (HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE)) SetFocus(first);
        return 0;
    case WM_SETFONT:
        if (st != nullptr && reinterpret_cast<HFONT>(wparam) != st->font) {
            if (st->owns_font) DeleteObject(st->font);
            st->font = reinterpret_cast<HFONT>(wparam);
            st->owns_font = false;
        }
        return 0;
    case WM_GETFONT: return st != nullptr ? reinterpret_cast<LRESULT>(st->font) : 0;
    case WM_DPICHANGED:
        // A dialog made from a template follows the DPI by itself; one given a font of the
        // program's keeps its layout, which the program made for that font.
        if (st != nullptr && st->made_from && (st->owns_font || st->font == nullptr) && lparam != 0) {
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            lay_out_again(hwnd, *st, {suggested->left, suggested->top});
        }
        return 0;
    case WM_NCDESTROY:
        if (st != nullptr) {
            if (st->owns_font) DeleteObject(st->font);
            dialogs().erase(hwnd);
        }
        return DefWindowProc(hwnd, message, wparam, lparam);
    default: return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialog_template, HWND parent, DLGPROC proc,
                               LPARAM init_param) {
    return user::create_dialog(user::template_at(dialog_template), instance, parent, proc, init_param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    dialog_state* st = state_of(dialog);
    if (st == nullptr) return FALSE;
    st->ended = true;
    st->result = result;
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    dialog_state* st = state_of(dialog);
    if (st == nullptr || rect == nullptr) return FALSE;
    *rect = map_units(*rect, st->base_x, st->base_y);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    const SIZE units = base_units(nullptr);
    return static_cast<LONG>(MAKELPARAM(static_cast<WORD>(units.cx), static_cast<WORD>(units.cy)));
}

// The walk goes from the control in the children's order, round the end, to the first tab stop;
// the control need not be one itself (a label the mouse focused). Without a control among the
// children it starts before the first child (after the last, going back).
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    if (children.empty()) return nullptr;
    const std::size_t count = children.size();
    const auto it = std::find(children.begin(), children.end(), control);
    std::size_t at =
        it != children.end() ? static_cast<std::size_t>(it - children.begin()) : (previous ? 0 : count - 1);
    for (std::size_t step = 0; step < count; ++step) {
        at = previous ? (at + count - 1) % count : (at + 1) % count;
        const LONG style = GetWindowLong(children[at], GWL_STYLE);
        if ((style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE)) return children[at];
    }
    return nullptr;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }

// Any window can be given the dialogs' keyboard interface, as a plain frame with tab stops is on the
// real platform: Tab walks its WS_TABSTOP children, Return and Escape become IDOK and IDCANCEL
// commands to it (a window that is no dialog has no default button), mnemonics press buttons.
BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (msg == nullptr || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    const auto code = [&] { return SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)); };
    switch (msg->message) {
    case WM_KEYDOWN: {
        const LRESULT wants = code();
        if ((wants & DLGC_WANTALLKEYS) != 0) break;
        if (msg->wParam == VK_TAB && (wants & DLGC_WANTTAB) == 0) {
            if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
            return TRUE;
        }
        if (msg->wParam == VK_RETURN) {
            HWND focus = GetFocus();
            int id = LOWORD(static_cast<std::uintptr_t>(SendMessage(dialog, DM_GETDEFID, 0, 0)));
            if (focus != nullptr && IsChild(dialog, focus) && is_push_button(focus)) id = GetDlgCtrlID(focus);
            if (id == 0) id = IDOK;
            HWND button = GetDlgItem(dialog, id);
            if (button == nullptr || IsWindowEnabled(button)) send_command(dialog, id);
            return TRUE;
        }
        if (msg->wParam == VK_ESCAPE) {
            send_command(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    case WM_CHAR:
        if ((code() & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) == 0 &&
            activate_mnemonic(dialog, static_cast<char>(msg->wParam)))
            return TRUE;
        break;
    case WM_SYSCHAR:
        if (activate_mnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
        break;
    default: break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
