// The styled label's behaviour besides painting: blinking on a window timer, the hyperlink click
// that opens the text or notifies the parent, the hover cursor, and renewing the face brush when
// the system colours change.
#include "controls/label/styled_label.h"
#include "platform/win32.h"

// Unbound, there is no window to run a timer on: the blink operations then change nothing, so a
// label never waits in a blink mode for ticks that cannot come.
CStyledLabel& CStyledLabel::BlinkText(BOOL bBlink) {
    if (m_hWnd == nullptr) return *this;
    // Once a timer was started, it is killed whether or not it still runs; a kill of a timer
    // that is gone does nothing.
    if (m_bTimerStarted) KillTimer(BLINK_TIMER_ID);
    if (bBlink) {
        // No repaint: the first tick shows the text, and the second hides it.
        m_bBlinkPhase = FALSE;
        m_bTimerStarted = TRUE;
        SetTimer(BLINK_TIMER_ID, BLINK_INTERVAL_MS, nullptr);
        m_nBlinkMode = BlinkMode::BlinkText;
    } else {
        m_nBlinkMode = BlinkMode::BlinkNone;
    }
    return *this;
}

// Stopping leaves the mode and the phase as they are: a label whose text was blinking stays
// frozen in its last phase.
CStyledLabel& CStyledLabel::BlinkBackground(BOOL bBlink) {
    if (m_hWnd == nullptr) return *this;
    if (m_bTimerStarted) KillTimer(BLINK_TIMER_ID);
    if (bBlink) {
        m_bBlinkPhase = FALSE;
        m_bTimerStarted = TRUE;
        SetTimer(BLINK_TIMER_ID, BLINK_INTERVAL_MS, nullptr);
        m_nBlinkMode = BlinkMode::BlinkBackground;
    }
    return *this;
}

// Every timer message flips the phase, whatever its identifier: the label only ever starts its own.
void CStyledLabel::OnTimer(UINT_PTR) {
    m_bBlinkPhase = !m_bBlinkPhase;
    Redraw();
    Default();
}

BOOL CStyledLabel::OnSetCursor(CWnd*, UINT, UINT) {
    if (m_hHoverCursor != nullptr) {
        ::SetCursor(m_hHoverCursor);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

// A click reaches the label only while it has SS_NOTIFY, that is while it is a hyperlink.
void CStyledLabel::OnLButtonDown(UINT, CPoint) {
    FollowLink();
    Default();
}

void CStyledLabel::FollowLink() {
    if (m_bNotifyParent) {
        NMHDR nmhdr;
        nmhdr.hwndFrom = m_hWnd;
        nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nmhdr.code = LABEL_CLICKED;
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_NOTIFY, nmhdr.idFrom, reinterpret_cast<LPARAM>(&nmhdr));
    } else {
        // The shell decides how the text is opened; a text it cannot open opens nothing.
        CString strLink;
        GetWindowText(strLink);
        ::ShellExecute(nullptr, "open", strLink, nullptr, nullptr, SW_SHOWNORMAL);
    }
}

// Return is the keyboard's click on a focused hyperlink, so the label asks for it before the
// dialog manager takes it for the default button; Tab, Escape and the rest stay the dialog's.
UINT CStyledLabel::OnGetDlgCode() {
    auto code = static_cast<UINT>(Default());
    const auto* pMsg = reinterpret_cast<const MSG*>(GetCurrentMessage()->lParam);
    if (IsLink() && pMsg != nullptr && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN)
        code |= DLGC_WANTMESSAGE;
    return code;
}

// Return or Space follows a focused hyperlink once per press: a key held down repeats, and a
// link is not to be opened again for each repeat.
void CStyledLabel::OnKeyDown(UINT nChar, UINT, UINT nFlags) {
    const BOOL bRepeat = (nFlags & KF_REPEAT) != 0;
    if (IsLink() && !bRepeat && (nChar == VK_RETURN || nChar == VK_SPACE)) FollowLink();
    Default();
}

// The focus rectangle is part of the painting, so it comes and goes with a repaint.
void CStyledLabel::OnSetFocus(CWnd*) {
    Default();
    Redraw();
}

void CStyledLabel::OnKillFocus(CWnd*) {
    Default();
    Redraw();
}

// SS_NOTIFY is what makes the label a hyperlink: without it the static control lets the mouse
// through to the window beneath, and neither clicks nor cursor requests reach the label.
CStyledLabel& CStyledLabel::SetHyperlink(BOOL bLink, BOOL bNotifyParent) {
    m_bNotifyParent = bNotifyParent;
    if (bLink) ModifyStyle(0, SS_NOTIFY, 0);
    else ModifyStyle(SS_NOTIFY, 0, 0);
    return *this;
}

CStyledLabel& CStyledLabel::SetHoverCursor(HCURSOR hCursor) {
    m_hHoverCursor = hCursor;
    return *this;
}

// The text colour is the caller's choice, or the one read at construction, and stays.
void CStyledLabel::OnSysColorChange() {
    if (m_hFaceBrush != nullptr) ::DeleteObject(m_hFaceBrush);
    m_hFaceBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    Redraw();
}
