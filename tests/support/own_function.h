// A test function that must stay a function of its own: one that a return
// address or a faulting instruction is checked against, or one that names a
// calling site. Never inlined into its callers, never cloned for a caller's
// constants, never folded with a twin of the same body.
#pragma once

#if defined(__clang__)
// Clang has no noipa; optnone also keeps its inter-procedural passes (argument
// and constant propagation) out of the body. Twins may still be merged by a
// linker's identical-code folding, so give each one a body of its own.
#define QV_TEST_OWN_FUNCTION __attribute__((noinline, optnone))
#elif defined(__GNUC__)
#define QV_TEST_OWN_FUNCTION __attribute__((noipa))
#else
#define QV_TEST_OWN_FUNCTION
#endif
