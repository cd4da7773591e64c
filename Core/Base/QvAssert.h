// QV_ASSERT: the engine's one way of stopping on a broken invariant. Active in every build;
// it names the condition, function, file and line, flushes standard output so the log lines
// that led here survive, then aborts.
#pragma once

namespace nsQV {
[[noreturn]] void AssertFailed(const char* condition, const char* function, const char* file, int line);
}

#define QV_ASSERT(cond) \
  ((cond) ? (void)0 : ::nsQV::AssertFailed(#cond, __func__, __FILE__, __LINE__))
