/*
 * Runs the notice dialog. Data exchange binds the banner and message members to their dialog
 * items. Initialisation then loads the banner bitmap and styles the message. Painting draws the
 * icon itself only while the dialog is minimised.
 */
#include "app/notice_dlg.h"

BEGIN_MESSAGE_MAP(CNoticeDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

CNoticeDlg::CNoticeDlg(CWnd* pParent) : CDialog(CNoticeDlg::IDD, pParent), m_hIcon(nullptr) {}

void CNoticeDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MESSAGE, m_message);
    DDX_Control(pDX, IDC_BANNER, m_banner);
}

BOOL CNoticeDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // CDialog::OnInitDialog has already run DoDataExchange, so both controls are bound to their
    // windows before they are configured here.
    m_banner.LoadBitmapResource(IDB_BANNER);

    // White bold type straight on the banner: the label paints no background of its own.
    m_message.SetForeColor(RGB(255, 255, 255));
    m_message.SetTransparentMode(TRUE);
    m_message.SetPointSize(12);
    m_message.SetBold(TRUE);

    return TRUE;
}

void CNoticeDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    // Centre the icon in the client rectangle.
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // Adding 1 before halving rounds an odd remainder up: a client width of 101 with a 32-pixel
    // icon gives (101 - 32 + 1) / 2 = 35.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;

    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CNoticeDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }
