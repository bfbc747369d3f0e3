#include "tests/fuzz/CheckedHeap.h"

#include <cstdint>
#include <cstring>

namespace checked_heap {
namespace {

constexpr std::size_t kTail = 16;            // bytes after every block, which nothing may write
constexpr unsigned char kTailByte = 0xAB;    // what they hold
constexpr unsigned char kFreedByte = 0xDD;   // what a freed block holds: a pointer read from it faults
constexpr std::size_t kHeldBack = 256;       // freed blocks held back before they go back to the system,
constexpr std::size_t kHeldBytes = 8 << 20;  // and their bytes at most
constexpr std::size_t kCheckedBytes = 256;   // of a held block checked at every call; all as it goes
constexpr std::uint64_t kLive = 0x4B434F4C4256494CULL, kFreed = 0x4B434F4C42454552ULL;

// Before every block, in the system's memory: the lists it is on, and what a report says of it.
struct alignas(16) THeader {
    THeader* previous;
    THeader* next;
    std::size_t size;
    const void* allocatedAt;
    std::uint64_t magic;
};

unsigned char* Data(THeader* header) { return reinterpret_cast<unsigned char*>(header + 1); }

SRWLOCK lock = SRWLOCK_INIT;
THeader* live = nullptr;                            // every block in use, newest first
THeader *heldFirst = nullptr, *heldLast = nullptr;  // freed ones, oldest first
std::size_t held = 0, heldBytes = 0;
bool broken = false;  // a report was made: what is left is no longer checked

[[noreturn]] void Report(TError error, const THeader* block, const void* foundAt) {
    broken = true;
    const ULONG_PTR information[kInformation] = {static_cast<ULONG_PTR>(error), reinterpret_cast<ULONG_PTR>(foundAt),
                                                 block ? reinterpret_cast<ULONG_PTR>(block->allocatedAt) : 0,
                                                 block ? block->size : 0};
    ReleaseSRWLockExclusive(&lock);
    RaiseException(kHeapCorruption, EXCEPTION_NONCONTINUABLE, kInformation, information);
    TerminateProcess(GetCurrentProcess(), kHeapCorruption);  // a handler that went on: the heap is not to be trusted
    for (;;) {}
}

bool Holds(const unsigned char* bytes, std::size_t count, unsigned char value) {
    for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] != value) return false;
    return true;
}

bool TailWhole(THeader* header) { return Holds(Data(header) + header->size, kTail, kTailByte); }

// Every block in use with its tail, every block held back with its filling: at every call.
void CheckAll(const void* caller) {
    for (THeader* header = live; header; header = header->next) {
        if (header->magic != kLive) Report(TError::WrittenPastTheEnd, header->previous, caller);
        if (!TailWhole(header)) Report(TError::WrittenPastTheEnd, header, caller);
    }
    for (THeader* header = heldFirst; header; header = header->next) {
        const std::size_t checked = header->size < kCheckedBytes ? header->size : kCheckedBytes;
        if (header->magic != kFreed || !Holds(Data(header), checked, kFreedByte))
            Report(TError::WrittenAfterFree, header, caller);
    }
}

// The oldest held block goes back to the system, checked whole first.
void Release(const void* caller) {
    THeader* oldest = heldFirst;
    if (!Holds(Data(oldest), oldest->size, kFreedByte) || !TailWhole(oldest))
        Report(TError::WrittenAfterFree, oldest, caller);
    heldFirst = oldest->next;
    if (!heldFirst) heldLast = nullptr;
    --held;
    heldBytes -= oldest->size;
    HeapFree(GetProcessHeap(), 0, oldest);
}

}  // namespace

void* Allocate(std::size_t size, const void* caller) {
    if (size > SIZE_MAX - sizeof(THeader) - kTail) return nullptr;
    auto* header = static_cast<THeader*>(HeapAlloc(GetProcessHeap(), 0, sizeof(THeader) + size + kTail));
    if (!header) return nullptr;
    AcquireSRWLockExclusive(&lock);
    if (!broken) CheckAll(caller);
    *header = {nullptr, live, size, caller, kLive};
    std::memset(Data(header) + size, kTailByte, kTail);
    if (live) live->previous = header;
    live = header;
    ReleaseSRWLockExclusive(&lock);
    return Data(header);
}

void Free(void* block, const void* caller) noexcept {
    if (!block) return;
    THeader* header = static_cast<THeader*>(block) - 1;
    AcquireSRWLockExclusive(&lock);
    if (broken) {
        ReleaseSRWLockExclusive(&lock);
        return;  // a block whose lists can no longer be trusted stays where it is
    }
    if (header->magic == kFreed) Report(TError::FreedTwice, header, caller);
    if (header->magic != kLive) Report(TError::NoBlock, nullptr, caller);
    CheckAll(caller);
    (header->previous ? header->previous->next : live) = header->next;
    if (header->next) header->next->previous = header->previous;
    header->magic = kFreed;
    header->previous = nullptr;
    header->next = nullptr;
    std::memset(Data(header), kFreedByte, header->size);
    (heldLast ? heldLast->next : heldFirst) = header;
    heldLast = header;
    ++held;
    heldBytes += header->size;
    while (held > kHeldBack || heldBytes > kHeldBytes) Release(caller);
    ReleaseSRWLockExclusive(&lock);
}

}  // namespace checked_heap
