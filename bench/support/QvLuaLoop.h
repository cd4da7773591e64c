// A Lua loop measured as one benchmark iteration: the body is compiled once, with `n` the count
// of calls, and each iteration of the benchmark runs it.
#pragma once

#include <benchmark/benchmark.h>

struct lua_State;

namespace qvbench {

void RunLuaLoop(benchmark::State& state, lua_State* L, const char* body, int nCalls);

}  // namespace qvbench
