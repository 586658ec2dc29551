// Whether this build runs under AddressSanitizer, which gcc says with a macro of its own and clang
// only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define NOTICE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOTICE_ADDRESS_SANITIZER 1
#endif
#endif
