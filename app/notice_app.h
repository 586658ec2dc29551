// The application: it shows the notice once and ends.
#pragma once

#include "platform/afx/afxwin.h"

class CNoticeApp : public CWinApp {
public:
    CNoticeApp();
    ~CNoticeApp() override = default;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CNoticeApp theApp;
