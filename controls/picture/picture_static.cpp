#include "controls/picture/picture_static.h"

BEGIN_MESSAGE_MAP(CPictureStatic, CStatic)
ON_WM_ERASEBKGND()
ON_WM_DRAWITEM_REFLECT()
ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CPictureStatic::CPictureStatic() : m_hBitmap(NULL), m_bmInfo(), m_nResourceId(-1) {}

CPictureStatic::~CPictureStatic() {
    // The bitmap belongs to this object, not to the window, which may be long gone.
    if (m_hBitmap != NULL) ::DeleteObject(m_hBitmap);
}

int CPictureStatic::ReplaceBitmap(HBITMAP hBitmap) {
    ::DeleteObject(m_hBitmap);
    m_hBitmap = hBitmap;
    // Erase too: the picture is painted by the erase step.
    if (m_hWnd != NULL && ::IsWindow(m_hWnd)) ::InvalidateRect(m_hWnd, NULL, TRUE);
    return ::GetObject(m_hBitmap, sizeof(BITMAP), &m_bmInfo);
}

int CPictureStatic::LoadBitmapResource(int nResourceId) {
    m_nResourceId = nResourceId;
    m_strResourceName.Empty();
    // The program's own module, not the resource handle: the picture belongs to the program even
    // when its strings come from elsewhere.
    HBITMAP hBitmap =
        static_cast<HBITMAP>(::LoadImage(AfxGetModuleState()->m_hCurrentInstanceHandle,
                                         MAKEINTRESOURCE(LOWORD(nResourceId)), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    if (hBitmap == NULL) return 0;
    return ReplaceBitmap(hBitmap);
}

int CPictureStatic::LoadBitmapResource(LPCTSTR lpszResourceName) {
    m_nResourceId = -1;
    m_strResourceName = lpszResourceName;
    // Load by the copy: a reload passes the member itself, whose text is what it was.
    HBITMAP hBitmap = static_cast<HBITMAP>(::LoadImage(AfxGetModuleState()->m_hCurrentInstanceHandle, m_strResourceName,
                                                       IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    if (hBitmap == NULL) return 0;
    return ReplaceBitmap(hBitmap);
}

int CPictureStatic::ReloadBitmapResource() {
    if (m_nResourceId > 0) return LoadBitmapResource(m_nResourceId);
    if (!m_strResourceName.IsEmpty()) return LoadBitmapResource(m_strResourceName);
    return 0;
}

void CPictureStatic::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    // Owner-drawn, so that the platform draws nothing of its own over the picture. The type field
    // is ORed, not replaced: a type whose bits are outside SS_OWNERDRAW's stays not owner-drawn.
    ModifyStyle(0, SS_OWNERDRAW, 0);
}

BOOL CPictureStatic::OnEraseBkgnd(CDC* pDC) {
    CRect rect;
    GetClientRect(&rect);

    if (m_hBitmap == NULL) {
        CBrush brush;
        brush.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        pDC->PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), PATCOPY);
        pDC->SelectObject(pOldBrush);
        return TRUE;
    }

    CDC dcMem;
    dcMem.CreateCompatibleDC(pDC);
    HGDIOBJ hOldBitmap = dcMem.SelectObject(m_hBitmap);
    // One short of the bitmap's size on each side, on purpose: the last column and row of the
    // bitmap are not part of the picture.
    pDC->StretchBlt(rect.left, rect.top, rect.Width(), rect.Height(), &dcMem, 0, 0, m_bmInfo.bmWidth - 1,
                    m_bmInfo.bmHeight - 1, SRCCOPY);
    dcMem.SelectObject(hOldBitmap);
    return TRUE;
}

void CPictureStatic::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CString strText;
    GetWindowText(strText);
    if (strText.IsEmpty()) return;

    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    CRect rect(lpDrawItemStruct->rcItem);

    const DWORD dwStyle = GetStyle();
    UINT nFormat = DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_WORDBREAK;
    if ((dwStyle & SS_CENTERIMAGE) != 0) nFormat |= DT_VCENTER;
    if ((dwStyle & SS_CENTER) != 0) nFormat |= DT_CENTER;
    else if ((dwStyle & SS_RIGHT) != 0) nFormat |= DT_RIGHT;

    // The picture shows between the letters.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strText, &rect, nFormat);
    pDC->SetBkMode(nOldMode);
}

void CPictureStatic::OnSysColorChange() {
    CStatic::OnSysColorChange();
    // The 3-D greys were mapped when the bitmap was loaded; only a new load follows the new scheme.
    ReloadBitmapResource();
}
