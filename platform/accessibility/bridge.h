// The program on the desktop's accessibility bus: while a `bridge` lives, every top-level window
// and its controls are readable by screen readers (AT-SPI2), and what happens to them is told as
// it happens. Nothing is done before the program's first frame is out; a desktop that announces
// no accessibility bus sees nothing at all, no connection, no message, no delay.
#pragma once

#include <memory>

namespace accessibility {

class bridge {
public:
    // Joins the wait of the display backend in use; the bus is looked for once the program
    // first waits.
    bridge();
    // Tells the bus what is still to be told (a moment at most) and leaves it.
    ~bridge();
    bridge(const bridge&) = delete;
    bridge& operator=(const bridge&) = delete;

    struct session;

private:
    std::unique_ptr<session> s_;
};

} // namespace accessibility
