// The notice's dialog template as built into the program, byte for byte and through the reader;
// the reader's handling of the format's variants; and its clean refusal of damaged templates.
#include "platform/resources/resource_table.h"
#include "platform/user/dialog_template.h"
#include "resources/resource.h"
#include "tests/resources/template_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::le;
using test::template_writer;

// The notice's message text, which the items table uses as the fourth item's title. It is 151
// characters long with one line feed, and a maintainer who edits it also changes the notice
// template's total size of 526 bytes.
const char* const message = "The Corvantis will now be added to AutoCAD's command registration mechanism.\n"
                            "Therefore close all Autodesk products and proceed with the Next button ...";

// Returns the notice's dialog template copied out of the resource table under English (United
// States). It returns an empty vector when the lookup finds nothing, so each caller checks for
// emptiness before indexing into the bytes.
std::vector<std::uint8_t> notice_template() {
    const auto bytes =
        resources::find(RT_DIALOG, MAKEINTRESOURCE(IDD_NOTICE), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!bytes) return {};
    return {bytes->begin(), bytes->end()};
}

// One fixed header field: the value is stored little-endian in `width` bytes, starting at `offset`
// from the start of the template.
struct field {
    std::size_t offset;
    std::size_t width;
    std::uint32_t value;
};

// One dialog item as it should appear. `offset` is where the item starts, and `window_class` is
// written after a 0xFFFF marker as an ordinal.
struct item_row {
    std::size_t offset;
    DWORD id;
    WORD window_class;
    const char* title; // null: none
    DWORD style;
    DWORD ex_style;
    SHORT x, y, cx, cy;
};

// Header fields at their byte offsets. The gaps at 30-46 and 52-80 hold the title and typeface,
// which `template_from_tables` writes as text. Offsets 46-52 are the font block: point size,
// weight, italic and charset.
const field header_fields[] = {
    {0, 2, 1},  {2, 2, 0xFFFF}, {4, 4, 0},    {8, 4, 0x00040000}, {12, 4, 0x90C802C0}, {16, 2, 4},
    {18, 2, 0}, {20, 2, 0},     {22, 2, 300}, {24, 2, 175},       {26, 2, 0},          {28, 2, 0},
    {46, 2, 8}, {48, 2, 0},     {50, 1, 0},   {51, 1, 1},
};
// Each item starts on a 4-byte boundary. An item is 28 fixed bytes, then its title, then a 2-byte
// extraCount. An empty title takes 2 bytes, so the first two items take 32 bytes each (80, 112).
// The "&Next >" item at 144 ends at 190 and is padded to 192.
const item_row items[] = {
    {80, IDC_BANNER, 0x0082, nullptr, 0x50020000, 0, 0, 0, 300, 150},
    {112, IDC_FOOTER, 0x0082, nullptr, 0x50000006, 0x00020000, 0, 151, 299, 25},
    {144, IDOK, 0x0080, "&Next >", 0x50010001, 0, 124, 156, 52, 15},
    {192, IDC_MESSAGE, 0x0082, message, 0x50020000, 0, 86, 16, 209, 82},
};

// The template as the tables lay it out, each field put at its offset.
std::vector<std::uint8_t> template_from_tables() {
    // The output grows on demand, and `resize` fills with zeros. Bytes that no field covers, such
    // as the padding at 190-191, therefore come out as zero.
    std::vector<std::uint8_t> out;
    // Writes the low `width` bytes of `value`, lowest byte first, and first extends the buffer so
    // that `offset + width` fits.
    auto put = [&](std::size_t offset, std::size_t width, std::uint32_t value) {
        if (out.size() < offset + width) out.resize(offset + width, 0);
        for (std::size_t i = 0; i < width; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // Writes one 16-bit unit per character, then a zero terminator. It returns the offset just
    // past the terminator; for example, "Warning" at 30 takes 8 units and returns 46.
    auto put_text = [&](std::size_t offset, const std::string& s) {
        for (std::size_t i = 0; i <= s.size(); ++i) put(offset + 2 * i, 2, i < s.size() ? s[i] : 0);
        return offset + 2 * (s.size() + 1);
    };
    // Header fields go in first. The texts and items after them land at their own offsets, so the
    // order of writes does not matter.
    for (const field& f : header_fields) put(f.offset, f.width, f.value);
    EXPECT_EQ(put_text(30, "Warning"), 46u);
    EXPECT_EQ(put_text(52, "MS Sans Serif"), 80u);
    for (const item_row& r : items) {
        // The item's help id, which is always zero in these items.
        put(r.offset + 0, 4, 0);
        put(r.offset + 4, 4, r.ex_style);
        put(r.offset + 8, 4, r.style);
        put(r.offset + 12, 2, static_cast<WORD>(r.x));
        put(r.offset + 14, 2, static_cast<WORD>(r.y));
        put(r.offset + 16, 2, static_cast<WORD>(r.cx));
        put(r.offset + 18, 2, static_cast<WORD>(r.cy));
        put(r.offset + 20, 4, r.id);
        // The 0xFFFF marker says the class is an ordinal, and the class value follows.
        put(r.offset + 24, 2, 0xFFFF);
        put(r.offset + 26, 2, r.window_class);
        // A null title becomes empty text, which is a single zero unit.
        const std::size_t after_title = put_text(r.offset + 28, r.title ? r.title : "");
        put(after_title, 2, 0); // extraCount
    }
    return out;
}

// Checks the built template two ways: field by field against the tables, then byte for byte
// against `template_from_tables`. The byte comparison also checks the text and the padding.
TEST(NoticeTemplate, BytesAreTheTablesFieldByFieldAtTheirOffsets) {
    const auto actual = notice_template();
    ASSERT_FALSE(actual.empty()) << "no RT_DIALOG " << IDD_NOTICE << " in English (United States)";
    // The message is 151 characters, so the last item ends 526 bytes in.
    EXPECT_EQ(actual.size(), 526u);
    // Each header field is compared separately, so a failure names the offset of the field that is
    // wrong.
    for (const field& f : header_fields) EXPECT_EQ(le(actual, f.offset, f.width), f.value) << "header at " << f.offset;
    for (const item_row& r : items) {
        // Makes sure the item's 28 fixed bytes lie inside the template before any of them are
        // read.
        ASSERT_LE(r.offset + 28, actual.size());
        EXPECT_EQ(le(actual, r.offset + 20, 4), r.id) << "item at " << r.offset;
        EXPECT_EQ(le(actual, r.offset + 8, 4), r.style) << "item at " << r.offset;
        EXPECT_EQ(le(actual, r.offset + 26, 2), r.window_class) << "item at " << r.offset;
    }
    // The whole-buffer comparison covers everything the per-field checks skip: titles, padding,
    // coordinates and each extraCount.
    const auto expected = template_from_tables();
    ASSERT_EQ(actual.size(), expected.size());
    // `ASSERT_EQ` stops at the first differing byte instead of reporting every later byte that a
    // shift would displace.
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "first difference at byte " << i;
}

TEST(NoticeTemplate, ReaderGivesTheFieldsOfTheTables) {
    const auto bytes = notice_template();
    // The same bytes as the previous test, now read through the parser; the expected values come
    // from the same tables.
    const auto t = user::parse_dialog_template(bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->version, 1);
    EXPECT_EQ(t->signature, 0xFFFF);
    EXPECT_EQ(t->help_id, 0u);
    EXPECT_EQ(t->ex_style, WS_EX_APPWINDOW);
    // These flags are the style that `header_fields` stores at offset 12.
    EXPECT_EQ(t->style,
              WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFOREGROUND | DS_MODALFRAME | DS_SETFONT);
    // The four coordinates are compared as one vector, so a failure shows all four values
    // together.
    EXPECT_EQ((std::vector<int>{t->x, t->y, t->cx, t->cy}), (std::vector<int>{0, 0, 300, 175}));
    // A menu or class word of zero means none: there is no ordinal and the text is empty.
    EXPECT_FALSE(t->menu.ordinal);
    EXPECT_EQ(t->menu.text, "");
    EXPECT_FALSE(t->window_class.ordinal);
    EXPECT_EQ(t->window_class.text, "");
    EXPECT_EQ(t->title, "Warning");
    EXPECT_EQ(t->point_size, 8);
    EXPECT_EQ(t->weight, 0);
    EXPECT_EQ(t->italic, 0);
    // The charset byte at offset 51 is 1.
    EXPECT_EQ(t->charset, DEFAULT_CHARSET);
    EXPECT_EQ(t->typeface, "MS Sans Serif");
    ASSERT_EQ(t->items.size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const item_row& want = items[i];
        const user::dialog_item& got = t->items[i];
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(got.help_id, 0u);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.ex_style, want.ex_style);
        EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}),
                  (std::vector<int>{want.x, want.y, want.cx, want.cy}));
        // Every item in the notice names its class by ordinal, so the ordinal is compared directly
        // with the table's WORD.
        EXPECT_EQ(got.window_class.ordinal, want.window_class);
        EXPECT_FALSE(got.title.ordinal);
        EXPECT_EQ(got.title.text, want.title ? want.title : "");
        EXPECT_TRUE(got.creation_data.empty());
    }
    // The line feed stands alone, and the text ends in a blank and three full stops.
    const std::string& text = t->items[3].title.text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(text.ends_with(" ..."));
}

// ---- The format's variants ---------------------------------------------------------------------

TEST(DialogTemplateReader, MenuAndClassAsTextOrOrdinalWithoutAFont) {
    // The three encodings of a name field: a single zero word for none, zero-terminated text, or
    // 0xFFFF followed by an ordinal.
    struct name_case {
        const char* what;
        void (*write)(template_writer&);
        user::name_or_ordinal want;
    } cases[] = {
        {"none", [](template_writer& w) { w.u16(0); }, {}},
        {"text", [](template_writer& w) { w.text(u"Named"); }, {std::nullopt, "Named"}},
        {"ordinal", [](template_writer& w) { w.ordinal(0x1234); }, {0x1234, ""}},
    };
    // All nine pairings of menu and class encodings. This checks that the length of the menu field
    // moves the class and title fields to the right place.
    for (const auto& menu : cases)
        for (const auto& cls : cases) {
            // A fresh writer for each pairing, so each template holds exactly one menu, one class,
            // one title and one item.
            template_writer w;
            w.header(WS_POPUP, 1);
            menu.write(w);
            cls.write(w);
            // Without DS_SETFONT there is no font block: the item follows the title.
            w.text(u"Title").static_item(9);
            const auto t = user::parse_dialog_template(w.bytes);
            ASSERT_TRUE(t) << "menu " << menu.what << ", class " << cls.what;
            EXPECT_EQ(t->menu.ordinal, menu.want.ordinal) << menu.what;
            EXPECT_EQ(t->menu.text, menu.want.text) << menu.what;
            EXPECT_EQ(t->window_class.ordinal, cls.want.ordinal) << cls.what;
            EXPECT_EQ(t->window_class.text, cls.want.text) << cls.what;
            EXPECT_EQ(t->title, "Title");
            EXPECT_EQ(t->typeface, "");
            ASSERT_EQ(t->items.size(), 1u);
            EXPECT_EQ(t->items[0].id, 9u);
        }
}

TEST(DialogTemplateReader, ItemsWithTextClassesOrdinalTitlesCreationDataAndNegativePlaces) {
    template_writer w;
    // The header has a font and three items. After the empty title come a point size of 9, weight
    // 700, italic 1, charset 0 and typeface "Face".
    w.header(WS_POPUP | DS_SETFONT, 3).names().text(u"").u16(9).u16(700).u8(1).u8(0).text(u"Face");
    // The first item has the extreme negative y of -32768, a text class, a title that is the
    // ordinal 42, and a creation-data count of 3 followed by three bytes.
    w.item(7, WS_CHILD, -5, -32768).text(u"MyControl").ordinal(42).u16(3).u8(0xAA).u8(0xBB).u8(0xCC);
    // Three bytes of creation data leave the next item to be aligned from the template's start.
    w.item(8, WS_CHILD | BS_DEFPUSHBUTTON, 32767, 0).ordinal(0x80).text(u"OK").u16(0);
    // An id of all ones checks that the full 32-bit item id survives.
    w.static_item(0xFFFFFFFF);
    const auto t = user::parse_dialog_template(w.bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->point_size, 9);
    EXPECT_EQ(t->weight, 700);
    EXPECT_EQ(t->italic, 1);
    EXPECT_EQ(t->typeface, "Face");
    ASSERT_EQ(t->items.size(), 3u);
    EXPECT_EQ(t->items[0].window_class.text, "MyControl");
    EXPECT_EQ(t->items[0].title.ordinal, 42);
    EXPECT_EQ(t->items[0].creation_data, (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(t->items[0].x, -5);
    EXPECT_EQ(t->items[0].y, -32768);
    EXPECT_EQ(t->items[1].window_class.ordinal, 0x80);
    EXPECT_EQ(t->items[1].title.text, "OK");
    EXPECT_EQ(t->items[1].x, 32767);
    EXPECT_EQ(t->items[1].style, WS_CHILD | BS_DEFPUSHBUTTON);
    EXPECT_EQ(t->items[2].id, 0xFFFFFFFFu);
    EXPECT_TRUE(t->items[2].creation_data.empty());
}

// Each case is a title in UTF-16 and the narrow text the reader should give for it.
TEST(DialogTemplateReader, TextBecomesWindows1252WithQuestionMarksForTheRest) {
    struct text_case {
        std::u16string utf16;
        std::string narrow;
    } cases[] = {
        {u"plain ASCII", "plain ASCII"},
        {u"caf\u00E9 \u00FF\u00A0", "caf\xE9 \xFF\xA0"},             // Latin-1 stays where it is
        {u"\u20AC \u2026 \u0178 \u017D", "\x80 \x85 \x9F \x8E"},     // the code page's own 0x80-0x9F
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"}, // its five unassigned bytes
        {u"\u0080\u0100\u4E2D\uFFFD", "????"},                       // C1 controls it gives other meanings, beyond
        {u"a\U0001F600b", "a?b"},                                    // a surrogate pair is one character
        {u"\xD800x\xDC00y", "?x?y"},                                 // lone halves are one each
    };
    // Each title goes into a template with no items and no font, so the title is the last field
    // the parser reads.
    for (const auto& c : cases) {
        template_writer w;
        w.header(WS_POPUP, 0).names().text(c.utf16);
        const auto t = user::parse_dialog_template(w.bytes);
        ASSERT_TRUE(t) << c.narrow;
        EXPECT_EQ(t->title, c.narrow);
    }
}

TEST(DialogTemplateReader, TrailingBytesAfterTheLastItemAreIgnored) {
    auto bytes = notice_template();
    const auto plain = user::parse_dialog_template(bytes);
    ASSERT_TRUE(plain);
    // Resource data is often padded to a multiple of four.
    bytes.insert(bytes.end(), {0, 0, 0xEE, 0xEE});
    const auto padded = user::parse_dialog_template(bytes);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->items.size(), plain->items.size());
    EXPECT_EQ(padded->items.back().title.text, plain->items.back().title.text);
}

// ---- Refusals ----------------------------------------------------------------------------------

// Refused by the reader, read from a buffer of exactly this length so that the sanitizers see any
// read past its end.
bool refused(std::span<const std::uint8_t> bytes) {
    // The copy puts the bytes in a heap block of exactly this size; the span passed in may point
    // into a longer buffer.
    const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    return !user::parse_dialog_template(exact).has_value();
}

// A template that uses every variant the reader knows, for the truncation sweep.
std::vector<std::uint8_t> rich_template() {
    template_writer w;
    // Menu by ordinal 3, class as text, a title with a non-ASCII letter, and the font block.
    w.header(WS_POPUP | DS_SETFONT, 2).ordinal(3).text(u"Cls").text(u"T\u00E9").font(u"F");
    // One byte of creation data gives the item an odd length, so the next item needs padding to
    // reach a 4-byte boundary.
    w.item(1).text(u"Edit").ordinal(5).u16(1).u8(0x7F);
    // The title is a surrogate pair, so a cut can fall between its two halves.
    w.item(2).ordinal(0x80).text(u"\U0001F600").u16(0);
    return w.bytes;
}

TEST(DialogTemplateRefuses, EveryTruncation) {
    // Both templates must parse in full before the cuts are tried. Otherwise every cut would be
    // refused for a reason unrelated to its length.
    for (const auto& bytes : {notice_template(), rich_template()}) {
        ASSERT_FALSE(bytes.empty());
        ASSERT_FALSE(refused(bytes));
        // Every proper prefix, from 0 bytes up to one byte short, must be refused.
        for (std::size_t length = 0; length < bytes.size(); ++length)
            EXPECT_TRUE(refused(std::span(bytes).first(length))) << "cut to " << length << " of " << bytes.size();
    }
}

TEST(DialogTemplateRefuses, CorruptedFieldsOfTheNoticeTemplate) {
    const auto valid = notice_template();
    // The offsets below depend on this size, so the test stops if the size differs.
    ASSERT_EQ(valid.size(), 526u);
    // The last item's extraCount sits just before the end.
    const std::size_t extra_count = valid.size() - 2;
    struct patch {
        const char* what;
        std::size_t offset;
        std::size_t width;
        std::uint32_t value;
    } patches[] = {
        {"version 0", 0, 2, 0},
        {"version 2", 0, 2, 2},
        {"signature 0", 2, 2, 0},
        {"signature 0xFFFE", 2, 2, 0xFFFE},
        {"one item more than there are", 16, 2, 5},
        {"item count 0xFFFF", 16, 2, 0xFFFF},
        {"extraCount 1 past the end", extra_count, 2, 1},
        {"extraCount 0xFFFF", extra_count, 2, 0xFFFF},
        // The message's terminator replaced: the string runs into the extraCount and the end.
        {"message without terminator", extra_count - 2, 2, 'x'},
        {"message and extraCount without terminator", extra_count - 2, 4, 0x00790078},
    };
    for (const patch& p : patches) {
        auto bytes = valid;
        // The patch is written lowest byte first over a fresh copy of the valid template, so each
        // case damages exactly one thing.
        for (std::size_t i = 0; i < p.width; ++i) bytes[p.offset + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
        EXPECT_TRUE(refused(bytes)) << p.what;
    }
}

// This header has two items and no font. The first item has an ordinal class and a 40-unit title,
// so it spans 28 + 82 + 2 = 112 bytes.
void two_items_the_first_long(template_writer& w) {
    w.header(WS_POPUP, 2).names().u16(0);
    w.item(1).ordinal(0x82).text(std::u16string(40, u'x')).u16(0);
}

TEST(DialogTemplateRefuses, DamagedVariants) {
    struct damaged {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Runs `f` on a fresh writer and returns its bytes, so that each case can be written inline.
    auto build = [](auto&& f) {
        template_writer w;
        f(w);
        return w.bytes;
    };
    // Each case is damaged in exactly one place.
    const damaged cases[] = {
        {"empty", {}},
        {"title without terminator",
         build([](template_writer& w) { w.header(WS_POPUP, 0).names().text(u"T", false); })},
        {"menu ordinal cut short", build([](template_writer& w) { w.header(WS_POPUP, 0).u16(0xFFFF); })},
        {"class ordinal cut short",
         build([](template_writer& w) { w.header(WS_POPUP, 0).u16(0).u16(0xFFFF).u8(0x82); })},
        {"font block missing", build([](template_writer& w) { w.header(WS_POPUP | DS_SETFONT, 0).names().u16(0); })},
        {"typeface without terminator",
         build([](template_writer& w) { w.header(WS_POPUP | DS_SETFONT, 0).names().u16(0).font(u"MS", false); })},
        // The first of two items is long, so that the damage is met in the second one and not
        // by the reader's early check that the item count fits.
        {"item class ordinal cut short", build([](template_writer& w) {
             two_items_the_first_long(w);
             w.item(2).u16(0xFFFF);
         })},
        {"item title without terminator", build([](template_writer& w) {
             two_items_the_first_long(w);
             w.item(2).ordinal(0x82).text(u"ab", false);
         })},
        {"item creation data short by one", build([](template_writer& w) {
             two_items_the_first_long(w);
             // The count says 4 bytes of creation data, but only 3 follow.
             w.item(2).ordinal(0x82).u16(0).u16(4).u8(1).u8(2).u8(3);
         })},
        {"second item missing", build([](template_writer& w) { w.header(WS_POPUP, 2).names().u16(0).static_item(1); })},
        {"padding before the second item cut", build([](template_writer& w) {
             w.header(WS_POPUP, 2).names().u16(0);
             // The header and empty title end at 32. The item then ends at 32 + 28 + 44 + 2 = 106,
             // and one padding byte stops the buffer at 107, short of the next item's start at
             // 108.
             w.item(1).ordinal(0x82).text(std::u16string(21, u'x')).u16(0).u8(0);
         })},
        // Within the buffer and terminated, but longer than any text the platform shows.
        {"title of 40000 units",
         build([](template_writer& w) { w.header(WS_POPUP, 0).names().text(std::u16string(40000, u'x')); })},
    };
    // Every case goes through `refused`, so sanitizers also catch any read past the end.
    for (const damaged& d : cases) EXPECT_TRUE(refused(d.bytes)) << d.what;

    // The longest text taken is the cap itself.
    template_writer longest;
    // 32767 units is accepted and 40000 is refused. Together they show where the cap on text
    // length lies.
    longest.header(WS_POPUP, 0).names().text(std::u16string(32767, u'x'));
    const auto t = user::parse_dialog_template(longest.bytes);
    ASSERT_TRUE(t);
    // Each `'x'` unit becomes one byte, so the title's size equals its unit count.
    EXPECT_EQ(t->title.size(), 32767u);
}

} // namespace
