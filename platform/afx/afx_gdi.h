// The framework's drawing classes: device contexts and the drawing objects that own a handle.
#pragma once

#include "platform/afx/afx_core.h"

class CWnd;
class CGdiObject;

namespace afx {
// The handle of a possibly absent object, as the framework's Get...Safe... calls give it.
inline HGDIOBJ handle_of(const CGdiObject* o);
} // namespace afx

// Owns m_hObject: the destructor's DeleteObject destroys whatever handle Attach gave it, unless
// Detach takes the handle back first.
class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    ~CGdiObject() override { DeleteObject(); }
    // Deleted, since two copies would both delete the one handle.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    // A wrapper for a handle the framework does not own, valid until the current message ends.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ h);
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // The platform's answer: the number of bytes written to buffer, or 0 when the handle is not
    // valid.
    int GetObject(int size, LPVOID buffer) const { return ::GetObject(m_hObject, size, buffer); }
};

// A null object gives a null handle, which is what selecting or filling with nothing passes on.
inline HGDIOBJ afx::handle_of(const CGdiObject* o) { return o != nullptr ? o->m_hObject : nullptr; }

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* PASCAL FromHandle(HFONT h);
    // The result is Attach's, for whatever handle the platform returned, so a failed creation
    // reaches Attach as a null handle.
    BOOL CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }
    // A font `point_size` tenths of a point high; without a context, in the screen's pixels.
    BOOL CreatePointFont(int point_size, LPCSTR face, CDC* dc = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONT* lf, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* lf) const { return GetObject(sizeof(LOGFONT), lf); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    // Throws CResourceException* when the brush cannot be made.
    explicit CBrush(COLORREF colour);
    static CBrush* PASCAL FromHandle(HBRUSH h);
    BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* PASCAL FromHandle(HBITMAP h);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bm) const { return GetObject(sizeof(BITMAP), bm); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Every drawing and attribute call in this class goes through m_hDC; none of the shown members
    // use m_hAttribDC.
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

    static CDC* PASCAL FromHandle(HDC h);
    BOOL Attach(HDC h);
    HDC Detach();
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // A null dc passes a null handle, which asks the platform for a memory context compatible with
    // the screen.
    BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr)); }
    BOOL DeleteDC();

    // The result wraps what was selected before through FromHandle, and stays valid only until the
    // current message ends. Keep it only to select it back.
    CGdiObject* SelectStockObject(int index) {
        return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
    }
    CGdiObject* SelectObject(CGdiObject* o) { return CGdiObject::FromHandle(::SelectObject(m_hDC, afx::handle_of(o))); }
    // The typed overloads are chosen by the argument's static type, so the previous object comes
    // back as the same kind.
    CFont* SelectObject(CFont* f) {
        return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, afx::handle_of(f))));
    }
    CBrush* SelectObject(CBrush* b) {
        return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, afx::handle_of(b))));
    }
    CBitmap* SelectObject(CBitmap* b) {
        return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, afx::handle_of(b))));
    }
    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }

    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    // p starts at (0, 0), which is what comes back if the call fails.
    CPoint GetViewportOrg() const {
        POINT p{0, 0};
        ::GetViewportOrgEx(m_hDC, &p);
        return p;
    }
    // Returns the origin as it was before the change.
    CPoint SetViewportOrg(int x, int y) {
        POINT p{0, 0};
        ::SetViewportOrgEx(m_hDC, x, y, &p);
        return p;
    }
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }

    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    void FillRect(LPCRECT r, CBrush* b) { ::FillRect(m_hDC, r, static_cast<HBRUSH>(afx::handle_of(b))); }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src != nullptr ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src != nullptr ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    // r must not be null, since it is read without a check.
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    int DrawText(LPCSTR text, int length, LPRECT r, UINT format) { return ::DrawText(m_hDC, text, length, r, format); }
    // The length comes from the CString, so everything it holds is drawn, not just the text up to
    // a first zero.
    int DrawText(const CString& text, LPRECT r, UINT format) {
        return ::DrawText(m_hDC, text, text.GetLength(), r, format);
    }
    BOOL TextOut(int x, int y, LPCSTR text, int length) { return ::TextOut(m_hDC, x, y, text, length); }
    BOOL TextOut(int x, int y, const CString& text) { return ::TextOut(m_hDC, x, y, text, text.GetLength()); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    // s starts zeroed, so a failed measurement gives a size of 0 by 0.
    CSize GetTextExtent(const CString& text) const {
        SIZE s{};
        ::GetTextExtentPoint32(m_hDC, text, text.GetLength(), &s);
        return {s.cx, s.cy};
    }
};

// Begins painting a window when made and ends it when destroyed.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd;
};
