// Invariant checks for the platform and the game. HANDHELD_CHECK(condition, format, ...)
// runs in every build but Release (HANDHELD_CHECK_INVARIANTS, set by the build): when the
// condition is false it prints the printf-style message and where the check is, and aborts,
// because nothing after a broken invariant can be trusted. In Release builds the condition
// is not evaluated.
#pragma once

namespace handheld {

[[noreturn]] void InvariantFailed(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace handheld

#if defined(HANDHELD_CHECK_INVARIANTS)
#define HANDHELD_CHECKS_ON 1
#define HANDHELD_CHECK(condition, ...) \
  ((condition) ? (void)0 : ::handheld::InvariantFailed(__FILE__, __LINE__, __VA_ARGS__))
#else
#define HANDHELD_CHECKS_ON 0
#define HANDHELD_CHECK(condition, ...) ((void)sizeof(!(condition)))
#endif
