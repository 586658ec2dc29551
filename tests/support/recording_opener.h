// A stand-in for the desktop's opener: a small script of the test's own, found first in PATH under
// the opener's name, that writes the arguments of every call into a pipe the test reads. The test learns that the
// openers are done when the pipe reaches its end, so it never sleeps or guesses a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace test {

class recording_opener {
public:
    // A held opener waits, before it records anything, until the test lets it go (`release`).
    explicit recording_opener(bool held = false) {
        char pattern[] = "/tmp/notice-opener-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        dir_ = made != nullptr ? made : "/tmp";
        int fds[2] = {-1, -1};
        EXPECT_EQ(::pipe(fds), 0);
        read_end_ = fds[0];
        write_end_ = fds[1];
        // Only the write end reaches the opener; the test keeps the read end to itself.
        ::fcntl(read_end_, F_SETFD, FD_CLOEXEC);
        if (held) {
            int gate[2] = {-1, -1};
            EXPECT_EQ(::pipe(gate), 0);
            gate_ = gate[1];
            gate_read_ = gate[0];
            ::fcntl(gate_, F_SETFD, FD_CLOEXEC);
        }
        script_ = dir_ / "xdg-open";
        {
            std::ofstream s(script_);
            s << "#!/bin/sh\n";
            if (held) s << "read _ <&" << gate_read_ << "\n";
            // Each call: its working directory, its argument count, then its arguments, each
            // ended by a zero byte, in one write that the pipe keeps whole.
            s << "printf '%s\\0' \"$(pwd)\" \"$#\" \"$@\" > /dev/fd/" << write_end_ << "\n";
        }
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        saved_path_ = path != nullptr ? std::optional<std::string>(path) : std::nullopt;
        ::setenv("PATH", (dir_.string() + ":" + saved_path_.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    ~recording_opener() {
        release();
        if (gate_read_ >= 0) ::close(gate_read_);
        if (saved_path_) ::setenv("PATH", saved_path_->c_str(), 1);
        else ::unsetenv("PATH");
        if (write_end_ >= 0) ::close(write_end_);
        ::close(read_end_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    recording_opener(const recording_opener&) = delete;
    recording_opener& operator=(const recording_opener&) = delete;

    struct call {
        std::string directory;
        std::vector<std::string> arguments;
    };

    // Lets a held opener go on.
    void release() {
        if (gate_ >= 0) ::close(gate_);
        gate_ = -1;
    }

    // Stops recording and returns every call made so far, once all the openers have finished.
    std::vector<call> calls() {
        release();
        if (write_end_ >= 0) ::close(write_end_);
        write_end_ = -1;
        std::string bytes;
        for (;;) {
            pollfd p{read_end_, POLLIN, 0};
            const int ready = ::poll(&p, 1, 10'000);
            if (ready <= 0) {
                ADD_FAILURE() << "an opener did not finish within ten seconds";
                break;
            }
            char buffer[4096];
            const ssize_t n = ::read(read_end_, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            fields.push_back(bytes.substr(start, end - start));
        std::vector<call> out;
        for (std::size_t i = 0; i + 1 < fields.size();) {
            call c{fields[i], {}};
            const std::size_t count = std::stoul(fields[i + 1]);
            i += 2;
            for (std::size_t k = 0; k < count && i < fields.size(); ++k) c.arguments.push_back(fields[i++]);
            out.push_back(std::move(c));
        }
        return out;
    }

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path script_;
    std::optional<std::string> saved_path_;
    int read_end_ = -1;
    int write_end_ = -1;
    int gate_ = -1, gate_read_ = -1; // a held opener waits until the first is closed
};

} // namespace test
