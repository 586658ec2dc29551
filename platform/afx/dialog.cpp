// CDialog: modal dialogs from templates, their initialisation, data exchange and ending.
#include "platform/afx/afx_state.h"

#include <cstddef>
#include <cstdint>

namespace {

// The dialog procedure of framework dialogs: everything goes through the message maps.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog(UINT template_id, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCE(static_cast<WORD>(template_id))), m_pParentWnd(parent) {}

namespace {

// Whether a template leaves placing its dialog to the framework: at (0, 0), with none of the
// placing styles. Only the header is read, in either of the template's two forms.
bool placed_by_framework(const void* dialog_template, DWORD size) {
    const auto* bytes = static_cast<const std::uint8_t*>(dialog_template);
    const auto word_at = [&](std::size_t at) { return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8); };
    const auto dword_at = [&](std::size_t at) { return static_cast<DWORD>(word_at(at) | word_at(at + 2) << 16); };
    const bool extended = size >= 4 && word_at(0) == 1 && word_at(2) == 0xFFFF;
    const std::size_t style_at = extended ? 12 : 0, x_at = extended ? 18 : 10;
    if (size < x_at + 4) return false;
    return word_at(x_at) == 0 && word_at(x_at + 2) == 0 &&
           (dword_at(style_at) & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0;
}

} // namespace

INT_PTR CDialog::DoModal() {
    // A dialog that cannot be made is no main window of anybody's.
    auto fail = [this] {
        afx::forget_main_window(this);
        return INT_PTR{-1};
    };
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC found = ::FindResource(instance, m_lpszTemplateName, RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? ::LoadResource(instance, found) : nullptr;
    const void* dialog_template = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (dialog_template == nullptr) return fail();
    m_bAutoCenter = placed_by_framework(dialog_template, ::SizeofResource(instance, found));

    // The owner takes no input while the dialog is up.
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    const bool owner_disabled = owner != nullptr && ::IsWindowEnabled(owner) && !::EnableWindow(owner, FALSE);
    m_nModalResult = -1;
    m_bContinueModal = TRUE;
    afx::hook_window_create(this);
    HWND dialog = ::CreateDialogIndirectParam(instance, static_cast<LPCDLGTEMPLATE>(dialog_template), owner,
                                              &AfxDlgProc, reinterpret_cast<LPARAM>(this));
    afx::unhook_window_create();
    if (dialog != nullptr) RunModalLoop(dialog);
    m_bContinueModal = FALSE;
    if (owner_disabled) ::EnableWindow(owner, TRUE);
    if (::IsWindow(dialog)) {
        ::ShowWindow(dialog, SW_HIDE);
        ::DestroyWindow(dialog);
    }
    afx::free_temporaries();
    if (dialog == nullptr) {
        if (m_hWnd != nullptr) Detach();
        return fail();
    }
    return m_nModalResult;
}

// The only loop while the dialog is up: each message goes to the application's message filter,
// then to the dialog manager's keyboard interface, and only then to its window. Wrappers made for
// unbound handles go whenever the queue runs dry. A dialog whose window is destroyed under it
// (by another program on the desktop, say) ends as if cancelled.
void CDialog::RunModalLoop(HWND dialog) {
    while (m_bContinueModal) {
        if (!::IsWindow(dialog)) {
            m_nModalResult = IDCANCEL;
            break;
        }
        MSG msg;
        if (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) afx::free_temporaries();
        const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam)); // the quit is for the loop outside
            break;
        }
        if (got < 0) break;
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->ProcessMessageFilter(MSGF_DIALOGBOX, &msg)) continue;
        if (!::IsDialogMessage(dialog, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}

void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    m_bContinueModal = FALSE;
    ::EndDialog(m_hWnd, result);
}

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
