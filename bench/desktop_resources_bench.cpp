// Reading the desktop's resource database (RESOURCE_MANAGER) at start: an empty one, and one of
// a megabyte such as a desktop that loads every application's defaults into it publishes. The
// program waits for this before its first frame, so a large database must cost next to nothing.
#include "platform/display/x11/desktop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// About `bytes` of resources for many programs and widgets, the way xrdb writes them, with the
// desktop's Xft settings among them.
std::string large_database(std::size_t bytes) {
    std::string db = "Xft.dpi:\t120\nXft.antialias:\t1\nXft.hintstyle:\thintslight\n";
    char line[128];
    for (unsigned i = 0; db.size() < bytes; ++i) {
        std::snprintf(line, sizeof line, "App%u*panel%u.Button%u.background:\t#%06x\n", i % 97, i % 13, i,
                      (i * 2654435761u) & 0xFFFFFF);
        db += line;
        if (i % 1000 == 0) db += "! a comment between the blocks\nXTerm*vt100.font:\t-misc-fixed-*-*-*-*-13-*\n";
    }
    db += "Xft.hinting:\t1\nXft.dpi:\t144\n";
    return db;
}

void BM_ParseDesktopResources(benchmark::State& state) {
    const std::string db =
        state.range(0) == 0 ? std::string() : large_database(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto r = display::x11::parse_desktop_resources(db);
        if (!db.empty() && r.dpi != 144) state.SkipWithError("the database was misread");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(db.size()));
}
BENCHMARK(BM_ParseDesktopResources)->Arg(0)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
