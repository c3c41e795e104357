// Whether this build runs under AddressSanitizer (RUNNER_ADDRESS_SANITIZER 1, else 0): the
// heap is then the sanitizer's own, and code that keeps blocks for reuse or reads the C
// library's heap figures works differently.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define RUNNER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUNNER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef RUNNER_ADDRESS_SANITIZER
#define RUNNER_ADDRESS_SANITIZER 0
#endif
