// ShellExecute on the desktop: "open" hands the target to the desktop's opener. The target comes
// from outside the program (a label's text, say), so it only ever travels as one argument of a
// program started directly with posix_spawn: no command interpreter sees it, and it can never
// become a command. A target the opener would misread is refused before anything is started.
//
// The program never waits for the opener. Each opener gets a small thread of its own that waits
// for it and reaps it as it ends, asking about that child alone by its id: no SIGCHLD handling,
// and no other child of the program is disturbed (one that SIGCHLD set to SIG_IGN reaps is simply
// not found). Should no thread be had, the opener is reaped by a later call instead, which first
// collects the ended openers it was left without blocking.
#include "platform/shell/shellapi.h"

#include "platform/gdi/code_page.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace shell {

namespace {

// A successful call's result: any value above 32 says success.
constexpr int opened = 42;

HINSTANCE result(int code) { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(code)); }

// The desktop's opener, looked up in PATH as a shell would, except that only absolute directories
// count: an empty or relative entry names the working directory, where anybody may have left a
// program of that name. Without PATH, the system's default search path.
std::optional<std::string> find_opener() {
    constexpr std::string_view name = "xdg-open";
    std::string path;
    if (const char* set = std::getenv("PATH"); set != nullptr) {
        path = set;
    } else {
        path.resize(::confstr(_CS_PATH, nullptr, 0));
        if (!path.empty()) ::confstr(_CS_PATH, path.data(), path.size());
        path.resize(std::strlen(path.c_str()));
    }
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view dir(path.data() + start, end - start);
        start = end + 1;
        if (dir.empty() || dir.front() != '/') continue;
        std::string candidate(dir);
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

bool is_open_verb(LPCSTR verb) { return verb == nullptr || strcasecmp(verb, "open") == 0; }

// Control characters (C0, DEL and the C1 range the code page leaves unassigned) could end a line
// in whatever the opener passes the target on to.
bool holds_control_characters(const std::string& text) {
    for (const char c : text) {
        const char32_t u = gdi::cp1252_to_unicode(static_cast<unsigned char>(c));
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) return true;
    }
    return false;
}

std::vector<pid_t>& unreaped() {
    static std::vector<pid_t> children;
    return children;
}

void reap_ended_openers() {
    std::erase_if(unreaped(), [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r == -1 && errno != EINTR);
    });
}

void* reap(void* child) {
    const auto pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(child));
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    return nullptr;
}

void reap_when_ended(pid_t pid) {
    pthread_attr_t attributes;
    pthread_t thread{};
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        // It only ever waits: the smallest stack will do, and nobody joins it.
        pthread_attr_setstacksize(&attributes, std::max<std::size_t>(PTHREAD_STACK_MIN, 64 * 1024));
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        started = pthread_create(&thread, &attributes, &reap, reinterpret_cast<void*>(std::intptr_t{pid})) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) unreaped().push_back(pid);
}

// Starts the opener on the target; 0 or the errno of the failure.
int spawn_opener(const std::string& opener, const std::string& target, LPCSTR directory, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    int error = 0;
    if (directory != nullptr && *directory != '\0') error = posix_spawn_file_actions_addchdir_np(&actions, directory);
    // The opener starts with no signal blocked and none ignored, whatever this program does.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &all);
    if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error == 0) {
        std::string program = opener;
        std::string argument = target;
        char* argv[] = {program.data(), argument.data(), nullptr};
        error = posix_spawn(pid, program.c_str(), &actions, &attributes, argv, environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace

} // namespace shell

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) {
    using namespace shell;
    reap_ended_openers();
    if (!is_open_verb(verb)) return result(SE_ERR_NOASSOC);
    if (parameters != nullptr && *parameters != '\0') return result(SE_ERR_NOASSOC);
    if (file == nullptr || *file == '\0') return result(SE_ERR_FNF);
    const std::string target = file;
    if (target.front() == '-' || holds_control_characters(target)) return result(SE_ERR_ACCESSDENIED);

    const auto opener = find_opener();
    if (!opener) return result(SE_ERR_NOASSOC);
    pid_t pid = 0;
    switch (spawn_opener(*opener, gdi::cp1252_to_utf8(target), directory, &pid)) {
    case 0: reap_when_ended(pid); return result(opened);
    case ENOMEM:
    case EAGAIN: return result(SE_ERR_OOM);
    case ENOENT:
        // The directory may be what is missing; without one, it is the opener.
        return result(directory != nullptr && *directory != '\0' ? SE_ERR_FNF : SE_ERR_NOASSOC);
    default: return result(SE_ERR_NOASSOC); // an opener that cannot be run opens nothing
    }
}
