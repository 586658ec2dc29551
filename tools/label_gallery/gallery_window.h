// The label gallery's window: one styled label for each thing the label can do, each created in
// code, on whichever platform it runs.
#pragma once

#include "controls/label/styled_label.h"

inline constexpr int gallery_cell_width = 220, gallery_cell_height = 50, gallery_gap = 12;
inline constexpr int gallery_rotated_width = 130;
inline constexpr int gallery_client_width = 3 * gallery_cell_width + gallery_rotated_width + 5 * gallery_gap;
inline constexpr int gallery_client_height = 6 * gallery_cell_height + 7 * gallery_gap;

// A top-level window with every label; it posts WM_QUIT when it is destroyed.
class CGalleryWnd : public CWnd {
public:
    BOOL Create(int x, int y);
    HWND BlinkingLabel() const { return m_labels[blinking].GetSafeHwnd(); }

protected:
    afx_msg void OnPaint();
    afx_msg void OnSysColorChange();
    afx_msg LRESULT OnLabelNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDestroyMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    static constexpr int count = 20;
    static constexpr int blinking = 8, notifying = 7, transparent = 2;
    static constexpr int first_id = 2000;

    CStyledLabel m_labels[count];
    CRect m_rcPattern;
    int m_nClicks = 0;
    HCURSOR m_hHand = nullptr;
};
