// Helpers for the text tests: fonts selected for a scope, and where the ink of drawn text lies.
// Glyph shapes differ between FreeType versions, so the tests look at geometry (ink boxes, rows
// with ink, runs of pixels) rather than at exact pixels.
#pragma once

#include "tests/support/memory_dc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace test {

inline LOGFONT logfont(const char* face, LONG height, LONG weight = FW_NORMAL) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
    return lf;
}

// Creates a font, selects it into a context and undoes both at the end of the scope.
class selected_font {
public:
    selected_font(HDC dc, const LOGFONT& lf) : dc_(dc), font_(CreateFontIndirect(&lf)) {
        previous_ = SelectObject(dc_, font_);
    }
    ~selected_font() {
        SelectObject(dc_, previous_);
        DeleteObject(font_);
    }
    selected_font(const selected_font&) = delete;
    selected_font& operator=(const selected_font&) = delete;
    HFONT handle() const { return font_; }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ previous_;
};

// The bounding box of every pixel that is not `background`, within `area`; empty when none is.
inline RECT ink_box(const memory_dc& m, COLORREF background, RECT area = {0, 0, 1 << 20, 1 << 20}) {
    area.right = std::min<LONG>(area.right, m.width());
    area.bottom = std::min<LONG>(area.bottom, m.height());
    RECT box{area.right, area.bottom, area.left, area.top};
    for (LONG y = std::max<LONG>(area.top, 0); y < area.bottom; ++y)
        for (LONG x = std::max<LONG>(area.left, 0); x < area.right; ++x)
            if (m.at(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box.left < box.right ? box : RECT{0, 0, 0, 0};
}

inline bool has_ink(const RECT& box) { return box.right > box.left; }

// For each row, whether it holds a pixel that is not `background`.
inline std::vector<bool> ink_rows(const memory_dc& m, COLORREF background) {
    std::vector<bool> rows(static_cast<std::size_t>(m.height()), false);
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width() && !rows[y]; ++x) rows[y] = m.at(x, y) != background;
    return rows;
}

inline SIZE extent(HDC dc, const std::string& s) {
    SIZE size{};
    GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size;
}

inline TEXTMETRIC metrics(HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return tm;
}

inline std::string to_string(const RECT& r) {
    char text[64];
    std::snprintf(text, sizeof text, "{%d, %d, %d, %d}", r.left, r.top, r.right, r.bottom);
    return text;
}

// True when both contexts hold the same pixels.
inline bool same_pixels(const memory_dc& a, const memory_dc& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

} // namespace test
