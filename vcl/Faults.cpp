#include "vcl/Faults.h"

#include <windows.h>

namespace vcl {
namespace {

// The exe's image, where the program's own code is: faults elsewhere are the system's to judge.
const BYTE* imageStart = nullptr;
const BYTE* imageEnd = nullptr;

bool IsHardwareFault(DWORD code) noexcept {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
        return true;
    default:
        return false;  // a C++ exception, a breakpoint, a debugger's own: not ours to end on
    }
}

// ntdll's NtRaiseException, found at start: with FirstChance FALSE it raises an exception as one
// that nothing handled.
using TRaiseException = LONG(WINAPI*)(EXCEPTION_RECORD*, CONTEXT*, BOOLEAN);
TRaiseException raiseUnhandled = nullptr;

// Called before any frame's handler, so before a system's dispatcher can drop the exception.
LONG CALLBACK EndOnOwnFault(EXCEPTION_POINTERS* info) noexcept {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    const auto* address = static_cast<const BYTE*>(record.ExceptionAddress);
    if (!IsHardwareFault(record.ExceptionCode) || address < imageStart || address >= imageEnd)
        return EXCEPTION_CONTINUE_SEARCH;
    // What the system does with an exception nothing handles: the process's filter, error
    // reporting or the registered debugger.
    const LONG verdict = UnhandledExceptionFilter(info);
    if (verdict == EXCEPTION_CONTINUE_EXECUTION) return EXCEPTION_CONTINUE_EXECUTION;
    if (verdict == EXCEPTION_CONTINUE_SEARCH) {
        // A debugger is attached: it gets the fault as unhandled (its second chance), which ends
        // the process with the fault's code when it lets it go on.
        if (raiseUnhandled) raiseUnhandled(info->ExceptionRecord, info->ContextRecord, FALSE);
    }
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void EndOnOwnFaults() noexcept {
    if (imageStart) return;
    const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    imageStart = base;
    imageEnd = base + nt->OptionalHeader.SizeOfImage;
    raiseUnhandled = reinterpret_cast<TRaiseException>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtRaiseException")));
    AddVectoredExceptionHandler(1, &EndOnOwnFault);
}

}  // namespace vcl
