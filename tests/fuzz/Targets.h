#pragma once
// The targets: a running Velmora or window by hand, found by its windows, sent the stream's
// messages, and asked whether it is still fit to go on, and if not, how and where it died.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/Driver.h"
#include "tests/fuzz/Death.h"
#include "tests/fuzz/Stream.h"

namespace fuzz {

// A run that cannot judge: a target that does not start, a desktop that is gone. Never a death.
struct TCannotJudge {
    std::string why;
};

// Empties the clipboard and sets Wine's channels for the processes to come: each target starts in
// the same world, whatever the one before it copied.
void PrepareTarget();
// The channels the next targets run with: WineChannels() unless others are given (nullptr: those).
void SetTargetChannels(const wchar_t* channels);

class TTarget {
public:
    // Starts the exe and finds its windows: the form, its ten controls (by their designed place,
    // the same in both programs) and the window that carries the taskbar button. A start the
    // machine was too busy for is made again; TCannotJudge where it cannot be made.
    explicit TTarget(const std::wstring& exe);

    void Send(const TMessage& m);
    // How and where the target died since the last check, or nothing if it is still fit.
    std::optional<TEnd> Death();
    // A press as a test by messages: the two names in, the button clicked, the pair line read.
    std::wstring Press() const;

private:
    std::string Start(const std::wstring& exe, bool& again);
    // Whether the target answers again (see Targets.cpp).
    enum class TAnswer { Again, LostWindow, No };
    TAnswer Answers() const;
    std::optional<TEnd> HeapError();
    std::optional<TEnd> Ended();
    TEnd Placed(TKind kind) const;

    TTargetReports reports_;  // from before the process starts
    std::unique_ptr<e2e::TVelmora> app_;
    TWindows windows_;
    std::string exe_;
    std::size_t checked_ = 0;  // the reports' mark at the last check that passed
    int unanswered_ = -1;      // the window whose sent message went unanswered since then
};

}  // namespace fuzz
