#pragma once
// The guard against other programs' messages. Any process on the desktop can send or post any
// message to our windows; a parameter is trusted only as far as the system vouches for it. Here:
// - which object each window of ours belongs to, in this process's own table, bound while this
//   thread creates the window and found through nothing another process can write;
// - the thread's filter that drops what only the system sends, when another program posts it;
// - the refusals every window procedure of ours goes through first (Refusal).
// What a procedure then does with the rest is its own (see TForm::WndProc for what each carries).

#include <windows.h>

#include <optional>

namespace vcl {

class TWinControl;

// WM_DPICHANGED, which Windows sends from 8.1 on; the Vista API the program is built against has
// no name for it.
inline constexpr UINT kDpiChangedMessage = 0x02E0;

// Whether the message being handled was sent from another thread: in a program with one thread,
// from another program (or the system on another's behalf).
bool SentFromOtherThread() noexcept;

// What a window of ours is to the guard: anyone may close a top-level window (its close box, the
// taskbar); a control closes only with its form.
enum class TWindowKind { TopLevel, Control };

// The answer to give instead of handling the message, where it can only be another program's; no
// answer where the window may handle it. `creating`: this thread is inside the CreateWindowEx that
// makes the window, the only time its WM_NCCREATE and WM_CREATE are the system's.
std::optional<LRESULT> Refusal(UINT msg, WPARAM wp, bool creating, TWindowKind kind) noexcept;

// The table of windows and their objects. Binding allocates nothing once ReserveBinding has made
// room: it happens inside the system's CreateWindowEx. The posted-message filter is on for as long
// as any window is bound.
void ReserveBinding();
TWinControl* BoundTo(HWND wnd) noexcept;
void BindWindow(HWND wnd, TWinControl* control) noexcept;
void UnbindControl(const TWinControl* control) noexcept;

// The window this thread is about to create, for `control`, bound at its first message.
void BeginCreating(TWinControl* control) noexcept;
void EndCreating() noexcept;
// The object of the window this thread is creating, if wnd's message is its first one: the
// system's call inside CreateWindowEx, on the creating thread, not anyone's sent message. Marks it
// bound; nullptr for any other window or message.
TWinControl* FirstMessageOfCreation(HWND wnd) noexcept;
// Whether this thread is inside the CreateWindowEx that makes wnd.
bool IsCreating(HWND wnd) noexcept;

}  // namespace vcl
