// The application object, the module state and the framework's entry.
#include "platform/afx/afx_state.h"

#include <string>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
    // Built on the first call and kept for the whole process; AfxWinMain later overwrites its
    // instance and resource handles with the handle it is given.
    static AFX_MODULE_STATE state{nullptr, ::GetModuleHandle(nullptr), ::GetModuleHandle(nullptr), nullptr};
    return &state;
}

CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
CWnd* AFXAPI AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}
HINSTANCE AFXAPI AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

int CWinThread::Run() {
    MSG msg;
    for (;;) {
        // An empty queue is the moment to free temporary wrappers, before GetMessage blocks; the
        // peek removes nothing.
        if (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) afx::free_temporaries();
        // GetMessage returns 0 for WM_QUIT and -1 on error; both end the loop, and ExitInstance
        // supplies the exit code.
        if (::GetMessage(&msg, nullptr, 0, 0) <= 0) break;
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
    CWnd* main = m_pMainWnd;
    // A message the dialog manager consumes for the main window, such as a tab or arrow key, is
    // neither translated nor dispatched.
    return main != nullptr && main->m_hWnd != nullptr && ::IsDialogMessage(main->m_hWnd, msg);
}

namespace {

// The program's file name without its folder and extension.
std::string module_title() {
    char path[MAX_PATH] = {};
    ::GetModuleFileName(nullptr, path, MAX_PATH);
    std::string title = path;
    // With no separator, find_last_of gives npos and npos + 1 wraps to 0, so nothing is erased.
    title.erase(0, title.find_last_of("/\\") + 1);
    // A dot at position 0 is kept, so ".profile" stays whole while "app.exe" becomes "app".
    if (const auto dot = title.rfind('.'); dot != std::string::npos && dot > 0) title.erase(dot);
    return title;
}

} // namespace

CWinApp::CWinApp(LPCSTR app_name) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_pCurrentWinApp = this;
    // Without a name of its own the application is called after its program's file.
    m_strAppName = app_name != nullptr ? app_name : module_title();
    // m_pszAppName points into m_strAppName, so it is valid only while this object lives and the
    // string is not reassigned.
    m_pszAppName = m_strAppName.c_str();
    state->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    // Only the current application clears the shared state, so destroying another CWinApp leaves
    // it alone.
    if (state->m_pCurrentWinApp == this) {
        state->m_pCurrentWinApp = nullptr;
        state->m_lpszCurrentAppName = nullptr;
    }
}

int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::ProcessMessageFilter(int code, LPMSG msg) {
    if (code != MSGF_DIALOGBOX || msg == nullptr || msg->message != WM_KEYDOWN || msg->wParam != VK_F1) return FALSE;
    // Help is asked of the dialog the key was pressed in, which passes the command on.
    HWND top = msg->hwnd;
    while (::GetParent(top) != nullptr) top = ::GetParent(top);
    ::SendMessage(top, WM_COMMAND, ID_HELP, 0);
    // TRUE makes the modal loop skip the key, so F1 is not dispatched as well.
    return TRUE;
}

int AFXAPI AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return -1;
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_hCurrentInstanceHandle = instance;
    state->m_hCurrentResourceHandle = instance;
    app->m_hInstance = instance;
    app->m_hPrevInstance = previous;
    app->m_lpCmdLine = command_line;
    app->m_nCmdShow = show_command;
    // Stays -1 when InitApplication fails, and ExitInstance is then never called.
    int code = -1;
    if (app->InitApplication()) {
        if (!app->InitInstance()) {
            // Start-up declined: a main window still registered goes, and the application ends.
            if (app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
            code = app->ExitInstance();
        } else {
            code = app->Run();
        }
    }
    afx::free_temporaries();
    return code;
}

std::string AFXAPI AfxCommandLineFrom(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        const std::string arg = argv[i];
        // An empty argument is quoted too, or it would vanish; the arguments a b (one argument),
        // an empty one and x give "a b" "" x.
        const bool quote = arg.empty() || arg.find_first_of(" \t\"") != std::string::npos;
        if (!quote) {
            line += arg;
            continue;
        }
        line += '"';
        for (char c : arg) {
            // A quote inside a quoted argument gets a backslash before it: say "hi" becomes "say
            // \"hi\"".
            if (c == '"') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}
