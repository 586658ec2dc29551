// The label gallery's window follows the desktop's DPI: after a change it is laid out and drawn as
// if it had been made at the new DPI, its window, cells and labels alike.
#include "tests/support/headless.h"
#include "tools/label_gallery/gallery_window.h"

#include <memory>
#include <vector>

namespace {

// Headless fixture that can swap in a display at a chosen DPI and capture how a gallery window
// looks there.
class LabelGallery : public test::headless {
protected:
    // One capture of a gallery, so that a window made at one DPI can be compared field by field
    // with one changed to it.
    struct look {
        gdi::surface pixels;
        RECT client{};
        std::vector<RECT> labels; // in the client area, in the children's order
    };
    // Reads the screen's copy of the window's pixels, its client rectangle and each child's
    // rectangle in client coordinates.
    look look_of(const CGalleryWnd& gallery) const {
        look l;
        // A window the screen does not know leaves the pixels default-constructed, so the later
        // size checks fail rather than crash.
        if (const auto* w = screen->window(id_of(gallery.GetSafeHwnd()))) l.pixels = w->shown;
        ::GetClientRect(gallery.GetSafeHwnd(), &l.client);
        for (HWND child = ::GetWindow(gallery.GetSafeHwnd(), GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT r{};
            ::GetWindowRect(child, &r);
            // GetWindowRect gives screen coordinates, so both corners are mapped into the
            // gallery's client area, where positions do not depend on where the window sits.
            POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
            ::ScreenToClient(gallery.GetSafeHwnd(), &corners[0]);
            ::ScreenToClient(gallery.GetSafeHwnd(), &corners[1]);
            l.labels.push_back({corners[0].x, corners[0].y, corners[1].x, corners[1].y});
        }
        return l;
    }
    // The pointer is taken before the display is moved into install, and `screen` keeps using it
    // after ownership has passed.
    void use_display_at(int dpi) {
        display::headless_display::options o;
        o.dpi = dpi;
        auto d = std::make_unique<display::headless_display>(o);
        screen = d.get();
        display::install(std::move(d));
    }
};

TEST_F(LabelGallery, ADpiChangeLaysItOutAsIfMadeAtTheNewDpi) {
    // Both upscaling and downscaling are covered, including a non-integral ratio such as 144 to
    // 120.
    const struct { int from, to; } changes[] = {{96, 192}, {96, 144}, {192, 96}, {144, 120}};
    for (const auto& change : changes) {
        SCOPED_TRACE(testing::Message() << change.from << " DPI to " << change.to);
        // The reference gallery is made at the target DPI and destroyed before the one that will
        // be changed is made.
        use_display_at(change.to);
        look made;
        {
            CGalleryWnd gallery;
            ASSERT_TRUE(gallery.Create(80, 60));
            pump();
            made = look_of(gallery);
            gallery.DestroyWindow();
            pump();
        }
        use_display_at(change.from);
        CGalleryWnd gallery;
        ASSERT_TRUE(gallery.Create(80, 60));
        pump();
        // Guards against a change that alters nothing: at the starting DPI the window must be a
        // different size from the reference.
        EXPECT_NE(look_of(gallery).pixels.width(), made.pixels.width());
        screen->change_dpi(change.to);
        pump();
        const look changed = look_of(gallery);
        gallery.DestroyWindow();
        pump();
        // Only right and bottom are compared, because a client rectangle always starts at 0, 0.
        EXPECT_EQ(changed.client.right, made.client.right);
        EXPECT_EQ(changed.client.bottom, made.client.bottom);
        ASSERT_EQ(changed.labels.size(), made.labels.size());
        for (std::size_t i = 0; i < made.labels.size(); ++i)
            EXPECT_TRUE(::EqualRect(&changed.labels[i], &made.labels[i])) << "label " << i;
        // These are asserted so that the pixel loop below never reads past either surface.
        ASSERT_EQ(changed.pixels.width(), made.pixels.width());
        ASSERT_EQ(changed.pixels.height(), made.pixels.height());
        int differing = 0;
        for (int y = 0; y < made.pixels.height(); ++y)
            for (int x = 0; x < made.pixels.width(); ++x) differing += changed.pixels.at(x, y) != made.pixels.at(x, y);
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
