#pragma once

// Every choice the core makes by platform, and the types it takes from the compiler. Porting to
// a new processor or system starts here: each macro below is defined where the feature is
// there, and the code that uses it keeps a portable path for where it is not.

#include <cfloat>

// long double's format, which decides how a long double constant becomes the core's own type.
#if LDBL_MANT_DIG == 64
#define DEMOBIVISTA_LONG_DOUBLE_X87 1 // the x87's 80-bit format
#elif LDBL_MANT_DIG == 113
#define DEMOBIVISTA_LONG_DOUBLE_QUADRUPLE 1 // IEEE binary128 (aarch64 Linux)
#elif LDBL_MANT_DIG == 53
#define DEMOBIVISTA_LONG_DOUBLE_DOUBLE 1 // the same as double (WebAssembly)
#else
#error "long double has a format the core cannot read its constants from"
#endif

// The x87 itself, its control word and instructions within reach of inline assembly.
#if defined(__x86_64__) || defined(__i386__)
#define DEMOBIVISTA_X87 1
#endif

// TExtended is long double itself where that is the x87 format on an x87 (and the build does
// not ask for the core's own type); everywhere else it is TSoftExtended.
#if defined(DEMOBIVISTA_X87) && defined(DEMOBIVISTA_LONG_DOUBLE_X87) &&                            \
    !defined(DEMOBIVISTA_SOFT_EXTENDED)
#define DEMOBIVISTA_X87_EXTENDED 1
#endif

// 128-bit integer arithmetic in a few instructions. WebAssembly has none: there each operation
// is a library call, so the own type's fast paths multiply in 32-bit pieces.
#ifndef __wasm__
#define DEMOBIVISTA_INT128_INSTRUCTIONS 1
#endif

// Vectors of two doubles, where the machine has them and computes doubles in doubles: the
// stored sums then take two steps at a time.
#if FLT_EVAL_METHOD == 0 && (defined(__SSE2__) || defined(__wasm_simd128__) || defined(__ARM_NEON))
#define DEMOBIVISTA_DOUBLE_VECTORS 1
typedef double TDoubleVector __attribute__((vector_size(16)));
#endif

// A fused multiply-add in every processor of the platform: the stored sums then take it for the
// error of a product by default.
#if defined(__aarch64__) || defined(__FMA__)
#define DEMOBIVISTA_ALWAYS_FUSED 1
#endif

// The analyses' fused route (KVZRoutes.h), where the machine has vectors of doubles: on x86-64
// in code for processors with AVX2 and FMA, chosen at run time (not on Windows, where
// mingw-w64's GCC does not align the stack for AVX's 32-byte spills), on aarch64 always. Not in
// WebAssembly, whose relaxed multiply-add may not be fused.
#if defined(DEMOBIVISTA_DOUBLE_VECTORS) && (defined(__x86_64__) || defined(__i386__)) &&           \
    !defined(_WIN32)
#define DEMOBIVISTA_FUSED_ROUTE 1
#define DEMOBIVISTA_FUSED_TARGET_X86 1
#define DEMOBIVISTA_FUSED_TARGET [[gnu::target("avx2,fma")]]
#elif defined(DEMOBIVISTA_DOUBLE_VECTORS) && defined(__aarch64__)
#define DEMOBIVISTA_FUSED_ROUTE 1
#define DEMOBIVISTA_FUSED_TARGET
#else
#define DEMOBIVISTA_FUSED_TARGET
#endif

// Large blocks mapped in huge pages. Not under emscripten: its mmap is an emulation over its own
// heap, which cannot release part of a mapping, so that trimming the ends lost the whole block
// at every release.
#if __has_include(<sys/mman.h>) && !defined(__EMSCRIPTEN__)
#define DEMOBIVISTA_PAGE_MAPPING 1
#endif

// The 128-bit integers (a GCC and clang extension, also on 32-bit WebAssembly).
__extension__ typedef __int128 TInt128;
__extension__ typedef unsigned __int128 TUInt128;
