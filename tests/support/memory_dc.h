// A memory device context over a bitmap of a given size in the display's colours, for pixel
// tests on either platform, with a way to read the pixels back as rows of characters so that
// expectations read like pictures.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/gdi/wingdi.h"
#endif

#include <map>
#include <string>
#include <vector>

namespace test {

class memory_dc {
public:
    memory_dc(int width, int height, COLORREF background = RGB(255, 255, 255))
        : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)),
          bitmap_(display_bitmap(dc_, width, height)) {
        previous_ = SelectObject(dc_, bitmap_);
        clear(background);
    }
    ~memory_dc() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    memory_dc(const memory_dc&) = delete;
    memory_dc& operator=(const memory_dc&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

    void clear(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, width_, height_};
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }

    // One string per row; each pixel becomes the character its colour maps to, '?' when unmapped.
    std::vector<std::string> picture(const std::map<COLORREF, char>& legend) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x) {
                auto it = legend.find(at(x, y));
                row += it == legend.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Number of pixels of exactly this colour.
    int count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) n += at(x, y) == c;
        return n;
    }

private:
    // The real platform makes a bitmap compatible with a new memory context monochrome, as the
    // one-pixel stand-in that context holds; one compatible with the screen has its colours.
    // Ours has the display's format only, and its drawing services are tested without a screen.
    static HBITMAP display_bitmap([[maybe_unused]] HDC memory, int width, int height) {
#ifdef _WIN32
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        return bitmap;
#else
        return CreateCompatibleBitmap(memory, width, height);
#endif
    }

    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
};

// The colours most pixel tests draw with, and the characters their pictures show them as.
using picture = std::vector<std::string>;
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
inline const std::map<COLORREF, char> legend{{white, '.'}, {black, '#'}, {red, 'r'}, {blue, 'b'}};

} // namespace test
