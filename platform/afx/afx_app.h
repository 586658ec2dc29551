// The application object, its module state and the framework's entry.
#pragma once

#include "platform/afx/afx_wnd.h"

class CWinApp;

struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    LPCSTR m_lpszCurrentAppName = nullptr;
};

AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
CWinApp* AFXAPI AfxGetApp();
CWnd* AFXAPI AfxGetMainWnd();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWnd* m_pMainWnd = nullptr;
    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The one application object registers itself as the process's application.
    explicit CWinApp(LPCSTR app_name = nullptr);
    ~CWinApp() override;

    LPCSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    HINSTANCE m_hPrevInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWDEFAULT;

    virtual BOOL InitApplication() { return TRUE; }
    int ExitInstance() override;
    // Sees messages inside modal loops first; F1 there becomes the ID_HELP command.
    virtual BOOL ProcessMessageFilter(int code, LPMSG msg);
    // Three-dimensional controls are this platform's only look: nothing to switch on.
    BOOL Enable3dControls() { return TRUE; }
    // There is no help viewer on this platform and the program has no help file.
    afx_msg void OnHelp() {}

    DECLARE_MESSAGE_MAP()

private:
    std::string m_strAppName;
};

// The framework's entry: initialises, runs InitInstance and, when it declines, ends.
int AFXAPI AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command);

// The command line as the platform's start-up hands it over: what follows the program's name,
// the blanks behind the name skipped.
std::string AFXAPI AfxCommandLineFrom(int argc, char** argv);
