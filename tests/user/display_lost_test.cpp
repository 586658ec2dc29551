// The display goes away for good: message retrieval ends every loop as a quit does, and leaves it
// to the program's entry to say so and decide how the program ends (the entry's readers' farewell
// and the display's teardown still run); nothing ends the process from inside retrieval.
#include "tests/support/headless.h"

#include <cstdlib>

namespace {

class DisplayLost : public test::headless {};

TEST_F(DisplayLost, RetrievalEndsTheLoopWithAFailureAndReturnsToTheCaller) {
    HWND top = make_top(200, 100);
    pump();
    screen->inject({display::event::type::connection_lost, id_of(top)});
    MSG m{};
    int messages = 0;
    BOOL got;
    while ((got = GetMessage(&m, nullptr, 0, 0)) > 0 && messages < 100) {
        DispatchMessage(&m);
        ++messages;
    }
    EXPECT_EQ(got, FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(EXIT_FAILURE));
    // The windows are still the program's to destroy, as its entry does on the way out.
    EXPECT_TRUE(IsWindow(top));
    DestroyWindow(top);
}

} // namespace
