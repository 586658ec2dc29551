// ShellExecute: what reaches the desktop's opener, what is refused before anything runs, and that
// the opener is never waited for yet reaped as it ends.
#include "platform/shell/shellapi.h"
#include "tests/support/recording_opener.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace {

int code_of(HINSTANCE h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)); }

TEST(ShellExecute, OpenHandsTheTargetOverAsOneArgumentNeverThroughAShell) {
    test::recording_opener opener;
    const std::string marker = (opener.dir() / "x").string();
    const std::string tricky = "a; touch " + marker + " $(touch " + marker + ") `touch " + marker + "` | cat > " +
                               marker + " & \"quoted\" 'single' *";
    struct case_ {
        LPCSTR verb;
        std::string file;
        std::string received;
    } cases[] = {
        {"open", "https://example.com/a?b=c&d=e", "https://example.com/a?b=c&d=e"},
        {"OPEN", "/tmp/some file.txt", "/tmp/some file.txt"},
        {nullptr, tricky, tricky},
        // Windows-1252 text reaches the desktop as UTF-8.
        {"open", "caf\xE9 \x80 \x93x\x94", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
    };
    for (const auto& c : cases)
        EXPECT_GT(code_of(ShellExecute(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32)
            << c.file;

    // The openers run side by side, so they report in any order.
    std::vector<std::vector<std::string>> expected, received;
    for (const auto& c : cases) expected.push_back({c.received});
    for (const auto& call : opener.calls()) received.push_back(call.arguments);
    std::sort(expected.begin(), expected.end());
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, expected);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the target ran as a command";
}

TEST(ShellExecute, RefusesWhatTheOpenerWouldMisreadAndStartsNothing) {
    test::recording_opener opener;
    struct case_ {
        LPCSTR verb;
        LPCSTR file;
        LPCSTR parameters;
        int expected;
    } cases[] = {
        {"edit", "notes.txt", nullptr, SE_ERR_NOASSOC},  {"print", "notes.txt", nullptr, SE_ERR_NOASSOC},
        {"", "notes.txt", nullptr, SE_ERR_NOASSOC},      {"open", "notes.txt", "--new-window", SE_ERR_NOASSOC},
        {"open", nullptr, nullptr, SE_ERR_FNF},          {"open", "", nullptr, SE_ERR_FNF},
        {"open", "-rf", nullptr, SE_ERR_ACCESSDENIED},   {"open", "--help", nullptr, SE_ERR_ACCESSDENIED},
        {"open", "a\nb", nullptr, SE_ERR_ACCESSDENIED},  {"open", "a\rb", nullptr, SE_ERR_ACCESSDENIED},
        {"open", "a\tb", nullptr, SE_ERR_ACCESSDENIED},  {"open", "a\x7F", nullptr, SE_ERR_ACCESSDENIED},
        {"open", "a\x81", nullptr, SE_ERR_ACCESSDENIED}, // unassigned in the code page: a C1 control
    };
    for (const auto& c : cases)
        EXPECT_EQ(code_of(ShellExecute(nullptr, c.verb, c.file, c.parameters, nullptr, SW_SHOWNORMAL)), c.expected)
            << (c.verb != nullptr ? c.verb : "(null)") << " " << (c.file != nullptr ? c.file : "(null)");
    EXPECT_TRUE(opener.calls().empty());
}

TEST(ShellExecute, RunsTheOpenerInTheDirectoryAsked) {
    test::recording_opener opener;
    const std::string where = std::filesystem::canonical(opener.dir()).string();
    EXPECT_GT(code_of(ShellExecute(nullptr, "open", "x", "", where.c_str(), SW_SHOWNORMAL)), 32);
    const auto calls = opener.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].directory, where);
}

// An opener the working directory or a relative PATH entry offers is never run: anybody may have
// put it there. Only when PATH leads to no opener at all is there no association.
TEST(ShellExecute, TheOpenerIsLookedUpOnlyInAbsolutePathDirectories) {
    test::recording_opener planted; // its directory becomes the working one
    const std::string saved_path = std::getenv("PATH");
    const auto saved_cwd = std::filesystem::current_path();
    std::filesystem::current_path(planted.dir());
    std::filesystem::create_directory("bin");
    std::filesystem::copy_file("xdg-open", "bin/xdg-open");
    for (const char* path : {"", ":", "/nonexistent::/nonexistent", ".", "bin", "./bin:bin/"}) {
        ::setenv("PATH", path, 1);
        EXPECT_EQ(code_of(ShellExecute(nullptr, "open", "https://example.com", nullptr, nullptr, SW_SHOWNORMAL)),
                  SE_ERR_NOASSOC)
            << "PATH=" << path;
    }
    // The same opener through an absolute entry, even a late one and with a trailing slash.
    const std::string absolute = "/nonexistent::" + (planted.dir() / "bin/").string();
    ::setenv("PATH", absolute.c_str(), 1);
    EXPECT_GT(code_of(ShellExecute(nullptr, "open", "https://example.com", nullptr, nullptr, SW_SHOWNORMAL)), 32);
    ::setenv("PATH", saved_path.c_str(), 1);
    std::filesystem::current_path(saved_cwd);
    const auto calls = planted.calls();
    ASSERT_EQ(calls.size(), 1u) << "an opener from the working directory ran";
    EXPECT_EQ(calls[0].arguments, std::vector<std::string>{"https://example.com"});
}

TEST(ShellExecute, EndedOpenersAreReapedAsTheyEndWithoutTheCallerWaiting) {
    // An opener held until the test lets it go: the call returns while it still runs.
    test::recording_opener held(true);
    ASSERT_GT(code_of(ShellExecute(nullptr, "open", "one", nullptr, nullptr, SW_SHOWNORMAL)), 32);
    siginfo_t running{};
    ASSERT_EQ(::waitid(P_ALL, 0, &running, WEXITED | WNOWAIT | WNOHANG), 0);
    EXPECT_EQ(running.si_pid, 0) << "the opener had ended before the call returned";
    ASSERT_EQ(held.calls().size(), 1u); // lets it go, and returns once it has ended

    // Every child this process has is an opener. An ended one may be seen for a moment, but never
    // a second later (a deadline for the reaper, not a time measured).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        siginfo_t ended{};
        if (::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT | WNOHANG) != 0) {
            EXPECT_EQ(errno, ECHILD);
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the ended opener " << ended.si_pid << " is still a zombie a second later";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace
