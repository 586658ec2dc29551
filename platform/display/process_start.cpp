#include "platform/display/process_start.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace display {

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, since those below it are open by now. Left
        // without close-on-exec: the programs this one starts inherit their standard streams.
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

namespace {

struct job {
    int (*work)(void*);
    void* context;
    int result = 1;
};

void* run_job(void* j) {
    auto* it = static_cast<job*>(j);
    it->result = it->work(it->context);
    return nullptr;
}

bool own_stack_is_enough() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return true; // nothing better is known
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= program_stack_bytes;
}

} // namespace

int run_with_enough_stack(int (*work)(void* context), void* context) {
    if (own_stack_is_enough()) return work(context);
    // The main thread's stack cannot grow past its limit; a thread's is as large as it is made.
    job j{work, context};
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) error = pthread_attr_setstacksize(&attributes, program_stack_bytes);
    pthread_t thread{};
    if (error == 0) error = pthread_create(&thread, &attributes, &run_job, &j);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "%s: the stack limit is too small and no stack of %zu KiB can be had: %s\n",
                     program_invocation_short_name, program_stack_bytes / 1024, std::strerror(error));
        return 1;
    }
    pthread_join(thread, nullptr);
    return j.result;
}

} // namespace display
