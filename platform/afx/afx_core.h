// The framework's foundations: run-time class information, the command target with its message
// maps, framework exceptions, the string class and the small geometry classes.
#pragma once

#include "platform/win32.h"

#include <string>

#define AFXAPI
#ifndef PASCAL
#define PASCAL
#endif
#define afx_msg

class CObject;
class CCmdTarget;
class CWnd;
class CDC;

// ---- Run-time class information -------------------------------------------------------------------

struct CRuntimeClass {
    // IMPLEMENT_DYNAMIC fills each record with the class's name as text, its sizeof and the record
    // of its base, so the records link from a class up through its bases.
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

// Pastes "class" before the name: RUNTIME_CLASS(CWnd) becomes &CWnd::classCWnd, the static record
// that DECLARE_DYNAMIC declares and IMPLEMENT_DYNAMIC defines.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
// Leaves the access at public for the members after it. GetRuntimeClass is declared override, so
// the macro compiles only in a class that already inherits that virtual from CObject.
#define DECLARE_DYNAMIC(class_name)                                                                                    \
public:                                                                                                                \
    static const CRuntimeClass class##class_name;                                                                      \
    const CRuntimeClass* GetRuntimeClass() const override;
// Belongs in exactly one source file per class. For example, IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
// defines CWnd::classCWnd as {"CWnd", sizeof(CWnd), &CCmdTarget::classCCmdTarget} and the override
// that returns it.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                                 \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)),            \
                                                         RUNTIME_CLASS(base_class_name)};                              \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

// The root declares its record and the virtual by hand, because DECLARE_DYNAMIC's override needs a
// base that already has them.
class CObject {
public:
    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // Asks for the object's dynamic class through the virtual GetRuntimeClass, so a base pointer
    // to a derived object answers for the derived class.
    BOOL IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }

protected:
    // Protected, so a CObject exists only as part of a derived object. Derived classes that hold a
    // handle (CWnd, CGdiObject, CDC) delete the copy operations.
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// ---- Exceptions: thrown as pointers and deleted by whoever catches them ---------------------------

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // Only for an exception made with new. The pointer dangles once this returns, so nothing may
    // touch it afterwards.
    void Delete() { delete this; }
};

class CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
};

// Marked noreturn, so callers need no value or code path after the call.
[[noreturn]] void AFXAPI AfxThrowResourceException();

// ---- Message maps ---------------------------------------------------------------------------------

// Reflected messages come back to the child that caused them at this offset.
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;
// The code that ON_COMMAND stores; a WM_COMMAND lookup matches it together with the command id.
inline constexpr UINT CN_COMMAND = 0;
inline constexpr UINT ID_HELP = 0xE146;

// Each entry calls its handler through a thunk made for the handler's exact signature, so a
// handler of the wrong shape does not compile.
using AFX_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wparam, LPARAM lparam);

// ON_COMMAND puts the same id into nID and nLastID, and message entries leave nCode, nID and
// nLastID at 0. An entry with a null pfn ends the array.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_THUNK pfn;
};

// pfnGetBaseMap is the base class's GetThisMessageMap, which lets a search go on from a class's
// entries to its base's.
struct AFX_MSGMAP {
    const AFX_MSGMAP*(PASCAL* pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Leaves the access at protected, so members declared after it without their own specifier are
// protected. The override means the class must derive from CCmdTarget.
#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                                               \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens the function and the entry array that the ON_ macros fill, each macro ending in its own
// comma. ThisClass lets them write &ThisClass::handler without naming the class.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                  \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                                                           \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the terminating entry, closes the array and links the map to
// TheBaseClass::GetThisMessageMap. Both statics are built on the first call and shared by every
// object of the class.
#define END_MESSAGE_MAP()                                                                                              \
    { 0, 0, 0, 0, nullptr }                                                                                            \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};                      \
    return &messageMap;                                                                                                \
    }

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Finds and runs the handler of a command (WM_COMMAND by id and notification code).
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    // Virtual, so a lookup through a CCmdTarget* begins at the map of the object's most derived
    // class.
    virtual const AFX_MSGMAP* GetMessageMap() const;

protected:
    // The handler of `message` (with `nCode` and `nID` for commands) in this object's map chain.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT nCode, UINT nID) const;
};

namespace afx {

template <class> struct member_of;
// Only a non-const member function matches this pattern, so a const handler leaves member_of
// incomplete and its entry fails to compile. For &CMyDlg::OnPaint, type is CMyDlg.
template <class C, class R, class... A> struct member_of<R (C::*)(A...)> { using type = C; };
template <auto F> using owner = typename member_of<decltype(F)>::type;
// An unchecked static_cast: it is correct only when the target really is of the handler's class,
// which holds while lookups start at the object's own map and walk toward its bases.
template <auto F> owner<F>* as(CCmdTarget* t) { return static_cast<owner<F>*>(t); }

// Ignores both parameters and answers 0 for the handler's void call.
template <auto F> LRESULT call_void(CCmdTarget* t, WPARAM, LPARAM) {
    (as<F>(t)->*F)();
    return 0;
}
// Passes both parameters through; the handler's result must convert to LRESULT.
template <auto F> LRESULT call_message(CCmdTarget* t, WPARAM w, LPARAM l) { return (as<F>(t)->*F)(w, l); }
template <auto F> LRESULT call_erase(CCmdTarget* t, WPARAM w, LPARAM);
template <auto F> LRESULT call_query_drag_icon(CCmdTarget* t, WPARAM, LPARAM) {
    // The handler's pointer-sized result travels back as the bits of the LRESULT.
    return reinterpret_cast<LRESULT>((as<F>(t)->*F)());
}
// A timer message's wParam is the timer's id.
template <auto F> LRESULT call_timer(CCmdTarget* t, WPARAM w, LPARAM) {
    (as<F>(t)->*F)(static_cast<UINT_PTR>(w));
    return 0;
}
template <auto F> LRESULT call_mouse(CCmdTarget* t, WPARAM w, LPARAM l);
template <auto F> LRESULT call_set_cursor(CCmdTarget* t, WPARAM w, LPARAM l);
template <auto F> LRESULT call_focus(CCmdTarget* t, WPARAM w, LPARAM);
// The handler's answer is the message's result as it stands.
template <auto F> LRESULT call_get_dlg_code(CCmdTarget* t, WPARAM, LPARAM) { return (as<F>(t)->*F)(); }
// The repeat count and the flags are the key message's lParam split in its two halves.
template <auto F> LRESULT call_key(CCmdTarget* t, WPARAM w, LPARAM l) {
    // Widened to an unsigned integer first so that LOWORD and HIWORD split the bits without sign.
    // For example, l = 0x00020001 gives 1 as the second argument and 2 as the third.
    const auto packed = static_cast<std::uintptr_t>(l);
    (as<F>(t)->*F)(static_cast<UINT>(w), LOWORD(packed), HIWORD(packed));
    return 0;
}
template <auto F> LRESULT call_draw_item(CCmdTarget* t, WPARAM, LPARAM l) {
    (as<F>(t)->*F)(reinterpret_cast<LPDRAWITEMSTRUCT>(l));
    // TRUE tells the platform the item was handled.
    return TRUE;
}

} // namespace afx

// Matches only this one id with the code CN_COMMAND. Because it uses call_void, the handler takes
// no arguments.
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), &afx::call_void<&ThisClass::memberFxn>},
// The handler must take (WPARAM, LPARAM) and return something convertible to LRESULT.
#define ON_MESSAGE(message, memberFxn) {message, 0, 0, 0, &afx::call_message<&ThisClass::memberFxn>},
// These macros name their handler themselves, so the class must declare a member of exactly that
// name, with the signature its thunk calls.
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &afx::call_void<&ThisClass::OnPaint>},
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, &afx::call_void<&ThisClass::OnNcDestroy>},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, 0, &afx::call_query_drag_icon<&ThisClass::OnQueryDragIcon>},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, &afx::call_erase<&ThisClass::OnEraseBkgnd>},
#define ON_WM_SYSCOLORCHANGE() {WM_SYSCOLORCHANGE, 0, 0, 0, &afx::call_void<&ThisClass::OnSysColorChange>},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, &afx::call_timer<&ThisClass::OnTimer>},
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, 0, &afx::call_mouse<&ThisClass::OnLButtonDown>},
#define ON_WM_SETCURSOR() {WM_SETCURSOR, 0, 0, 0, &afx::call_set_cursor<&ThisClass::OnSetCursor>},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, &afx::call_focus<&ThisClass::OnSetFocus>},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, &afx::call_focus<&ThisClass::OnKillFocus>},
#define ON_WM_GETDLGCODE() {WM_GETDLGCODE, 0, 0, 0, &afx::call_get_dlg_code<&ThisClass::OnGetDlgCode>},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, &afx::call_key<&ThisClass::OnKeyDown>},
// The entry answers the reflected code WM_REFLECT_BASE + WM_DRAWITEM, so the control's own
// DrawItem runs when the draw message comes back to it.
#define ON_WM_DRAWITEM_REFLECT() {WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, &afx::call_draw_item<&ThisClass::DrawItem>},

// ---- CString: the framework's narrow string --------------------------------------------------------

class CString {
public:
    CString() = default;
    // A null pointer becomes the empty string, here and in the other assignments and comparisons
    // that take LPCSTR.
    CString(LPCSTR s) : s_(s != nullptr ? s : "") {}
    // Copies exactly `length` bytes, embedded zeros included, so s must have that many readable. A
    // null s or a length of 0 or less gives the empty string.
    CString(LPCSTR s, int length)
        : s_(s != nullptr && length > 0 ? std::string(s, static_cast<std::size_t>(length)) : "") {}
    CString(const std::string& s) : s_(s) {}

    int GetLength() const { return static_cast<int>(s_.size()); }
    BOOL IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // std::string::at throws std::out_of_range outside [0, length); a negative i turns into a huge
    // size and throws too.
    char GetAt(int i) const { return s_.at(static_cast<std::size_t>(i)); }
    char operator[](int i) const { return GetAt(i); }
    // The pointer stays valid only until the string is next changed or destroyed.
    operator LPCSTR() const { return s_.c_str(); }
    const std::string& str() const { return s_; }

    CString& operator=(LPCSTR s) {
        s_ = s != nullptr ? s : "";
        return *this;
    }
    CString& operator+=(const CString& o) {
        s_ += o.s_;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.s_ == (b != nullptr ? b : ""); }
    // Gives -1 when the character is absent, as the other Find does for a substring.
    int Find(char c) const {
        const auto p = s_.find(c);
        return p == std::string::npos ? -1 : static_cast<int>(p);
    }
    int Find(LPCSTR sub) const {
        const auto p = s_.find(sub != nullptr ? sub : "");
        return p == std::string::npos ? -1 : static_cast<int>(p);
    }
    // Because substr clamps the count, a negative n gives the empty string and an n past the end
    // gives the whole string.
    CString Left(int n) const { return CString(s_.substr(0, static_cast<std::size_t>(n < 0 ? 0 : n))); }

    // A writable buffer of at least `min_length` characters; ReleaseBuffer takes its text back.
    LPSTR GetBuffer(int min_length) {
        // Only grows the string: GetBuffer(3) on "hello" keeps all five characters, and any added
        // characters are zeros.
        if (min_length > GetLength()) s_.resize(static_cast<std::size_t>(min_length));
        return s_.data();
    }
    void ReleaseBuffer(int new_length = -1) {
        // -1 measures up to the first zero: after GetBuffer(10) and writing "abc" with its
        // terminator, the length becomes 3. A larger new_length pads with zeros.
        s_.resize(new_length < 0 ? std::char_traits<char>::length(s_.c_str()) : static_cast<std::size_t>(new_length));
    }

private:
    std::string s_;
};

// ---- Points, sizes, rectangles --------------------------------------------------------------------

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(POINT p) : POINT(p) {}
    // The packed coordinates of a mouse message.
    explicit CPoint(LPARAM l) : POINT{static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))} {}
    operator LPPOINT() { return this; }
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // Negative when right lies left of left; nothing here normalises the rectangle.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    // ::IsRectEmpty answers TRUE when the width or the height is zero or negative.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    // These conversions let a CRect go straight to calls that take a RECT pointer.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
