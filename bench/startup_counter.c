/* Preloaded into a program by bench/startup_breakdown.py to count, without touching the program,
 * what its start costs before the first frame: the glyphs FreeType loads and renders, the pixels
 * put to the X server, the waits for the server, and, at the first image put, the CPU time, page
 * faults and shared objects mapped so far. Each event is one line appended to the file named by
 * STARTUP_COUNTER_LOG, stamped with CLOCK_MONOTONIC (the probe's clock), so the script can tell
 * what came before the frame from what came after.
 *
 * Calls are caught where they cross a shared library's boundary: the program's calls into
 * FreeType and libxcb, and libxcb's own calls to poll() and to its exported reply functions, all
 * go through the PLT. Each wrapper forwards to the next definition (RTLD_NEXT, or the library's
 * own where a module opened it locally). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

static int log_fd = -1;
static __thread int waiting; /* inside a call that waits for the server's answer */
static int frame_seen;
static unsigned long long copied; /* bytes moved by memcpy and memmove calls of a row or more */

static long long now_ns(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void note(const char* format, ...) {
    if (log_fd < 0) {
        const char* path = getenv("STARTUP_COUNTER_LOG");
        if (!path) return;
        log_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log_fd < 0) return;
    }
    char line[256];
    int n = snprintf(line, sizeof line, "%lld ", now_ns(CLOCK_MONOTONIC));
    va_list args;
    va_start(args, format);
    n += vsnprintf(line + n, sizeof line - (size_t)n, format, args);
    va_end(args);
    if (n >= (int)sizeof line - 1) n = (int)sizeof line - 2;
    line[n++] = '\n';
    (void)!write(log_fd, line, (size_t)n);
}

static int count_object(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    /* The main program has an empty name; the vDSO is not a file and was never loaded. */
    if (info->dlpi_name[0] && !strstr(info->dlpi_name, "linux-vdso") && !strstr(info->dlpi_name, "startup-counter"))
        ++*(int*)data;
    return 0;
}

/* The first image put is the first frame going to the server: what the start cost until then. */
static void frame(const char* how, unsigned width, unsigned height) {
    note("put %s %u %u", how, width, height);
    if (frame_seen) return;
    frame_seen = 1;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    int objects = 0;
    dl_iterate_phdr(count_object, &objects);
    note("frame cpu_ns=%lld minflt=%ld majflt=%ld objects=%d copied=%llu", now_ns(CLOCK_PROCESS_CPUTIME_ID),
         usage.ru_minflt, usage.ru_majflt, objects, copied);
}

/* The next definition; a program whose display is a module of its own (dlopen, RTLD_LOCAL) has
 * libxcb outside the global scope RTLD_NEXT searches, so its libraries are asked by name too. */
static void* next_symbol(const char* name) {
    static const char* const local[] = {"libxcb.so.1", "libxcb-shm.so.0", "libfreetype.so.6"};
    void* found = dlsym(RTLD_NEXT, name);
    for (size_t i = 0; found == NULL && i < sizeof local / sizeof *local; ++i) {
        void* library = dlopen(local[i], RTLD_LAZY | RTLD_NOLOAD);
        if (library == NULL) continue;
        found = dlsym(library, name);
        dlclose(library);
    }
    return found;
}
#define NEXT(name) ((__typeof__(&name))next_symbol(#name))

/* FreeType, declared here by shape only: the wrappers pass the arguments through untouched. */
typedef void* FT_Face;
typedef void* FT_GlyphSlot;
typedef void* FT_Library;
int FT_Load_Glyph(FT_Face face, unsigned glyph_index, int32_t load_flags);
int FT_Render_Glyph(FT_GlyphSlot slot, int render_mode);
int FT_Outline_Get_Bitmap(FT_Library library, void* outline, void* bitmap);
int FT_New_Face(FT_Library library, const char* path, long index, FT_Face* face);

/* Loads inside a load are FreeType's own (the auto-hinter measuring a face's blue zones and stems
 * the first time a size is loaded); the time of the outermost loads is FreeType's whole share. */
static __thread int ft_depth;

int FT_Load_Glyph(FT_Face face, unsigned glyph_index, int32_t load_flags) {
    int depth = ft_depth++;
    long long start = now_ns(CLOCK_MONOTONIC);
    int error = NEXT(FT_Load_Glyph)(face, glyph_index, load_flags);
    --ft_depth;
    note("glyph_load %u depth=%d us=%lld", glyph_index, depth, (now_ns(CLOCK_MONOTONIC) - start) / 1000);
    return error;
}
int FT_Render_Glyph(FT_GlyphSlot slot, int render_mode) {
    long long start = now_ns(CLOCK_MONOTONIC);
    int error = NEXT(FT_Render_Glyph)(slot, render_mode);
    note("glyph_render us=%lld", (now_ns(CLOCK_MONOTONIC) - start) / 1000);
    return error;
}
int FT_Outline_Get_Bitmap(FT_Library library, void* outline, void* bitmap) {
    note("glyph_render us=0");
    return NEXT(FT_Outline_Get_Bitmap)(library, outline, bitmap);
}
int FT_New_Face(FT_Library library, const char* path, long index, FT_Face* face) {
    note("face %s", path);
    return NEXT(FT_New_Face)(library, path, index, face);
}

/* libxcb, likewise by shape: cookies are structs of one unsigned int, passed as such. */
typedef struct xcb_connection_t xcb_connection_t;
typedef struct {
    unsigned int sequence;
} xcb_void_cookie_t;
typedef struct xcb_generic_error_t xcb_generic_error_t;
xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t width,
                                uint16_t height, int16_t dst_x, int16_t dst_y, uint8_t left_pad, uint8_t depth,
                                uint32_t data_len, const uint8_t* data);
xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, uint32_t drawable, uint32_t gc, uint16_t total_width,
                                    uint16_t total_height, uint16_t src_x, uint16_t src_y, uint16_t src_width,
                                    uint16_t src_height, int16_t dst_x, int16_t dst_y, uint8_t depth, uint8_t format,
                                    uint8_t send_event, uint32_t shmseg, uint32_t offset);
void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e);
void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e);
xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie);
xcb_connection_t* xcb_connect(const char* display, int* screen);

xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t width,
                                uint16_t height, int16_t dst_x, int16_t dst_y, uint8_t left_pad, uint8_t depth,
                                uint32_t data_len, const uint8_t* data) {
    frame("core", width, height);
    return NEXT(xcb_put_image)(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len, data);
}
xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, uint32_t drawable, uint32_t gc, uint16_t total_width,
                                    uint16_t total_height, uint16_t src_x, uint16_t src_y, uint16_t src_width,
                                    uint16_t src_height, int16_t dst_x, int16_t dst_y, uint8_t depth, uint8_t format,
                                    uint8_t send_event, uint32_t shmseg, uint32_t offset) {
    frame("shm", src_width, src_height);
    return NEXT(xcb_shm_put_image)(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height,
                                   dst_x, dst_y, depth, format, send_event, shmseg, offset);
}

/* Large copies: the window's pixels moving between buffers. Smaller ones are strings and the like.
 * Until the constructor has found libc's, a plain loop does the copy (the loader may copy first). */
enum { large_copy = 1024 };
static void* (*libc_memcpy)(void*, const void*, size_t);
static void* (*libc_memmove)(void*, const void*, size_t);

__attribute__((constructor)) static void find_libc(void) {
    libc_memcpy = (void* (*)(void*, const void*, size_t))dlsym(RTLD_NEXT, "memcpy");
    libc_memmove = (void* (*)(void*, const void*, size_t))dlsym(RTLD_NEXT, "memmove");
}

static void* byte_copy(void* dst, const void* src, size_t n) {
    volatile unsigned char* d = dst;
    const volatile unsigned char* s = src;
    if (d < s)
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    else
        for (size_t i = n; i-- > 0;) d[i] = s[i];
    return dst;
}

void* memcpy(void* dst, const void* src, size_t n) {
    if (n >= large_copy) __atomic_add_fetch(&copied, n, __ATOMIC_RELAXED);
    return libc_memcpy ? libc_memcpy(dst, src, n) : byte_copy(dst, src, n);
}
void* memmove(void* dst, const void* src, size_t n) {
    if (n >= large_copy) __atomic_add_fetch(&copied, n, __ATOMIC_RELAXED);
    return libc_memmove ? libc_memmove(dst, src, n) : byte_copy(dst, src, n);
}

/* A wait is a round trip when libxcb had to poll for the answer: one already read is no trip. */
/* The caller by its exported name, or else as object+offset for addr2line: libxcb's xcb_*_reply
 * functions jump to xcb_wait_for_reply, so the return address is often in the program. */
static const char* caller_name(void* address, char* buffer, size_t size) {
    Dl_info info;
    if (!dladdr(address, &info)) return "?";
    if (info.dli_sname) return info.dli_sname;
    const char* base = strrchr(info.dli_fname, '/');
    snprintf(buffer, size, "%s+0x%lx", base ? base + 1 : info.dli_fname,
             (unsigned long)((char*)address - (char*)info.dli_fbase));
    return buffer;
}

#define WAIT(kind, call)                                                                                               \
    do {                                                                                                               \
        int outer = !waiting;                                                                                          \
        if (outer) waiting = 1;                                                                                        \
        long long start = now_ns(CLOCK_MONOTONIC);                                                                     \
        call;                                                                                                          \
        if (outer) {                                                                                                   \
            char where[256];                                                                                           \
            note("wait %s polls=%d us=%lld from=%s", kind, waiting - 1, (now_ns(CLOCK_MONOTONIC) - start) / 1000,      \
                 caller_name(__builtin_return_address(0), where, sizeof where));                                       \
            waiting = 0;                                                                                               \
        }                                                                                                              \
    } while (0)

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    void* reply;
    WAIT("reply", reply = NEXT(xcb_wait_for_reply)(c, request, e));
    return reply;
}
void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e) {
    void* reply;
    WAIT("reply", reply = NEXT(xcb_wait_for_reply64)(c, request, e));
    return reply;
}
xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error;
    WAIT("check", error = NEXT(xcb_request_check)(c, cookie));
    return error;
}
xcb_connection_t* xcb_connect(const char* display, int* screen) {
    xcb_connection_t* c;
    WAIT("setup", c = NEXT(xcb_connect)(display, screen));
    return c;
}

/* Every poll outside those waits is the program's own event loop waiting (for the server, a timer
 * or a signal); inside them, one more poll means the answer had not come yet. */
int poll(struct pollfd* fds, nfds_t n, int timeout) {
    if (waiting) {
        ++waiting;
        return NEXT(poll)(fds, n, timeout);
    }
    long long start = now_ns(CLOCK_MONOTONIC);
    int ready = NEXT(poll)(fds, n, timeout);
    note("poll timeout=%d us=%lld", timeout, (now_ns(CLOCK_MONOTONIC) - start) / 1000);
    return ready;
}
int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask) {
    if (waiting) {
        ++waiting;
        return NEXT(ppoll)(fds, n, timeout, mask);
    }
    long long start = now_ns(CLOCK_MONOTONIC);
    int ready = NEXT(ppoll)(fds, n, timeout, mask);
    note("poll timeout=%lld us=%lld", timeout ? (long long)timeout->tv_sec * 1000 + timeout->tv_nsec / 1000000 : -1LL,
         (now_ns(CLOCK_MONOTONIC) - start) / 1000);
    return ready;
}
