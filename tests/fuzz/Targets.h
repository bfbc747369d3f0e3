#pragma once
// The targets: a running Velmora or window by hand, found by its windows, sent the stream's
// messages, and asked whether it is still fit to go on.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/Driver.h"
#include "tests/fuzz/Stream.h"

namespace fuzz {

class TTarget {
public:
    // Starts the exe and finds its windows: the form, its ten controls (by their designed place,
    // the same in both programs) and the window that carries the taskbar button.
    explicit TTarget(const std::wstring& exe);
    bool Started() const;

    void Send(const TMessage& m) const;
    // Why the target is no longer fit to go on, or nothing.
    std::optional<std::string> Death() const;
    // A press as a test by messages: the two names in, the button clicked, the pair line read.
    std::wstring Press() const;

private:
    // "stopped answering", or nothing once it answers again (see Targets.cpp).
    std::optional<std::string> Hang() const;
    // A dialog-class window of the target's own: the run-time's or the layer's message box.
    bool ErrorBox() const;

    e2e::TWineReports reports_;  // from before the process starts
    std::unique_ptr<e2e::TVelmora> app_;
    TWindows windows_;
};

}  // namespace fuzz
