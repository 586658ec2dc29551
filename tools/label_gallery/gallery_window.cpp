// The label gallery's window and its labels.
#include "tools/label_gallery/gallery_window.h"

#include <algorithm>
#include <cstdio>
#include <functional>

// Older headers name no per-monitor DPI messages; the value is the system's.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

// The screen's vertical DPI, read from a DC on the whole screen.
int screen_dpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // A device that reports no DPI is treated as 96, the DPI at which the layout's pixel lengths
    // are written.
    return dpi > 0 ? dpi : 96;
}

constexpr COLORREF navy = RGB(0, 0, 128), sky = RGB(135, 206, 250), cream = RGB(255, 244, 214),
                   brown = RGB(110, 60, 20), dark = RGB(40, 40, 40), stone = RGB(160, 160, 160),
                   link_blue = RGB(0, 0, 238), yellow = RGB(255, 236, 120), crimson = RGB(200, 0, 40),
                   white = RGB(255, 255, 255), gold = RGB(255, 200, 0);

// One gallery label: its static style bits, its caption, and the settings applied after the
// default font.
struct label_entry {
    DWORD style;
    const char* text;
    std::function<void(CStyledLabel&)> configure;
};

} // namespace

// MulDiv rounds the scaled lengths. At 144 DPI a cell is 330 by 75, the gap is 18, the turned
// column is 195 wide and a checker square is 15.
gallery_layout gallery_layout::at_dpi(int dpi) {
    const auto scaled = [dpi](int pixels_at_96) { return ::MulDiv(pixels_at_96, dpi, 96); };
    return {scaled(220), scaled(50), scaled(12), scaled(130), scaled(10)};
}

// The cells sit on a grid with a gap before each one. At 96 DPI, column 1 row 2 is x = 12 + 232 =
// 244 and y = 12 + 2 * 62 = 136, so the cell is (244, 136, 464, 186).
CRect gallery_layout::cell(int column, int row) const {
    const int x = gap + column * (cell_width + gap), y = gap + row * (cell_height + gap);
    return {x, y, x + cell_width, y + cell_height};
}

// Label 7 goes to column 1 row 1. Labels 18 and 19 go to the top and bottom halves of the fourth
// column.
CRect gallery_layout::place(int label) const { return label < 18 ? cell(label / 6, label % 6) : tall_cell(label - 18); }

// The two turned labels share the fourth column, each half of its height.
CRect gallery_layout::tall_cell(int half) const {
    // At 96 DPI the client height is 6 * 50 + 7 * 12 = 384, so each half is (384 - 36) / 2 = 174
    // tall and starts at x = 708.
    const int x = gap + 3 * (cell_width + gap), h = (client_height() - 3 * gap) / 2;
    const int y = gap + half * (h + gap);
    return {x, y, x + rotated_width, y + h};
}

// WM_NOTIFY and WM_DPICHANGED are taken through ON_MESSAGE, so their handlers read the raw WPARAM
// and LPARAM.
BEGIN_MESSAGE_MAP(CGalleryWnd, CWnd)
ON_WM_PAINT()
ON_WM_SYSCOLORCHANGE()
ON_MESSAGE(WM_NOTIFY, OnLabelNotify)
ON_MESSAGE(WM_DESTROY, OnDestroyMessage)
ON_MESSAGE(WM_DPICHANGED, OnDpiChanged)
END_MESSAGE_MAP()

BOOL CGalleryWnd::Create(int x, int y) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "LabelGallery";
    WNDCLASS existing{};
    // The class is registered only when no class of that name is found, so a second Create does
    // not fail on a name that is already registered.
    if (!::GetClassInfo(nullptr, wc.lpszClassName, &existing) && !::RegisterClass(&wc)) return FALSE;
    // The labels are laid out on a client area sized for the screen's DPI; the window is whatever
    // frame the platform puts around it.
    m_layout = gallery_layout::at_dpi(screen_dpi());
    const gallery_layout& layout = m_layout;
    // There is no sizing border and no maximize box, so the window stays the size its layout
    // computes.
    const DWORD dwStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const CRect rcWindow = WindowRectFor(layout, dwStyle);
    if (!CreateEx(0, wc.lpszClassName, "Styled label gallery", dwStyle, x, y, rcWindow.Width(), rcWindow.Height(),
                  nullptr, nullptr))
        return FALSE;

    m_hHand = ::LoadCursor(nullptr, IDC_HAND);
    // The checkerboard OnPaint draws lies under the transparent label, entry 2.
    m_rcPattern = layout.place(transparent);

    // The entries are indexed by position. Entry 2 must be the transparent label, 7 the notifying
    // link and 8 the blinking label, and place(i) sends 18 and 19 to the fourth column.
    const label_entry entries[count] = {
        {SS_CENTER | SS_CENTERIMAGE, "Solid fill",
         [](CStyledLabel& l) { l.SetFill(cream, 0, FALSE).SetForeColor(brown).SetPointSize(11); }},
        {SS_CENTER | SS_CENTERIMAGE, "Gradient, navy to sky",
         [](CStyledLabel& l) { l.SetFill(navy, sky, TRUE).SetForeColor(white).SetBold(TRUE).SetPointSize(11); }},
        {SS_CENTER | SS_CENTERIMAGE, "Transparent over a pattern",
         [](CStyledLabel& l) { l.SetTransparentMode(TRUE).SetForeColor(navy).SetBold(TRUE).SetPointSize(11); }},
        {SS_CENTER | SS_CENTERIMAGE, "Relief down and right",
         [](CStyledLabel& l) {
             l.SetFill(stone, 0, FALSE).SetForeColor(dark).SetRelief(TRUE, TRUE).SetBold(TRUE).SetPointSize(13);
         }},
        {SS_CENTER | SS_CENTERIMAGE, "Relief up and left",
         [](CStyledLabel& l) {
             // This entry differs from the one before in the second SetRelief argument and in a
             // white relief colour.
             l.SetFill(stone, 0, FALSE)
                 .SetForeColor(dark)
                 .SetRelief(TRUE, FALSE)
                 .SetReliefColor(white)
                 .SetBold(TRUE)
                 .SetPointSize(13);
         }},
        {SS_CENTER | SS_CENTERIMAGE, "Relief in a colour of its own",
         [](CStyledLabel& l) {
             l.SetFill(cream, 0, FALSE)
                 .SetForeColor(crimson)
                 .SetRelief(TRUE, TRUE)
                 .SetReliefColor(gold)
                 .SetBold(TRUE)
                 .SetPointSize(12);
         }},
        {WS_TABSTOP | SS_LEFT | SS_CENTERIMAGE, "https://www.example.com/",
         [this](CStyledLabel& l) {
             // Both links share the hand cursor loaded above. This one differs from the next link
             // in SetHyperlink's second argument.
             l.SetForeColor(link_blue)
                 .SetUnderline(TRUE)
                 .SetPointSize(10)
                 .SetHyperlink(TRUE, FALSE)
                 .SetHoverCursor(m_hHand);
         }},
        {WS_TABSTOP | SS_LEFT | SS_CENTERIMAGE, "Click me: I notify my parent",
         [this](CStyledLabel& l) {
             // Clicks are counted only for this label's id, first_id + 7, in OnLabelNotify.
             l.SetForeColor(link_blue)
                 .SetUnderline(TRUE)
                 .SetPointSize(10)
                 .SetHyperlink(TRUE, TRUE)
                 .SetHoverCursor(m_hHand);
         }},
        {SS_CENTER | SS_CENTERIMAGE, "Blinking text",
         [](CStyledLabel& l) { l.SetFill(yellow, 0, FALSE).SetForeColor(crimson).SetBold(TRUE).SetPointSize(12); }},
        {SS_LEFT | SS_CENTERIMAGE, "Bold, 12 points", [](CStyledLabel& l) { l.SetBold(TRUE).SetPointSize(12); }},
        {SS_LEFT | SS_CENTERIMAGE, "Italic, 12 points", [](CStyledLabel& l) { l.SetItalic(TRUE).SetPointSize(12); }},
        {SS_LEFT | SS_CENTERIMAGE, "Underlined, 12 points",
         [](CStyledLabel& l) { l.SetUnderline(TRUE).SetPointSize(12); }},
        {SS_LEFT | SS_CENTERIMAGE, "Face name: Courier New",
         [](CStyledLabel& l) { l.SetFaceName("Courier New", ANSI_CHARSET).SetPointSize(11); }},
        {SS_CENTER | SS_CENTERIMAGE, "Static edge",
         [](CStyledLabel& l) { l.SetStaticEdge(TRUE).SetFill(white, 0, FALSE); }},
        {SS_CENTER | SS_CENTERIMAGE, "Frame", [](CStyledLabel& l) { l.SetFrame(TRUE).SetFill(white, 0, FALSE); }},
        {SS_CENTER, "SS_CENTER: centred, and wrapped onto a second line",
         [](CStyledLabel& l) { l.SetFill(cream, 0, FALSE); }},
        {SS_RIGHT, "SS_RIGHT: right-aligned &mnemonic", [](CStyledLabel& l) { l.SetFill(cream, 0, FALSE); }},
        {SS_LEFT | SS_CENTERIMAGE, "SS_CENTERIMAGE: centred both ways",
         [](CStyledLabel& l) { l.SetFill(cream, 0, FALSE); }},
        {SS_LEFT, "Rotated 90\xB0",
         [](CStyledLabel& l) {
             l.SetFill(sky, 0, FALSE).SetForeColor(navy).SetBold(TRUE).SetPointSize(11).SetRotation(90, TRUE);
         }},
        {SS_LEFT, "Rotated 45\xB0",
         [](CStyledLabel& l) {
             l.SetFill(navy, sky, TRUE).SetForeColor(white).SetBold(TRUE).SetPointSize(11).SetRotation(45, TRUE);
         }},
    };
    for (int i = 0; i < count; ++i) {
        const label_entry& s = entries[i];
        CStyledLabel& label = m_labels[i];
        // Each label's id is first_id plus its index. If Create fails for any label, the gallery's
        // Create fails.
        if (!label.Create(s.text, WS_VISIBLE | s.style, layout.place(i), this, first_id + i)) return FALSE;
        // Made in code, a label has no dialog font to start from: each starts in the classic
        // 8-point dialog face, and its settings change that.
        label.SetFaceName("MS Sans Serif", DEFAULT_CHARSET).SetPointSize(8);
        // The entry's settings run after the default 8-point face, so any face or size the entry
        // sets replaces it.
        s.configure(label);
    }
    // Blinking starts only once every label exists. The window is shown after that, fully built.
    m_labels[blinking].BlinkText(TRUE);
    ShowWindow(SW_SHOW);
    return TRUE;
}

CRect CGalleryWnd::WindowRectFor(const gallery_layout& layout, DWORD dwStyle) {
    // The client rectangle is grown by the frame for this style, with no menu and no extended
    // style.
    CRect rcWindow(0, 0, layout.client_width(), layout.client_height());
    ::AdjustWindowRectEx(&rcWindow, dwStyle, FALSE, 0);
    return rcWindow;
}

// The desktop's DPI changed (the window moved to a monitor of another scale, or its scale was
// changed): the gallery lays itself out again as it would have been made at the new DPI, where the
// platform suggests. Its labels keep their type's size in points themselves, once told after it.
LRESULT CGalleryWnd::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    // HIWORD of WM_DPICHANGED's wParam is the new vertical DPI.
    const int dpi = HIWORD(wParam);
    // A zero DPI or a missing suggested rectangle leaves the layout as it is.
    if (dpi <= 0 || lParam == 0) return 0;
    m_layout = gallery_layout::at_dpi(dpi);
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    // Only the suggested position is used. The size comes from the new layout, so the client area
    // matches it exactly.
    const CRect rcWindow = WindowRectFor(m_layout, GetStyle());
    SetWindowPos(nullptr, suggested->left, suggested->top, rcWindow.Width(), rcWindow.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The pattern is moved together with the labels, so the next paint draws it under the
    // transparent label at its new place.
    m_rcPattern = m_layout.place(transparent);
    // Each label is moved without a repaint of its own. The single Invalidate afterwards repaints
    // the gallery.
    for (int i = 0; i < count; ++i) {
        const CRect at = m_layout.place(i);
        ::MoveWindow(m_labels[i].GetSafeHwnd(), at.left, at.top, at.Width(), at.Height(), FALSE);
    }
    Invalidate();
    return 0;
}

// A checkerboard under the transparent label, so that what shows through is plain to see.
void CGalleryWnd::OnPaint() {
    CPaintDC dc(this);
    CBrush light(RGB(250, 210, 120)), deep(RGB(120, 190, 120));
    const int square = m_layout.square;
    // The squares start at the pattern's top-left corner. The last row and column are cut off at
    // its edges by the std::min calls below.
    for (int y = m_rcPattern.top; y < m_rcPattern.bottom; y += square)
        for (int x = m_rcPattern.left; x < m_rcPattern.right; x += square) {
            CRect r(x, y, std::min(x + square, static_cast<int>(m_rcPattern.right)),
                    std::min(y + square, static_cast<int>(m_rcPattern.bottom)));
            // The sum of a square's column and row picks its brush. At 96 DPI, the square 10
            // pixels right of the corner is (1 + 0) % 2 = 1, so deep, while the corner square is
            // light.
            dc.FillRect(&r, ((x - m_rcPattern.left) / square + (y - m_rcPattern.top) / square) % 2 ? &deep : &light);
        }
}

// The two links are tab stops: the keyboard reaches them as a dialog's controls are reached.
BOOL CGalleryWnd::PreTranslateMessage(MSG* pMsg) { return PreTranslateInput(pMsg); }

// Like a dialog, the gallery tells its controls that the system colours changed.
void CGalleryWnd::OnSysColorChange() {
    // Each label gets its own WM_SYSCOLORCHANGE, as a dialog would forward it.
    for (CStyledLabel& label : m_labels) label.SendMessage(WM_SYSCOLORCHANGE);
}

LRESULT CGalleryWnd::OnLabelNotify(WPARAM, LPARAM lParam) {
    const auto* nmhdr = reinterpret_cast<const NMHDR*>(lParam);
    // Any other notification, or a click from another label, is ignored.
    if (nmhdr->code != LABEL_CLICKED || nmhdr->idFrom != static_cast<UINT_PTR>(first_id + notifying)) return 0;
    char text[64];
    ++m_nClicks;
    // The count picks the plural: 1 gives "time", 2 gives "times". snprintf cuts the caption to
    // the buffer's 64 bytes.
    std::snprintf(text, sizeof text, "The parent was notified %d time%s", m_nClicks, m_nClicks == 1 ? "" : "s");
    m_labels[notifying].SetCaption(text);
    return 0;
}

// The quit message ends the GetMessage loop that runs the gallery. Default still gives WM_DESTROY
// its default handling.
LRESULT CGalleryWnd::OnDestroyMessage(WPARAM, LPARAM) {
    ::PostQuitMessage(0);
    return Default();
}
