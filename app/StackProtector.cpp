// The stack protector's canary, and what a smashed stack or a failed fortify check does, defined
// here in place of the run-time's (libssp). Its guard is seeded through a cryptographic provider:
// CryptAcquireContext loads rsaenh, crypt32 and bcrypt at every start, to draw eight bytes. Ours
// comes from the system's own random source, RtlGenRandom, which needs no provider and is what the
// Windows C run-time's rand_s draws from: it differs in every process, and another process cannot
// guess it, as it could the C run-time's older mix of the clock, the process and thread ids.
//
// Defining these symbols keeps libssp's ssp.o out of the link; its fortified functions
// (__memcpy_chk and the rest) call our __chk_fail.
#include <windows.h>

#include <cstdint>

extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);  // RtlGenRandom, in advapi32

// The names are the run-time's own: replacing its definitions is the point.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {

// What every protected frame copies and checks on return. Not zero before it is seeded: a frame
// entered before the seeding (none of ours is) would fail its check.
std::uintptr_t __stack_chk_guard = static_cast<std::uintptr_t>(0x2F8B9C6D5A4E3F71ULL);

// A smashed stack or an overrun a fortify check caught: the process ends at once, as a fault in
// its own code ends it (vcl/Faults.h), with nothing more run on what may be an attacker's stack.
__attribute__((noreturn)) void __stack_chk_fail() { __builtin_trap(); }
__attribute__((noreturn)) void __stack_chk_fail_local() { __builtin_trap(); }
__attribute__((noreturn)) void __chk_fail() { __builtin_trap(); }

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)

namespace {

// Before any other constructor, so before any protected function of ours can return; the CRT's
// start-up code, which runs first, has no protected frames. Where the source fails (it does not
// on any Windows from Vista on), the C run-time's mix still gives every process its own.
__attribute__((constructor(101), no_stack_protector)) void SeedStackGuard() {
    std::uintptr_t seed = 0;
    if (!SystemFunction036(&seed, sizeof seed) || seed == 0) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        seed = (static_cast<std::uintptr_t>(now.dwHighDateTime) << 16) ^ now.dwLowDateTime ^ GetCurrentProcessId() ^
               (static_cast<std::uintptr_t>(GetCurrentThreadId()) << 8) ^ GetTickCount() ^
               static_cast<std::uintptr_t>(counter.QuadPart) ^ reinterpret_cast<std::uintptr_t>(&seed);
    }
    __stack_chk_guard = seed;  // NOLINT(bugprone-reserved-identifier)
}

}  // namespace
