#pragma once

// Marks a function to be built twice, for plain SSE2 and for AVX2; the dynamic loader picks
// the one the processor runs (an ifunc). AVX2 here brings no fused multiply-adds, so both
// builds give the same samples, bit for bit. ThreadSanitizer builds take the plain one: the
// loader runs the picking code before the sanitizer's runtime is up, and instrumented it crashes.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && defined(__linux__) && ! defined(__SANITIZE_THREAD__)
 #define ZELVORA_WIDE_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ZELVORA_WIDE_CLONES
#endif
