// CDialog: modal dialogs from templates, their initialisation, data exchange and ending.
#include "platform/afx/afx_state.h"
#include "platform/resources/dialog_template.h"
#include "platform/user/dialog_manager.h"

#include <utility>

namespace {

// The dialog procedure of framework dialogs: everything goes through the message maps.
INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }


LRESULT cbt_hook(int code, WPARAM wparam, LPARAM lparam) {
    afx::thread_state& st = afx::state();
    if (code == HCBT_CREATEWND && st.window_being_created != nullptr) {
        // Bind the object before the window's first message, so that every message reaches it.
        CWnd* wnd = std::exchange(st.window_being_created, nullptr);
        const auto hwnd = reinterpret_cast<HWND>(wparam);
        wnd->Attach(hwnd);
        wnd->PreSubclassWindow();
        const auto old =
            reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        if (old != &AfxWndProc) wnd->m_pfnSuper = old;
    }
    return ::CallNextHookEx(st.create_hook, code, wparam, lparam);
}

void hook_window_create(CWnd* wnd) {
    afx::thread_state& st = afx::state();
    if (st.create_hook == nullptr) st.create_hook = ::SetWindowsHookEx(WH_CBT, &cbt_hook, nullptr, 0);
    st.window_being_created = wnd;
}

void unhook_window_create() {
    afx::thread_state& st = afx::state();
    st.window_being_created = nullptr;
    if (st.create_hook != nullptr) ::UnhookWindowsHookEx(std::exchange(st.create_hook, nullptr));
}

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog(UINT template_id, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCE(static_cast<WORD>(template_id))), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal() {
    // A dialog that cannot be made is no main window of anybody's.
    auto fail = [this] {
        afx::forget_main_window(this);
        return INT_PTR{-1};
    };
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC found = ::FindResource(instance, m_lpszTemplateName, RT_DIALOG);
    if (found == nullptr) return fail();
    const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(instance, found)));
    const DWORD size = ::SizeofResource(instance, found);
    if (bytes == nullptr) return fail();
    const std::span<const std::uint8_t> tpl(bytes, size);
    const auto parsed = resources::parse_dialog_template(tpl);
    if (!parsed) return fail();
    m_bAutoCenter = parsed->x == 0 && parsed->y == 0 && (parsed->style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0;

    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    hook_window_create(this);
    HWND dialog = user::create_dialog(tpl, instance, owner, &AfxDlgProc, reinterpret_cast<LPARAM>(this));
    unhook_window_create();
    if (dialog == nullptr) {
        if (m_hWnd != nullptr) Detach();
        return fail();
    }
    m_nModalResult = user::run_modal(
        dialog,
        [](MSG& msg) {
            CWinApp* app = AfxGetApp();
            return app != nullptr && app->ProcessMessageFilter(MSGF_DIALOGBOX, &msg);
        },
        [] { afx::free_temporaries(); });
    afx::free_temporaries();
    return m_nModalResult;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::UpdateData(BOOL save_and_validate) {
    CDataExchange dx(this, save_and_validate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::CheckAutoCenter() { return m_bAutoCenter; }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    const BOOL result = OnInitDialog();
    if (m_hWnd != nullptr && CheckAutoCenter()) CenterWindow();
    return result;
}

BOOL CDialog::OnCmdMsg(UINT id, int code, void* extra, void* handler_info) {
    if (CWnd::OnCmdMsg(id, code, extra, handler_info)) return TRUE;
    // Commands a dialog does not handle go on to the application.
    if (code != static_cast<int>(CN_COMMAND)) return FALSE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, code, extra, handler_info);
}
