// The drawing classes: objects owning drawing handles, device contexts and painting contexts.
#include "platform/afx/afx_state.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)

namespace {

// A temporary wrapper of the class the caller asked for, so that the cast back is a true one.
template <class T> T* temporary_object(HGDIOBJ h) {
    if (h == nullptr) return nullptr;
    afx::thread_state& st = afx::state();
    // An attached object is used only if it has the requested class, so FromHandle never returns a
    // pointer of the wrong dynamic type.
    if (auto it = st.objects.find(h); it != st.objects.end()) {
        if (auto* typed = dynamic_cast<T*>(it->second)) return typed;
    }
    auto& slot = st.temporary_objects[h];
    // A temporary of another class is replaced: a plain CGdiObject temporary asked for as a CFont
    // is freed and a CFont made, so pointers to the earlier wrapper no longer hold.
    if (slot == nullptr || dynamic_cast<T*>(slot.get()) == nullptr) {
        if (slot != nullptr) slot->m_hObject = nullptr;
        auto made = std::make_unique<T>();
        made->m_hObject = h; // not Attach: a wrapper owns nothing
        slot = std::move(made);
    }
    return static_cast<T*>(slot.get());
}

} // namespace

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ h) { return temporary_object<CGdiObject>(h); }
CFont* PASCAL CFont::FromHandle(HFONT h) { return temporary_object<CFont>(h); }
CBrush* PASCAL CBrush::FromHandle(HBRUSH h) { return temporary_object<CBrush>(h); }
CBitmap* PASCAL CBitmap::FromHandle(HBITMAP h) { return temporary_object<CBitmap>(h); }

BOOL CGdiObject::Attach(HGDIOBJ h) {
    if (h == nullptr) return FALSE;
    m_hObject = h;
    // The handle maps to this object, replacing any earlier permanent owner of the same handle.
    afx::state().objects[h] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (h != nullptr) {
        auto& objects = afx::state().objects;
        // The entry is erased only if it is this object's, so detaching a stale owner leaves a
        // newer binding in place.
        if (auto it = objects.find(h); it != objects.end() && it->second == this) objects.erase(it);
    }
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    // Detaching first keeps the handle table from holding a deleted handle.
    return ::DeleteObject(Detach());
}

BOOL CFont::CreatePointFont(int point_size, LPCSTR face, CDC* dc) {
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = point_size;
    // snprintf truncates a long name to LF_FACESIZE - 1 characters and terminates it.
    if (face != nullptr) std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* source, CDC* dc) {
    if (source == nullptr) return FALSE;
    LOGFONT lf = *source;
    // Without a context the screen's is borrowed for measuring and released afterwards.
    HDC measure = dc != nullptr ? dc->m_hAttribDC : ::GetDC(nullptr);
    // Tenths of a point to pixels, truncating as the framework always has; wide enough that no
    // size overflows on the way.
    const long long pixels =
        std::llabs(::GetDeviceCaps(measure, LOGPIXELSY) * static_cast<long long>(lf.lfHeight) / 720);
    // At 96 pixels per logical inch, 120 tenths gives 96 * 120 / 720 = 16, stored as -16, a
    // character height; the value is capped at LONG max before negating.
    lf.lfHeight = static_cast<LONG>(-std::min<long long>(pixels, std::numeric_limits<LONG>::max()));
    if (dc == nullptr) ::ReleaseDC(nullptr, measure);
    return CreateFontIndirect(&lf);
}

CBrush::CBrush(COLORREF colour) {
    // A failed creation hands Attach a null handle, which it refuses, so the constructor throws
    // rather than leave an empty brush.
    if (!Attach(::CreateSolidBrush(colour))) AfxThrowResourceException();
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc != nullptr ? dc->m_hDC : nullptr, width, height));
}

CDC* PASCAL CDC::FromHandle(HDC h) {
    if (h == nullptr) return nullptr;
    afx::thread_state& st = afx::state();
    // Unlike the drawing objects, any registered context is returned whatever its class, so a live
    // CPaintDC is found.
    if (auto it = st.contexts.find(h); it != st.contexts.end()) return it->second;
    auto& slot = st.temporary_contexts[h];
    if (slot == nullptr) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = slot->m_hAttribDC = h;
    }
    return slot.get();
}

BOOL CDC::Attach(HDC h) {
    if (h == nullptr) return FALSE;
    m_hDC = m_hAttribDC = h;
    afx::state().contexts[h] = this;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    if (h != nullptr) {
        auto& contexts = afx::state().contexts;
        if (auto it = contexts.find(h); it != contexts.end() && it->second == this) contexts.erase(it);
    }
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    return ::DeleteDC(Detach());
}

CDC::~CDC() {
    if (m_hDC == nullptr) return;
    // A context made by this object is deleted with it; a borrowed one is only let go.
    auto& contexts = afx::state().contexts;
    // Only a context registered to this object is deleted; temporaries and unregistered ones are
    // not.
    if (auto it = contexts.find(m_hDC); it != contexts.end() && it->second == this) DeleteDC();
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) {
    HDC dc = ::BeginPaint(m_hWnd, &m_ps);
    m_hDC = m_hAttribDC = dc;
    if (dc != nullptr) afx::state().contexts[dc] = this;
}

CPaintDC::~CPaintDC() {
    HDC dc = m_hDC;
    // The entry is erased and the handles nulled before ~CDC runs, so the base destructor returns
    // at once and EndPaint releases the context.
    if (dc != nullptr) afx::state().contexts.erase(dc);
    m_hDC = m_hAttribDC = nullptr;
    ::EndPaint(m_hWnd, &m_ps);
}
