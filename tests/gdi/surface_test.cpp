// A surface on memory it does not own (a display's shared memory): drawing lands in that memory,
// copies are the copier's own, and the memory stays until the last surface using it lets go.
#include "platform/gdi/surface.h"
#include "platform/gdi/surface_dc.h"
#include "platform/gdi/wingdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct lent_memory {
    std::vector<gdi::pixel> pixels;
    bool released = false;
};

std::shared_ptr<gdi::pixel> lend(const std::shared_ptr<lent_memory>& m) {
    // The surface's hold ends the owner's: `released` tells when the last surface let go.
    auto holder = std::shared_ptr<lent_memory>(m.get(), [](lent_memory* p) { p->released = true; });
    return {holder, m->pixels.data()};
}

void fill(gdi::surface& s, const RECT& r, COLORREF colour) {
    HDC dc = gdi::create_surface_dc(s, {0, 0}, gdi::region(s.bounds()));
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    gdi::delete_surface_dc(dc);
}

TEST(LentSurface, DrawsIntoTheLentMemoryAndCopiesAreTheirOwn) {
    auto memory = std::make_shared<lent_memory>();
    memory->pixels.assign(4 * 3, 0);
    {
        gdi::surface lent(4, 3, lend(memory));
        fill(lent, {1, 1, 3, 2}, RGB(255, 0, 0));
        EXPECT_EQ(memory->pixels[1 * 4 + 1], 0xFF0000u);
        EXPECT_EQ(memory->pixels[1 * 4 + 2], 0xFF0000u);
        EXPECT_EQ(memory->pixels[0], 0u);

        gdi::surface copy = lent;
        fill(copy, {0, 0, 4, 3}, RGB(0, 0, 255));
        EXPECT_EQ(copy.at(1, 1), 0x0000FFu);
        EXPECT_EQ(memory->pixels[1 * 4 + 1], 0xFF0000u) << "a copy drew into the lent memory";
        copy = lent;
        EXPECT_EQ(copy.at(1, 1), 0xFF0000u);
        EXPECT_NE(copy.pixels().data(), memory->pixels.data());

        gdi::surface moved = std::move(lent);
        EXPECT_EQ(lent.width(), 0);
        EXPECT_TRUE(lent.pixels().empty());
        EXPECT_EQ(moved.pixels().data(), memory->pixels.data());
        EXPECT_FALSE(memory->released);
    }
    EXPECT_TRUE(memory->released);
}

// A lent surface whose rows lie further apart than its width (a window's client area inside a
// buffer with a frame around it): drawing lands in its own rows and nowhere between them, and a
// copy has the same pixels with its rows side by side.
TEST(LentSurface, RowsFurtherApartThanTheWidthKeepTheGapsUntouched) {
    constexpr int stride = 7, width = 4, height = 3, left = 2;
    auto memory = std::make_shared<lent_memory>();
    memory->pixels.assign(stride * height, 0xEEEEEE);
    gdi::surface lent(width, height, std::shared_ptr<gdi::pixel>(lend(memory), memory->pixels.data() + left), stride);
    fill(lent, {0, 0, width, height}, RGB(255, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < stride; ++x)
            EXPECT_EQ(memory->pixels[y * stride + x], x >= left && x < left + width ? 0xFF0000u : 0xEEEEEEu)
                << x << ", " << y;
    EXPECT_TRUE(lent.pixels().empty()); // its pixels are not one run
    const gdi::surface copy = lent;
    EXPECT_EQ(copy.stride(), width);
    EXPECT_EQ(copy.pixels().size(), std::size_t{width * height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) EXPECT_EQ(copy.at(x, y), 0xFF0000u);
}

// A surface is made black or in its fill colour whether its memory is the heap's, recycled from
// pixels drawn before, or fresh pages, which come zeroed and are not written again.
TEST(Surface, IsMadeInItsFillColourWhereverItsMemoryComesFrom) {
    for (const auto& [width, height] :
         {std::pair{4, 3}, std::pair{200, 100}, std::pair{450, 284}, std::pair{1024, 768}}) {
        SCOPED_TRACE(width);
        for (const gdi::pixel fill : {0u, 0x123456u}) {
            // What was drawn in memory the heap may hand out again.
            for (int i = 0; i < 3; ++i) gdi::surface(width, height, 0xFFFFFF).pixels()[0] = 1;
            const gdi::surface s(width, height, fill);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) ASSERT_EQ(s.at(x, y), fill) << x << ", " << y;
        }
    }
}

} // namespace
