#pragma once
// What a fuzz target asserts: a broken promise stops the run like a crash, so
// that libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition) \
    ((condition) ? void() : FuzzFailure(#condition, __FILE__, __LINE__))

[[noreturn]] inline void FuzzFailure(const char* condition, const char* file, int nLine)
{
    std::fprintf(stderr, "%s:%d: promise broken: %s\n", file, nLine, condition);
    std::abort();
}
