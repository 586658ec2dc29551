// The styled label's painting: background, text, hidden blink phase, relief and rotated text in
// one pass, and the banded gradient.
#include "controls/label/styled_label.h"

#include <cstring>

void CStyledLabel::OnPaint() {
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    CString strText;
    GetWindowText(strText);

    // An opaque label is drawn off-screen and reaches the screen in one copy, so no half-drawn
    // state ever shows. The bitmap is declared before the context that holds it: should the pass
    // end early, the context goes first and frees the bitmap for deletion.
    CBitmap bmpOffscreen;
    CDC dcOffscreen;
    CDC* pDC = &dc;
    if (!m_bTransparent) {
        dcOffscreen.CreateCompatibleDC(&dc);
        // Compatible with the screen: a new memory context holds only a one-pixel stand-in.
        bmpOffscreen.CreateCompatibleBitmap(&dc, rect.Width(), rect.Height());
        // The stand-in is not kept: the context is deleted with the pass, and it with it.
        dcOffscreen.SelectObject(&bmpOffscreen);
        pDC = &dcOffscreen;
    }

    const int nOldBkMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF crOldText = pDC->SetTextColor(m_crText);
    CFont* pOldFont = pDC->SelectObject(&m_font);
    // A transparent label leaves what lies beneath it as the background.
    if (!m_bTransparent) PaintBackground(pDC, &rect);
    PaintText(pDC, rect, strText);
    // Only a label that takes the focus (a hyperlink made a tab stop) ever has it.
    if (::GetFocus() == m_hWnd) pDC->DrawFocusRect(&rect);
    pDC->SetBkMode(nOldBkMode);
    pDC->SelectObject(pOldFont);
    pDC->SetTextColor(crOldText);

    if (!m_bTransparent) {
        dc.BitBlt(0, 0, rect.Width(), rect.Height(), &dcOffscreen, 0, 0, SRCCOPY);
        // The bitmap is still selected: only deleting the context frees it for deletion.
        dcOffscreen.DeleteDC();
        bmpOffscreen.DeleteObject();
    }
}

void CStyledLabel::PaintBackground(CDC* pDC, LPCRECT lpRect) {
    if (m_bGradient) PaintGradient(pDC, lpRect, m_crFill, m_crGradientEnd, GRADIENT_MAX_BANDS);
    else pDC->FillRect(lpRect, CBrush::FromHandle(m_hFillBrush != nullptr ? m_hFillBrush : m_hFaceBrush));
}

// The text in the label's colour and font (already selected), turned, or laid out by the static
// styles with its relief over it.
void CStyledLabel::PaintText(CDC* pDC, CRect rect, const CString& strText) {
    // The hidden phase of blinking text takes the fill brush's colour, so that the text vanishes
    // into a solid fill; without a fill brush the zeroed description gives black.
    LOGBRUSH logBrush;
    std::memset(&logBrush, 0, sizeof(logBrush));
    if (m_hFillBrush != nullptr) ::GetObject(m_hFillBrush, sizeof(LOGBRUSH), &logBrush);
    if (!m_bBlinkPhase && m_nBlinkMode == BlinkMode::BlinkText) pDC->SetTextColor(logBrush.lbColor);

    if (m_bRotated) {
        // The font's escapement turns the run about the start of its baseline, which is placed
        // at the centre of the label; DrawText would lay the text out upright.
        const UINT nOldAlign = pDC->SetTextAlign(RUN_ALIGN);
        const CPoint ptOldOrg = pDC->GetViewportOrg();
        pDC->SetViewportOrg(RunOrigin(rect));
        pDC->TextOut(0, 0, strText);
        pDC->SetViewportOrg(ptOldOrg);
        pDC->SetTextAlign(nOldAlign);
        return;
    }
    const UINT nFormat = TextFormat(GetStyle(), strText);
    pDC->DrawText(strText, &rect, nFormat);
    if (m_bRelief) {
        // The second pass lies over the first, offset by one pixel, in its own colour.
        pDC->SetTextColor(m_crRelief);
        if (m_bReliefDownRight) rect.OffsetRect(1, 1);
        else rect.OffsetRect(-1, -1);
        pDC->DrawText(strText, &rect, nFormat);
    }
}

CPoint CStyledLabel::RunOrigin(const CRect& rcClient) { return CPoint(rcClient.Width() / 2, rcClient.Height() / 2); }

// The label answers WM_GETFONT with the font it was given, as its class does, yet paints in a
// font of its own and, turned, by another path: a reader laying the text out from WM_GETFONT
// would put it where it is not drawn. So it says what its paint does, from the same steps.
BOOL CStyledLabel::DescribeTextDrawing(text_drawing* pDrawing) {
    CRect rect;
    GetClientRect(&rect);
    CString strText;
    GetWindowText(strText);
    pDrawing->font = static_cast<HFONT>(m_font.GetSafeHandle());
    pDrawing->run = m_bRotated;
    pDrawing->format = m_bRotated ? 0 : TextFormat(GetStyle(), strText);
    pDrawing->origin = RunOrigin(rect);
    pDrawing->align = RUN_ALIGN;
    return TRUE;
}

UINT CStyledLabel::TextFormat(DWORD dwStyle, const CString& strText) {
    // A centred image means centred text: on one line in the middle, unless the text breaks its
    // own lines, which a single line would lose.
    if ((dwStyle & SS_CENTERIMAGE) != 0)
        return strText.Find("\r\n") >= 0 ? DT_CENTER : DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    switch (dwStyle & SS_TYPEMASK) {
    case SS_CENTER: return DT_CENTER | DT_WORDBREAK;
    case SS_RIGHT: return DT_RIGHT | DT_WORDBREAK;
    case SS_LEFTNOWORDWRAP: return DT_LEFT;
    default: return DT_WORDBREAK;
    }
}

// Bands of solid colour from crStart at the left edge towards crEnd at the right. The channels
// step in fixed point with 8 fraction bits, so that rounding errors do not add up across bands;
// the last band takes the remainder of the width.
void CStyledLabel::PaintGradient(CDC* pDC, LPCRECT lpRect, COLORREF crStart, COLORREF crEnd, int nMaxBands) {
    const int nWidth = lpRect->right - lpRect->left;
    const int nBands = nMaxBands < nWidth ? nMaxBands : nWidth;

    // With the null pen Rectangle fills exactly the brush's area. The pen stays selected: the
    // only caller draws on an off-screen context that is deleted after the pass.
    pDC->SelectStockObject(NULL_PEN);
    if (nBands <= 0) return;

    const int nStepRed = ((GetRValue(crEnd) - GetRValue(crStart)) * 256) / nBands;
    const int nStepGreen = ((GetGValue(crEnd) - GetGValue(crStart)) * 256) / nBands;
    const int nStepBlue = ((GetBValue(crEnd) - GetBValue(crStart)) * 256) / nBands;
    int nRed = GetRValue(crStart) * 256;
    int nGreen = GetGValue(crStart) * 256;
    int nBlue = GetBValue(crStart) * 256;

    const int nBandWidth = nWidth / nBands;
    int x = lpRect->left;
    for (int i = 0; i < nBands; ++i) {
        const int nRight = i == nBands - 1 ? lpRect->right : x + nBandWidth;

        CBrush brush(RGB(nRed / 256, nGreen / 256, nBlue / 256));
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        // The null pen loses the last column and row, hence right + 1; the bottom row stays
        // unfilled.
        pDC->Rectangle(x, lpRect->top, nRight + 1, lpRect->bottom);
        pDC->SelectObject(pOldBrush);
        brush.DeleteObject();

        nRed += nStepRed;
        nGreen += nStepGreen;
        nBlue += nStepBlue;
        x = nRight;
    }
}
