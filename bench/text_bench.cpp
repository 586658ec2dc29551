// Text at the sizes the notice draws: its message wrapped into the label, and the measuring of
// the dialog font's alphabet that turns dialog units into pixels. Glyphs are cached after the
// first round, so these are steady-state figures.
#include "platform/gdi/wingdi.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

struct text_surface {
    text_surface(int w, int h, LONG height, LONG weight)
        : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, w, h)),
          old_bitmap(SelectObject(dc, bitmap)) {
        LOGFONT lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "MS Sans Serif");
        font = CreateFontIndirect(&lf);
        old_font = SelectObject(dc, font);
    }
    ~text_surface() {
        SelectObject(dc, old_font);
        SelectObject(dc, old_bitmap);
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old_bitmap;
    HFONT font;
    HGDIOBJ old_font;
};

const char* const message = "The Corvantis will now be added to AutoCAD's command registration mechanism.\n"
                            "Therefore close all Autodesk products and proceed with the Next button ...";

void TextDrawNoticeMessage(benchmark::State& state) {
    text_surface s(313, 133, -16, FW_BOLD);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextColor(s.dc, RGB(255, 255, 255));
    const auto length = static_cast<int>(std::strlen(message));
    for (auto _ : state) {
        RECT r{0, 0, 313, 133};
        benchmark::DoNotOptimize(DrawText(s.dc, message, -1, &r, DT_WORDBREAK));
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(TextDrawNoticeMessage);

void TextMeasureDialogAlphabet(benchmark::State& state) {
    text_surface s(1, 1, -11, FW_NORMAL);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    for (auto _ : state) {
        GetTextExtentPoint32(s.dc, alphabet, 52, &size);
        benchmark::DoNotOptimize(size);
    }
    state.SetItemsProcessed(state.iterations() * 52);
}
BENCHMARK(TextMeasureDialogAlphabet);

} // namespace
