// The desktop's resource database, as the desktop writes it into RESOURCE_MANAGER: the DPI and
// the font smoothing every program on it should use.
#include "platform/display/x11/desktop.h"

#include <gtest/gtest.h>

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
        {"Xft.antialias: 1\nXft.hinting: 1\nXft.hintstyle: hintslight\nXft.rgba: rgb\n", true, true,
         hint_style::slight, false},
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

} // namespace
