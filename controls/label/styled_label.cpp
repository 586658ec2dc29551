// The styled label's state: construction and destruction, binding to its window, the font it
// builds from its LOGFONT, the synchronous repaint, and the configuration operations.
#include "controls/label/styled_label.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Whole points in tenths, as the font wants them; sizes beyond what tenths can say are the
// largest there is.
int tenths_of_point(int points) {
    return static_cast<int>(
        std::clamp<long long>(points * 10LL, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Whole degrees in tenths. An angle too large for tenths is the same angle less whole turns.
LONG tenths_of_degree(int degrees) {
    const long long tenths = degrees * 10LL;
    if (tenths >= std::numeric_limits<LONG>::min() && tenths <= std::numeric_limits<LONG>::max())
        return static_cast<LONG>(tenths);
    return static_cast<LONG>(degrees % 360 * 10);
}

// The screen's pixels per logical inch, as a font's height in pixels depends on them.
int screen_dpi() {
    const HDC hdc = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(hdc, LOGPIXELSY);
    ::ReleaseDC(nullptr, hdc);
    return dpi;
}

} // namespace

// Older headers name no per-monitor DPI messages; the value is the system's.
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

BEGIN_MESSAGE_MAP(CStyledLabel, CStatic)
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_SETCURSOR()
ON_WM_SYSCOLORCHANGE()
ON_WM_PAINT()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CStyledLabel::CStyledLabel() {
    m_crText = ::GetSysColor(COLOR_WINDOWTEXT);

    m_hFillBrush = nullptr;
    m_crFill = 0;
    m_crGradientEnd = 0;
    m_bGradient = FALSE;
    m_bTimerStarted = FALSE;
    m_bBlinkPhase = FALSE;
    m_bTransparent = FALSE;
    m_bRelief = FALSE;
    m_bNotifyParent = FALSE;
    m_bRotated = FALSE;
    m_nBlinkMode = BlinkMode::BlinkNone;
    m_hHoverCursor = nullptr;
    // Read only while m_bRelief is set, and SetRelief always sets both.
    m_bReliefDownRight = TRUE;
    std::memset(&m_logFont, 0, sizeof(m_logFont));
    m_nFontDpi = 0;
    m_nPointTenths = 0;

    m_crRelief = RGB(255, 255, 255);
    m_hFaceBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

// The blink timer dies with the window, and the hover cursor is the caller's.
CStyledLabel::~CStyledLabel() {
    m_font.DeleteObject();
    ::DeleteObject(m_hFaceBrush);
    if (m_hFillBrush != nullptr) ::DeleteObject(m_hFillBrush);
}

// The label starts out in the font of the control it is bound to (for a dialog control, the
// dialog's font); later font operations change one aspect of it at a time.
void CStyledLabel::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    const auto hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    if (hFont != nullptr) ::GetObject(hFont, sizeof(LOGFONT), &m_logFont);
    m_nFontDpi = screen_dpi();
    m_nPointTenths = 0;
    RebuildFont();
}

BOOL CStyledLabel::PreCreateWindow(CREATESTRUCT& cs) { return CStatic::PreCreateWindow(cs); }

// A registered message has no number until run time, so it cannot stand in the message map.
LRESULT CStyledLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT nTextDrawing = ::RegisterWindowMessage(TEXT_DRAWING_MESSAGE);
    if (message == nTextDrawing && nTextDrawing != 0 && lParam != 0)
        return DescribeTextDrawing(reinterpret_cast<text_drawing*>(lParam));
    if (message == WM_DPICHANGED_AFTERPARENT) OnDpiChangedAfterParent();
    return CStatic::WindowProc(message, wParam, lParam);
}

// The screen's DPI changed under the label, its parent laid out again: the label's type keeps its
// size in points, so its height in pixels follows the DPI.
void CStyledLabel::OnDpiChangedAfterParent() {
    const int dpi = screen_dpi();
    if (m_nFontDpi <= 0 || dpi <= 0 || dpi == m_nFontDpi) return;
    // A size given in points is made again from them, as it would be at the new DPI from the
    // start; scaled, its pixels would drift from it by rounding (8 points at 96 DPI are 11 pixels,
    // 22 at 192, where 8 points are 21).
    if (m_nPointTenths != 0) {
        SizeFromPoints();
    } else {
        m_logFont.lfHeight = ::MulDiv(m_logFont.lfHeight, dpi, m_nFontDpi);
        m_logFont.lfWidth = ::MulDiv(m_logFont.lfWidth, dpi, m_nFontDpi);
        m_nFontDpi = dpi;
    }
    RebuildFont();
    Invalidate();
}

void CStyledLabel::RebuildFont() {
    m_font.DeleteObject();
    m_font.Attach(::CreateFontIndirect(&m_logFont));
}

// Repaints at once both the label and what lies beneath it: a transparent label shows its parent
// through, and the parent has to paint that part again before the label draws over it.
void CStyledLabel::Redraw() {
    if (m_hWnd == nullptr) return;
    const HWND hParent = ::GetParent(m_hWnd);
    if (hParent == nullptr) return;

    CRect rect;
    GetWindowRect(&rect);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The parent's wrapper is taken only now: a wrapper of a window no object is bound to lasts
    // until the message being handled ends, and the repaint above handles one.
    CWnd* pParent = CWnd::FromHandle(hParent);
    pParent->ScreenToClient(&rect);
    pParent->InvalidateRect(&rect, TRUE);
    pParent->UpdateWindow();
}

CStyledLabel& CStyledLabel::SetFill(COLORREF crFill, COLORREF crGradientEnd, BOOL bGradient) {
    m_crGradientEnd = crGradientEnd;
    m_crFill = crFill;
    m_bGradient = bGradient;
    if (m_hFillBrush != nullptr) {
        ::DeleteObject(m_hFillBrush);
        m_hFillBrush = nullptr;
    }
    // A gradient is painted from the two colours; only a solid fill needs a brush.
    if (!bGradient) m_hFillBrush = ::CreateSolidBrush(crFill);
    Redraw();
    return *this;
}

CStyledLabel& CStyledLabel::SetForeColor(COLORREF crText) {
    m_crText = crText;
    Redraw();
    return *this;
}

CStyledLabel& CStyledLabel::SetCaption(const CString& strText) {
    SetWindowText(strText);
    Redraw();
    return *this;
}

CStyledLabel& CStyledLabel::SetBold(BOOL bBold) {
    m_logFont.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    RebuildFont();
    Redraw();
    return *this;
}

CStyledLabel& CStyledLabel::SetFaceName(const CString& strFace, BYTE nCharSet) {
    m_logFont.lfCharSet = nCharSet;
    int nLength = strFace.GetLength();
    if (nLength > LF_FACESIZE - 1) nLength = LF_FACESIZE - 1;
    std::memcpy(m_logFont.lfFaceName, static_cast<LPCSTR>(strFace), static_cast<std::size_t>(nLength));
    m_logFont.lfFaceName[nLength] = '\0';
    RebuildFont();
    Redraw();
    return *this;
}

// The LOGFONT's flags are bytes: only the low byte of the argument is kept.
CStyledLabel& CStyledLabel::SetUnderline(BOOL bUnderline) {
    m_logFont.lfUnderline = static_cast<BYTE>(bUnderline);
    RebuildFont();
    Redraw();
    return *this;
}

CStyledLabel& CStyledLabel::SetItalic(BOOL bItalic) {
    m_logFont.lfItalic = static_cast<BYTE>(bItalic);
    RebuildFont();
    Redraw();
    return *this;
}

// The platform knows how a point size becomes a height on the screen: a font of that size is made
// and only its height and width are taken over, so weight, style, face and angle stay as they are.
CStyledLabel& CStyledLabel::SetPointSize(int nPointSize) {
    m_nPointTenths = tenths_of_point(nPointSize);
    SizeFromPoints();
    RebuildFont();
    Redraw();
    return *this;
}

// The height (and width) the size in points comes to at the screen's DPI now.
void CStyledLabel::SizeFromPoints() {
    CFont font;
    font.CreatePointFont(m_nPointTenths, m_logFont.lfFaceName);
    LOGFONT lf = m_logFont; // a font that could not be made leaves the size as it was
    font.GetObject(sizeof(LOGFONT), &lf);
    m_logFont.lfHeight = lf.lfHeight;
    m_logFont.lfWidth = lf.lfWidth;
    m_nFontDpi = screen_dpi();
    font.DeleteObject();
}

// SWP_DRAWFRAME has the platform recompute and redraw the frame; the text needs no repaint.
CStyledLabel& CStyledLabel::SetStaticEdge(BOOL bEdge) {
    if (bEdge) ModifyStyleEx(0, WS_EX_STATICEDGE, SWP_DRAWFRAME);
    else ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_DRAWFRAME);
    return *this;
}

CStyledLabel& CStyledLabel::SetFrame(BOOL bFrame) {
    if (bFrame) ModifyStyle(0, WS_BORDER, SWP_DRAWFRAME);
    else ModifyStyle(WS_BORDER, 0, SWP_DRAWFRAME);
    return *this;
}

// WS_EX_TRANSPARENT makes the siblings beneath paint first, so there is something to show
// through. The style is only ever added: a label made opaque again simply paints over it.
CStyledLabel& CStyledLabel::SetTransparentMode(BOOL bTransparent) {
    m_bTransparent = bTransparent;
    ModifyStyleEx(0, WS_EX_TRANSPARENT, 0);
    Redraw();
    return *this;
}

CStyledLabel& CStyledLabel::SetRelief(BOOL bRelief, BOOL bDownRight) {
    m_bRelief = bRelief;
    m_bReliefDownRight = bDownRight;
    Redraw();
    return *this;
}

// The angle lives in the font; whether the text is drawn turned is the label's own choice.
CStyledLabel& CStyledLabel::SetRotation(int nAngle, BOOL bRotated) {
    m_logFont.lfEscapement = m_logFont.lfOrientation = tenths_of_degree(nAngle);
    m_bRotated = bRotated;
    RebuildFont();
    Redraw();
    return *this;
}

CStyledLabel& CStyledLabel::SetReliefColor(COLORREF crRelief) {
    m_crRelief = crRelief;
    Redraw();
    return *this;
}
