/*
 * Keeps the wait sources of a poll() loop. gather adds one pollfd per source in list order, and
 * run walks the same order from the index gather started at, so entry first + i belongs to source
 * i.
 */
#include "platform/display/wait_sources.h"

#include <algorithm>

namespace display {

void wait_sources::add(wait_source* source) {
    // Adding a source already in the list does nothing, so it never gets two pollfd entries.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void wait_sources::remove(wait_source* source) { std::erase(sources_, source); }

bool wait_sources::gather(std::vector<pollfd>& fds, std::optional<clock::time_point>& wake) const {
    bool busy = false;
    for (wait_source* source : sources_) {
        const wait_source::interest want = source->wanted();
        // A source with no descriptor still takes a slot, a negative fd that poll() skips, so the
        // indices stay aligned with the list.
        fds.push_back({want.fd, want.fd >= 0 ? want.events : short{0}, 0});
        if (want.deadline && (!wake || *want.deadline < *wake)) wake = want.deadline;
        busy = busy || want.ready;
    }
    return busy;
}

bool wait_sources::run(const std::vector<pollfd>& polled, std::size_t first, bool woken) {
    // A source may add or remove sources while it runs: only those still there are run.
    const std::vector<wait_source*> sources = sources_;
    const auto now = clock::now();
    bool ran = false;
    for (std::size_t i = 0; i < sources.size() && first + i < polled.size(); ++i) {
        wait_source* source = sources[i];
        if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) continue;
        const wait_source::interest want = source->wanted();
        // Without a poll() result, the revents in polled mean nothing; only work in hand or a
        // deadline that has passed then runs the source.
        const short revents = woken ? polled[first + i].revents : short{0};
        if (revents == 0 && !want.ready && !(want.deadline && *want.deadline <= now)) continue;
        source->run(revents);
        ran = true;
    }
    return ran;
}

} // namespace display
