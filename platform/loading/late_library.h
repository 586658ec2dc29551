// Shared libraries the programs open on the first call into them, not at start. A library that
// only later or rarely work needs (the key map, the cursor theme, faces other than the built-in
// one, the accessibility bus) then costs the start nothing: the loader maps, relocates and
// initialises it when it is first used, after the first frame or never.
//
// Each such library has a list of the functions we call (`<library>.calls`, one
// NOTICE_LATE(result, name, (parameters), (arguments)) a line). The trampoline file defines each
// once under the library's own name, so that call sites keep calling the library as they would
// a linked one; the first call looks the real function up in the library opened with
// dlopen(RTLD_LOCAL) and every later call goes straight to it. A function missing from the list
// fails the link, naming it. The same list builds late-library-links, a program linked to the
// real libraries, from which the package's dependencies on them are read.
#pragma once

#include <mutex>
#include <type_traits>

namespace loading {

class late_library {
public:
    explicit constexpr late_library(const char* soname) : soname_(soname) {}
    late_library(const late_library&) = delete;
    late_library& operator=(const late_library&) = delete;

    // The address of `name` in the library, opening it first if this is the first use; nullptr
    // when the library cannot be opened or has no such name, which is said once on stderr.
    void* symbol(const char* name);
    // Whether the library is open (it is after the first call into it, if it could be found).
    bool is_open() const { return handle_ != nullptr; }

private:
    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
};

// What a function of a library that could not be opened answers: nothing, a null pointer, 0 or
// an empty cookie, which every caller already takes as the library's own failure.
template <typename R> R nothing() {
    if constexpr (!std::is_void_v<R>) return R{};
}

} // namespace loading

#define NOTICE_LATE_CALL(library, result, name, parameters, arguments)                                                 \
    extern "C" result name parameters {                                                                                \
        static const auto real = reinterpret_cast<decltype(&name)>(library.symbol(#name));                             \
        if (real == nullptr) return loading::nothing<result>();                                                        \
        return real arguments;                                                                                         \
    }
