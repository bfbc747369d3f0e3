#pragma once
// What a death was and where, as Windows' error reporting files a crash: the exception's code and
// the module and offset it was raised at, found in Wine's reports of the target's own thread; for
// a hang, where its thread was; for an error box, its text. Two deaths are the same when their
// signatures are; a death in the target's own code is its own, whatever another program does.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

enum class TKind { Fault, Exit, LostWindow, Hang, ErrorBox, Heap };

// An address in a module: the module's file name (no folder), or none when no module the process
// had loaded holds it. A fault at an address in no module (a call through a freed or wild pointer)
// is placed where it was called from: the first return address that lies in a module, with
// `called` set and `address` the wild one.
struct TPlace {
    std::string module;
    std::uint64_t offset = 0;
    std::uint64_t address = 0;
    bool called = false;
};

struct TEnd {
    TKind kind = TKind::Exit;
    DWORD code = 0;             // Fault: the exception's code; Exit: the exit code; Heap: the checked heap's error
    TPlace place;               // Fault: where it was raised; Hang: where the thread was; Heap: where the block
                                // was allocated (where the error was found, for a block that is none)
    bool dropped = false;       // Fault: Wine dropped it where it left a window procedure
    std::optional<DWORD> exit;  // Fault: the process ended, with this code
    int control = -1;           // Hang: the window whose sent message went unanswered
    std::string text;           // ErrorBox: "title: text"; Heap: what the checked heap found, for a person
    std::string exe;            // the target's own image, to tell its own code from the system's
};

// What a person reads: "had an exception dropped by Wine: access violation (0xc0000005) at
// user32.dll+0x2d8f6", "ended with exit code 0xc0000005, the fault's own, after ...".
std::string Describe(const TEnd& end);
// The same death is the same signature: the kind, and for a fault its code, module and offset (a C++
// exception by its code alone; a fault in no module by the place it was called from, or by its code
// alone where that is not known); for a hang the control whose message it left unanswered; for an
// exit its code; for an error box its text; for a corrupted heap what Wine's check found. A
// signature never holds an address outside a module: the heap's layout differs between processes.
std::string Signature(const TEnd& end);
// Why the death is the target's own, not the system's, or nothing: a fault in its own image or
// called from it, a C++ exception (only the program's code throws one), the run-time's abort, a hang
// in its own code, an error box of its own, a corrupted heap in its process.
std::optional<std::string> Own(const TEnd& end);
// What the checked heap found (its error, the block's size and where it was allocated, where the
// heap call that found it was made), as a person reads it.
std::string HeapErrorText(DWORD error, std::uint64_t size, const TPlace& allocated, const TPlace& found);

// The end as one line of text, and back (the results of a part, a death's file).
std::string Serialize(const TEnd& end);
std::optional<TEnd> Deserialize(const std::string& line);

// Wine's reports of one target, read from the file all output goes to as they are written: what
// its thread raised, what Wine dropped, and the modules it loaded (WINEDEBUG as WineChannels gives).
class TTargetReports {
public:
    // From the end of what the file holds now, for the process to be started next.
    TTargetReports();
    ~TTargetReports();
    TTargetReports(const TTargetReports&) = delete;
    TTargetReports& operator=(const TTargetReports&) = delete;
    void SetThread(DWORD thread) { thread_ = thread; }
    // Reads what has come since; call before each question below.
    void Read();

    struct TRaised {
        DWORD code = 0;
        std::uint64_t address = 0;
        std::vector<std::uint64_t> information;
        bool dropped = false;
        std::size_t mark = 0;  // which Mark() it came after
        // The return addresses Wine's unwinder walked through, innermost first (x86-64 only: the
        // 32-bit Wine walks frames it does not report).
        std::vector<std::uint64_t> unwound;
    };

    // A point between checks: what comes later is newer than it.
    void Mark() { ++mark_; }
    std::size_t CurrentMark() const { return mark_; }
    // The first exception Wine dropped since the mark, or the last one raised since the mark.
    std::optional<TRaised> FirstDroppedSince(std::size_t mark) const;
    std::optional<TRaised> LastRaisedSince(std::size_t mark) const;
    // The first exception of this code raised since the mark.
    std::optional<TRaised> FirstRaisedSince(std::size_t mark, DWORD code) const;
    // The module holding the address, by what the process reported it loaded (and ntdll, which
    // every process has at the same place).
    TPlace PlaceOf(std::uint64_t address) const;
    // The module that was loaded first: the process's own exe.
    std::string Exe() const;

private:
    struct TModule {
        std::string name;
        std::uint64_t base, size;
    };
    void Take(const std::string& line);

    std::wstring file_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;  // kept open: a check reads it every few messages
    LONGLONG offset_ = 0;
    std::string partial_;
    DWORD thread_ = 0;
    std::size_t mark_ = 0;
    std::vector<TRaised> raised_;
    std::vector<TModule> modules_;
};

// The channels the targets run with: every exception raised and the frames it was unwound through,
// every one dropped, every module loaded.
const wchar_t* WineChannels();

// Where the thread of a live process is, as a place: the thread is stopped for the moment it takes.
std::optional<TPlace> WhereThreadIs(HANDLE thread, const TTargetReports& reports);

}  // namespace fuzz
