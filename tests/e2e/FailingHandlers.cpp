// Velmora whose handlers and start fail on request, for the end-to-end tests of how a failure is
// reported. It is the shipped program, its entry point included (app/Velmora.cpp, built here with
// that function renamed VelmoraEntry); this file's wWinMain only sets the failures up first.
// - A press fails while the first name is "失败" (fail), the close while it is "关闭失败" (the close
//   fails): the handlers are wrapped at the first message the running program takes.
// - A press faults while the first name is "故障" (fault): the program's own code reads an address
//   that is not there, inside the button's window procedure.
// - A press has the system probe that address first while the first name is "探测" (probe):
//   IsBadReadPtr faults inside the system's code and handles the fault itself; the press goes on.
// - A press overruns a buffer on the stack of a protected function of the program's own while the
//   first name is "栈溢出" (stack overflow), copies past a buffer's end through a fortified memcpy
//   while it is "越界" (out of bounds), and shows the stack protector's canary as the pair line
//   while it is "金丝雀" (canary).
// - VELMORA_FAIL_AT_START makes the start fail, as the system can make it fail:
//     form-window         the form's window cannot be made
//     application-window  the application window cannot be made (this exe's name is not the
//                         form's caption, so it has one)
//     memory-initialize   the first allocation of the program's finds no memory
//     memory-form         the first allocation of the form's making finds no memory
// - VELMORA_FUZZ_PLANT makes what another program sends fail, for the message fuzzer's own verdicts:
//     own     a WM_SETTEXT sent to the form from another thread reads an address that is not there,
//             in this program's own code
//     system  it hands the first name field that address, which faults in the system's edit
//     press   a press shows a pair line of its own, "错"
//     heap    it writes 24 bytes past the end of a 16-byte block of the C++ heap (which, as in the
//             Velmora the fuzzer drives, is checked: tests/fuzz/CheckedHeap.h)
//     wild    it calls, from this program's own code, the address of a freed block
//     box     it shows the standard error box of a handler that failed
#undef wWinMain
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <exception>
#include <string>

#include "tests/fuzz/CheckedHeap.h"
#include "ui/Unit1.h"

int WINAPI VelmoraEntry(HINSTANCE, HINSTANCE, PWSTR, int);
extern "C" std::uintptr_t __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier): app/StackProtector.cpp

namespace {

enum class TMemoryFailure { None, Initialize, Form } memoryFailure = TMemoryFailure::None;
const wchar_t* refusedClass = nullptr;

// What a failing handler throws: not std::runtime_error, whose strings would pull in the run-time's
// own error helpers, which app/Runtime.cpp replaces.
class TTestFailure : public std::exception {
public:
    explicit TTestFailure(const char* text) noexcept : text_(text) {}
    const char* what() const noexcept override { return text_; }

private:
    const char* text_;
};
HHOOK firstMessageHook = nullptr;
enum class TPlant { None, Own, System, Press, Heap, Wild, Box } plant = TPlant::None;
// Where a faulting press reads: volatile, so that the compiler cannot know it and the read happens.
volatile std::uintptr_t faultAddress = 0x10;
// How many bytes the heap plant writes into its 16-byte block, where the compiler cannot see it.
volatile int planted40 = 40;

// A protected function (it has a buffer on its stack) that writes past the buffer's end, over the
// canary the stack protector put after it: its check on return ends the process.
__attribute__((noinline)) void OverrunTheStack(std::size_t length) {
    char buffer[16];
    volatile char* const bytes = buffer;
    for (std::size_t i = 0; i < length; ++i) bytes[i] = 'x';
}

// A copy of more bytes than its buffer holds, through memcpy as _FORTIFY_SOURCE makes it: the size
// of the buffer is known here, and the check fails before a byte is written.
__attribute__((noinline)) void OverrunAFortifiedCopy(std::size_t length) {
    char buffer[16];
    static const char source[128] = {};
    std::memcpy(buffer, source, length);
    static_cast<void>(*static_cast<volatile char*>(buffer));
}

// Whether the allocation asked for now is the one to fail: once only.
bool FailThisAllocation() noexcept {
    const bool fail = memoryFailure == TMemoryFailure::Initialize ||
                      (memoryFailure == TMemoryFailure::Form && vcl::Application && !vcl::Application->Title().empty());
    if (fail) memoryFailure = TMemoryFailure::None;
    return fail;
}

HWND WINAPI RefusingCreateWindow(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x, int y, int width,
                                 int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!IS_INTRESOURCE(className) && lstrcmpW(className, refusedClass) == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return CreateWindowExW(exStyle, className, name, style, x, y, width, height, parent, menu, instance, param);
}

// The first message the running program takes: Form1 exists, and its handlers are wrapped.
LRESULT CALLBACK WrapHandlers(int code, WPARAM wp, LPARAM lp) noexcept {
    if (code == HC_ACTION && Form1 && firstMessageHook) {
        Form1->FlatButton1->OnClick = [press = Form1->FlatButton1->OnClick](vcl::TObject& sender) {
            if (Form1->FlatEdit1->Text() == L"\u5931\u8D25") throw TTestFailure("测试：按下失败");
            if (Form1->FlatEdit1->Text() == L"\u6808\u6EA2\u51FA")
                OverrunTheStack(Form1->FlatEdit1->Text().size() + 61);
            if (Form1->FlatEdit1->Text() == L"\u8D8A\u754C")
                OverrunAFortifiedCopy(Form1->FlatEdit1->Text().size() + 61);
            if (Form1->FlatEdit1->Text() == L"\u91D1\u4E1D\u96C0") {
                Form1->Label5->SetCaption(std::to_wstring(static_cast<unsigned long long>(__stack_chk_guard)));
                return;
            }
            if (Form1->FlatEdit1->Text() == L"\u6545\u969C") {
                static_cast<void>(*reinterpret_cast<volatile const int*>(faultAddress));
            }
            if (Form1->FlatEdit1->Text() == L"\u63A2\u6D4B" &&
                !IsBadReadPtr(reinterpret_cast<const void*>(faultAddress), sizeof(int)))
                throw TTestFailure("测试：探测的地址可以读");
            if (press) press(sender);
        };
        if (plant == TPlant::Press) {
            Form1->FlatButton1->OnClick = [press = Form1->FlatButton1->OnClick](vcl::TObject& sender) {
                if (press) press(sender);
                Form1->Label5->SetCaption(L"\u9519");
            };
        }
        Form1->OnClose = [close = Form1->OnClose](vcl::TObject& sender, vcl::TCloseAction& action) {
            if (Form1->FlatEdit1->Text() == L"\u5173\u95ED\u5931\u8D25") throw TTestFailure("测试：关闭失败");
            if (close) close(sender, action);
        };
        UnhookWindowsHookEx(firstMessageHook);
        firstMessageHook = nullptr;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// Sent messages before the window procedure sees them; wp is 0 for one another thread sent.
LRESULT CALLBACK PlantedFault(int code, WPARAM wp, LPARAM lp) noexcept {
    const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && !wp && Form1 && sent.hwnd == Form1->Handle() && sent.message == WM_SETTEXT) {
        if (plant == TPlant::Own) static_cast<void>(*reinterpret_cast<volatile const int*>(faultAddress));
        if (plant == TPlant::System)
            SendMessageW(Form1->FlatEdit1->Handle(), WM_SETTEXT, 0, static_cast<LPARAM>(faultAddress));
        if (plant == TPlant::Heap) {
            static char* block = nullptr;
            delete[] block;
            block = new (std::nothrow) char[16];
            for (int i = 0; block && i < planted40; ++i) block[i] = 'x';
        }
        if (plant == TPlant::Wild) {
            auto* freed = new (std::nothrow) char[64];
            static volatile std::uintptr_t address = 0;
            address = reinterpret_cast<std::uintptr_t>(freed);
            delete[] freed;
            static volatile int after = 0;  // a call, not a jump: its return address is in this program
            reinterpret_cast<void (*)()>(address)();
            after = after + 1;
        }
        if (plant == TPlant::Box) vcl::InvokeEvent([] { throw TTestFailure("测试：出错"); });
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

// The C++ heap is the fuzzer's checked one; the run-time's array and sized forms call these.
void* operator new(std::size_t size) {
    if (FailThisAllocation()) throw std::bad_alloc();
    if (void* memory = checked_heap::Allocate(size ? size : 1, __builtin_return_address(0))) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { checked_heap::Free(memory, __builtin_return_address(0)); }
void operator delete(void* memory, std::size_t) noexcept { checked_heap::Free(memory, __builtin_return_address(0)); }

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    const char* variable = std::getenv("VELMORA_FAIL_AT_START");
    const auto failure = [variable](const char* name) { return variable && std::strcmp(variable, name) == 0; };
    if (failure("form-window")) refusedClass = L"TForm";
    if (failure("application-window")) refusedClass = L"TApplication";
    if (refusedClass) vcl::SetCreateWindowFunction(&RefusingCreateWindow);
    firstMessageHook = SetWindowsHookExW(WH_GETMESSAGE, &WrapHandlers, nullptr, GetCurrentThreadId());
    if (const char* planted = std::getenv("VELMORA_FUZZ_PLANT")) {
        if (std::strcmp(planted, "own") == 0) plant = TPlant::Own;
        if (std::strcmp(planted, "system") == 0) plant = TPlant::System;
        if (std::strcmp(planted, "press") == 0) plant = TPlant::Press;
        if (std::strcmp(planted, "heap") == 0) plant = TPlant::Heap;
        if (std::strcmp(planted, "wild") == 0) plant = TPlant::Wild;
        if (std::strcmp(planted, "box") == 0) plant = TPlant::Box;
        if (plant != TPlant::None) SetWindowsHookExW(WH_CALLWNDPROC, &PlantedFault, nullptr, GetCurrentThreadId());
    }
    if (failure("memory-initialize")) memoryFailure = TMemoryFailure::Initialize;
    if (failure("memory-form")) memoryFailure = TMemoryFailure::Form;
    return VelmoraEntry(instance, previous, commandLine, show);
}
