// Stops the build when the compiler would evaluate float and double arithmetic in a wider
// precision than the types, as the x87 unit of 32-bit x86 does: every map would still come out,
// but not the same map as on any other machine. On x86 the build asks for SSE2 arithmetic
// (-msse2 -mfpmath=sse); this is the check that it took effect.
#include <cfloat>

#if defined(__i386__) || defined(__x86_64__)
#if !defined(__SSE_MATH__) || !defined(__SSE2_MATH__)
#error "zelvo needs SSE2 floating-point arithmetic on x86: build with -msse2 -mfpmath=sse"
#endif
#endif

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "zelvo needs float and double arithmetic in the precision of their types (FLT_EVAL_METHOD 0)"
#endif
