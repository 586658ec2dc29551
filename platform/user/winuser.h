// The window manager's public face: windows, messages, the paint cycle, input, timers, system
// colours and metrics, and the dialog manager, under the platform's own names. Stale and foreign
// window handles are refused with each call's failure value; nothing is ever dereferenced blindly.
#pragma once

#include "platform/gdi/wingdi.h"

// Each handle kind is a pointer to its own incomplete struct, so an HWND, an HCURSOR and an HMENU
// do not convert into one another without a cast. None of the structs is completed here.
struct HWND__;
using HWND = HWND__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMENU__;
using HMENU = HMENU__*;
using ATOM = WORD;
using LPCTSTR = LPCSTR;
using TCHAR = char;

using INT_PTR = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// The id travels as the pointer's value, not as an address: MAKEINTRESOURCE(32512) is a pointer
// whose value is 32512. Such a pointer must never be read through.
inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }
// True whenever no bit above the low 16 is set, so every MAKEINTRESOURCE result passes. A null
// pointer passes too, as integer id 0; any real string address is expected to lie above 0xFFFF.
inline bool IS_INTRESOURCE(LPCSTR p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }
// The low word fills bits 0–15 and the high word bits 16–31. For example, MAKEWPARAM(21, 1) is
// 0x00010015, the shape of WM_COMMAND's id and notification code.
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16); }
// The two words are joined as an unsigned DWORD before the conversion to LPARAM. So where LPARAM
// is wider, a high word of 0xFFFF is not sign-extended: MAKELPARAM(1, 0xFFFF) is 0xFFFF0001.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// The low word is read back as a signed SHORT, so points left of the origin come out negative. A
// low word of 0xFFF6 gives -10, not 65526.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<SHORT>(l & 0xFFFF); }
// Bits 16–31 are read as a signed SHORT in the same way. For l = 0x0032FFF6, GET_X_LPARAM gives
// -10 and this gives 50.
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<SHORT>((l >> 16) & 0xFFFF); }

// ---- Messages -------------------------------------------------------------------------------------

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// Equal to WM_KEYDOWN. Together with WM_KEYLAST it is the first/last pair that limits GetMessage
// or PeekMessage to keyboard messages.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Equal to WM_MOUSEMOVE. Together with WM_MOUSELAST it bounds the mouse messages for the same
// first/last filtering.
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_DPICHANGED = 0x02E0;
inline constexpr UINT WM_DPICHANGED_AFTERPARENT = 0x02E3;
// Numbers from here up are free for a window class's private messages. The dialog manager's two
// below take WM_USER + 0 and WM_USER + 1.
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
// Put in the high word of DM_GETDEFID's result to show that the low word holds a default button
// id.
inline constexpr WORD DC_HASDEFID = 0x534B;

// Notification codes.
inline constexpr WORD BN_CLICKED = 0;
// Shares the value 0 with BN_CLICKED. A notification code means something only together with the
// class of the control that sends it, so tell senders apart by the id and handle in WM_COMMAND.
inline constexpr WORD STN_CLICKED = 0;

// Button states (BM_GETSTATE).
inline constexpr UINT BST_PUSHED = 0x0004;
inline constexpr UINT BST_FOCUS = 0x0008;

// WM_SYSCOMMAND codes.
inline constexpr WPARAM SC_CLOSE = 0xF060;
// SC_ values are whole command codes in WM_SYSCOMMAND's wParam and are compared by equality.
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// WM_NCHITTEST results.
inline constexpr LRESULT HTERROR = -2;
// HTTRANSPARENT is negative, like HTERROR, while every hit on a part of a window is zero or above.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTBORDER = 18;

// WM_GETDLGCODE results.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// An alias that shares bit 0x0004 with DLGC_WANTALLKEYS, so a test for either one is a test for
// both.
inline constexpr LRESULT DLGC_WANTMESSAGE = DLGC_WANTALLKEYS;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// Key-state flags in mouse messages' wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;

// ---- Virtual keys ---------------------------------------------------------------------------------

inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
// This is a flag bit, not a key code. It lies in the high word of a key message's lParam, so test
// (lParam >> 16) & KF_REPEAT; that is bit 30 of lParam.
inline constexpr UINT KF_REPEAT = 0x4000; // a key message's flags: the key was already down
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F10 = 0x79;

// ---- Window styles --------------------------------------------------------------------------------

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// The union of WS_BORDER and WS_DLGFRAME (0x00800000 | 0x00400000). (style & WS_CAPTION) is
// nonzero when only one of them is set, so compare the result with WS_CAPTION to know both are
// there.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
// Shares 0x00020000 with WS_MINIMIZEBOX, as WS_TABSTOP shares 0x00010000 with WS_MAXIMIZEBOX. What
// the bit means depends on whether it is read on a control in a dialog or on a captioned top-level
// window.
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
// The dialog manager's tab and arrow navigation goes into the children of a window with this style
// instead of stopping at the window itself.
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Static control styles.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_BLACKRECT = 0x0004;
inline constexpr DWORD SS_GRAYRECT = 0x0005;
inline constexpr DWORD SS_WHITERECT = 0x0006;
inline constexpr DWORD SS_BLACKFRAME = 0x0007;
inline constexpr DWORD SS_GRAYFRAME = 0x0008;
inline constexpr DWORD SS_WHITEFRAME = 0x0009;
inline constexpr DWORD SS_SIMPLE = 0x000B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_OWNERDRAW = 0x000D;
// The values 0x00 to 0x0D are an enumeration, not bits, so read a static's type as (style &
// SS_TYPEMASK) == SS_OWNERDRAW. A bit test would mislead: SS_OWNERDRAW (0x0D) & SS_ICON (0x03) is
// nonzero. SS_LEFT is 0, the absence of any type. The flags that follow lie above the mask.
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;

// Button styles.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
// Button types are likewise enumerated. BS_PUSHBUTTON is 0, so it is found only by comparing
// (style & BS_TYPEMASK) with it.
inline constexpr DWORD BS_TYPEMASK = 0x000F;

// Dialog styles.
inline constexpr DWORD DS_ABSALIGN = 0x0001;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_SETFOREGROUND = 0x0200;
// DS_CENTER centres the dialog. DS_CENTERMOUSE is a separate bit for placing it at the cursor.
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CENTERMOUSE = 0x1000;

// ---- Window data, positions, showing, redrawing --------------------------------------------------

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
// Negative indices select fields the window manager keeps. Zero and above index the extra bytes
// the class reserved through cbWndExtra.
inline constexpr int GWLP_ID = -12;
// A dialog's extra bytes are laid out with the message result first at offset 0, then the dialog
// procedure, then a slot for the program.
inline constexpr int DWLP_MSGRESULT = 0;
// Each offset is the sum of the sizes before it. With an 8-byte LRESULT this is 8, and DWLP_USER
// below is 8 + sizeof(DLGPROC), which is 16 with 8-byte pointers.
inline constexpr int DWLP_DLGPROC = static_cast<int>(sizeof(LRESULT));
inline constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));
// The count a dialog class reserves in cbWndExtra. The three slots above take 24 bytes with 8-byte
// LRESULT and pointers, so they fit within it.
inline constexpr int DLGWINDOWEXTRA = 30;

// Standard control ids.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
// An alias with the same bit as SWP_FRAMECHANGED.
inline constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
// SWP_SHOWWINDOW and SWP_HIDEWINDOW are opposites, so a call sets at most one of them.
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
// The same value as SW_SHOWNORMAL under a second name.
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// The RDW_ flags come in opposing pairs: INVALIDATE and VALIDATE, ERASE and NOERASE, ALLCHILDREN
// and NOCHILDREN, FRAME and NOFRAME. A call picks one of each pair it cares about.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// Zero, so passing no flag to PeekMessage leaves the message in the queue.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// ---- Records --------------------------------------------------------------------------------------

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The time the message was posted, in the same milliseconds as GetMessageTime and
    // GetTickCount.
    DWORD time;
    // The cursor position in screen coordinates when the message was posted.
    POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    // cbClsExtra and cbWndExtra are byte counts, for each class and for each window, read and
    // written through the window-long calls.
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    // The menu and class names may be MAKEINTRESOURCE integers instead of strings; IS_INTRESOURCE
    // tells which.
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // The size and position run cy, cx, y, x, the reverse of CreateWindowEx's x, y, width, height.
    // Fill or read them by name, never by position.
    int cy;
    int cx;
    int y;
    int x;
    // Signed, unlike CreateWindowEx's DWORD style. WS_POPUP's top bit makes a popup's style
    // negative here.
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// Filled by BeginPaint and handed back unchanged to EndPaint on the same window.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    // The part of the client area to repaint, in client coordinates.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Carried by WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. Its SWP_ flags say which of the
// position, size and z-order fields apply.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// The common head of the record whose address WM_NOTIFY carries in lParam.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

inline constexpr UINT ODT_STATIC = 5;
// ODT_ values are compared by equality with DRAWITEMSTRUCT::CtlType.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;

// The record whose address WM_DRAWITEM carries in lParam. CtlType holds an ODT_ value, itemAction
// holds ODA_ bits, and hDC with rcItem are the control's own context and rectangle.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// ---- The process's share of the system ------------------------------------------------------------

// The current process, as a pseudo-handle that only calls about it take.
HANDLE GetCurrentProcess();
// The only flag GetGuiResources answers with a nonzero count.
inline constexpr DWORD GR_GDIOBJECTS = 0;
// GR_GDIOBJECTS: the drawing objects and contexts the process holds, stock objects not counted;
// 0 for any other process or count (window objects are not counted on this platform).
DWORD GetGuiResources(HANDLE process, DWORD flags);

// ---- System colours and metrics -------------------------------------------------------------------

inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
// COLOR_3D aliases share their indices with the button colours, so changing one changes the other.
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
// Index 25 is skipped: no colour in this list takes it.
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;
// One past the highest index, 30, for sizing tables indexed by colour. Such a table also holds the
// unnamed slot 25.
inline constexpr int SYS_COLOR_COUNT = 31;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
// Metric indices are fixed numbers, not positions in this list: SM_CYCAPTION is 4 although it is
// declared after SM_CYCURSOR, which is 14.
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;

// ---- Cursors --------------------------------------------------------------------------------------

inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
// An integer resource, so IS_INTRESOURCE is true for it. It is loaded by LoadCursor with a null
// instance as a cursor of the system.
inline const LPCSTR IDC_HAND = MAKEINTRESOURCE(32649);

// ---- Window classes and windows -------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR name, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR name, WNDCLASS* wc);
// Buffer sizes count characters including the terminating zero.
int GetClassName(HWND hwnd, LPSTR buffer, int size);

// For a WS_CHILD window the HMENU argument carries the control's id, the value GetDlgCtrlID and
// GetDlgItem use.
HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                    HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_CHILD = 5;
// Relations 0, 1, 2, 3 and 5 are defined above; 4 is not.
HWND GetWindow(HWND hwnd, UINT relation);

LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// The text is cut to size - 1 characters and always ends in a zero. The result is the number of
// characters copied, without the terminator.
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);

// The window rectangle whose client area is `rect`, for a window of these styles: on this
// platform a top-level window's frame and caption are the desktop's, so only a child's edges count.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
// SWP_NOMOVE makes x and y ignored, SWP_NOSIZE width and height, and SWP_NOZORDER insert_after.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
// On success the result packs the horizontal offset added in its low word and the vertical offset
// in its high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT screen_point);
// The point is in the parent's client coordinates, unlike WindowFromPoint's screen point.
HWND ChildWindowFromPoint(HWND parent, POINT client_point);

// ---- Messages -------------------------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// PostMessage queues the message and returns at once; SendMessage calls the window procedure and
// returns its result.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Posts WM_QUIT with the exit code as wParam, which ends a loop built on GetMessage.
void PostQuitMessage(int exit_code);
// Returns 0 when it takes WM_QUIT, so the usual loop runs while the result is positive. A result
// of -1 means an error and must not be dispatched.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL WaitMessage();
// Forwards a message to a procedure saved earlier from GWLP_WNDPROC. This is how a subclassed
// window passes on what it does not handle itself.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
DWORD GetMessageTime();
DWORD GetTickCount();
// A message number of its own for a name, the same for the same name (compared without case) for
// the whole process: 0xC000 to 0xFFFF, or 0 for an empty name or when all are taken.
UINT RegisterWindowMessage(LPCSTR name);

// With a null proc, each tick arrives as WM_TIMER with the timer's id in wParam. The same window
// and id passed to KillTimer stop it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Painting -------------------------------------------------------------------------------------

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Every context from GetDC or GetWindowDC goes back through ReleaseDC with the same window.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// A null rect stands for the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

// Edges drawn by the platform, as DrawEdge draws them.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
// EDGE_RAISED is 0x5 (0x1 | 0x4) and EDGE_SUNKEN below is 0xA (0x2 | 0x8): each joins an outer and
// an inner edge.
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
// With BF_ADJUST, DrawEdge shrinks the rectangle by the width of the edge drawn, which is why it
// takes the rectangle as non-const.
inline constexpr UINT BF_ADJUST = 0x2000;
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);
BOOL DrawFocusRect(HDC hdc, const RECT* rect);

// ---- Input: focus, capture, cursor ----------------------------------------------------------------

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(LPPOINT point);
// The top bit of the result, read as a negative short, is set while the key is down.
short GetKeyState(int virtual_key);

// ---- Dialogs --------------------------------------------------------------------------------------

// A dialog template is passed by the address of its first byte. This is the header of the classic
// form; the extended form this platform reads (DLGTEMPLATEEX) begins with version 1 and 0xFFFF.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    // With 2-byte packing the header takes 18 bytes (4 + 4 + 2 + 4 × 2). The items that follow it
    // in the template start from there.
    DWORD style;
    DWORD dwExtendedStyle;
    // The number of controls the template describes.
    WORD cdit;
    // Position and size are in dialog units, which MapDialogRect turns into pixels.
    short x;
    short y;
    short cx;
    short cy;
};
#pragma pack(pop)
using LPCDLGTEMPLATE = const DLGTEMPLATE*;

// Creates the dialog and its controls (hidden while they are made), sends WM_INITDIALOG with
// `init_param`, sets the first focus and shows it if its template asks. Null when the template
// is damaged or a control cannot be made; nothing is left behind then.
HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialog_template, HWND parent, DLGPROC proc,
                               LPARAM init_param);
BOOL EndDialog(HWND dialog, INT_PTR result);
// A nonzero result means the dialog manager took the message, so the loop must neither translate
// nor dispatch it.
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The horizontal base unit is in the low word and the vertical one in the high word.
LONG GetDialogBaseUnits();
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);

// ---- Hooks: the window-creation hook frameworks use to bind their objects early -----------------

inline constexpr int WH_CBT = 5;
// Where a message filter is called from: the dialog manager's own loop.
inline constexpr int MSGF_DIALOGBOX = 0;
// With this code, a WH_CBT hook gets the new window's handle in wParam and the address of a
// CBT_CREATEWND in lParam.
inline constexpr int HCBT_CREATEWND = 3;
struct CBT_CREATEWND {
    // Points to the creation arguments, still before WM_NCCREATE.
    CREATESTRUCT* lpcs;
    HWND hwndInsertAfter;
};
// `thread_id` is the caller's own thread, or 0 with the module holding `proc` for every thread.
HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE module, DWORD thread_id);
DWORD GetCurrentThreadId();
BOOL UnhookWindowsHookEx(HHOOK hook);
// A hook procedure passes the call on through the next hook, using the handle SetWindowsHookEx
// returned.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

// ---- Window events: what the window manager tells assistive technology --------------------------

inline constexpr DWORD EVENT_MIN = 0x00000001;
// SetWinEventHook hears events from event_min to event_max inclusive, so EVENT_MIN and EVENT_MAX
// together select every event.
inline constexpr DWORD EVENT_MAX = 0x7FFFFFFF;
inline constexpr DWORD EVENT_SYSTEM_FOREGROUND = 0x0003;
// Object events start at 0x8000; the system event here, EVENT_SYSTEM_FOREGROUND, lies below that.
inline constexpr DWORD EVENT_OBJECT_CREATE = 0x8000;
inline constexpr DWORD EVENT_OBJECT_DESTROY = 0x8001;
inline constexpr DWORD EVENT_OBJECT_SHOW = 0x8002;
inline constexpr DWORD EVENT_OBJECT_HIDE = 0x8003;
inline constexpr DWORD EVENT_OBJECT_FOCUS = 0x8005;
inline constexpr DWORD EVENT_OBJECT_STATECHANGE = 0x800A;
inline constexpr DWORD EVENT_OBJECT_NAMECHANGE = 0x800C;
inline constexpr LONG OBJID_WINDOW = 0;
// With a window handle, OBJID_ values say whether an event is about the window as a whole or about
// its client area.
inline constexpr LONG OBJID_CLIENT = -4;
// A child id of CHILDID_SELF means the event is about the object itself, not about one of its
// children.
inline constexpr LONG CHILDID_SELF = 0;
// There is one process and one thread: a hook runs where the event happens, in context.
inline constexpr DWORD WINEVENT_INCONTEXT = 0x0004;
struct HWINEVENTHOOK__;
using HWINEVENTHOOK = HWINEVENTHOOK__*;
using WINEVENTPROC = void (*)(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG id_object, LONG id_child,
                              DWORD thread_id, DWORD time_ms);
// EVENT_SYSTEM_FOREGROUND with a null window: the desktop gave the keyboard to another program.
HWINEVENTHOOK SetWinEventHook(DWORD event_min, DWORD event_max, HMODULE module, WINEVENTPROC proc, DWORD process_id,
                              DWORD thread_id, DWORD flags);
BOOL UnhookWinEvent(HWINEVENTHOOK hook);
// Reports an event to the installed win-event hooks, with the same window, object and child ids
// they receive.
void NotifyWinEvent(DWORD event, HWND hwnd, LONG id_object, LONG id_child);

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// The top-level windows, oldest first, until the procedure returns FALSE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);

// ---- System colours and metrics -------------------------------------------------------------------

DWORD GetSysColor(int index);
// The returned brush belongs to the system, so its user does not delete it.
HBRUSH GetSysColorBrush(int index);
// indices and colours are parallel arrays of count entries each.
BOOL SetSysColors(int count, const int* indices, const COLORREF* colours);
int GetSystemMetrics(int index);
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
// For SPI_GETWORKAREA, value points to a RECT that receives the work area.
BOOL SystemParametersInfo(UINT action, UINT param, void* value, UINT update);
