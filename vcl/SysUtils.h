#pragma once
// Failures: the system error the layer throws, the standard report of any exception, and the
// guard that keeps an event handler's exception from unwinding through the system.

#include <windows.h>

#include <exception>

namespace vcl {

// A call of the system failed: what was being done, and the system's error code.
class EOSError : public std::exception {
public:
    EOSError(const char* what, DWORD code) noexcept : what_(what), code_(code) {}
    const char* what() const noexcept override { return what_; }  // UTF-8, for the user
    DWORD Code() const noexcept { return code_; }

private:
    const char* what_;
    DWORD code_;
};

// The standard report of the exception being handled (call it inside a catch): a message box with
// its message (and the system's words for an EOSError), titled with the application's title, owned
// by the main form. Allocates nothing, so it works when memory has run out; without an application
// it still shows.
void ShowException() noexcept;
// A warning the user should read (what a command could not do, and what to do), in a message box
// titled and owned as the error box is.
void ShowWarning(const wchar_t* text) noexcept;

// Runs an event handler; what escapes it is reported the standard way instead of unwinding
// through the system's window procedures. The handler is called where it is: nothing is
// allocated outside the try.
template <class Handler>
void InvokeEvent(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        ShowException();
    }
}

}  // namespace vcl
