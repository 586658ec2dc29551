#include "platform/loading/late_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each trampoline list, by the library its file opens.
// clang-format off
#define NOTICE_LATE(result, name, parameters, arguments) #name,
const std::vector<std::pair<const char*, std::vector<const char*>>> lists = {
    {"libfontconfig.so.1", {
#include "platform/loading/fontconfig.calls"
     }},
    {"libxkbcommon.so.0", {
#include "platform/loading/xkbcommon.calls"
     }},
    {"libxkbcommon-x11.so.0", {
#include "platform/loading/xkbcommon_x11.calls"
     }},
    {"libxcb-xkb.so.1", {
#include "platform/loading/xcb_xkb.calls"
     }},
    {"libxcb-cursor.so.0", {
#include "platform/loading/xcb_cursor.calls"
     }},
    {"libdbus-1.so.3", {
#include "platform/loading/dbus.calls"
     }},
};
// clang-format on
#undef NOTICE_LATE

TEST(LateLibrary, EveryListedFunctionIsInTheLibraryItsListOpens) {
    // Linking the programs shows only that each name is in one of the libraries; a name listed
    // under the wrong one would be looked up in vain at its first call.
    for (const auto& [soname, names] : lists) {
        loading::late_library library{soname};
        EXPECT_FALSE(library.is_open()) << soname << " opened before its first use";
        for (const char* name : names) EXPECT_NE(library.symbol(name), nullptr) << soname << " has no " << name;
        EXPECT_TRUE(library.is_open());
    }
}

loading::late_library absent{"libnotice-absent.so.0"};

} // namespace

extern "C" int notice_absent_count(int);
extern "C" void notice_absent_forget(void*);
extern "C" const char* notice_absent_name(void);
NOTICE_LATE_CALL(absent, int, notice_absent_count, (int n), (n))
NOTICE_LATE_CALL(absent, void, notice_absent_forget, (void* p), (p))
NOTICE_LATE_CALL(absent, const char*, notice_absent_name, (void), ())

namespace {

TEST(LateLibrary, AMissingLibraryIsSaidOnceAndItsFunctionsAnswerNothing) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(notice_absent_count(7), 0);
    notice_absent_forget(nullptr);
    EXPECT_EQ(notice_absent_name(), nullptr);
    EXPECT_EQ(notice_absent_count(7), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(absent.is_open());
    EXPECT_NE(said.find("libnotice-absent.so.0"), std::string::npos) << said;
    EXPECT_EQ(said.find("libnotice-absent.so.0"), said.rfind("libnotice-absent.so.0")) << "said more than once:\n"
                                                                                       << said;
}

} // namespace
