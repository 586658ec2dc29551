#include "app/notice_app.h"

#include "app/notice_dlg.h"

BEGIN_MESSAGE_MAP(CNoticeApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CNoticeApp::CNoticeApp() : CWinApp(nullptr) {}

CNoticeApp theApp;

BOOL CNoticeApp::InitInstance() {
    Enable3dControls();

    CNoticeDlg dlg(nullptr);
    m_pMainWnd = &dlg;
    dlg.DoModal();

    // The notice was the whole job: decline to run a message loop, so the application ends.
    return FALSE;
}
