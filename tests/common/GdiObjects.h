#pragma once
// Live GDI objects of a process, read from its GDI handle table. Wine's GetGuiResources is a stub
// that returns 0, but Wine keeps each process's table at PEB->GdiSharedHandleTable: 0x10000
// entries of 24 bytes. An entry is live when its type is set and it is not a stock object.
// A 32-bit process on 64-bit Wine has two PEBs, and the table is named only in the 64-bit one; a
// 32-bit program reading its own finds that PEB through its 64-bit TEB, whose address Wine keeps
// in the 32-bit TEB's GdiBatchCount (offset 0xF70), as Windows' WOW64 places its 64-bit TEB.

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <vector>

namespace testing_support {

struct GdiHandleEntry {
    std::uint64_t Object;
    ULONG Owner;
    USHORT Unique;
    UCHAR Type;
    UCHAR Flags;
    std::uint64_t UserPointer;
};
static_assert(sizeof(GdiHandleEntry) == 24);

// -1 when the table cannot be read.
inline long CountGdiObjects(HANDLE process) {
    using Query = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    if (!query) return -1;
    PROCESS_BASIC_INFORMATION info{};
    ULONG length = 0;
    if (query(process, ProcessBasicInformation, &info, sizeof info, &length) != 0) return -1;
    constexpr std::size_t kTableOffset = sizeof(void*) == 8 ? 0xF8 : 0x94;
    void* table = nullptr;
    SIZE_T read = 0;
    if (!ReadProcessMemory(process,
                           static_cast<const char*>(static_cast<const void*>(info.PebBaseAddress)) + kTableOffset,
                           &table, sizeof table, &read))
        return -1;
#ifndef _WIN64
    if (!table && GetProcessId(process) == GetCurrentProcessId()) {
        ULONG gdiBatchCount = 0;  // of this thread's TEB, at fs:0
        asm("movl %%fs:0xF70, %0" : "=r"(gdiBatchCount));
        const auto teb64 = static_cast<std::uintptr_t>(gdiBatchCount);
        if (teb64) {
            const std::uint64_t peb64 = *reinterpret_cast<const std::uint64_t*>(teb64 + 0x60);
            if (peb64 && peb64 < 0x100000000ull) {
                const std::uint64_t table64 =
                    *reinterpret_cast<const std::uint64_t*>(static_cast<std::uintptr_t>(peb64) + 0xF8);
                if (table64 < 0x100000000ull) table = reinterpret_cast<void*>(static_cast<std::uintptr_t>(table64));
            }
        }
    }
#endif
    if (!table) return -1;
    std::vector<GdiHandleEntry> entries(0x10000);
    if (!ReadProcessMemory(process, table, entries.data(), entries.size() * sizeof(GdiHandleEntry), &read)) return -1;
    long live = 0;
    for (const GdiHandleEntry& entry : entries) {
        if (entry.Type != 0 && !(entry.Unique & 0x80)) ++live;
    }
    return live;
}

}  // namespace testing_support
