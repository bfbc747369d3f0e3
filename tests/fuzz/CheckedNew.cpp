// The C++ heap of the Velmora the fuzzer drives: operator new and delete through the checked
// allocator (CheckedHeap.h). The run-time's own array, sized and non-throwing forms call these.
#include <new>

#include "tests/fuzz/CheckedHeap.h"

void* operator new(std::size_t size) {
    if (void* block = checked_heap::Allocate(size ? size : 1, __builtin_return_address(0))) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = checked_heap::Allocate(size ? size : 1, __builtin_return_address(0))) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { checked_heap::Free(block, __builtin_return_address(0)); }
void operator delete[](void* block) noexcept { checked_heap::Free(block, __builtin_return_address(0)); }
void operator delete(void* block, std::size_t) noexcept { checked_heap::Free(block, __builtin_return_address(0)); }
void operator delete[](void* block, std::size_t) noexcept { checked_heap::Free(block, __builtin_return_address(0)); }
