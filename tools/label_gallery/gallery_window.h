// The label gallery's window: one styled label for each thing the label can do, each created in
// code, on whichever platform it runs.
#pragma once

#include "controls/label/styled_label.h"

// The gallery's lengths in pixels at a DPI: those of 96 DPI scaled as the labels' point sizes are,
// so that every text fits its cell at any DPI.
struct gallery_layout {
    int cell_width, cell_height, gap, rotated_width, square;

    static gallery_layout at_dpi(int dpi);
    int client_width() const { return 3 * cell_width + rotated_width + 5 * gap; }
    int client_height() const { return 6 * cell_height + 7 * gap; }
    CRect cell(int column, int row) const;
    // One of the two halves of the fourth column, where the turned labels are.
    CRect tall_cell(int half) const;
    // Where the gallery's label `label` is: the first eighteen in three columns of six, the two
    // turned ones in the fourth column.
    CRect place(int label) const;
};

// A top-level window with every label; it posts WM_QUIT when it is destroyed.
class CGalleryWnd : public CWnd {
public:
    // Made at the screen's DPI.
    BOOL Create(int x, int y);
    HWND BlinkingLabel() const { return m_labels[blinking].GetSafeHwnd(); }
    const gallery_layout& Layout() const { return m_layout; }
    // The message loop's first look at each message: Tab, Return and Space for the links.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSysColorChange();
    afx_msg LRESULT OnLabelNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDestroyMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The window around a client area of the layout's size.
    static CRect WindowRectFor(const gallery_layout& layout, DWORD dwStyle);

    static constexpr int count = 20;
    static constexpr int blinking = 8, notifying = 7, transparent = 2;
    static constexpr int first_id = 2000;

    gallery_layout m_layout{};
    CStyledLabel m_labels[count];
    CRect m_rcPattern;
    int m_nClicks = 0;
    HCURSOR m_hHand = nullptr;
};
