// From a LOGFONT to a font instance: the dialog faces are the face built into the program, any
// other face is found by fontconfig; FreeType opens it at the requested size, glyphs are smoothed
// as the desktop says, and the metrics are computed the way the platform reports them for
// TrueType faces. Instances are cached and shared by equal LOGFONTs.
#include "platform/gdi/code_page.h"
#include "platform/gdi/dialog_face.h"
#include "platform/gdi/display_metrics.h"
#include "platform/gdi/font_instance.h"
#include "platform/gdi/sanitizers.h"
#include "platform/gdi/stock_objects.h"

#include <fontconfig/fontconfig.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>

namespace gdi {

namespace {

// Pixel sizes past this are clamped: the platform's own limit is far beyond anything readable,
// and a bound keeps a hostile LOGFONT from asking for gigabyte glyphs.
constexpr LONG max_pixels = 2048;

constexpr BYTE tmpf_variable_pitch = 0x01; // the platform's name says "fixed", the bit means variable
constexpr BYTE tmpf_vector = 0x02;
constexpr BYTE tmpf_truetype = 0x04;
constexpr BYTE ff_dontcare = 0x00;
constexpr BYTE ff_roman = 0x10;
constexpr BYTE ff_modern = 0x30;

// The classic dialog and system faces are not on this system. Their stand-in is built in rather
// than asked of fontconfig, whose idea of "sans-serif" depends on whatever else is installed.
bool is_dialog_face(const std::string& lower) {
    static const char* const names[] = {"",       "ms sans serif",       "ms shell dlg", "ms shell dlg 2",
                                        "system", "microsoft sans serif"};
    return std::find(std::begin(names), std::end(names), lower) != std::end(names);
}

// What of a LOGFONT decides the instance; escapement, underline and strike-out are applied when
// drawing, so fonts differing only in them share glyphs.
struct request {
    std::string face; // UTF-8, ASCII letters in lower case: face names compare without case;
                      // empty for the built-in dialog face
    LONG height;      // never 0
    LONG width;       // 0 or positive
    LONG weight;
    bool italic;
    BYTE quality;
    font_smoothing smoothing;
    auto operator<=>(const request&) const = default;
};

// Face names are narrow text like any other; fontconfig wants UTF-8.
std::string face_name_utf8(const LOGFONT& lf) {
    const std::string_view name(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    std::string out = cp1252_to_utf8(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

request make_request(const LOGFONT& lf) {
    request r;
    r.face = face_name_utf8(lf);
    if (is_dialog_face(r.face)) r.face.clear();
    const LONG h = lf.lfHeight == 0 ? MulDiv(16, display_dpi(), 96) : lf.lfHeight;
    r.height = std::clamp<LONG>(h, -max_pixels, max_pixels);
    if (r.height == 0) r.height = 1;
    r.width = lf.lfWidth == INT32_MIN ? max_pixels : std::min<LONG>(std::abs(lf.lfWidth), max_pixels);
    r.weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000);
    r.italic = lf.lfItalic != 0;
    r.quality =
        lf.lfQuality == NONANTIALIASED_QUALITY || lf.lfQuality == ANTIALIASED_QUALITY ? lf.lfQuality : DEFAULT_QUALITY;
    r.smoothing = display_font_smoothing();
    return r;
}

// Where a face comes from, and what has to be made up for a style it lacks.
struct located_face {
    std::string file;
    int index = 0;
    bool embolden = false;
    std::optional<FT_Matrix> slant;
};

render_settings settings_for(const request& r, const located_face& where) {
    const font_smoothing& s = r.smoothing;
    bool antialias = s.antialias;
    if (r.quality == NONANTIALIASED_QUALITY) antialias = false;
    if (r.quality == ANTIALIASED_QUALITY) antialias = true;
    render_settings out;
    // Embedded bitmaps cannot be turned or slanted, so outlines are used throughout.
    out.load_flags = FT_LOAD_NO_BITMAP;
    if (!s.hinting || s.hints == hint_style::none) out.load_flags |= FT_LOAD_NO_HINTING;
    else if (!antialias) out.load_flags |= FT_LOAD_TARGET_MONO;
    else if (s.hints == hint_style::slight) out.load_flags |= FT_LOAD_TARGET_LIGHT;
    else out.load_flags |= FT_LOAD_TARGET_NORMAL;
    if (s.autohint) out.load_flags |= FT_LOAD_FORCE_AUTOHINT;
    out.mode = antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    out.embolden = where.embolden;
    if (where.slant) {
        out.slant = true;
        out.slant_matrix = *where.slant;
    }
    return out;
}

located_face built_in(const request& r) {
    located_face out;
    // The face has all four styles; from semi-bold on, a weight takes the bold one.
    out.file = dialog_face(r.weight >= FW_SEMIBOLD, r.italic);
    return out;
}

// fontconfig is asked only about faces other than the built-in one; its configuration, which
// takes a while to read, is read the first time that happens.
struct pattern_closer {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using pattern_handle = std::unique_ptr<FcPattern, pattern_closer>;

FcBool pattern_bool(FcPattern* p, const char* name, FcBool fallback) {
    FcBool v;
    return FcPatternGetBool(p, name, 0, &v) == FcResultMatch ? v : fallback;
}

std::optional<located_face> installed(const request& r) {
    static const bool ready = FcInit() != FcFalse;
    if (!ready) return std::nullopt;
    pattern_handle p(FcPatternCreate());
    if (!p) return std::nullopt;
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(r.face.c_str()));
    // A missing face falls to the nearest sans-serif rather than to fontconfig's overall default.
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(p.get(), FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(r.weight)));
    FcPatternAddInteger(p.get(), FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
    // Size-dependent rules want a pixel size; the cell height of a positive request is close
    // enough to the em for them.
    FcPatternAddDouble(p.get(), FC_PIXEL_SIZE, static_cast<double>(std::abs(r.height)));
    FcConfigSubstitute(nullptr, p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    FcResult result = FcResultNoMatch;
    pattern_handle m(FcFontMatch(nullptr, p.get(), &result));
    if (!m) return std::nullopt;
    FcChar8* file = nullptr;
    if (FcPatternGetString(m.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return std::nullopt;
    located_face out;
    out.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(m.get(), FC_INDEX, 0, &out.index);
    // A face without the asked-for weight or slant is emboldened or slanted, as the match says.
    out.embolden = pattern_bool(m.get(), FC_EMBOLDEN, FcFalse) != FcFalse;
    FcMatrix* matrix = nullptr;
    if (FcPatternGetMatrix(m.get(), FC_MATRIX, 0, &matrix) == FcResultMatch && matrix != nullptr &&
        (matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1)) {
        out.slant = FT_Matrix{static_cast<FT_Fixed>(std::lround(matrix->xx * 0x10000)),
                              static_cast<FT_Fixed>(std::lround(matrix->xy * 0x10000)),
                              static_cast<FT_Fixed>(std::lround(matrix->yx * 0x10000)),
                              static_cast<FT_Fixed>(std::lround(matrix->yy * 0x10000))};
    }
    return out;
}

long ceil_div(long a, long b) { return (a + b - 1) / b; }
long round_div(long a, long b) { return (2 * a + b) / (2 * b); }

BYTE pitch_and_family(FT_Face face, const TT_OS2* os2) {
    BYTE bits = FT_IS_SCALABLE(face) ? tmpf_vector : 0;
    if (FT_IS_SFNT(face)) bits |= tmpf_truetype;
    if (FT_IS_FIXED_WIDTH(face)) return bits | ff_modern;
    bits |= tmpf_variable_pitch;
    // PANOSE Latin text faces say in their serif style whether they are sans (11-13) or serif.
    if (os2 != nullptr && os2->panose[0] == 2) {
        if (os2->panose[1] >= 11 && os2->panose[1] <= 13) return bits | FF_SWISS;
        if (os2->panose[1] >= 2 && os2->panose[1] <= 10) return bits | ff_roman;
    }
    return bits | ff_dontcare;
}

// A face FreeType has opened, and where it came from.
struct opened_face {
    located_face where;
    std::shared_ptr<freetype_library> library;
    face_handle face;
};

// A face the system cannot find at all (fonts hidden, none installed) is drawn in the built-in
// one rather than not at all. Only scalable faces are used: every size must be reachable.
std::optional<opened_face> open_face(const request& r) {
    std::optional<located_face> found = r.face.empty() ? std::nullopt : installed(r);
    if (!found) found = built_in(r);
    auto library = freetype_library::get();
    if (!library) return std::nullopt;
    FT_Face raw = nullptr;
    FT_Error opened = FT_New_Face(library->handle(), found->file.c_str(), found->index, &raw);
    if (opened != 0 && r.face.empty()) {
        // The dialog face's file is gone (fonts-liberation2 removed): the nearest face there is.
        request nearest = r;
        nearest.face = "liberation sans";
        found = installed(nearest);
        if (found) opened = FT_New_Face(library->handle(), found->file.c_str(), found->index, &raw);
    }
    if (opened != 0) return std::nullopt;
    face_handle face(raw);
    if (!FT_IS_SCALABLE(raw) || raw->units_per_EM == 0) return std::nullopt;
    return opened_face{std::move(*found), std::move(library), std::move(face)};
}

// What of a face's own numbers the metrics are computed from, in font units.
struct face_units {
    long upem;
    long ascent, descent; // of the cell: OS/2 usWinAscent/usWinDescent, else hhea's
    long average_width;
    const TT_OS2* os2;         // null when the face has none
    const TT_HoriHeader* hhea; // likewise
};

face_units units_of(FT_Face face) {
    face_units u{face->units_per_EM, face->ascender, -face->descender, 0, nullptr, nullptr};
    u.os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    u.hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (u.os2 != nullptr && u.os2->version == 0xFFFF) u.os2 = nullptr;
    if (u.os2 != nullptr && u.os2->usWinAscent + u.os2->usWinDescent > 0) {
        u.ascent = u.os2->usWinAscent;
        u.descent = u.os2->usWinDescent;
    }
    if (u.ascent + u.descent <= 0) {
        u.ascent = u.upem * 4 / 5;
        u.descent = u.upem - u.ascent;
    }
    u.average_width = u.os2 != nullptr && u.os2->xAvgCharWidth > 0 ? u.os2->xAvgCharWidth : u.upem / 2;
    return u;
}

// The em the request asks for, in 1/64 pixel, upright and across.
struct em_size {
    long em64;
    long x_em64;
};

// A negative height is the em; a positive one is the cell, which the em is scaled from. Sets the
// metrics' height, ascent and descent to match.
em_size size_of(const request& r, const face_units& u, TEXTMETRIC& tm) {
    const long cell_units = u.ascent + u.descent;
    long em64;
    if (r.height < 0) {
        const long em = -r.height;
        em64 = em * 64;
        tm.tmAscent = static_cast<LONG>(ceil_div(u.ascent * em, u.upem));
        tm.tmDescent = static_cast<LONG>(ceil_div(u.descent * em, u.upem));
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
    } else {
        em64 = std::max(1L, round_div(r.height * 64 * u.upem, cell_units));
        tm.tmHeight = r.height;
        tm.tmAscent = static_cast<LONG>(round_div(r.height * u.ascent, cell_units));
        tm.tmDescent = tm.tmHeight - tm.tmAscent;
    }
    // A width asks for that average character width: the em is stretched horizontally to suit.
    const long x_em64 =
        r.width > 0 ? std::clamp(round_div(r.width * 64 * u.upem, u.average_width), 1L, max_pixels * 64L * 4) : em64;
    return {em64, x_em64};
}

// The rest of the metrics, once the face has its size.
void complete_metrics(const request& r, FT_Face face, const face_units& u, const em_size& size, TEXTMETRIC& tm) {
    tm.tmInternalLeading = tm.tmHeight - static_cast<LONG>(round_div(size.em64, 64));
    if (u.hhea != nullptr) {
        const long typo_cell = u.hhea->Ascender - u.hhea->Descender;
        const long gap = std::max(0L, u.hhea->Line_Gap - (u.ascent + u.descent - typo_cell));
        tm.tmExternalLeading = static_cast<LONG>(round_div(gap * size.em64, u.upem * 64));
    }
    tm.tmAveCharWidth = static_cast<LONG>(round_div(u.average_width * size.x_em64, u.upem * 64));
    tm.tmMaxCharWidth = static_cast<LONG>(round_div(face->max_advance_width * size.x_em64, u.upem * 64));
    tm.tmWeight = r.weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = display_dpi();
    tm.tmDigitizedAspectY = display_dpi();
    tm.tmFirstChar = 0x1E;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = r.italic ? 0xFF : 0;
    tm.tmPitchAndFamily = pitch_and_family(face, u.os2);
    tm.tmCharSet = ANSI_CHARSET;
}

// The underline keeps to the cell, so that it is never cut off by the next line.
stroke underline_of(FT_Face face, const face_units& u, long em64, const TEXTMETRIC& tm) {
    stroke under;
    under.thickness = std::max(1, static_cast<int>(round_div(face->underline_thickness * em64, u.upem * 64)));
    // FreeType gives the centre of the underline; the stroke starts half a thickness above it.
    const double centre = -face->underline_position * static_cast<double>(em64) / (64.0 * static_cast<double>(u.upem));
    under.offset = std::max(0, static_cast<int>(std::lround(centre - under.thickness / 2.0)));
    under.offset = std::max(0, std::min(under.offset, static_cast<int>(tm.tmDescent) - under.thickness));
    return under;
}

stroke strikeout_of(const face_units& u, long em64, const stroke& under) {
    stroke strike;
    if (u.os2 != nullptr && u.os2->yStrikeoutSize > 0) {
        strike.thickness = std::max(1, static_cast<int>(round_div(u.os2->yStrikeoutSize * em64, u.upem * 64)));
        // The table gives the top of the stroke, above the baseline.
        strike.offset = -static_cast<int>(round_div(u.os2->yStrikeoutPosition * em64, u.upem * 64));
    } else {
        strike.thickness = under.thickness;
        strike.offset = -static_cast<int>(round_div(em64, 64 * 4)) - strike.thickness;
    }
    return strike;
}

std::shared_ptr<const font_instance> build(const request& r) {
    std::optional<opened_face> opened = open_face(r);
    if (!opened) return nullptr;
    FT_Face face = opened->face.get();
    const face_units units = units_of(face);
    TEXTMETRIC tm{};
    const em_size size = size_of(r, units, tm);
    if (FT_Set_Char_Size(face, size.x_em64, size.em64, 72, 72) != 0) return nullptr;
    complete_metrics(r, face, units, size, tm);
    const stroke under = underline_of(face, units, size.em64, tm);
    const stroke strike = strikeout_of(units, size.em64, under);
    return std::make_shared<const font_instance>(std::move(opened->library), std::move(opened->face),
                                                 settings_for(r, opened->where), tm, under, strike);
}

// Live instances are found through weak references; the few most recently resolved are also
// held strongly, so that a font deleted and made again (as a paint handler does) is not rebuilt,
// while a loop of ever new fonts keeps at most that many alive.
class instance_cache {
public:
    std::shared_ptr<const font_instance> get(const request& r) {
        auto it = known_.find(r);
        std::shared_ptr<const font_instance> inst = it != known_.end() ? it->second.lock() : nullptr;
        if (!inst) {
            inst = build(r);
            if (!inst) return nullptr;
            std::erase_if(known_, [](const auto& entry) { return entry.second.expired(); });
            known_[r] = inst;
        }
        std::erase(recent_, inst);
        recent_.push_front(inst);
        if (recent_.size() > kept_unused) recent_.pop_back();
        return inst;
    }

private:
    static constexpr std::size_t kept_unused = 16;
    std::map<request, std::weak_ptr<const font_instance>> known_;
    std::deque<std::shared_ptr<const font_instance>> recent_;
};

} // namespace

std::shared_ptr<const font_instance> resolve_font(const LOGFONT& lf) {
    static instance_cache cache;
    return cache.get(make_request(lf));
}

std::optional<text_font> selected_font(const dc_object& dc) { return font_for(dc.font); }

std::optional<text_font> font_for(HFONT font) {
    font_object* f = find_font(font);
    if (f == nullptr) f = find_font(stock_object(SYSTEM_FONT));
    if (f == nullptr) return std::nullopt;
    if (!f->instance) f->instance = resolve_font(f->log);
    if (!f->instance) return std::nullopt;
    return text_font{f->log, *f->instance};
}

} // namespace gdi

#if defined(NOTICE_ADDRESS_SANITIZER)
// fontconfig loses a few hundred bytes once while parsing its configuration in FcInit (inside
// its expat callbacks, out of our reach). It does not grow, so leak checking leaves it out
// rather than report it from every program that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Nor does it list the suppression at exit: a program's stderr is part of what it says.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
