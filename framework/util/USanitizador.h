#pragma once

// KESTRO_COM_ASAN is defined where the unit is compiled with AddressSanitizer
// (GCC says so with __SANITIZE_ADDRESS__, clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define KESTRO_COM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRO_COM_ASAN 1
#endif
#endif
