// The notice dialog: a banner, a message over it and a "Next >" button on a white strip.
#pragma once

#include "controls/label/styled_label.h"
#include "controls/picture/picture_static.h"
#include "platform/afx/afxwin.h"
#include "resources/resource.h"

class CNoticeDlg : public CDialog {
public:
    explicit CNoticeDlg(CWnd* pParent = nullptr);
    ~CNoticeDlg() override = default;

    enum { IDD = IDD_NOTICE };

protected:
    CPictureStatic m_banner;
    CStyledLabel m_message;
    HICON m_hIcon;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()
};
