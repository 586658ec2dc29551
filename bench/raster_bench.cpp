// Raster operations at the sizes the notice paints: the banner stretched over its area, and the
// dialog's whole client area filled.
#include "platform/gdi/wingdi.h"

#include <benchmark/benchmark.h>

namespace {

// A memory DC with a w x h bitmap selected into it. The destructor first selects the DC's original
// bitmap back in, because a bitmap still selected into a DC cannot be deleted.
struct memory_surface {
    memory_surface(int w, int h)
        : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, w, h)), old(SelectObject(dc, bitmap)) {}
    ~memory_surface() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

void StretchBltBanner(benchmark::State& state) {
    memory_surface src(450, 225), dst(450, 244);
    // Every third row of the source is filled grey, so the stretch works on stripes rather than
    // one flat colour.
    for (int y = 0; y < 225; y += 3) {
        RECT r{0, y, 450, y + 1};
        FillRect(src.dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    // The benchmark argument picks the stretch mode. BLACKONWHITE merges the pixels it eliminates
    // with AND, and COLORONCOLOR simply drops them.
    SetStretchBltMode(dst.dc, static_cast<int>(state.range(0)));
    for (auto _ : state) StretchBlt(dst.dc, 0, 0, 450, 244, src.dc, 0, 0, 449, 224, SRCCOPY);
    // Items are destination pixels: 450 * 244 = 109,800 per iteration.
    state.SetItemsProcessed(state.iterations() * 450 * 244);
}
BENCHMARK(StretchBltBanner)->Arg(BLACKONWHITE)->Arg(COLORONCOLOR);

void StretchBltHalve(benchmark::State& state) {
    // Each destination pixel covers a 2 x 2 block of the 900 x 450 source, so the mode decides how
    // four pixels become one.
    memory_surface src(900, 450), dst(450, 225);
    SetStretchBltMode(dst.dc, static_cast<int>(state.range(0)));
    for (auto _ : state) StretchBlt(dst.dc, 0, 0, 450, 225, src.dc, 0, 0, 900, 450, SRCCOPY);
    state.SetItemsProcessed(state.iterations() * 450 * 225);
}
BENCHMARK(StretchBltHalve)->Arg(BLACKONWHITE)->Arg(COLORONCOLOR);

void FillRectDialog(benchmark::State& state) {
    memory_surface s(450, 284);
    HBRUSH brush = CreateSolidBrush(RGB(212, 208, 200));
    RECT r{0, 0, 450, 284};
    for (auto _ : state) FillRect(s.dc, &r, brush);
    DeleteObject(brush);
    state.SetItemsProcessed(state.iterations() * 450 * 284);
}
BENCHMARK(FillRectDialog);

void BitBltDialog(benchmark::State& state) {
    memory_surface src(450, 284), dst(450, 284);
    for (auto _ : state) BitBlt(dst.dc, 0, 0, 450, 284, src.dc, 0, 0, SRCCOPY);
    state.SetItemsProcessed(state.iterations() * 450 * 284);
}
BENCHMARK(BitBltDialog);

} // namespace
