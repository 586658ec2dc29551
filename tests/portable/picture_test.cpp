// CPictureStatic on either platform's desktop: the picture stretched from its bitmap less the last
// column and row, the face colour without one, the window text over the picture, what each load
// remembers and reloads, the owner-draw style it takes, colour changes and ownership of the bitmap.
// Small bitmaps of this test's own are in the resources beside the notice's (portable_tests.rc).
// On Linux, with NOTICE_PNG_DIR set, the notice's banner as the control shows it is written out
// for a person.
#include "controls/picture/picture_static.h"
#include "resources/resource.h"
#include "tests/portable/desktop.h"
#include "tests/portable/test_pictures.h"
#include "tests/support/memory_dc.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF red = RGB(200, 0, 0), face_grey = RGB(192, 192, 192), blue = RGB(0, 0, 200), green = RGB(0, 160, 0),
                   yellow = RGB(200, 200, 0), magenta = RGB(200, 0, 200), cyan = RGB(0, 200, 200),
                   brown = RGB(90, 60, 30), orange = RGB(255, 128, 0);
constexpr COLORREF marker = RGB(1, 2, 3);

constexpr int quad_id = PICTURE_QUAD;                 // 4 x 2: red, grey, blue, green over yellow, magenta, cyan, brown
constexpr int missing_id = 7199;                      // no resource has it
constexpr const char* orange_name = "PICTURE_ORANGE"; // 2 x 2, all orange

// The control with its state in view, counting the owner-draw requests that reach it.
class probe : public CPictureStatic {
public:
    HBITMAP bitmap() const { return m_hBitmap; }
    int resource_id() const { return m_nResourceId; }
    std::string resource_name() const { return m_strResourceName.str(); }
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++draw_requests;
        CPictureStatic::DrawItem(dis);
    }
    int draw_requests = 0;
};

bool dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100; }

// Where two images first differ, for a failure message.
std::string at_point(int x, int y, COLORREF seen, COLORREF expected) {
    char text[80];
    std::snprintf(text, sizeof text, "at (%d, %d): 0x%06lx, expected 0x%06lx", x, y, static_cast<unsigned long>(seen),
                  static_cast<unsigned long>(expected));
    return text;
}

class PictureStatic : public test::desktop {
protected:
    static constexpr int at = 10; // where the control sits in its window

    // A top-level window with a framework object over it, so that owner-draw requests come back
    // to the control as they do in a dialog; like a dialog, it passes colour changes on to its
    // children. Returns the "Static" child that a control can be bound to.
    HWND open(int width, int height, DWORD style = SS_LEFT, const char* text = "") {
        top = make_top(width + 2 * at, height + 2 * at);
        frame.SubclassWindow(top);
        test::spy::behaviour() = [this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (hwnd != top || message != WM_SYSCOLORCHANGE) return std::nullopt;
            for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
                SendMessage(child, WM_SYSCOLORCHANGE, 0, 0);
            return 0;
        };
        return make_child(top, "Static", {at, at, at + width, at + height}, WS_VISIBLE | style, 0, 1003, text);
    }
    void TearDown() override {
        if (frame.m_hWnd != nullptr) DestroyWindow(frame.m_hWnd);
        for (auto it = changed.rbegin(); it != changed.rend(); ++it) SetSysColors(1, &it->first, &it->second);
        desktop::TearDown();
    }
    void set_sys_colour(int index, COLORREF colour) {
        changed.emplace_back(index, GetSysColor(index));
        SetSysColors(1, &index, &colour);
    }

    // The control's area as shown, one character per pixel.
    std::vector<std::string> shown_picture(int width, int height, const std::map<COLORREF, char>& legend) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                auto it = legend.find(shown(top, at + x, at + y));
                row += it == legend.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        return rows;
    }
    static std::map<COLORREF, char> quad_legend() {
        return {{red, 'R'},    {GetSysColor(COLOR_3DFACE), 'F'},
                {blue, 'B'},   {green, 'G'},
                {yellow, 'Y'}, {magenta, 'M'},
                {cyan, 'C'},   {brown, 'W'}};
    }

    HWND top = nullptr;
    CWnd frame;
    std::vector<std::pair<int, COLORREF>> changed;
};

TEST_F(PictureStatic, WithoutABitmapTheEraseStepFillsTheClientAreaWithTheCurrentFaceColour) {
    set_sys_colour(COLOR_BTNFACE, RGB(90, 120, 150));
    probe pic;
    pic.SubclassWindow(open(20, 10));
    test::memory_dc dc(30, 16, marker);
    HGDIOBJ brush = GetCurrentObject(dc.dc(), OBJ_BRUSH);
    EXPECT_EQ(SendMessage(pic.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.dc()), 0), TRUE);
    EXPECT_EQ(dc.count(RGB(90, 120, 150)), 20 * 10);
    EXPECT_EQ(dc.at(19, 9), RGB(90, 120, 150));
    EXPECT_EQ(dc.at(20, 9), marker);
    EXPECT_EQ(dc.at(19, 10), marker);
    EXPECT_EQ(GetCurrentObject(dc.dc(), OBJ_BRUSH), brush) << "the context's brush is put back";
    EXPECT_TRUE(test::holds_objects(objects_at_start + 2)) << "only the test's context and bitmap";
    pump();
    EXPECT_EQ(shown(top, at, at), RGB(90, 120, 150));
    EXPECT_EQ(pic.draw_requests, 1);
}

TEST_F(PictureStatic, TheBitmapIsStretchedFromAllButItsLastColumnAndRow) {
    probe pic;
    pic.SubclassWindow(open(9, 4));
    ASSERT_NE(pic.LoadBitmapResource(quad_id), 0);
    pump();
    // Source columns 0 to 2 of the top row, each three pixels wide; green and the bottom row never show.
    EXPECT_EQ(shown_picture(9, 4, quad_legend()),
              (std::vector<std::string>{"RRRFFFBBB", "RRRFFFBBB", "RRRFFFBBB", "RRRFFFBBB"}));

    // The same extents, pixel for pixel; then a shrinking stretch in the context's own mode, which
    // the control leaves as it is: three columns over one, BLACKONWHITE ANDs the run, which stops
    // one short for a single pixel (blue is left out), and COLORONCOLOR takes its last pixel.
    const struct {
        int width;
        int mode;
        std::vector<COLORREF> expected;
    } cases[] = {
        {3, BLACKONWHITE, {red, GetSysColor(COLOR_3DFACE), blue}},
        {1, BLACKONWHITE, {red & GetSysColor(COLOR_3DFACE)}},
        {1, COLORONCOLOR, {GetSysColor(COLOR_3DFACE)}},
    };
    for (const auto& c : cases) {
        SetWindowPos(pic.m_hWnd, nullptr, 0, 0, c.width, 1, SWP_NOMOVE | SWP_NOZORDER);
        test::memory_dc dc(4, 2, marker);
        SetStretchBltMode(dc.dc(), c.mode);
        EXPECT_EQ(SendMessage(pic.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.dc()), 0), TRUE);
        std::vector<COLORREF> row;
        for (int x = 0; x < c.width; ++x) row.push_back(dc.at(x, 0));
        EXPECT_EQ(row, c.expected) << c.width << " wide, mode " << c.mode;
        EXPECT_EQ(dc.at(c.width, 0), marker);
        EXPECT_EQ(dc.at(0, 1), marker);
        EXPECT_EQ(GetStretchBltMode(dc.dc()), c.mode);
    }
    EXPECT_TRUE(test::holds_objects(objects_at_start + 1)) << "the control's bitmap alone; no memory context left";
}

TEST_F(PictureStatic, TheNoticeBannerFillsItsAreaLessItsLastColumnAndRow) {
    CPictureStatic pic;
    pic.SubclassWindow(open(450, 244));
    ASSERT_NE(pic.LoadBitmapResource(IDB_BANNER), 0);
    pump();

    // The banner as the same load gives it, read pixel by pixel.
    auto banner = static_cast<HBITMAP>(
        LoadImage(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDB_BANNER), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    ASSERT_NE(banner, nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, banner);
    // Source extent 449 x 224 over 450 x 244: each pixel shows the source pixel under its centre,
    // the earlier one where the centre falls between two.
    int differing = 0;
    std::string first;
    for (int y = 0; y < 244; ++y)
        for (int x = 0; x < 450; ++x) {
            const int sx = ((2 * x + 1) * 449 - 1) / 900, sy = ((2 * y + 1) * 224 - 1) / 488;
            if (shown(top, at + x, at + y) != GetPixel(source, sx, sy) && differing++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_EQ(differing, 0) << "first at " << first;
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(banner);

#ifndef _WIN32
    if (const char* dir = std::getenv("NOTICE_PNG_DIR")) {
        EXPECT_TRUE(write_png(top, std::string(dir) + "/picture-banner.png"));
    }
#endif
}

TEST_F(PictureStatic, WindowTextIsDrawnOnOneLineOverThePictureAsThePlatformAsks) {
    // What the text should look like: drawn with a transparent background over plain orange.
    auto expected = [](const char* text, UINT format) {
        auto dc = std::make_unique<test::memory_dc>(120, 40, orange);
        SetBkMode(dc->dc(), TRANSPARENT);
        RECT r{0, 0, 120, 40};
        DrawText(dc->dc(), text, -1, &r, format);
        return dc;
    };
    const struct {
        const char* name;
        DWORD style;
        const char* text;
        UINT format; // DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_WORDBREAK | DT_CENTER [| DT_VCENTER]
    } cases[] = {
        {"left: centred as owner-drawn", SS_LEFT, "Ab&c\nde", 0x931},
        {"centre image: centred both ways", SS_LEFT | SS_CENTERIMAGE, "Ab&c\nde", 0x935},
        {"empty text: the picture alone", SS_LEFT, "", 0x931},
    };
    for (const auto& c : cases) {
        probe pic;
        pic.SubclassWindow(open(120, 40, c.style, c.text));
        pic.LoadBitmapResource(orange_name);
        pump();
        EXPECT_EQ(pic.draw_requests, 1) << c.name;
        const auto reference = expected(c.text, c.format);
        int differing = 0, ink = 0, ink_top = 40;
        std::string first;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                const COLORREF seen = shown(top, at + x, at + y);
                if (seen != reference->at(x, y) && differing++ == 0) first = at_point(x, y, seen, reference->at(x, y));
                if (dark(seen)) {
                    ++ink;
                    ink_top = std::min(ink_top, y);
                }
            }
        EXPECT_EQ(differing, 0) << c.name << ": first " << first;
        // The text's own marks, independent of the reference: on one line, placed by the style.
        if (c.text[0] == '\0') {
            EXPECT_EQ(ink, 0) << c.name;
        } else {
            EXPECT_GT(ink, 20) << c.name;
            if ((c.style & SS_CENTERIMAGE) != 0) EXPECT_GT(ink_top, 5) << c.name;
            else EXPECT_LT(ink_top, 5) << c.name;
        }
        EXPECT_EQ(shown(top, at, at), orange) << c.name << ": no background behind the text";
        DestroyWindow(top);
    }
}

TEST_F(PictureStatic, DrawItemAlignsByTheLowStyleBitsAndPutsTheBackgroundModeBack) {
    probe pic;
    pic.SubclassWindow(open(100, 30, SS_LEFT, "Hi & there"));
    const DWORD base = static_cast<DWORD>(GetWindowLong(pic.m_hWnd, GWL_STYLE)) & ~SS_TYPEMASK;
    const struct {
        DWORD type;
        UINT format;
    } cases[] = {
        {SS_OWNERDRAW, 0x931},                  // bit 0: centre
        {SS_OWNERDRAW | SS_CENTERIMAGE, 0x935}, // and centre vertically
        {0x0F, 0x931},                          // bits 0 and 1: centre wins
        {0x0E, 0x932},                          // bit 1 alone: right
        {0x0C, 0x930},                          // neither: left
    };
    // rcItem, not the client area, is where the text goes.
    const RECT item{5, 4, 95, 34};
    for (const auto& c : cases) {
        SetWindowLong(pic.m_hWnd, GWL_STYLE, static_cast<LONG>(base | c.type));
        test::memory_dc dc(110, 40, orange), reference(110, 40, orange);
        SetBkMode(dc.dc(), OPAQUE);
        SetBkColor(dc.dc(), RGB(255, 255, 255));
        DRAWITEMSTRUCT dis{ODT_STATIC, 1003, 0, ODA_DRAWENTIRE, 0, pic.m_hWnd, dc.dc(), item, 0};
        pic.DrawItem(&dis);
        EXPECT_EQ(GetBkMode(dc.dc()), OPAQUE) << std::hex << c.type;
        EXPECT_EQ(dc.count(RGB(255, 255, 255)), 0) << std::hex << c.type << ": transparent";
        SetBkMode(reference.dc(), TRANSPARENT);
        RECT r = item;
        DrawText(reference.dc(), "Hi & there", -1, &r, c.format);
        int differing = 0;
        std::string first;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 110; ++x)
                if (dc.at(x, y) != reference.at(x, y) && differing++ == 0)
                    first = at_point(x, y, dc.at(x, y), reference.at(x, y));
        EXPECT_EQ(differing, 0) << std::hex << c.type << ": first " << first;
        EXPECT_GT(110 * 40 - dc.count(orange), 0) << std::hex << c.type << ": something was drawn";
    }
    // Without text nothing is drawn, whatever the style.
    pic.SetWindowText("");
    test::memory_dc dc(110, 40, orange);
    DRAWITEMSTRUCT dis{ODT_STATIC, 1003, 0, ODA_DRAWENTIRE, 0, pic.m_hWnd, dc.dc(), item, 0};
    pic.DrawItem(&dis);
    EXPECT_EQ(dc.count(orange), 110 * 40);
}

TEST_F(PictureStatic, ReplaceBitmapTakesTheNewOneFreesTheOldAndInvalidates) {
    probe pic;
    // Before there is a window: taken, nothing to invalidate, shown at the first paint once bound.
    HBITMAP first =
        static_cast<HBITMAP>(LoadImage(GetModuleHandle(nullptr), orange_name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pic.ReplaceBitmap(first), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(pic.bitmap(), first);
    pic.SubclassWindow(open(6, 4));
    pump();
    EXPECT_EQ(shown(top, at + 5, at + 3), orange);

    // A second bitmap: the first is deleted at once, the window owes a paint that shows the new one.
    HBITMAP second = static_cast<HBITMAP>(
        LoadImage(GetModuleHandle(nullptr), MAKEINTRESOURCE(quad_id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pic.ReplaceBitmap(second), static_cast<int>(sizeof(BITMAP)));
    BITMAP info{};
    EXPECT_EQ(GetObject(first, sizeof info, &info), 0) << "the old bitmap is gone";
    EXPECT_TRUE(test::holds_objects(objects_at_start + 1));
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(pic.m_hWnd, &update, FALSE));
    EXPECT_EQ(update.right - update.left, 6);
    pump();
    EXPECT_EQ(shown(top, at, at), red);

    // Null: the bitmap held is deleted, 0 comes back, and the face colour shows at the next paint.
    EXPECT_EQ(pic.ReplaceBitmap(nullptr), 0);
    EXPECT_EQ(pic.bitmap(), nullptr);
    EXPECT_TRUE(test::holds_objects(objects_at_start));
    EXPECT_TRUE(GetUpdateRect(pic.m_hWnd, &update, FALSE));
    pump();
    EXPECT_EQ(shown(top, at, at), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(shown(top, at + 5, at + 3), GetSysColor(COLOR_3DFACE));
}

TEST_F(PictureStatic, EachLoadRecordsItsSourceFirstAndAReloadRepeatsIt) {
    probe pic;
    pic.SubclassWindow(open(6, 2));
    EXPECT_EQ(pic.resource_id(), -1);
    EXPECT_EQ(pic.resource_name(), "");

    EXPECT_NE(pic.LoadBitmapResource(quad_id), 0);
    pump();
    EXPECT_EQ(shown(top, at, at), red);

    // By name after by id: the id is forgotten and a reload goes by the name.
    EXPECT_NE(pic.LoadBitmapResource(orange_name), 0);
    EXPECT_EQ(pic.resource_id(), -1);
    EXPECT_EQ(pic.resource_name(), orange_name);
    HBITMAP loaded = pic.bitmap();
    EXPECT_NE(pic.ReloadBitmapResource(), 0);
    EXPECT_NE(pic.bitmap(), loaded) << "a new bitmap";
    EXPECT_EQ(pic.resource_name(), orange_name);
    pump();
    EXPECT_EQ(shown(top, at, at), orange);

    // By id after by name: the name is emptied and a reload goes by the id.
    EXPECT_NE(pic.LoadBitmapResource(quad_id), 0);
    EXPECT_EQ(pic.resource_id(), quad_id);
    EXPECT_EQ(pic.resource_name(), "");
    EXPECT_NE(pic.ReloadBitmapResource(), 0);
    EXPECT_EQ(pic.resource_id(), quad_id);
    pump();
    EXPECT_EQ(shown(top, at, at), red);

    // A failed load keeps the picture but remembers the source it failed on, by id and by name.
    loaded = pic.bitmap();
    EXPECT_EQ(pic.LoadBitmapResource(missing_id), 0);
    EXPECT_EQ(pic.bitmap(), loaded);
    EXPECT_EQ(pic.resource_id(), missing_id);
    EXPECT_EQ(pic.resource_name(), "");
    EXPECT_EQ(pic.ReloadBitmapResource(), 0);
    EXPECT_EQ(pic.LoadBitmapResource("NO-SUCH-PICTURE"), 0);
    EXPECT_EQ(pic.bitmap(), loaded);
    EXPECT_EQ(pic.resource_id(), -1);
    EXPECT_EQ(pic.resource_name(), "NO-SUCH-PICTURE");
    EXPECT_EQ(pic.ReloadBitmapResource(), 0);
    EXPECT_FALSE(GetUpdateRect(pic.m_hWnd, nullptr, FALSE)) << "a failed load does not invalidate";
    pump();
    EXPECT_EQ(shown(top, at, at), red);
    EXPECT_TRUE(test::holds_objects(objects_at_start + 1));
}

TEST_F(PictureStatic, AnIdIsLoadedByItsLow16BitsAndRecordedWhole) {
    const struct {
        int id;
        bool loads;
        bool reloads; // only an id greater than 0 is loaded again
    } cases[] = {
        {0, false, false},
        {-1, false, false},
        {quad_id - 0x10000, true, false},
        {quad_id + 0x10000, true, true},
        {quad_id + 0x7FFF0000, true, true},
        {missing_id, false, true},
    };
    for (const auto& c : cases) {
        probe pic;
        EXPECT_EQ(pic.LoadBitmapResource(c.id) != 0, c.loads) << c.id;
        EXPECT_EQ(pic.resource_id(), c.id);
        EXPECT_EQ(pic.resource_name(), "");
        HBITMAP loaded = pic.bitmap();
        EXPECT_EQ(loaded != nullptr, c.loads) << c.id;
        const int reloaded = pic.ReloadBitmapResource();
        EXPECT_EQ(reloaded != 0, c.reloads && c.loads) << c.id;
        EXPECT_EQ(pic.resource_id(), c.id) << c.id;
        // Without a reload the bitmap is the very one loaded; with one, a fresh one.
        EXPECT_EQ(pic.bitmap() == loaded, !(c.reloads && c.loads)) << c.id;
        EXPECT_TRUE(test::holds_objects(objects_at_start + (c.loads ? 1 : 0))) << c.id;
    }
}

TEST_F(PictureStatic, WithNothingRememberedAReloadOrAColourChangeDoesNothing) {
    probe pic;
    EXPECT_EQ(pic.ReloadBitmapResource(), 0);
    EXPECT_EQ(pic.resource_id(), -1);
    EXPECT_EQ(pic.resource_name(), "");
    pic.SubclassWindow(open(6, 2));
    pump();
    set_sys_colour(COLOR_3DFACE, RGB(40, 50, 60));
    EXPECT_EQ(pic.bitmap(), nullptr);
    EXPECT_TRUE(test::holds_objects(objects_at_start));
    pump();
    EXPECT_EQ(shown(top, at, at), RGB(40, 50, 60));
}

TEST_F(PictureStatic, LoadsFromTheProgramsInstanceHandleNotTheResourceHandle) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    const AFX_MODULE_STATE saved = *state;
    probe pic;
    state->m_hCurrentResourceHandle = nullptr;
    EXPECT_NE(pic.LoadBitmapResource(quad_id), 0);
    EXPECT_NE(pic.LoadBitmapResource(orange_name), 0);
    state->m_hCurrentResourceHandle = saved.m_hCurrentResourceHandle;
    state->m_hCurrentInstanceHandle = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x10000000});
    EXPECT_EQ(pic.LoadBitmapResource(quad_id), 0);
    EXPECT_EQ(pic.LoadBitmapResource(orange_name), 0);
    *state = saved;
}

TEST_F(PictureStatic, AttachingOrsTheOwnerDrawTypeIntoTheStyle) {
    const struct {
        DWORD created;
        DWORD type;
    } cases[] = {
        {SS_LEFT, SS_OWNERDRAW},           {SS_CENTER, SS_OWNERDRAW},    {SS_BLACKRECT, SS_OWNERDRAW},
        {SS_GRAYRECT, SS_OWNERDRAW},       {SS_GRAYFRAME, SS_OWNERDRAW}, {SS_WHITEFRAME, SS_OWNERDRAW},
        {SS_LEFTNOWORDWRAP, SS_OWNERDRAW}, {SS_OWNERDRAW, SS_OWNERDRAW}, {SS_RIGHT, 0x0F},
    };
    for (const auto& c : cases) {
        probe pic;
        EXPECT_TRUE(pic.SubclassWindow(open(6, 2, c.created | SS_CENTERIMAGE, "x")));
        const auto style = static_cast<DWORD>(GetWindowLong(pic.m_hWnd, GWL_STYLE));
        EXPECT_EQ(style & SS_TYPEMASK, c.type) << c.created;
        EXPECT_EQ(style & ~SS_TYPEMASK, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE) << c.created;
        pump();
        EXPECT_EQ(pic.draw_requests, c.type == SS_OWNERDRAW ? 1 : 0) << c.created;
        EXPECT_EQ(pic.GetRuntimeClass(), RUNTIME_CLASS(CStatic));
        DestroyWindow(top);
    }
}

// The static's own procedure, as the control finds it when it is bound; it notes which bitmap the
// control holds when a colour change reaches it.
WNDPROC static_proc = nullptr;
const probe* watched = nullptr;
std::vector<HBITMAP> held_at_colour_change;
LRESULT CALLBACK noting_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SYSCOLORCHANGE && watched != nullptr) held_at_colour_change.push_back(watched->bitmap());
    return CallWindowProc(static_proc, hwnd, message, wparam, lparam);
}

TEST_F(PictureStatic, AColourChangeReloadsSoTheGreysFollowTheNewScheme) {
    probe pic;
    HWND child = open(9, 4);
    static_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&noting_proc)));
    pic.SubclassWindow(child);
    ASSERT_NE(pic.LoadBitmapResource(quad_id), 0);
    pump();
    const COLORREF before = GetSysColor(COLOR_3DFACE);
    EXPECT_EQ(shown(top, at + 4, at), before);

    // The base handler passes the change on to the window's own procedure first, then the reload.
    HBITMAP old = pic.bitmap();
    watched = &pic;
    held_at_colour_change.clear();
    set_sys_colour(COLOR_3DFACE, RGB(70, 80, 90));
    watched = nullptr;
    EXPECT_EQ(held_at_colour_change, std::vector<HBITMAP>{old});
    EXPECT_NE(pic.bitmap(), old);
    pump();
    EXPECT_EQ(shown_picture(9, 4, quad_legend()),
              (std::vector<std::string>{"RRRFFFBBB", "RRRFFFBBB", "RRRFFFBBB", "RRRFFFBBB"}));
    EXPECT_EQ(shown(top, at + 4, at), RGB(70, 80, 90));
    EXPECT_TRUE(test::holds_objects(objects_at_start + 1));

    // After a failed load the next change tries that source again, fails again, and the old
    // picture stays with the greys it had.
    EXPECT_EQ(pic.LoadBitmapResource(missing_id), 0);
    set_sys_colour(COLOR_3DFACE, RGB(100, 110, 120));
    pump();
    EXPECT_EQ(pic.resource_id(), missing_id);
    EXPECT_EQ(shown(top, at + 4, at), RGB(70, 80, 90));
    EXPECT_EQ(shown(top, at, at), red);
    EXPECT_TRUE(test::holds_objects(objects_at_start + 1));
}

TEST_F(PictureStatic, TheObjectNotItsWindowOwnsTheBitmap) {
    {
        probe pic;
        pic.SubclassWindow(open(6, 2));
        ASSERT_NE(pic.LoadBitmapResource(quad_id), 0);
        pump();
        HBITMAP held = pic.bitmap();
        DestroyWindow(top);
        BITMAP info{};
        EXPECT_EQ(GetObject(held, sizeof info, &info), static_cast<int>(sizeof info)) << "outlives the window";
        EXPECT_EQ(info.bmWidth, 4);
        EXPECT_TRUE(test::holds_objects(objects_at_start + 1));
    }
    EXPECT_TRUE(test::holds_objects(objects_at_start)) << "deleted with the object";

    // A control that never held a bitmap leaves every other object alone.
    HBRUSH bystander = CreateSolidBrush(orange);
    {
        probe pic;
        pic.SubclassWindow(open(6, 2));
        pump();
    }
    LOGBRUSH lb{};
    EXPECT_EQ(GetObject(bystander, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_TRUE(test::holds_objects(objects_at_start + 1));
    DeleteObject(bystander);
}

TEST_F(PictureStatic, AThousandPaintsAndReloadsLeakNothing) {
    probe pic;
    pic.SubclassWindow(open(30, 12, SS_LEFT, "text"));
    ASSERT_NE(pic.LoadBitmapResource(quad_id), 0);
    pump();
    const std::size_t with_bitmap = test::gdi_objects();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NE(pic.ReloadBitmapResource(), 0);
        pic.RedrawWindow();
    }
    EXPECT_TRUE(test::holds_objects(with_bitmap));
    EXPECT_EQ(pic.draw_requests, 1001);
    pump();
    EXPECT_EQ(shown(top, at, at), red);

    // The face-colour path makes a brush each time.
    pic.ReplaceBitmap(nullptr);
    for (int i = 0; i < 1000; ++i) pic.RedrawWindow();
    EXPECT_TRUE(test::holds_objects(with_bitmap - 1));
    pump();
    EXPECT_EQ(shown(top, at, at), GetSysColor(COLOR_3DFACE));
}

} // namespace
