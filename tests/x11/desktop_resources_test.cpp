// The desktop's resource database, as the desktop writes it into RESOURCE_MANAGER: the DPI and
// the font smoothing every program on it should use.
#include "platform/display/x11/desktop.h"
#include "platform/display/x11/resource_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using display::x11::parse_desktop_resources;
using gdi::hint_style;

TEST(DesktopResources, NothingSaidGivesTheDefaults) {
    for (const char* db : {"", "Xcursor.theme:\tAdwaita\n", "garbage without a colon\n"}) {
        const auto r = parse_desktop_resources(db);
        EXPECT_EQ(r.dpi, 96) << db;
        EXPECT_EQ(r.smoothing, gdi::font_smoothing{}) << db;
    }
}

TEST(DesktopResources, DpiIsRoundedAndKeptWithinReason) {
    const struct {
        const char* value;
        int dpi;
    } cases[] = {{"96", 96}, {"144.5", 145}, {"192.0", 192}, {"12", 96}, {"5000", 96}, {"lots", 96}};
    for (const auto& c : cases)
        EXPECT_EQ(parse_desktop_resources(std::string("Xft.dpi:\t") + c.value + "\n").dpi, c.dpi) << c.value;
}

TEST(DesktopResources, SmoothingAsXftReadsIt) {
    const struct {
        const char* db;
        bool antialias;
        bool hinting;
        hint_style hints;
        bool autohint;
    } cases[] = {
        // What desktops write.
        {"Xft.antialias: 1\nXft.hinting: 1\nXft.hintstyle: hintslight\nXft.rgba: rgb\n", true, true, hint_style::slight,
         false},
        {"Xft.antialias: 0\nXft.hinting: 0\nXft.hintstyle: hintnone\n", false, false, hint_style::none, false},
        {"Xft.hintstyle: hintfull\nXft.autohint: true\n", true, true, hint_style::full, true},
        {"Xft.hintstyle: hintmedium\n", true, true, hint_style::medium, false},
        // Booleans by their first letters, hint styles by number too.
        {"Xft.antialias: off\nXft.hinting: no\n", false, false, hint_style::slight, false},
        {"Xft.antialias: False\nXft.autohint: on\nXft.hintstyle: 3\n", false, true, hint_style::full, true},
        // Values Xft would not understand leave the default.
        {"Xft.antialias: maybe\nXft.hintstyle: hintextreme\n", true, true, hint_style::slight, false},
    };
    for (const auto& c : cases) {
        const gdi::font_smoothing s = parse_desktop_resources(c.db).smoothing;
        EXPECT_EQ(s.antialias, c.antialias) << c.db;
        EXPECT_EQ(s.hinting, c.hinting) << c.db;
        EXPECT_EQ(s.hints, c.hints) << c.db;
        EXPECT_EQ(s.autohint, c.autohint) << c.db;
    }
}

TEST(DesktopResources, LinesAreReadAsTheResourceManagerReadsThem) {
    const struct {
        const char* db;
        int dpi;
    } cases[] = {
        // The most specific entry wins, level by level from the left, whatever the order:
        // the program's name over a level left out, a name over '?', '.' over '*'.
        {"Xft.dpi: 120\n*dpi: 144\n", 120},
        {"*dpi: 144\nXft.dpi: 120\n", 120},
        {"*Xft.dpi: 120\n*dpi: 144\n", 120},
        {"Xft*dpi: 120\n*Xft.dpi: 144\n", 120},
        {"Xft*dpi: 120\n?.dpi: 144\n", 120},
        {"?.dpi: 120\n*dpi: 144\n", 120},
        {"*dpi: 144\n", 144},
        // Between equals the later line.
        {"Xft.dpi: 120\nXft.dpi: 144\n", 144},
        {"*dpi: 120\n**dpi: 144\n", 144},
        // Comments and directives; a backslash at a line's end continues it, a comment too.
        {"! Xft.dpi: 144\nXft.dpi: 120\n", 120},
        {"#include \"other\"\nXft.dpi: 120\n", 120},
        {"! a comment \\\nXft.dpi: 144\n", 96},
        {"Xft.dpi: 1\\\n20\n", 120},
        {"Xft.d\\\npi: 120\n", 120},
        // Blanks before the name and around the colon; escapes in the value; no final newline.
        {"  \tXft.dpi \t:\t 120\n", 120},
        {"Xft.dpi: \\061\\0620\n", 120},
        {"Xft.dpi: 120", 120},
        // Not about Xft.dpi: no colon, another case, more levels, '?' as the last level,
        // another program.
        {"Xft.dpi 144\n", 96},
        {"xft.dpi: 144\n", 96},
        {"Other.Xft.dpi: 144\n", 96},
        {"Xft.?: 144\n", 96},
        {"XTerm*dpi: 144\n", 96},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_desktop_resources(c.db).dpi, c.dpi) << c.db;
    const auto loose = parse_desktop_resources("*antialias: 0\n*Xft.hintstyle: hintfull\n").smoothing;
    EXPECT_FALSE(loose.antialias);
    EXPECT_EQ(loose.hints, hint_style::full);
}

TEST(DesktopResources, ALargeDatabaseIsReadToItsEnd) {
    std::string db = "Xft.dpi:\t120\n";
    char line[96];
    for (unsigned i = 0; db.size() < (1u << 20); ++i) {
        std::snprintf(line, sizeof line, "App%u*panel%u.Button%u.background:\t#%06x\n", i % 97, i % 13, i, i);
        db += line;
    }
    db += "Xft.dpi:\t144\n";
    EXPECT_EQ(parse_desktop_resources(db).dpi, 144);
}

TEST(DesktopResources, PiecesOfTheDatabaseMayEndAnywhere) {
    // As the server hands out a long property: a line, an escape or a continuation may be split.
    const std::string db = "! comment \\\nXft.dpi: 144\n*dpi: 72\nXft.hint\\\nstyle: hint\\\nfull\n"
                           "Xft.antialias:\\0610\nXft.dpi:\t1\\\n20";
    const std::string_view names[] = {"Xft.dpi", "Xft.hintstyle", "Xft.antialias"};
    const auto whole = display::x11::lookup_resources(db, names);
    ASSERT_EQ(whole[0], "120");
    ASSERT_EQ(whole[1], "hintfull");
    ASSERT_EQ(whole[2], "10");
    for (std::size_t size = 1; size <= db.size(); ++size) {
        display::x11::resource_lookup lookup(names);
        for (std::size_t at = 0; at < db.size(); at += size) lookup.feed(std::string_view(db).substr(at, size));
        EXPECT_EQ(lookup.finish(), whole) << "pieces of " << size;
    }
    // Cut short, the last line may be broken off ("Xft.dpi: 1" of "Xft.dpi: 120"): it does not count.
    display::x11::resource_lookup cut(names);
    cut.feed(db);
    EXPECT_EQ(cut.finish(true)[0], "72");
}

} // namespace
