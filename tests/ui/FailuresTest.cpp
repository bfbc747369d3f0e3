// What the window does when the system refuses it something: memory while the form is built,
// during a press and during a dpi change, and the form's window itself. Each failure is reported
// in the standard box, and either the program ends with a non-zero exit code (at start) or goes on
// with the window as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/GdiObjects.h"
#include "tests/common/MessageBoxes.h"
#include "tests/ui/MainWindow.h"
#include "ui/Unit1.h"

// C++'s replaceable allocation functions are this test program's seam for running out of memory:
// armed with N, the Nth allocation from then on throws std::bad_alloc, as it would with memory
// spent; the rest succeed. The nothrow form, which the library asks for where it can do without
// (stable_sort's buffer), never fails here: its failure is no failure of the program's.
namespace {
constexpr long kDisarmed = -1, kFailed = -2;
std::atomic<long> allocationsBeforeFailure{kDisarmed};
}  // namespace

void* operator new(std::size_t size) {
    long left = allocationsBeforeFailure.load();
    while (left >= 0 && !allocationsBeforeFailure.compare_exchange_weak(left, left == 0 ? kFailed : left - 1)) {}
    if (left == 0) throw std::bad_alloc();
    if (void* memory = HeapAlloc(GetProcessHeap(), 0, size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
}
void operator delete(void* memory) noexcept { HeapFree(GetProcessHeap(), 0, memory); }
void operator delete(void* memory, std::size_t) noexcept { HeapFree(GetProcessHeap(), 0, memory); }

namespace {

using namespace ui_tests;

void FailAllocation(long n) { allocationsBeforeFailure = n; }
bool AllocationFailed() { return allocationsBeforeFailure.load() == kFailed; }
void Disarm() { allocationsBeforeFailure = kDisarmed; }

// Watches, from a thread of its own, for message boxes of this process: records each one's text
// and presses its OK, as the person in front of it would. A box is recorded before it goes, so by
// the time the call that showed it returns, Boxes() has it. `afterEach`, if given, is called on the
// watcher's thread with the number of boxes so far, once the last of them is gone.
class TBoxWatcher {
public:
    explicit TBoxWatcher(std::function<void(std::size_t)> afterEach = {})
        : afterEach_(std::move(afterEach)), thread_(CreateThread(nullptr, 0, &TBoxWatcher::Watch, this, 0, nullptr)) {}
    ~TBoxWatcher() {
        stop_ = true;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    TBoxWatcher(const TBoxWatcher&) = delete;
    TBoxWatcher& operator=(const TBoxWatcher&) = delete;

    // The texts of the boxes seen so far, each as "title: message".
    std::vector<std::wstring> Boxes() {
        EnterCriticalSection(&lock_);
        std::vector<std::wstring> boxes = boxes_;
        LeaveCriticalSection(&lock_);
        return boxes;
    }

private:
    static DWORD WINAPI Watch(void* self) {
        auto& watcher = *static_cast<TBoxWatcher*>(self);
        while (!watcher.stop_) {
            if (HWND box = testing_support::FindMessageBox(GetCurrentProcessId())) {
                for (int i = 0; i < 6000 && IsWindow(box) && !testing_support::ShowsItsTexts(box); ++i) Sleep(10);
                const std::wstring text = testing_support::MessageBoxText(box);
                EnterCriticalSection(&watcher.lock_);
                watcher.boxes_.push_back(text);
                LeaveCriticalSection(&watcher.lock_);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(10);  // gone before boxes are looked for again
                if (watcher.afterEach_) watcher.afterEach_(watcher.Boxes().size());
            }
            Sleep(10);
        }
        return 0;
    }

    struct TLock {
        TLock() { InitializeCriticalSection(&section); }
        ~TLock() { DeleteCriticalSection(&section); }
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;
        CRITICAL_SECTION section;
    } lockHolder_;
    CRITICAL_SECTION& lock_ = lockHolder_.section;
    std::vector<std::wstring> boxes_;
    std::atomic<bool> stop_{false};
    std::function<void(std::size_t)> afterEach_;
    HANDLE thread_;
};

bool IsOurForm(HWND wnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    wchar_t name[16] = {};
    GetClassNameW(wnd, name, 16);
    return pid == GetCurrentProcessId() && lstrcmpW(name, L"TForm") == 0;
}

BOOL CALLBACK CountForm(HWND wnd, LPARAM lp) {
    if (IsOurForm(wnd)) ++*reinterpret_cast<int*>(lp);
    return TRUE;
}

int FormWindows() {
    int count = 0;
    EnumWindows(&CountForm, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Every allocation of the form's making fails in its turn: each time the box says memory ran
// out, the application ends without running with exit code 1, and nothing of the form is left.
// The sweep runs three times: the first boxes leave the system's caches for boxes behind (a few
// objects, made now at the first box, now a few boxes later; under Wine 10 at 144 dpi one more
// after the first sweep), so a leak shows as growth from the second sweep to the third.
TEST(Failures, OutOfMemoryWhileTheFormIsBuiltIsReportedAndEndsTheProgram) {
    TBoxWatcher watcher;
    const auto sweep = [] {
        long failures = 0;
        for (long n = 0;; ++n) {
            SCOPED_TRACE(n);
            vcl::TApplication application;
            application.Initialize();
            TForm1* form = nullptr;
            FailAllocation(n);
            application.CreateForm(form);
            const bool failed = AllocationFailed();
            Disarm();
            if (!failed) {  // n is past the last allocation: the form was built
                EXPECT_TRUE(form);
                EXPECT_EQ(application.ExitCode(), 0);
                if (form) form->OnClose = nullptr;
                return failures;
            }
            ++failures;
            EXPECT_EQ(form, nullptr);
            EXPECT_TRUE(application.Terminated());
            EXPECT_EQ(application.ExitCode(), 1);
            application.Run();  // returns at once
            EXPECT_EQ(FormWindows(), 0);
            if (n >= 2000) {
                ADD_FAILURE() << "the form never got built";
                return failures;
            }
        }
    };
    const long warmUp = sweep();
    const long failures = sweep();
    const long gdiAfterFirst = testing_support::CountGdiObjects(GetCurrentProcess());
    // One-time state (what the first successful build leaves in statics) makes the second sweep shorter.
    const long failuresAgain = sweep();
    EXPECT_GT(failuresAgain, 0);
    const long gdiAfterSecond = testing_support::CountGdiObjects(GetCurrentProcess());
    const std::vector<std::wstring> boxes = watcher.Boxes();
    ASSERT_EQ(static_cast<long>(boxes.size()), warmUp + failures + failuresAgain) << "one box per failure";
    for (const std::wstring& box : boxes) EXPECT_EQ(box, L"ui_tests: \u5185\u5B58\u4E0D\u8DB3\u3002") << Utf8(box);
    std::printf(
        "%ld allocations while the form is built, then %ld, each failed once; live GDI objects after "
        "the first sweep %ld, after the second %ld\n",
        failures, failuresAgain, gdiAfterFirst, gdiAfterSecond);
    ASSERT_GT(gdiAfterFirst, 0) << "the GDI handle table could not be read";
    EXPECT_LE(std::labs(gdiAfterSecond - gdiAfterFirst), 3) << "what was made before a failure is released";
}

HWND WINAPI NoFormWindow(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!IS_INTRESOURCE(className) && lstrcmpW(className, L"TForm") == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return CreateWindowExW(exStyle, className, name, style, x, y, width, height, parent, menu, instance, param);
}

TEST(Failures, AFormWindowThatCannotBeMadeIsReportedAndEndsTheProgram) {
    TBoxWatcher watcher;
    {
        vcl::TApplication application;
        application.Initialize();
        TForm1* form = nullptr;
        vcl::SetCreateWindowFunction(&NoFormWindow);
        application.CreateForm(form);
        vcl::SetCreateWindowFunction(nullptr);
        EXPECT_EQ(form, nullptr);
        EXPECT_EQ(application.ExitCode(), 1);
        application.Run();
        EXPECT_EQ(FormWindows(), 0);
    }
    const std::vector<std::wstring> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // "the window cannot be created.", and the system's own words for what it lacked.
    const std::wstring words = testing_support::SystemWords(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(boxes[0], L"ui_tests: \u65E0\u6CD5\u521B\u5EFA\u7A97\u53E3\u3002\r\n" + words) << Utf8(boxes[0]);
}

// The message loop reports what a handler throws and goes on: a press that throws is reported and
// the next press works; a close whose handler throws is reported, and the program still ends. The
// next press and the close are posted once the first box has gone, as a person can give them: a
// box's own loop would take messages posted before, and a second box would show over the first.
TEST(Failures, TheMessageLoopReportsAThrowingHandlerAndGoesOn) {
    HWND button = nullptr, formWindow = nullptr;
    TBoxWatcher watcher([&](std::size_t boxes) {
        if (boxes != 1) return;
        PostMessageW(button, BM_CLICK, 0, 0);
        PostMessageW(formWindow, WM_CLOSE, 0, 0);
    });
    vcl::TApplication application;
    application.Initialize();
    TForm1* form = nullptr;
    application.CreateForm(form);
    ASSERT_TRUE(form);
    int presses = 0;
    form->FlatButton1->OnClick = [&, press = form->FlatButton1->OnClick](vcl::TObject& sender) {
        if (++presses == 1)
            throw std::runtime_error("\u6D4B\u8BD5\uFF1A\u6309\u4E0B\u5931\u8D25");  // "test: the press fails"
        press(sender);
    };
    form->OnClose = [](vcl::TObject&, vcl::TCloseAction&) {
        throw std::runtime_error("\u6D4B\u8BD5\uFF1A\u5173\u95ED\u5931\u8D25");  // "test: the close fails"
    };
    SetWindowTextW(form->FlatEdit1->Handle(), L"张三");
    SetWindowTextW(form->FlatEdit2->Handle(), L"李四");
    button = form->FlatButton1->Handle();
    formWindow = form->Handle();
    PostMessageW(button, BM_CLICK, 0, 0);
    application.Run();  // the three, then the end
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(application.Terminated());
    EXPECT_EQ(application.ExitCode(), 0);
    const std::vector<std::wstring> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"ui_tests: \u6D4B\u8BD5\uFF1A\u6309\u4E0B\u5931\u8D25") << Utf8(boxes[0]);
    EXPECT_EQ(boxes[1], L"ui_tests: \u6D4B\u8BD5\uFF1A\u5173\u95ED\u5931\u8D25") << Utf8(boxes[1]);
}

// Without an application, as in the window tests, a throwing handler is still reported (in a box
// titled as the system titles one), and the window goes on.
TEST(Failures, AThrowingHandlerWithoutAnApplicationIsReportedToo) {
    TBoxWatcher watcher;
    TForm1 form(nullptr);
    form.OnClose = nullptr;
    const vcl::TNotifyEvent press = form.FlatButton1->OnClick;
    form.FlatButton1->OnClick = [](vcl::TObject&) { throw std::runtime_error("\u6D4B\u8BD5"); };
    SendMessageW(form.FlatButton1->Handle(), BM_CLICK, 0, 0);
    form.FlatButton1->OnClick = press;
    SendMessageW(form.FlatButton1->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(WindowText(form.Label5->Handle()), L"--");
    const std::vector<std::wstring> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].ends_with(L": \u6D4B\u8BD5")) << Utf8(boxes[0]);
}

class FailuresInTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        application.Initialize();
        application.CreateForm(form);
        ASSERT_TRUE(form);
        form->OnClose = nullptr;  // no exit page from these tests
        form->Show();
    }
    vcl::TApplication application;
    TForm1* form = nullptr;
};

// The press fails and is reported; the window goes on, and the next press works.
TEST_F(FailuresInTheWindow, APressThatRunsOutOfMemoryIsReportedAndTheNextWorks) {
    TBoxWatcher watcher;
    const std::wstring name1(40, L'\u5F20'), name2(40, L'\u674E');  // too long for a string's own buffer
    SetWindowTextW(form->FlatEdit1->Handle(), name1.c_str());
    SetWindowTextW(form->FlatEdit2->Handle(), name2.c_str());
    FailAllocation(0);
    SendMessageW(form->FlatButton1->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(AllocationFailed());
    Disarm();
    SendMessageW(form->FlatButton1->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(WindowText(form->Label5->Handle()), name1 + L"--" + name2);
    const std::vector<std::wstring> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"ui_tests: \u5185\u5B58\u4E0D\u8DB3\u3002") << Utf8(boxes[0]);
}

// Every allocation of a change to 192 dpi fails in its turn: each is reported, and each leaves
// the window exactly as it was. Then the change goes through.
TEST_F(FailuresInTheWindow, ADpiChangeThatRunsOutOfMemoryLeavesTheWindowAsItWas) {
    TBoxWatcher watcher;
    const TLook before = LookOf(*form);
    const int dpi = 192;
    RECT suggested{40, 0, 40 + MulDiv(380, dpi, 96), MulDiv(386, dpi, 96)};
    long failures = 0;
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        FailAllocation(n);
        SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        const bool failed = AllocationFailed();
        Disarm();
        if (!failed) break;
        ++failures;
        EXPECT_TRUE(LookOf(*form) == before) << "the window changed";
        ASSERT_LT(n, 2000);
    }
    EXPECT_EQ(form->Dpi(), dpi) << "with memory, the change goes through";
    EXPECT_FALSE(LookOf(*form) == before);
    EXPECT_EQ(static_cast<long>(watcher.Boxes().size()), failures) << "one box per failure";
    EXPECT_GT(failures, 0);
    std::printf("%ld allocations in a dpi change, each failed once\n", failures);
}

}  // namespace
