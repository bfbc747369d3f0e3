#include "tests/fuzz/Targets.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "tests/common/MessageBoxes.h"
#include "tests/fuzz/CheckedHeap.h"
#include "tests/fuzz/Report.h"

namespace fuzz {

using e2e::TVelmora;
using e2e::WaitBudget;

namespace {

std::string ExeName(const std::wstring& exe) {
    const std::size_t slash = exe.find_last_of(L"\\/");
    return e2e::Utf8(slash == std::wstring::npos ? exe : exe.substr(slash + 1));
}

bool PressesAButton(UINT msg) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

const wchar_t* targetChannels = nullptr;

}  // namespace

void SetTargetChannels(const wchar_t* channels) { targetChannels = channels; }

void PrepareTarget() {
    SetEnvironmentVariableW(L"WINEDEBUG", targetChannels ? targetChannels : WineChannels());
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// A start that fails is a start the machine may have been too busy for (seen at loads of 34 and 39
// on 15 cores: the process ended with exit code 1 before its window showed, its start-up's error
// unshown, and this process could not read the screen either, while its X and Wine servers ran):
// it is made again, after a pause that doubles, four starts in all, over a minute or more. A
// program that cannot start fails every time, and its error box is its own answer: that is never
// started again. Whether the set-up itself is gone is not guessed here from a desktop that does
// not answer: the tool that runs the part checks its servers' processes and ends the part.
TTarget::TTarget(const std::wstring& exe) : exe_(ExeName(exe)) {
    constexpr int kStarts = 4;
    std::string why;
    for (int start = 1; start <= kStarts; ++start) {
        if (start > 1) {
            Say("%s did not start (%s); it is started again (%d of %d)", exe_.c_str(), why.c_str(), start, kStarts);
            Sleep(WaitBudget(2000u << (start - 2)));
        }
        bool again = false;
        why = Start(exe, again);
        if (why.empty()) return;
        if (!again) break;
    }
    throw TCannotJudge{exe_ + " did not start: " + why};
}

// Why the exe did not start, or nothing where it did; `again` where starting it once more may go
// otherwise.
std::string TTarget::Start(const std::wstring& exe, bool& again) {
    app_.reset();  // a process that did not start ends first
    PrepareTarget();
    app_ = std::make_unique<TVelmora>(exe);
    reports_.SetThread(app_->ThreadId());
    if (app_->Form()) {
        windows_.wnd[0] = app_->Form();
        for (int i = 0; i < 10; ++i) windows_.wnd[1 + i] = app_->Control(e2e::kDesign[i].name);
        windows_.wnd[kTaskbar] = app_->TaskbarWindow();
    }
    if (std::all_of(std::begin(windows_.wnd), std::end(windows_.wnd), [](HWND wnd) { return wnd != nullptr; })) {
        reports_.Read();
        checked_ = reports_.CurrentMark();
        reports_.Mark();
        return {};
    }
    again = true;
    if (!app_->Process()) return "it could not be started (CreateProcess failed)";
    if (HWND box = testing_support::FindMessageBox(GetProcessId(app_->Process()))) {
        again = false;
        return "it shows an error box: " + e2e::Utf8(testing_support::MessageBoxText(box));
    }
    if (const auto code = app_->WaitForExit(0)) {
        char text[64];
        std::snprintf(text, sizeof text, "its process ended with exit code 0x%lx before its window showed",
                      static_cast<unsigned long>(*code));
        return text;
    }
    if (!app_->Form()) return "no window titled Velmora with its controls showed within 20 s";
    return "its window showed without all of its ten controls";
}

// A mouse button pressed on a control is let go again at once, as the system lets it go when
// another window takes the mouse (WM_CANCELMODE). Held, it starts the control's own timer (an
// edit's scrolling while the mouse is down), whose ticks come by the clock, not by the stream: a
// death they cause depends on the moment and cannot come again on purpose. A WM_TIMER in the
// stream reaches the same code at a moment the stream chooses.
void TTarget::Send(const TMessage& m) {
    WPARAM wp = m.wpWindow >= 0 ? reinterpret_cast<WPARAM>(windows_.wnd[m.wpWindow]) : m.wp;
    LPARAM lp = m.lpWindow >= 0 ? reinterpret_cast<LPARAM>(windows_.wnd[m.lpWindow]) : m.lp;
    const auto payload = std::make_unique<TPayload>(m, windows_, wp, lp);
    HWND target = windows_.wnd[m.target];
    DWORD_PTR result = 0;
    if (m.post) {
        PostMessageW(target, m.msg, wp, lp);
    } else if (!SendMessageTimeoutW(target, m.msg, wp, lp, SMTO_ABORTIFHUNG, WaitBudget(2000), &result) &&
               GetLastError() == ERROR_TIMEOUT && unanswered_ < 0) {
        unanswered_ = m.target;
    }
    if (!PressesAButton(m.msg)) return;
    if (m.post)
        PostMessageW(target, WM_CANCELMODE, 0, 0);
    else
        SendMessageTimeoutW(target, WM_CANCELMODE, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(2000), &result);
}

// A fault in a message sent from another process can be caught and passed over by the system; one
// in a message the program's own loop dispatches ends it. So a posted message goes first, and is
// given time to be handled.
std::optional<TEnd> TTarget::Death() {
    PostMessageW(windows_.wnd[0], WM_NULL, 0, 0);
    WaitForInputIdle(app_->Process(), WaitBudget(2000));
    if (auto heap = HeapError()) return heap;
    if (auto ended = Ended()) return ended;
    DWORD_PTR result = 0;
    const bool answers =
        SendMessageTimeoutW(windows_.wnd[0], WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result) != 0;
    const TAnswer answer = answers ? TAnswer::Again : Answers();
    reports_.Read();
    if (answer == TAnswer::LostWindow) {
        // A window is lost as its process goes: what ended it, if it ends.
        if (app_->WaitForExit(WaitBudget(5000)))
            if (auto ended = Ended()) return ended;
        if (reports_.FirstDroppedSince(checked_)) return Placed(TKind::Fault);
        return Placed(TKind::LostWindow);
    }
    if (answer == TAnswer::No) {
        TEnd hang = Placed(TKind::Hang);
        hang.place = WhereThreadIs(app_->Thread(), reports_).value_or(TPlace{});
        hang.control = unanswered_;
        return hang;
    }
    if (HWND box = testing_support::FindMessageBoxOfThread(app_->ProcessId(), app_->ThreadId())) {
        TEnd shown = Placed(TKind::ErrorBox);
        shown.text = e2e::Utf8(testing_support::MessageBoxText(box));
        return shown;
    }
    // Wine drops an exception that leaves a window procedure; the program would run on broken.
    if (reports_.FirstDroppedSince(checked_)) return Placed(TKind::Fault);
    checked_ = reports_.CurrentMark();
    reports_.Mark();
    unanswered_ = -1;
    return std::nullopt;
}

// What the checked heap found comes before what it leads to (a handler unwound with a broken heap,
// a fault in what was freed): it is the death. The process may live on, as the exception is dropped
// where it leaves a window procedure, or end with it.
std::optional<TEnd> TTarget::HeapError() {
    reports_.Read();
    const auto raised = reports_.FirstRaisedSince(checked_, checked_heap::kHeapCorruption);
    if (!raised || raised->information.size() < checked_heap::kInformation) return std::nullopt;
    TEnd heap = Placed(TKind::Heap);
    heap.code = static_cast<DWORD>(raised->information[0]);
    const TPlace found = reports_.PlaceOf(raised->information[1]);
    heap.place = raised->information[2] ? reports_.PlaceOf(raised->information[2]) : found;
    heap.text = HeapErrorText(heap.code, raised->information[3], heap.place, found);
    heap.dropped = raised->dropped;
    if (const auto code = app_->WaitForExit(0)) heap.exit = *code;
    return heap;
}

// The process has ended: with the exception behind it, if its thread raised one since the last
// check (its own fault policy ends it with the fault's code; abort() with 3).
std::optional<TEnd> TTarget::Ended() {
    const auto code = app_->WaitForExit(0);
    if (!code) return std::nullopt;
    reports_.Read();
    if (reports_.LastRaisedSince(checked_)) {
        TEnd fault = Placed(TKind::Fault);
        fault.exit = *code;
        return fault;
    }
    TEnd exit = Placed(TKind::Exit);
    exit.code = *code;
    return exit;
}

// A death of the kind, with the exception that Wine dropped (or, for an exit, the last one raised)
// since the last check, and where.
TEnd TTarget::Placed(TKind kind) const {
    TEnd end;
    end.kind = kind;
    end.exe = reports_.Exe().empty() ? exe_ : reports_.Exe();
    if (kind != TKind::Fault) return end;
    auto raised = reports_.FirstDroppedSince(checked_);
    if (!raised) raised = reports_.LastRaisedSince(checked_);
    if (!raised) return end;
    end.code = raised->code;
    end.place = reports_.PlaceOf(raised->address);
    // A call through a freed or wild pointer faults in no module: the code that went wrong is the
    // caller, the first frame the unwinder found in a module.
    for (std::size_t i = 0; i < raised->unwound.size() && end.place.module.empty(); ++i) {
        const TPlace caller = reports_.PlaceOf(raised->unwound[i]);
        if (!caller.module.empty()) end.place = {caller.module, caller.offset, raised->address, true};
    }
    end.dropped = raised->dropped;
    return end;
}

std::wstring TTarget::Press() const {
    DWORD_PTR result = 0;
    for (int field : {7, 8}) {
        SendMessageTimeoutW(windows_.wnd[field], WM_SETTEXT, 0,
                            reinterpret_cast<LPARAM>(field == 7 ? L"张三" : L"李四"), SMTO_ABORTIFHUNG,
                            WaitBudget(5000), &result);
    }
    SendMessageTimeoutW(windows_.wnd[9], BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result);
    return e2e::WindowText(windows_.wnd[5]);
}

// The system calls a thread hung once it has taken no message for five seconds, which a busy
// machine can make of a live one; and one that starves every program (a load of four times its
// cores, seen here) can hold one off for longer than half a minute. A hang is a target that half
// a minute more does not bring back while the machine keeps up: while the desktop's window (Wine's
// explorer, served by the same Wine server) is slow to answer too, it is given half a minute more,
// up to ten minutes in all. A set-up that is gone is the running tool's to see, by its servers'
// processes: it ends the part.
TTarget::TAnswer TTarget::Answers() const {
    for (int round = 0; round < 20; ++round) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(windows_.wnd[0], WM_NULL, 0, 0, SMTO_NORMAL, WaitBudget(30000), &result))
            return TAnswer::Again;
        if (!IsWindow(windows_.wnd[0])) return TAnswer::LostWindow;
        const ULONGLONG asked = GetTickCount64();
        const bool keepsUp =
            SendMessageTimeoutW(GetDesktopWindow(), WM_NULL, 0, 0, SMTO_NORMAL, WaitBudget(1000), &result) != 0 &&
            GetTickCount64() - asked < WaitBudget(1000);
        if (keepsUp) break;
    }
    return TAnswer::No;
}

}  // namespace fuzz
