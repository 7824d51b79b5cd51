// Stops the build of any file that includes it when the compiler would not round float and double
// arithmetic as the types say: under fast-math, or with the x87 unit of 32-bit x86, which
// computes in a wider precision. Every map would still come out, but not the same map as on any
// other machine. The build asks for strict arithmetic on every target that links the library
// (-ffp-contract=off -fno-fast-math, and -msse2 -mfpmath=sse on x86); this is the check that it
// took effect where the arithmetic is compiled.
#ifndef ZELVO_CORE_STRICT_FP_H_
#define ZELVO_CORE_STRICT_FP_H_

#include <cfloat>

#if defined(__FAST_MATH__)
#error "zelvo needs strict floating point: build without -ffast-math"
#endif

#if defined(__i386__) || defined(__x86_64__)
#if !defined(__SSE_MATH__) || !defined(__SSE2_MATH__)
#error "zelvo needs SSE2 floating-point arithmetic on x86: build with -msse2 -mfpmath=sse"
#endif
#endif

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "zelvo needs float and double arithmetic in the precision of their types (FLT_EVAL_METHOD 0)"
#endif

#endif  // ZELVO_CORE_STRICT_FP_H_
