// Device contexts: creation, the objects selected into them and their drawing attributes.
#include "platform/gdi/display_metrics.h"
#include "platform/gdi/object_handles.h"
#include "platform/gdi/stock_objects.h"
#include "platform/gdi/surface_dc.h"

#include <string>
#include <type_traits>
#include <utility>

namespace gdi {

// An external surface, set only for surface contexts, takes precedence; otherwise the pixels of
// the selected bitmap are used, or null when that handle no longer resolves to a bitmap.
surface* dc_object::target() const {
    if (external != nullptr) return external;
    bitmap_object* b = find_bitmap(bitmap);
    return b != nullptr ? &b->pixels : nullptr;
}

namespace {

// The selection count moves from the old handle to the new one. Handles that resolve to no object
// are skipped for counting but still stored. Decrementing first means reselecting the same handle
// leaves its count unchanged.
void select_into(HGDIOBJ& slot, HGDIOBJ object_handle) {
    if (object* old = find_object(slot)) --old->selections;
    if (object* now = find_object(object_handle)) ++now->selections;
    slot = object_handle;
}

// Starting from null local slots, each stock object gains exactly one selection and nothing is
// released, so this is only for a newly made context. Surface contexts get no bitmap because they
// draw on their external surface.
void select_defaults(dc_object& dc) {
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
    select_into(pen, stock_object(default_pen));
    select_into(brush, stock_object(default_brush));
    select_into(font, stock_object(default_font));
    dc.pen = static_cast<HPEN>(pen);
    dc.brush = static_cast<HBRUSH>(brush);
    dc.font = static_cast<HFONT>(font);
    if (dc.external == nullptr) {
        select_into(bitmap, default_bitmap());
        dc.bitmap = static_cast<HBITMAP>(bitmap);
    }
}

// Adapts a typed slot to the untyped `select_into` and stores the result back in its typed form.
template <class H> void reselect(H& slot, H handle) {
    HGDIOBJ s = slot;
    select_into(s, handle);
    slot = static_cast<H>(s);
}

// A saved state keeps its objects selected, so that none of them can be deleted under it.
void hold(const dc_object::saved_state& st, int delta) {
    // Called with +1 when a state is saved and -1 when it is dropped. Handles that no longer
    // resolve are skipped.
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(st.pen), static_cast<HGDIOBJ>(st.brush), static_cast<HGDIOBJ>(st.font),
                      static_cast<HGDIOBJ>(st.bitmap)})
        if (object* o = find_object(h)) o->selections += delta;
}

// Saved states are released first, then the current objects. `slots` is a local copy, so only the
// selection counts change; both callers remove the context immediately afterwards.
void release_selections(dc_object& dc) {
    for (const auto& st : dc.saved) hold(st, -1);
    dc.saved.clear();
    HGDIOBJ slots[] = {dc.pen, dc.brush, dc.font, dc.bitmap};
    for (HGDIOBJ& s : slots) select_into(s, nullptr);
}

// Null until `set_system_brush_resolver` is called. Until then, `resolve_brush` returns every
// handle unchanged.
system_brush_resolver brush_resolver = nullptr;

} // namespace

// `external` is set before `select_defaults`, so no bitmap is selected. `origin` and `clip` are
// copied into the context.
HDC create_surface_dc(surface& target, POINT origin, const region& clip) {
    auto dc = std::make_unique<dc_object>();
    dc->external = &target;
    dc->origin = origin;
    dc->clip = clip;
    select_defaults(*dc);
    return static_cast<HDC>(add_object(std::move(dc)));
}

// Deletes surface contexts only. `DeleteDC` deletes memory contexts only, so each kind of context
// can be removed only by its own call.
bool delete_surface_dc(HDC hdc) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr || dc->external == nullptr) return false;
    release_selections(*dc);
    return remove_object(hdc);
}

void set_system_brush_resolver(system_brush_resolver resolver) { brush_resolver = resolver; }

// Compares against a default-constructed `dc_attributes` and the stock objects, never against the
// bitmap or clip. Example: a changed text colour and a non-stock font give "text colour, font".
// The result is empty when nothing differs or the handle is invalid.
std::string changed_from_defaults(HDC hdc) {
    const dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return {};
    const dc_attributes& now = dc->attributes;
    const dc_attributes fresh;
    std::string changed;
    const auto note = [&](bool differs, const char* what) {
        if (!differs) return;
        if (!changed.empty()) changed += ", ";
        changed += what;
    };
    note(now.bk_mode != fresh.bk_mode, "background mode");
    note(now.bk_color != fresh.bk_color, "background colour");
    note(now.text_color != fresh.text_color, "text colour");
    note(now.text_align != fresh.text_align, "text alignment");
    note(now.stretch_mode != fresh.stretch_mode, "stretch mode");
    note(now.viewport_org.x != fresh.viewport_org.x || now.viewport_org.y != fresh.viewport_org.y, "viewport origin");
    note(dc->font != stock_object(default_font), "font");
    note(dc->brush != stock_object(default_brush), "brush");
    note(dc->pen != stock_object(default_pen), "pen");
    return changed;
}

// A handle value from 1 through 64 is passed to the resolver minus one, so a value of 6 becomes
// `resolver(5)`. Any other value, or any value when no resolver is set, is returned unchanged.
HBRUSH resolve_brush(HBRUSH brush) {
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value >= 1 && value <= 64 && brush_resolver != nullptr) return brush_resolver(static_cast<int>(value - 1));
    return brush;
}

} // namespace gdi

using namespace gdi;

HDC CreateCompatibleDC(HDC hdc) {
    // A null `hdc` is accepted; a non-null one must name a live context.
    if (hdc != nullptr && find_dc(hdc) == nullptr) return nullptr;
    auto dc = std::make_unique<dc_object>();
    // Every context's colour format is the display's 32-bit one, so a memory context is compatible
    // with any other context; it starts with the platform's default objects selected.
    select_defaults(*dc);
    return static_cast<HDC>(add_object(std::move(dc)));
}

BOOL DeleteDC(HDC hdc) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr || dc->external != nullptr) return FALSE;
    release_selections(*dc);
    return remove_object(hdc) ? TRUE : FALSE;
}

// Returns the previous handle of the same kind. On any failure it returns null and leaves every
// slot as it was.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    dc_object* dc = find_dc(hdc);
    object* o = find_object(handle);
    if (dc == nullptr || o == nullptr) return nullptr;
    auto swap = [&](auto& slot) -> HGDIOBJ {
        HGDIOBJ previous = slot;
        reselect(slot, static_cast<std::remove_reference_t<decltype(slot)>>(handle));
        return previous;
    };
    switch (o->type) {
    case kind::pen: return swap(dc->pen);
    case kind::brush: return swap(dc->brush);
    case kind::font: return swap(dc->font);
    case kind::bitmap:
        // A bitmap lives in at most one memory context at a time (the stock one excepted).
        if (dc->external != nullptr || (o->selections > 0 && !o->permanent && handle != dc->bitmap)) return nullptr;
        return swap(dc->bitmap);
    default: return nullptr; // a context is not selected into another
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
    }
}

// Unknown indices and invalid contexts give 0.
int GetDeviceCaps(HDC hdc, int index) {
    if (find_dc(hdc) == nullptr) return 0;
    switch (index) {
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return display_dpi();
    default: return 0;
    }
}

// ---- Attributes: each setter returns the previous value, or the platform's failure value. ----------

int SetBkMode(HDC hdc, int mode) {
    dc_object* dc = find_dc(hdc);
    // Any other mode is rejected, and the stored mode stays as it was.
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->attributes.bk_mode, mode);
}
int GetBkMode(HDC hdc) {
    dc_object* dc = find_dc(hdc);
    return dc != nullptr ? dc->attributes.bk_mode : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return CLR_INVALID;
    // Only the low 24 bits are kept: 0x02FF0000 is stored as 0x00FF0000.
    return std::exchange(dc->attributes.bk_color, color & 0xFFFFFF);
}
COLORREF GetBkColor(HDC hdc) {
    dc_object* dc = find_dc(hdc);
    return dc != nullptr ? dc->attributes.bk_color : CLR_INVALID;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return CLR_INVALID;
    return std::exchange(dc->attributes.text_color, color & 0xFFFFFF);
}
COLORREF GetTextColor(HDC hdc) {
    dc_object* dc = find_dc(hdc);
    return dc != nullptr ? dc->attributes.text_color : CLR_INVALID;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return GDI_ERROR;
    return std::exchange(dc->attributes.text_align, align);
}
UINT GetTextAlign(HDC hdc) {
    dc_object* dc = find_dc(hdc);
    return dc != nullptr ? dc->attributes.text_align : GDI_ERROR;
}

int SetStretchBltMode(HDC hdc, int mode) {
    dc_object* dc = find_dc(hdc);
    // Accepts any value from `BLACKONWHITE` through `COLORONCOLOR`.
    if (dc == nullptr || mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
    return std::exchange(dc->attributes.stretch_mode, mode);
}
int GetStretchBltMode(HDC hdc) {
    dc_object* dc = find_dc(hdc);
    return dc != nullptr ? dc->attributes.stretch_mode : 0;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr || origin == nullptr) return FALSE;
    *origin = dc->attributes.viewport_org;
    return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return FALSE;
    if (previous != nullptr) *previous = dc->attributes.viewport_org;
    dc->attributes.viewport_org = {x, y};
    return TRUE;
}

int SaveDC(HDC hdc) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return 0;
    // Returns the new depth, which is 1 for the first save.
    dc->saved.push_back({dc->pen, dc->brush, dc->font, dc->bitmap, dc->attributes});
    hold(dc->saved.back(), +1);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    // A negative level counts back from the last save; a positive one names a save.
    const int target = level < 0 ? depth + level + 1 : level;
    if (target < 1 || target > depth) return FALSE;
    // Copied by value because the loop below pops this entry from the vector.
    const dc_object::saved_state st = dc->saved[static_cast<std::size_t>(target - 1)];
    reselect(dc->pen, st.pen);
    reselect(dc->brush, st.brush);
    reselect(dc->font, st.font);
    // Surface contexts keep their null bitmap slot.
    if (dc->external == nullptr) reselect(dc->bitmap, st.bitmap);
    dc->attributes = st.attributes;
    // Pops the target save and every later one, so restoring level 2 of 3 leaves depth 1. The
    // restored objects are reselected before the holds are released, so their counts never reach
    // zero in between.
    while (static_cast<int>(dc->saved.size()) >= target) {
        hold(dc->saved.back(), -1);
        dc->saved.pop_back();
    }
    return TRUE;
}
