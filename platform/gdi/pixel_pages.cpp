#include "platform/gdi/sanitizers.h"
#include "platform/gdi/surface.h"

#include <new>
#include <sys/mman.h>

namespace gdi {

namespace {

// Below this the heap's recycled memory is cheaper. Under AddressSanitizer everything comes
// from the heap, whose overflows it can see.
#if defined(NOTICE_ADDRESS_SANITIZER)
constexpr std::size_t page_threshold = SIZE_MAX;
#else
constexpr std::size_t page_threshold = std::size_t{256} << 10;
#endif

} // namespace

void* allocate_pixel_pages(std::size_t bytes) {
    if (bytes < page_threshold) return ::operator new(bytes);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}

bool pixel_pages_zeroed(std::size_t bytes) { return bytes >= page_threshold; }

void free_pixel_pages(void* p, std::size_t bytes) {
    if (p == nullptr) return;
    if (bytes < page_threshold) ::operator delete(p);
    else munmap(p, bytes);
}

} // namespace gdi
