// The resource table: finding resources by numeric or text type and name, by language, and the
// platform's Find/Load/Lock/SizeofResource over it, with every foreign handle refused.
#include "platform/resources/resource_table.h"
#include "resources/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Payloads short enough to compare as strings in `text_of`.
constexpr std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
constexpr std::uint8_t hallo[] = {'h', 'a', 'l', 'l', 'o'};
constexpr std::uint8_t number[] = {4, 2};
constexpr std::uint8_t cafe[] = {'c'};

// A module of this test's own, next to the notice's: text types and names, two languages of one
// resource, and names that differ from the notice's only in being text.
const resources::entry test_entries[] = {
    {0, "GREETING", 0, "HELLO", 1033, hello}, {0, "GREETING", 0, "HELLO", 1031, hallo},
    {0, "GREETING", 7, nullptr, 0, number},   {0, "Caf\xC9", 0, "\xC0la", 0, cafe},
    {5, nullptr, 0, "102", 0, number},
};
// The comma expression registers the entries during static initialisation, before any test runs.
// The flag itself is never read.
[[maybe_unused]] const bool registered = (resources::register_module(test_entries), true);

// Turns a missing resource into "(none)", so a failed lookup and a found one compare the same way.
std::string text_of(std::optional<std::span<const std::uint8_t>> bytes) {
    if (!bytes) return "(none)";
    return {bytes->begin(), bytes->end()};
}

// Language 0 asks for any language and gets the entry registered first. Here that is 1033
// ("hello"), ahead of 1031 ("hallo").
TEST(ResourceTable, FindsByTypeNameAndLanguage) {
    struct lookup {
        const char* what;
        LPCSTR type;
        LPCSTR name;
        WORD language;
        std::string want;
    } cases[] = {
        {"any language takes the first registered", "GREETING", "HELLO", 0, "hello"},
        {"each language its own", "GREETING", "HELLO", 1031, "hallo"},
        {"", "GREETING", "HELLO", 1033, "hello"},
        {"a language not there", "GREETING", "HELLO", 1036, "(none)"},
        {"text compared without case", "greeting", "HeLLo", 1031, "hallo"},
        {"letters of the code page too", "CAF\xC9", "\xE0LA", 0, "c"},
        {"", "caf\xE9", "\xC0LA", 0, "c"},
        {"no prefix matches", "GREET", "HELLO", 0, "(none)"},
        {"no longer name matches", "GREETING", "HELLO!", 0, "(none)"},
        {"a text type with a numeric name", "GREETING", MAKEINTRESOURCE(7), 0, "\x04\x02"},
        {"a number is not its text", "GREETING", "7", 0, "(none)"},
        {"text is not a number", RT_DIALOG, "102", 0, "\x04\x02"},
        {"a numeric type is not a text one", MAKEINTRESOURCE(7), "HELLO", 0, "(none)"},
        {"null name", "GREETING", nullptr, 0, "(none)"},
        {"null type", nullptr, "HELLO", 0, "(none)"},
    };
    // `resources::find` takes the type first and then the name.
    for (const lookup& c : cases) EXPECT_EQ(text_of(resources::find(c.type, c.name, c.language)), c.want) << c.what;
}

TEST(ResourceTable, TheNoticesResourcesAreThereInTheirLanguages) {
    // With no language given, the English dialog is found too.
    EXPECT_TRUE(resources::find(RT_DIALOG, MAKEINTRESOURCE(IDD_NOTICE), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
    EXPECT_TRUE(resources::find(RT_DIALOG, MAKEINTRESOURCE(IDD_NOTICE)));
    EXPECT_TRUE(resources::find(RT_BITMAP, MAKEINTRESOURCE(IDB_BANNER)));
    // The banner is language-neutral, so asking for English does not find it.
    EXPECT_FALSE(resources::find(RT_BITMAP, MAKEINTRESOURCE(IDB_BANNER), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
    // Type and id are matched together.
    EXPECT_FALSE(resources::find(RT_BITMAP, MAKEINTRESOURCE(IDD_NOTICE)));
    EXPECT_FALSE(resources::find(RT_DIALOG, MAKEINTRESOURCE(IDB_BANNER)));
}

TEST(ResourceFunctions, FindLoadLockAndSizeGiveTheBytes) {
    const HMODULE module = resources::module_instance();
    ASSERT_NE(module, nullptr);
    // The platform call takes the name before the type, the reverse order of `resources::find`.
    HRSRC found = FindResource(module, MAKEINTRESOURCE(IDD_NOTICE), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto bytes = resources::find(RT_DIALOG, MAKEINTRESOURCE(IDD_NOTICE));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(SizeofResource(module, found), bytes->size());
    HGLOBAL loaded = LoadResource(module, found);
    ASSERT_NE(loaded, nullptr);
    // Lock gives a pointer to the very bytes the table holds, not a copy of them.
    EXPECT_EQ(LockResource(loaded), bytes->data());

    // Lowercase text finds the uppercase entries because text names and types are compared without
    // regard to case.
    HRSRC text = FindResource(module, "hello", "greeting");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SizeofResource(module, text), 5u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(module, text)), "hello", 5), 0);
}

TEST(ResourceFunctions, ForeignModulesAndHandlesAreRefused) {
    const HMODULE module = resources::module_instance();
    // An address near the real module but not equal to it, so a check that only looks at the range
    // of the handle would let it through.
    const HMODULE foreign = reinterpret_cast<HMODULE>(reinterpret_cast<std::uintptr_t>(module) + 0x10000);
    HRSRC found = FindResource(module, MAKEINTRESOURCE(IDB_BANNER), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    HGLOBAL loaded = LoadResource(module, found);
    ASSERT_NE(loaded, nullptr);

    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(IDB_BANNER), RT_BITMAP), nullptr);
    EXPECT_EQ(FindResource(foreign, MAKEINTRESOURCE(IDB_BANNER), RT_BITMAP), nullptr);
    // The id is right but the type is wrong, so the lookup fails.
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(IDB_BANNER), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResource(module, "NOWHERE", RT_BITMAP), nullptr);

    // A valid resource handle is still refused when paired with a module other than the one that
    // produced it.
    EXPECT_EQ(LoadResource(nullptr, found), nullptr);
    EXPECT_EQ(LoadResource(foreign, found), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 0u);
    EXPECT_EQ(SizeofResource(foreign, found), 0u);

    // Handles that are not ours, or ours of the other kind, or near ours: of another generation of
    // the same slot (bit 20 up), or with a bit that no handle has set (bit 36).
    const auto shifted = [](const void* h, std::intptr_t by) {
        return reinterpret_cast<void*>(reinterpret_cast<std::intptr_t>(h) + by);
    };
    constexpr std::intptr_t generation = std::intptr_t{1} << 20, spare_bit = std::intptr_t{1} << 36;
    // A static object supplies a real address that belongs to no handle table.
    static int unrelated = 0;
    // The entries are null, an unrelated address, `found` with its generation or spare bit
    // changed, `loaded` (a data handle passed where a resource handle is expected), and an
    // arbitrary small value.
    const void* bogus[] = {nullptr,
                           &unrelated,
                           shifted(found, generation),
                           shifted(found, spare_bit),
                           loaded,
                           reinterpret_cast<void*>(std::uintptr_t{0x1235})};
    for (const void* h : bogus) {
        EXPECT_EQ(LoadResource(module, static_cast<HRSRC>(const_cast<void*>(h))), nullptr) << h;
        EXPECT_EQ(SizeofResource(module, static_cast<HRSRC>(const_cast<void*>(h))), 0u) << h;
    }
    // The same idea for Lock: here `found` is the resource handle given where a data handle is
    // expected.
    const void* bogus_data[] = {nullptr, &unrelated, found, shifted(loaded, generation), shifted(loaded, spare_bit)};
    for (const void* h : bogus_data) EXPECT_EQ(LockResource(const_cast<void*>(h)), nullptr) << h;
}

} // namespace
