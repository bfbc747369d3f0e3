/*
 * Puts the end of a fuzzed process into words, keys and a one-line record, and reads the evidence
 * for it from Wine's debug output. TTargetReports starts at the size the output file had when it
 * was constructed; Read cuts the new bytes into lines, and Take turns those of one thread into
 * raised exceptions and loaded modules. PlaceOf then maps an address to a module and an offset, so
 * it knows only the modules read so far. Describe, Signature and Own work from a finished TEnd,
 * which Serialize and Deserialize carry through text.
 */
#include "tests/fuzz/Death.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "tests/common/WinePath.h"
#include "tests/fuzz/CheckedHeap.h"
#include "tests/fuzz/Stream.h"

namespace fuzz {
namespace {

// GCC's C++ exceptions (a throw, an unwind, a forced unwind) and Microsoft's.
bool IsCppException(DWORD code) {
    return code == 0x20474343 || code == 0x21474343 || code == 0x22474343 || code == 0xE06D7363;
}

// What abort() exits with: msvcrt's, which the run-time's terminate handler calls.
constexpr DWORD kAbortExitCode = 3;

// The default still tells a C++ throw from a code with no name here; FaultText prints the number
// beside the name, so a plain "exception" loses nothing.
const char* CodeName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "access violation";
    case EXCEPTION_IN_PAGE_ERROR:
        return "in-page error";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "integer division by zero";
    case EXCEPTION_INT_OVERFLOW:
        return "integer overflow";
    case EXCEPTION_STACK_OVERFLOW:
        return "stack overflow";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return "misaligned data";
    case EXCEPTION_BREAKPOINT:
        return "breakpoint";
    case 0xC0000374:
        return "heap corruption";
    case 0xC0000409:
        return "stack buffer overrun";
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
        return "noncontinuable exception";
    default:
        return IsCppException(code) ? "C++ exception" : "exception";
    }
}

// The longest result is "0x", sixteen digits and the terminator, 19 bytes, so 24 are enough.
// Deserialize relies on the "0x" to read the number back as hexadecimal.
std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Changes ASCII letters only and needs no locale: the bytes of a multi-byte UTF-8 character lie
// outside A to Z and pass through whole.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string PlaceText(const TPlace& place) {
    if (place.module.empty()) return Hex(place.address) + " (in no module it had loaded)";
    // Here the address and the module belong to different places: the address is where execution
    // went, the module and offset are the caller's. It reads, for example, "0x10 (in no module),
    // called from velmora.exe+0x1234".
    if (place.called)
        return Hex(place.address) + " (in no module), called from " + place.module + "+" + Hex(place.offset);
    return place.module + "+" + Hex(place.offset);
}

std::string FaultText(const TEnd& end) {
    return std::string(CodeName(end.code)) + " (" + Hex(end.code) + ") at " + PlaceText(end.place);
}

}  // namespace

// Gives the sentence a person reads. It holds details that vary between runs, such as raw
// addresses, so ends are to be compared by Signature instead.
std::string Describe(const TEnd& end) {
    switch (end.kind) {
    case TKind::Fault:
        // Tested before the exit code, so a dropped exception is told as one even when the process
        // has also ended with a code.
        if (end.dropped) return "had an exception dropped by Wine: " + FaultText(end);
        // Velmora's fault policy ends it with the fault's own code, as Wine does a program that has
        // no handler when no debugger is set: the line says so, not which of them it was.
        if (end.exit && *end.exit == end.code)
            return "ended with exit code " + Hex(*end.exit) + ", the fault's own, after " + FaultText(end);
        if (end.exit) return "ended with exit code " + Hex(*end.exit) + " after " + FaultText(end);
        return "raised " + FaultText(end);
    case TKind::Exit:
        return "ended with exit code " + Hex(end.code) + (end.code == kAbortExitCode ? " (the run-time's abort)" : "");
    case TKind::LostWindow:
        return "lost its window";
    case TKind::Hang: {
        std::string text = "stopped answering, its thread at ";
        // An address of 0 stands for a thread whose position was not obtained.
        text += end.place.address ? PlaceText(end.place) : std::string("a place that could not be read");
        // The range is checked before the name is looked up, because Deserialize accepts whatever
        // integer the record holds; a negative value means no control.
        if (end.control >= 0 && end.control < kTargets)
            text += std::string(", a message to ") + kTargetNames[end.control] + " unanswered";
        return text;
    }
    case TKind::ErrorBox:
        return "shows an error box: " + end.text;
    case TKind::Heap:
        return "had its heap found corrupt: " + end.text;
    }
    return "died";
}

// Takes the error as the plain number that came with the exception. An error of 24 bytes and value
// 1 reads "a write past the end of a 24-byte block allocated at ...". The default serves NoBlock
// and unknown numbers, and leaves the block out, since NoBlock is raised with no block, size 0 and
// no allocating call.
std::string HeapErrorText(DWORD error, std::uint64_t size, const TPlace& allocated, const TPlace& found) {
    const std::string block = std::to_string(size) + "-byte block allocated at " + PlaceText(allocated);
    std::string text;
    switch (static_cast<checked_heap::TError>(error)) {
    case checked_heap::TError::WrittenPastTheEnd:
        text = "a write past the end of a " + block;
        break;
    case checked_heap::TError::FreedTwice:
        text = "a " + block + " freed twice";
        break;
    case checked_heap::TError::WrittenAfterFree:
        text = "a write to a " + block + " after it was freed";
        break;
    default:
        text = "a free of memory that is no block of the heap";
        break;
    }
    return text + ", found by the heap call at " + PlaceText(found);
}

// Makes the key under which two ends count as the same. It leaves out the raw address, the exit
// code after a fault and whether Wine dropped the exception, so the same fault keeps one key
// however the process went down afterwards.
std::string Signature(const TEnd& end) {
    switch (end.kind) {
    case TKind::Fault:
        // C++ exceptions are told apart by code alone: two throws from different places in the
        // program share one signature.
        if (IsCppException(end.code)) return "fault:" + Hex(end.code);
        // Without a module there is no offset that would stay the same between runs, so such
        // faults with the same code fall together.
        if (end.place.module.empty()) return "fault:" + Hex(end.code) + ":nowhere";
        return "fault:" + Hex(end.code) + ":" + (end.place.called ? "called-from:" : "") + Lower(end.place.module) +
               "+" + Hex(end.place.offset);
    case TKind::Exit:
        return "exit:" + Hex(end.code);
    case TKind::LostWindow:
        return "lost-window";
    case TKind::Hang:
        // Where a spinning thread is sampled is wherever its loop happens to be (gdi32 one time,
        // kernelbase the next): the same hang is one in the same control.
        return "hang:" + std::to_string(end.control);
    case TKind::ErrorBox:
        return "error-box:" + end.text;
    case TKind::Heap:
        return "heap:" + Hex(end.code) + ":" +
               (end.place.module.empty() ? std::string("nowhere")
                                         : Lower(end.place.module) + "+" + Hex(end.place.offset));
    }
    return "?";
}

// Says why an end is held to be the program's own doing, or nullopt where the evidence does not
// show it. A fault or a hang qualifies by the module it is in; an error box and a corrupt heap
// qualify wherever they were seen.
std::optional<std::string> Own(const TEnd& end) {
    // The exe must be known, or an empty module name would equal an empty exe name and a fault in
    // no module would count as the program's own. Case is ignored because Take keeps the exe's
    // spelling but lowers the other modules'.
    const bool inImage = !end.exe.empty() && Lower(end.place.module) == Lower(end.exe);
    switch (end.kind) {
    case TKind::Fault:
        if (IsCppException(end.code)) return std::string("a C++ exception, which only the program's own code throws");
        // Has to come before the plain test below, which is also true here: the module is the
        // caller's, and the fault itself lies outside it.
        if (inImage && end.place.called) return "a call from its own code (" + end.exe + ") to an address in no module";
        if (inImage) return "a fault in its own code (" + end.exe + ")";
        return std::nullopt;
    case TKind::Exit:
        if (end.code == kAbortExitCode) return std::string("the run-time's abort, which only its own code calls");
        return std::nullopt;
    case TKind::Hang:
        if (inImage) return "a hang in its own code (" + end.exe + ")";
        return std::nullopt;
    case TKind::ErrorBox:
        return std::string("an error box of its own");
    case TKind::Heap:
        return std::string("a corrupted heap in its own process");
    case TKind::LostWindow:
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// TKind's values as a serialised end names them.
const char* const kKindNames[] = {"fault", "exit", "lost-window", "hang", "error-box", "heap"};

}  // namespace

// kind code module offset address dropped exit control exe text: a field a word, "-" for none,
// the text last (it may hold spaces). `dropped` is 1 or 0, followed by "c" where the place is the
// caller of an address in no module.
std::string Serialize(const TEnd& end) {
    // Deserialize splits at white space, so a space inside a field would shift all those after it.
    // "my app.exe" is written "my_app.exe" and stays so when read back; module and exe are changed
    // alike, so Own still finds them equal.
    auto word = [](const std::string& text) {
        if (text.empty()) return std::string("-");
        std::string out = text;
        for (char& c : out)
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = '_';
        return out;
    };
    // The text may keep its spaces because it comes last, but a line break would cut the record in
    // two.
    std::string text = end.text;
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    // The kind indexes kKindNames, whose order must stay that of TKind. An access violation with
    // no exit code and no control becomes "fault 0xc0000005 velmora.exe 0x1234 0x401234 0 - -1
    // velmora.exe ", ending in a space because its text is empty.
    std::ostringstream line;
    line << kKindNames[static_cast<int>(end.kind)] << ' ' << Hex(end.code) << ' ' << word(end.place.module) << ' '
         << Hex(end.place.offset) << ' ' << Hex(end.place.address) << ' ' << (end.dropped ? 1 : 0)
         << (end.place.called ? "c" : "") << ' ' << (end.exit ? Hex(*end.exit) : std::string("-")) << ' ' << end.control
         << ' ' << word(end.exe) << ' ' << text;
    return line.str();
}

// Fails on fewer than nine fields, a control that is no integer or an unknown kind. The text may
// be missing.
std::optional<TEnd> Deserialize(const std::string& line) {
    std::istringstream fields(line);
    std::string kind, code, module, offset, address, dropped, exit, exe;
    int control = -1;
    if (!(fields >> kind >> code >> module >> offset >> address >> dropped >> exit >> control >> exe))
        return std::nullopt;
    TEnd end;
    const auto* const found =
        std::find_if(std::begin(kKindNames), std::end(kKindNames), [&](const char* k) { return kind == k; });
    if (found == std::end(kKindNames)) return std::nullopt;
    end.kind = static_cast<TKind>(found - std::begin(kKindNames));
    // Base 0 follows the "0x" that Hex writes. A word that is no number gives 0 and does not make
    // the record fail.
    auto number = [](const std::string& text) { return std::strtoull(text.c_str(), nullptr, 0); };
    end.code = static_cast<DWORD>(number(code));
    end.place = {module == "-" ? std::string() : module, number(offset), number(address),
                 dropped.find('c') != std::string::npos};
    // The field holds two flags: "1c" is dropped and called, "0c" only called, "1" only dropped.
    end.dropped = dropped.rfind('1', 0) == 0;
    if (exit != "-") end.exit = static_cast<DWORD>(number(exit));
    end.control = control;
    end.exe = exe == "-" ? std::string() : exe;
    // The last extraction stops before the separating space, so exactly one leading space is
    // removed; further ones belong to the text.
    std::getline(fields, end.text);
    if (!end.text.empty() && end.text[0] == ' ') end.text.erase(0, 1);
    return end;
}

// Each channel feeds a branch of Take: seh the exceptions, their information and the dropped ones,
// unwind the frames, loaddll the modules. "-all" comes first because the later entries switch
// channels back on.
const wchar_t* WineChannels() { return L"-all,err+seh,trace+seh,trace+unwind,trace+loaddll"; }

namespace {

// The image's size from its file's PE header: SizeOfImage sits at the same offset in both kinds.
std::uint64_t ImageSize(const std::wstring& path) {
    // Failures are remembered too: a file that could not be read keeps size 0, and PlaceOf then
    // finds no address inside that module.
    static std::map<std::wstring, std::uint64_t> sizes;
    if (const auto known = sizes.find(path); known != sizes.end()) return known->second;
    std::uint64_t size = 0;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        unsigned char header[4096] = {};
        DWORD got = 0;
        if (ReadFile(file, header, sizeof header, &got, nullptr) && got >= 64) {
            LONG at = 0;
            std::memcpy(&at, header + 0x3C, sizeof at);
            // The offset comes from the file, so it is checked before use. After the signature and
            // file header (4 + 20 = 24 bytes) SizeOfImage lies 56 bytes into the optional header
            // and is 4 long, hence 24 + 60. Headers beyond the 4096 bytes read leave the size 0.
            if (at > 0 && static_cast<DWORD>(at) + 24 + 60 <= got && std::memcmp(header + at, "PE\0\0", 4) == 0) {
                DWORD image = 0;
                std::memcpy(&image, header + at + 24 + 56, sizeof image);
                size = image;
            }
        }
        CloseHandle(file);
    }
    sizes[path] = size;
    return size;
}

// A path as Wine's debug channels print it: L"C:\\windows\\...", a backslash doubled, and each
// UTF-16 unit outside printable ASCII as a backslash and four hex digits (\5f52 for 归).
std::wstring UnescapedPath(const std::string& quoted) {
    std::wstring path;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != '\\' || i + 1 >= quoted.size()) {
            path += static_cast<wchar_t>(static_cast<unsigned char>(quoted[i]));
            continue;
        }
        // Tried before the two-character escapes. In a doubled backslash the next character is a
        // backslash, no hex digit, so the pair falls through to the code below.
        if (i + 4 < quoted.size() && std::all_of(quoted.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                 quoted.begin() + static_cast<std::ptrdiff_t>(i) + 5, [](char c) {
                                                     return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                                                 })) {
            // The loop's own step passes the backslash and this one the four digits. A character
            // outside the basic plane comes as two such units and is appended as a surrogate pair.
            path += static_cast<wchar_t>(std::strtoul(quoted.substr(i + 1, 4).c_str(), nullptr, 16));
            i += 4;
            continue;
        }
        // Moves past the second character as well, so the second backslash of a pair never starts
        // an escape: a doubled backslash followed by "cafe" stays a backslash and four letters.
        const char next = quoted[++i];
        path += static_cast<wchar_t>(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next);
    }
    return path;
}

std::string FileName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // A UTF-16 unit takes at most three bytes in UTF-8, which sets the buffer's size.
    char utf8[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
    return utf8;
}

// A missing key and a value of zero both return 0; only found tells them apart. The number ends at
// the first character that is no hex digit, so the rest of the line does no harm.
std::uint64_t HexAfter(const std::string& line, const char* key, bool& found) {
    const std::size_t at = line.find(key);
    found = at != std::string::npos;
    return found ? std::strtoull(line.c_str() + at + std::strlen(key), nullptr, 16) : 0;
}

}  // namespace

TTargetReports::TTargetReports() : file_(testing_support::PathFromEnvironment(L"VELMORA_WINE_OUTPUT")) {
    // Whatever this process still has buffered goes out before the size is taken, so if it shares
    // the output file it lands before the starting offset.
    std::fflush(stdout);
    std::fflush(stderr);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!file_.empty() && GetFileAttributesExW(file_.c_str(), GetFileExInfoStandard, &data))
        offset_ = static_cast<LONGLONG>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

TTargetReports::~TTargetReports() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

// Takes in what was written since the last call and may be called again and again. While the file
// cannot be opened it does nothing, and the next call tries again.
void TTargetReports::Read() {
    if (file_.empty()) return;
    if (handle_ == INVALID_HANDLE_VALUE) {
        // Sharing for writing is needed because the file is still being written while it is read
        // here.
        handle_ = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) return;
        LARGE_INTEGER from{};
        from.QuadPart = offset_;
        if (!SetFilePointerEx(handle_, from, nullptr, FILE_BEGIN)) return;
    }
    // Read on from where the last read ended, the handle's own position.
    char chunk[65536];
    // At the present end of the file ReadFile succeeds with 0 bytes, which ends the loop without
    // an error.
    for (DWORD got = 0; ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) && got;) {
        offset_ += got;
        partial_.append(chunk, got);
    }
    std::size_t at = 0;
    for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n', at)) {
        Take(partial_.substr(at, end - at));
        at = end + 1;
    }
    // An unfinished last line stays in partial_ until a later Read brings its end, so Take sees
    // whole lines only.
    partial_.erase(0, at);
}

// "TID:trace:seh:dispatch_exception code=C flags=F addr=A ip=I", then " info[N]=V" lines;
// "TID:err:seh:...ignoring exception"; "TID:trace:loaddll:... Loaded L"PATH" at BASE: builtin".
void TTargetReports::Take(const std::string& line) {
    // Thread 0x24 gives "0024:". The colon makes the comparison exact, so a longer number that
    // begins alike does not match.
    char own[16];
    std::snprintf(own, sizeof own, "%04lx:", static_cast<unsigned long>(thread_));
    // While thread_ is 0 all lines are discarded, and Read does not go back for them: the thread
    // must be set before the lines that matter are read.
    if (!thread_ || line.rfind(own, 0) != 0) return;
    if (line.find(":seh:dispatch_exception") != std::string::npos) {
        bool found = false;
        const auto code = HexAfter(line, " code=", found);
        if (found) {
            bool at = false;
            // A line with "code=" opens a new record, stamped with the current mark for the
            // queries below. The address's own flag is not looked at; a missing one is stored as
            // 0.
            raised_.push_back({static_cast<DWORD>(code), HexAfter(line, " addr=", at), {}, false, mark_, {}});
            return;
        }
        const std::size_t info = line.find(" info[");
        if (info != std::string::npos && !raised_.empty()) {
            bool value = false;
            // Information lines carry no exception of their own and belong to the newest record,
            // so they must be taken in the order printed. Searching from "info[" on keeps an
            // earlier "]=" from being matched.
            raised_.back().information.push_back(HexAfter(line.substr(info), "]=", value));
        }
        return;
    }
    // "TID:trace:unwind:RtlVirtualUnwind type 1 rip R rsp S" (Wine 10: "RtlVirtualUnwind2 type 1 base B
    // rip R ..."): a frame the exception was unwound through.
    if (const std::size_t rip = line.find(":unwind:RtlVirtualUnwind"); rip != std::string::npos) {
        bool found = false;
        const auto address = HexAfter(line.substr(rip), " rip ", found);
        // The first sixteen frames are kept and later ones ignored, which bounds the record
        // however deep the unwinding goes.
        constexpr std::size_t kFrames = 16;
        if (found && !raised_.empty() && raised_.back().unwound.size() < kFrames)
            raised_.back().unwound.push_back(address);
        return;
    }
    if (line.find(":seh:") != std::string::npos && line.find("ignoring exception") != std::string::npos) {
        // The message does not name the exception, so the newest one is marked. With none
        // recorded, an entry with code 0 is made, so that FirstDroppedSince still reports the
        // loss.
        if (!raised_.empty())
            raised_.back().dropped = true;
        else
            raised_.push_back({0, 0, {}, true, mark_, {}});
        return;
    }
    const std::size_t loaded = line.find(":loaddll:");
    const std::size_t quote = line.find("L\"");
    const std::size_t at = line.find("\" at ");
    if (loaded != std::string::npos && quote != std::string::npos && at != std::string::npos && at > quote) {
        const std::wstring path = UnescapedPath(line.substr(quote + 2, at - quote - 2));
        // The five characters skipped are the closing quote and " at "; the number after them is
        // hexadecimal and ends at the colon.
        const std::uint64_t base = std::strtoull(line.c_str() + at + 5, nullptr, 16);
        // The exe by its own name; a system library in lower case, however the importer spelled it.
        modules_.push_back({modules_.empty() ? FileName(path) : Lower(FileName(path)), base, ImageSize(path)});
    }
}

// The mark compared is the one in force when the exception was raised, not when it was dropped:
// one raised before the mark and dropped after it is not returned.
std::optional<TTargetReports::TRaised> TTargetReports::FirstDroppedSince(std::size_t mark) const {
    for (const TRaised& raised : raised_)
        if (raised.mark >= mark && raised.dropped) return raised;
    return std::nullopt;
}

std::optional<TTargetReports::TRaised> TTargetReports::FirstRaisedSince(std::size_t mark, DWORD code) const {
    for (const TRaised& raised : raised_)
        if (raised.mark >= mark && raised.code == code) return raised;
    return std::nullopt;
}

// The newest record alone decides, whatever its code: if it is older than the mark, there is no
// answer.
std::optional<TTargetReports::TRaised> TTargetReports::LastRaisedSince(std::size_t mark) const {
    if (raised_.empty() || raised_.back().mark < mark) return std::nullopt;
    return raised_.back();
}

// Comparing the difference with the size avoids a sum that could overflow. With base 0x400000 and
// size 0x5000, address 0x401234 gives offset 0x1234, and 0x405000 is already outside. Where ranges
// overlap, the module reported first wins.
TPlace TTargetReports::PlaceOf(std::uint64_t address) const {
    for (const TModule& module : modules_)
        if (address >= module.base && address - module.base < module.size)
            return {module.name, address - module.base, address};
    // ntdll is in place before anything is reported; a 64-bit process has it where this one does.
    if (!modules_.empty() && modules_.front().base >= 0x100000000ull) {
        static const auto* ntdll = reinterpret_cast<const BYTE*>(GetModuleHandleW(L"ntdll.dll"));
        static const std::uint64_t size = [] {
            const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(ntdll);
            return static_cast<std::uint64_t>(
                reinterpret_cast<const IMAGE_NT_HEADERS*>(ntdll + dos->e_lfanew)->OptionalHeader.SizeOfImage);
        }();
        const auto base = reinterpret_cast<std::uint64_t>(ntdll);
        if (address >= base && address - base < size) return {"ntdll.dll", address - base, address};
    }
    return {{}, 0, address};
}

// Rests on the exe being the first module reported for the thread, as Take does when it keeps that
// name's case. Empty until a module has been read.
std::string TTargetReports::Exe() const { return modules_.empty() ? std::string() : modules_.front().name; }

namespace {

// The instruction pointer of a stopped thread. A 64-bit fuzzer reads a 32-bit target's (the shipped
// exe) as WOW64 does; a 32-bit one reads only its own kind.
std::uint64_t InstructionPointer(HANDLE thread) {
#ifdef _WIN64
    BOOL wow64 = FALSE;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetProcessIdOfThread(thread))) {
        IsWow64Process(process, &wow64);
        CloseHandle(process);
    }
    // The native context of a WOW64 thread describes its 64-bit side, so the program's own
    // position has to be asked for separately. If the process could not be opened, wow64 stays
    // FALSE and the native context is read.
    if (wow64) {
        WOW64_CONTEXT context{};
        context.ContextFlags = WOW64_CONTEXT_CONTROL;
        return Wow64GetThreadContext(thread, &context) ? context.Eip : 0;
    }
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    return GetThreadContext(thread, &context) ? context.Rip : 0;
#else
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    return GetThreadContext(thread, &context) ? context.Eip : 0;
#endif
}

}  // namespace

// Nullopt means that the thread could not be suspended or its context not read; a thread found
// outside all known modules still gives a place, with its address and no module name.
std::optional<TPlace> WhereThreadIs(HANDLE thread, const TTargetReports& reports) {
    if (SuspendThread(thread) == static_cast<DWORD>(-1)) return std::nullopt;
    const std::uint64_t ip = InstructionPointer(thread);
    // Resumed before the result is looked at, so a failed read does not leave the thread
    // suspended. The look-up needs the address only and can wait until the thread runs again.
    ResumeThread(thread);
    if (!ip) return std::nullopt;
    return reports.PlaceOf(ip);
}

}  // namespace fuzz
