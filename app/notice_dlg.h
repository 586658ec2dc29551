// The notice dialog: a banner, a message over it and a "Next >" button on a white strip.
#pragma once

#include "platform/afx/afxwin.h"
#include "resources/resource.h"

class CNoticeDlg : public CDialog {
public:
    explicit CNoticeDlg(CWnd* pParent = nullptr);
    ~CNoticeDlg() override = default;

    enum { IDD = IDD_NOTICE };

protected:
    HICON m_hIcon;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()
};
