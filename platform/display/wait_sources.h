// The wait sources of a display that waits in poll(): their descriptors join the display's own in
// the one poll(), their deadlines bound it, and each runs when its descriptor is ready, its
// deadline has come or it has work in hand. Shared by the X11 and the Wayland display.
#pragma once

#include "platform/display/backend.h"

#include <optional>
#include <poll.h>
#include <vector>

namespace display {

class wait_sources {
public:
    void add(wait_source* source);
    void remove(wait_source* source);
    // Appends each source's descriptor to `fds`, after the display's own entries, and brings `wake`
    // forward to the earliest deadline; true when a source has work in hand (the wait must not
    // sleep then).
    bool gather(std::vector<pollfd>& fds, std::optional<clock::time_point>& wake) const;
    // Runs the sources whose descriptor in `polled` (from `first` on, in gather's order) is ready,
    // whose deadline has come or which have work in hand; `woken` says whether poll() filled in
    // `polled`. True when any ran.
    bool run(const std::vector<pollfd>& polled, std::size_t first, bool woken);

private:
    std::vector<wait_source*> sources_;
};

} // namespace display
