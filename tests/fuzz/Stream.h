#pragma once
// The stream: the messages another program sends, drawn from a seed. Which messages, to which of
// the target's windows, with which parameters, and what a pointer parameter points at; each as a
// line of text too, which a replay reads back.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace fuzz {

// A stream from a seed: splitmix64.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

private:
    std::uint64_t state_;
};

// The windows a message goes to: the form, its ten controls (found by their designed place, the
// same in both programs) and the window that carries the taskbar button.
constexpr int kTargets = 12;
constexpr int kTaskbar = 11;

struct TWindows {
    HWND wnd[kTargets] = {};
};

// One message of the stream. A parameter that names one of the target's windows says which, so
// that a replay on a fresh process names the same one.
struct TMessage {
    int target;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    int wpWindow = -1, lpWindow = -1;
    std::uint64_t payload = 0;  // seeds what a pointer parameter points at
    bool post = false;
};

// Fixes where the stream's addresses point (see TAddresses): first thing in main.
void FixAddresses();

// The next message of a seed's stream.
TMessage Draw(TRandom& random);

// What the system copies into the receiving process, by what the pointer parameter points at.
enum class TCopied { No, String, Buffer, Struct };
TCopied CopiedParameter(UINT msg, WPARAM wp);

// What a copied pointer parameter points at, valid here in the sender: the system reads it, and
// nested pointers too, before the message leaves this process.
class TPayload {
public:
    // Points wp or lp at what the message's payload seeds, where the system copies it.
    TPayload(const TMessage& m, const TWindows& windows, WPARAM& wp, LPARAM& lp);

private:
    static constexpr std::uint32_t kChars = 8192;
    std::uint64_t bytes_[4096]{};  // 32 KiB: more than any struct, buffer or count above asks for
    wchar_t text_[kChars]{};
};

// The target's windows by name, as the report says them.
extern const char* const kTargetNames[kTargets];

// What a person reads of a message: "#INDEX: sent 0xMSG NAME to TARGET, wParam ..., lParam ...".
std::string Describe(const TMessage& m, int index);
// The message as one line of text (see Line in Stream.cpp), and back: the message and its index
// in the stream it came from, or nothing if the line is not one that Line writes.
std::string Line(const TMessage& m, int index);
struct TNumbered {
    int index;
    TMessage message;
};
std::optional<TNumbered> ParseLine(const std::string& line);

}  // namespace fuzz
