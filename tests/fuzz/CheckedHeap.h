#pragma once
// The checked allocator of the Velmora the fuzzer drives: every block of the program's C++ heap
// (operator new and delete) has a tail after it, and every freed one is filled and held back for a
// while, so that a write past a block, a block freed twice and a write to a freed block are found
// at the next heap call at the latest: every call checks every block. What it finds it raises as
// STATUS_HEAP_CORRUPTION with what went wrong, which block (where it was allocated, and its size)
// and where it was found; the fuzzer reads that from Wine's report of the exception.

#include <windows.h>

#include <cstddef>

namespace checked_heap {

inline constexpr DWORD kHeapCorruption = 0xC0000374;  // STATUS_HEAP_CORRUPTION

// The exception's information: [0] the error, [1] the return address of the heap call that found
// it, [2] that of the call that allocated the block (0 where there is no block), [3] its size.
enum class TError : ULONG_PTR { WrittenPastTheEnd = 1, FreedTwice, WrittenAfterFree, NoBlock };
inline constexpr DWORD kInformation = 4;

void* Allocate(std::size_t size, const void* caller);  // nullptr when the system has no memory
void Free(void* block, const void* caller) noexcept;

}  // namespace checked_heap
