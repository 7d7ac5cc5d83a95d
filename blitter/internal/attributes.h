#pragma once

// Kernels are inlined into their loops at every optimisation level, -Os
// included: a call per square would cost more than the square. The route's
// rules are inlined into the one call that follows them, where the build's
// family is known, so that they come down to the mask tests and compares
// that the family leaves.
#define ZR_INLINE inline __attribute__((always_inline))
#define ZR_INLINE_LAMBDA __attribute__((always_inline))
