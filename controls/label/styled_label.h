// CStyledLabel: a static text control that paints its text in its own colour and font, over no
// background, the face colour, a solid fill or a horizontal gradient, with an optional relief pass
// and rotation; it can blink, act as a hyperlink and show a hover cursor of the caller's choice. A
// hyperlink that its parent makes a tab stop is followed from the keyboard too (Return or Space
// while it has the focus), and shows the focus as a dotted rectangle.
#pragma once

#include "platform/afx/afxwin.h"
#include "platform/text_drawing.h"

// The label's blink timer on its own window, and its period.
inline constexpr UINT_PTR BLINK_TIMER_ID = 1;
inline constexpr UINT BLINK_INTERVAL_MS = 500;
// The WM_NOTIFY code a notifying label sends its parent when it is clicked.
inline constexpr UINT LABEL_CLICKED = 0x8200;
// However wide the label, a gradient costs at most this many brushes and fills.
inline constexpr int GRADIENT_MAX_BANDS = 100;

class CStyledLabel : public CStatic {
public:
    // Scoped, because its values share their names with the two blink operations.
    enum class BlinkMode : int { BlinkNone = 0, BlinkText = 1, BlinkBackground = 2 };

    CStyledLabel();
    ~CStyledLabel() override;

    // Every operation returns the label, so that settings can be chained.
    virtual CStyledLabel& SetFill(COLORREF crFill, COLORREF crGradientEnd, BOOL bGradient);
    virtual CStyledLabel& SetForeColor(COLORREF crText);
    virtual CStyledLabel& SetCaption(const CString& strText);
    virtual CStyledLabel& SetBold(BOOL bBold);
    virtual CStyledLabel& SetFaceName(const CString& strFace, BYTE nCharSet);
    virtual CStyledLabel& SetUnderline(BOOL bUnderline);
    virtual CStyledLabel& SetItalic(BOOL bItalic);
    virtual CStyledLabel& SetPointSize(int nPointSize);
    virtual CStyledLabel& SetStaticEdge(BOOL bEdge);
    virtual CStyledLabel& SetFrame(BOOL bFrame);
    virtual CStyledLabel& SetTransparentMode(BOOL bTransparent);
    virtual CStyledLabel& BlinkText(BOOL bBlink);
    virtual CStyledLabel& BlinkBackground(BOOL bBlink);
    virtual CStyledLabel& SetHyperlink(BOOL bLink, BOOL bNotifyParent);
    virtual CStyledLabel& SetHoverCursor(HCURSOR hCursor);
    virtual CStyledLabel& SetRelief(BOOL bRelief, BOOL bDownRight);
    virtual CStyledLabel& SetRotation(int nAngle, BOOL bRotated);
    virtual CStyledLabel& SetReliefColor(COLORREF crRelief);

protected:
    void PreSubclassWindow() override;
    // Answers the text drawing message (platform/text_drawing.h) besides the message map.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    void RebuildFont();
    void SizeFromPoints();
    void OnDpiChangedAfterParent();
    void Redraw();
    // The paint's steps: the background (opaque labels only), the text, and the text's layout.
    void PaintBackground(CDC* pDC, LPCRECT lpRect);
    void PaintText(CDC* pDC, CRect rect, const CString& strText);
    static UINT TextFormat(DWORD dwStyle, const CString& strText);
    // Where a turned text's run starts (its baseline's start, by RUN_ALIGN): the client area's centre.
    static CPoint RunOrigin(const CRect& rcClient);
    static constexpr UINT RUN_ALIGN = TA_LEFT | TA_BASELINE;
    // The paint's own font, path and format, for those who must say where the text lies.
    BOOL DescribeTextDrawing(text_drawing* pDrawing);
    void PaintGradient(CDC* pDC, LPCRECT lpRect, COLORREF crStart, COLORREF crEnd, int nMaxBands);

    // What a click on a hyperlink does: notify the parent, or open the text through the shell.
    void FollowLink();
    BOOL IsLink() const { return (GetStyle() & SS_NOTIFY) != 0; }

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnSysColorChange();
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    COLORREF m_crText;
    COLORREF m_crRelief;
    HBRUSH m_hFaceBrush;
    HBRUSH m_hFillBrush;
    LOGFONT m_logFont;
    int m_nFontDpi; // the screen's DPI when m_logFont's height was last set from it
    // The size last given in points, in tenths; 0 while the height is the bound control's font's.
    int m_nPointTenths;
    CFont m_font;
    BOOL m_bBlinkPhase;
    BOOL m_bTimerStarted;
    BOOL m_bTransparent;
    BOOL m_bRelief;
    BOOL m_bNotifyParent;
    BOOL m_bRotated;
    BlinkMode m_nBlinkMode;
    HCURSOR m_hHoverCursor; // the caller's: never deleted here
    BOOL m_bReliefDownRight;
    BOOL m_bGradient;
    COLORREF m_crGradientEnd;
    COLORREF m_crFill;
};
