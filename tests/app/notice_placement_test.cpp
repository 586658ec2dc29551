// Where the notice goes on desktops that leave it little or strange room, when no window manager
// moves it: centred on the work area when it fits; otherwise on the work area, its top-left
// corner first, so that its caption and the start of its contents can be reached. A work area
// that is not on the screen is not believed.
#include "app/notice_dlg.h"
#include "tests/support/headless.h"

#include <cctype>
#include <climits>
#include <ostream>
#include <string>

namespace {

struct desktop {
    const char* name;
    int dpi;
    RECT screen;
    RECT work_area;
    POINT corner; // where the notice's top-left corner should be
};

const desktop desktops[] = {
    {"room to spare", 96, {0, 0, 1024, 768}, {100, 40, 800, 540}, {225, 148}},
    {"a 200 x 150 screen", 96, {0, 0, 200, 150}, {0, 0, 200, 150}, {0, 0}},
    {"288 DPI on 1024 x 768", 288, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0}},
    {"a work area of one pixel", 96, {0, 0, 1024, 768}, {10, 10, 11, 11}, {10, 10}},
    {"a work area in the bottom-right corner", 96, {0, 0, 1024, 768}, {900, 600, 1024, 768}, {900, 600}},
    {"a work area partly off the screen", 96, {0, 0, 1024, 768}, {-300, -200, 600, 400}, {75, 58}},
    // What x 2147483632, width 16 became when added up in 32 bits: not on the screen at all.
    {"a work area past INT_MAX", 96, {0, 0, 1024, 768}, {2147483632, 0, INT_MIN, 16}, {287, 242}},
    {"an inverted work area", 96, {0, 0, 1024, 768}, {500, 500, 100, 100}, {287, 242}},
};

void PrintTo(const desktop& d, std::ostream* out) { *out << d.name; }

class Placement : public test::headless, public ::testing::WithParamInterface<desktop> {
protected:
    display::headless_display::options options() const override {
        return {GetParam().dpi, GetParam().screen, GetParam().work_area};
    }
};

TEST_P(Placement, TheNoticeStartsOnTheWorkAreaTopLeftCornerFirst) {
    RECT frame{}, shown{};
    screen->on_idle = [&](display::headless_display& d) {
        const HWND dialog = reinterpret_cast<HWND>(d.newest_window());
        GetWindowRect(dialog, &frame);
        shown = d.window(d.newest_window())->traits.frame;
        d.press_key(d.newest_window(), VK_ESCAPE, 0x1B);
    };
    CNoticeDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(frame.left, GetParam().corner.x);
    EXPECT_EQ(frame.top, GetParam().corner.y);
    EXPECT_TRUE(EqualRect(&frame, &shown)) << "the display was told another place";
}

INSTANTIATE_TEST_SUITE_P(Desktops, Placement, ::testing::ValuesIn(desktops), [](const auto& test) {
    std::string name;
    for (const char* c = test.param.name; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
});

} // namespace
