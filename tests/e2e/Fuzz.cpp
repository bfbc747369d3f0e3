// A differential message fuzzer: another program on the desktop sends a random stream of window
// messages to Velmora's windows, and the same stream, from the same seed, to the same window
// written by hand in plain Win32 (bench/reference/ByHand.cpp), whose system controls are the
// yardstick. Whatever the window by hand survives, Velmora must survive.
//
// Usage: message_fuzzer COUNT SEED [--renamed]
//   VELMORA_EXE         the Velmora.exe under test (--renamed: a copy under another name, which
//                       makes the application window that owns the form)
//   VELMORA_BYHAND_EXE  the window by hand, of the same build
// Every few messages it checks the target: alive, answering WM_NULL, no error box. A target that
// fails is started again and the stream goes on. Each death is then replayed on a fresh process
// to find the one message that does it, and that message is sent alone to a fresh window by hand.
// At the end a press must still show the right pair line. Exits 1 on a death the window by hand
// does not share, or if the last press is wrong.
#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/DpiAware.h"
#include "tests/common/MessageBoxes.h"
#include "tests/e2e/Driver.h"

namespace {

using namespace e2e;

// The stream never holds what legitimately closes the window, quits, ends the session or starts a
// modal loop; the window by hand would end or wait too, and neither could go on:
bool Skipped(UINT msg) {
    switch (msg) {
    case WM_DESTROY:          // the window by hand posts its quit here, as a main window does
    case WM_CLOSE:            // closing
    case WM_QUERYENDSESSION:  // ending the session
    case WM_QUIT:             // quitting
    case WM_ENDSESSION:       // ending the session
    case WM_CONTEXTMENU:      // a context or system menu: a modal loop
    case WM_SYSCOMMAND:       // close, move, size, the system menu
    case WM_SYSKEYDOWN:       // Alt+F4, Alt+Space
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
    case WM_RBUTTONUP:  // DefWindowProc turns it into WM_CONTEXTMENU
    case WM_INITMENU:   // menus
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
    case WM_ENTERIDLE:
    case WM_MENURBUTTONUP:
    case WM_MENUDRAG:
    case WM_MENUGETOBJECT:
    case WM_UNINITMENUPOPUP:
    case WM_MENUCOMMAND:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_NEXTMENU:
    case 0x0313:  // WM_POPUPSYSTEMMENU
        return true;
    default:
        // Clicks in the frame and title bar start the move and size loops or the system menu.
        return (msg >= WM_NCLBUTTONDOWN && msg <= WM_NCMBUTTONDBLCLK) ||
               (msg >= WM_NCXBUTTONDOWN && msg <= WM_NCXBUTTONDBLCLK);
    }
}

// Keys that open a menu when a window passes them on.
bool MenuKey(WPARAM key) { return key == VK_APPS || key == VK_F10 || key == VK_MENU; }

// The messages our window procedures and subclasses handle, and others a control acts on, drawn
// more often than the rest.
constexpr UINT kHandled[] = {
    WM_NCCREATE,
    WM_CREATE,
    WM_NCDESTROY,
    WM_DPICHANGED,
    WM_SETTINGCHANGE,
    WM_SYSCOLORCHANGE,
    WM_ACTIVATE,
    WM_SETFOCUS,
    WM_KILLFOCUS,
    WM_SIZE,
    WM_ERASEBKGND,
    WM_PAINT,
    WM_PRINTCLIENT,
    WM_NCPAINT,
    WM_NCCALCSIZE,
    WM_CTLCOLOREDIT,
    WM_CTLCOLORSTATIC,
    WM_CTLCOLORLISTBOX,
    WM_CTLCOLORBTN,
    WM_COMMAND,
    WM_DRAWITEM,
    WM_SETTEXT,
    WM_GETTEXT,
    WM_GETTEXTLENGTH,
    WM_SETFONT,
    WM_GETICON,
    WM_GETMINMAXINFO,
    WM_MOUSEMOVE,
    WM_MOUSELEAVE,
    WM_LBUTTONDOWN,
    WM_LBUTTONUP,
    WM_LBUTTONDBLCLK,
    WM_CAPTURECHANGED,
    WM_GETDLGCODE,
    WM_CHAR,
    WM_KEYDOWN,
    BM_CLICK,
    BM_GETSTATE,
    BM_SETSTATE,
    BM_SETSTYLE,
    EM_SETLIMITTEXT,
    EM_REPLACESEL,
    LB_ADDSTRING,
    LB_RESETCONTENT,
    LB_GETTEXT,
    WM_WINDOWPOSCHANGING,
    WM_WINDOWPOSCHANGED,
    WM_STYLECHANGED,
    WM_SHOWWINDOW,
};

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

// What the system copies into the receiving process, by what the pointer parameter points at.
enum class TCopied { No, String, Buffer, Struct };

TCopied CopiedParameter(UINT msg, WPARAM wp) {
    switch (msg) {
    case WM_DEVICECHANGE:  // the device events (0x8000 and up) carry a DEV_BROADCAST_HDR of the size it says
        return (wp & 0x8000) ? TCopied::Struct : TCopied::No;
    case WM_SETTEXT:
    case WM_SETTINGCHANGE:
    case WM_DEVMODECHANGE:
    case EM_REPLACESEL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING:
    case LB_DIR:
    case LB_ADDFILE:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
    case CB_DIR:
        return TCopied::String;
    case WM_GETTEXT:
    case WM_ASKCBFORMATNAME:
    case LB_GETTEXT:
    case CB_GETLBTEXT:
    case EM_GETLINE:
    case LB_GETSELITEMS:
    case EM_SETTABSTOPS:
    case LB_SETTABSTOPS:
        return TCopied::Buffer;
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_MDICREATE:
    case WM_NCCALCSIZE:
    case WM_GETMINMAXINFO:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COPYDATA:
    case WM_HELP:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_GETDLGCODE:
    case SBM_SETSCROLLINFO:
    case SBM_GETSCROLLINFO:
    case SBM_GETSCROLLBARINFO:
    case EM_GETSEL:
    case SBM_GETRANGE:
    case CB_GETEDITSEL:
    case EM_SETRECT:
    case EM_SETRECTNP:
    case EM_GETRECT:
    case LB_GETITEMRECT:
    case CB_GETDROPPEDCONTROLRECT:
    case WM_SIZING:
    case WM_MOVING:
    case WM_MDIGETACTIVE:
        return TCopied::Struct;
    default:
        return TCopied::No;
    }
}

// Where the stream's addresses point in this process: near the top of this thread's stack, and
// into a block of its heap. Wine lays out every process alike, so in the target either is as
// likely as not writable memory: what a pointer that is followed does harm with. Both are fixed
// before the fuzzer allocates anything, so that a seed draws the same addresses whatever its own
// code does first.
struct TAddresses {
    LPARAM stack = 0;  // the lowest of 4 KiB
    LPARAM heap = 0;   // the first of 16 KiB, small enough to come from the heap itself, not a mapping of its own
} addresses;

constexpr std::uint32_t kStackRoom = 4096, kHeapRoom = 16384;

void FixAddresses() {
    static const auto heap = std::make_unique<char[]>(kHeapRoom);
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    addresses = {static_cast<LPARAM>(high) - 2 * static_cast<LPARAM>(kStackRoom), reinterpret_cast<LPARAM>(heap.get())};
}

LPARAM HeapAddress(TRandom& random) { return addresses.heap + static_cast<LPARAM>(random.Below(kHeapRoom)); }
LPARAM StackAddress(TRandom& random) { return addresses.stack + static_cast<LPARAM>(random.Below(kStackRoom)); }

// A parameter the system passes as a number: any value at all.
LPARAM AnyValue(TRandom& random, int& window) {
    window = -1;
    switch (random.Below(11)) {
    case 0:
        return 0;
    case 1:
        return static_cast<LPARAM>(random.Below(4));
    case 2:
        return static_cast<LPARAM>(random.Below(0x10000));
    case 3:
        return -1;
    case 4:
        return static_cast<LPARAM>(random.Next());
    case 5:
        return static_cast<LPARAM>(static_cast<std::int32_t>(random.Next()));
    case 6:  // two 16-bit halves: points, sizes, dpi pairs
        return static_cast<LPARAM>(MAKELONG(random.Below(0x10000), random.Below(0x10000)));
    case 7:  // the address of something on this thread's stack
        return StackAddress(random);
    case 8:
        return HeapAddress(random);
    default:
        window = static_cast<int>(random.Below(kTargets));
        return 0;
    }
}

// A point in a window's client area or on the screen where the windows are: where clicks land.
LPARAM AnyPoint(TRandom& random) { return static_cast<LPARAM>(MAKELONG(random.Below(640), random.Below(520))); }

// For the messages whose parameters mean something, half the time values that do: a dpi Windows
// can set, a real control's handle and id, a point over the windows, a state the system sends.
// Uniformly random bits almost never hit these, and a fault may wait behind exactly them. Returns
// whether the message is one to post as often as to send.
bool DrawMeaningful(TRandom& random, TMessage& m) {
    if (random.Below(2)) return false;
    constexpr std::uint32_t kControls = 10;  // the windows after the form, before the taskbar's
    const auto control = [&] { return static_cast<int>(1 + random.Below(kControls)); };
    const auto anyAddress = [&] { return random.Below(2) ? HeapAddress(random) : StackAddress(random); };
    switch (m.msg) {
    case WM_DPICHANGED: {
        constexpr WORD kDpis[] = {96, 120, 144, 168, 192, 240, 288, 384, 480};
        const WORD dpi = random.Below(2) ? kDpis[random.Below(static_cast<std::uint32_t>(std::size(kDpis)))]
                                         : static_cast<WORD>(48 + random.Below(913));
        m.wp = MAKEWPARAM(dpi, dpi);
        m.lpWindow = -1;
        // A rectangle somewhere in this process, an address that is none, or none at all. Only
        // the form handles it, and only the system may send it: to the form, posted half the time.
        const std::uint32_t where = random.Below(4);
        m.lp = where < 2 ? anyAddress() : where == 2 ? static_cast<LPARAM>(random.Below(0x10000)) : 0;
        m.target = 0;
        return true;
    }
    case WM_COMMAND: {
        constexpr WORD kNotifications[] = {BN_CLICKED,    EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE,
                                           LBN_SELCHANGE, 0};
        const WORD id = static_cast<WORD>(random.Below(3) ? 100 + random.Below(kControls) : random.Below(3));
        m.wp = MAKEWPARAM(id, kNotifications[random.Below(static_cast<std::uint32_t>(std::size(kNotifications)))]);
        m.wpWindow = -1;
        m.lpWindow = control();
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        m.lpWindow = control();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        m.wpWindow = static_cast<int>(random.Below(kTargets));
        break;
    case WM_ACTIVATE:
        m.wp = MAKEWPARAM(random.Below(3), random.Below(2));  // WA_INACTIVE to WA_CLICKACTIVE, minimised or not
        m.wpWindow = -1;
        m.lpWindow = static_cast<int>(random.Below(kTargets));
        break;
    case WM_SIZE:
        m.wp = random.Below(5);  // SIZE_RESTORED to SIZE_MAXHIDE
        m.wpWindow = m.lpWindow = -1;
        m.lp = static_cast<LPARAM>(MAKELONG(random.Below(1280), random.Below(1024)));
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        m.wp = random.Below(2) ? MK_LBUTTON : 0;
        m.wpWindow = m.lpWindow = -1;
        m.lp = AnyPoint(random);
        break;
    case WM_KEYDOWN:
    case WM_CHAR: {
        constexpr WPARAM kKeys[] = {VK_TAB, VK_RETURN, VK_ESCAPE, VK_LEFT, VK_RIGHT, VK_BACK, VK_DELETE, 'A', 0x5F20};
        m.wp = kKeys[random.Below(static_cast<std::uint32_t>(std::size(kKeys)))];
        m.wpWindow = m.lpWindow = -1;
        m.lp = 1;
        break;
    }
    default:
        break;
    }
    return false;
}

TMessage Draw(TRandom& random) {
    TMessage m{};
    m.target = static_cast<int>(random.Below(kTargets));
    for (;;) {
        const std::uint32_t kind = random.Below(100);
        if (kind < 50)
            m.msg = random.Below(WM_USER);  // the system's messages and the controls' own
        else if (kind < 85)
            m.msg = kHandled[random.Below(static_cast<std::uint32_t>(std::size(kHandled)))];
        else if (kind < 95)
            m.msg = WM_USER + random.Below(WM_APP - WM_USER);
        else
            m.msg = WM_APP + random.Below(0x10000 - WM_APP);  // the application's and registered ones
        if (!Skipped(m.msg)) break;
    }
    m.wp = static_cast<WPARAM>(AnyValue(random, m.wpWindow));
    m.lp = AnyValue(random, m.lpWindow);
    const bool postOften = DrawMeaningful(random, m);
    if ((m.msg == WM_KEYDOWN || m.msg == WM_KEYUP) && MenuKey(m.wp)) m.wp = 'A';
    m.payload = random.Next();
    // Posted now and then: a message whose pointer the system would copy cannot be posted, and a
    // posted timer message's lParam is a function that the dispatch would call.
    m.post = CopiedParameter(m.msg, m.wp) == TCopied::No && m.msg != WM_TIMER && m.msg != 0x0118 &&
             random.Below(postOften ? 2 : 8) == 0;
    return m;
}

// What a copied pointer parameter points at, valid here in the sender: the system reads it, and
// nested pointers too, before the message leaves this process.
class TPayload {
public:
    TPayload(const TMessage& m, const TWindows& windows, WPARAM& wp, LPARAM& lp) {
        const TCopied copied = CopiedParameter(m.msg, wp);
        if (copied == TCopied::No) return;
        TRandom random(m.payload);
        for (auto& word : bytes_) word = random.Next();
        auto* raw = reinterpret_cast<unsigned char*>(bytes_);
        const std::uint32_t length = random.Below(600);
        for (std::uint32_t i = 0; i < length; ++i) text_[i] = static_cast<wchar_t>(0x20 + random.Below(0x9FA5 - 0x20));
        text_[length] = L'\0';
        lp = reinterpret_cast<LPARAM>(raw);
        switch (copied) {
        case TCopied::No:
            return;
        case TCopied::String:
            lp = (m.msg == WM_SETTINGCHANGE && random.Below(2)) ? 0 : reinterpret_cast<LPARAM>(text_);
            return;
        case TCopied::Buffer:
            if (m.msg == EM_GETLINE) *reinterpret_cast<WORD*>(raw) = static_cast<WORD>(random.Below(kChars));
            // A count of characters (or of integers) the buffer holds at least.
            if (m.msg == WM_GETTEXT || m.msg == WM_ASKCBFORMATNAME) wp = random.Below(kChars);
            if (m.msg == LB_GETSELITEMS || m.msg == EM_SETTABSTOPS || m.msg == LB_SETTABSTOPS) wp = random.Below(64);
            if (m.msg == LB_GETTEXT || m.msg == CB_GETLBTEXT) wp = random.Below(8);
            return;
        case TCopied::Struct:
            break;
        }
        switch (m.msg) {
        case WM_CREATE:
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(raw);
            cs->lpszName = text_;
            cs->lpszClass = L"TForm";
            // The object a window procedure that trusts it would take this for; the rest stays random.
            if (random.Below(2)) cs->lpCreateParams = reinterpret_cast<void*>(HeapAddress(random));
            break;
        }
        case WM_MDICREATE: {
            auto* mdi = reinterpret_cast<MDICREATESTRUCTW*>(raw);
            mdi->szClass = L"TForm";
            mdi->szTitle = text_;
            break;
        }
        case WM_NCCALCSIZE:
            if (wp) {
                auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(raw);
                params->lppos = reinterpret_cast<WINDOWPOS*>(raw + 1024);
            }
            break;
        case WM_COPYDATA: {
            auto* data = reinterpret_cast<COPYDATASTRUCT*>(raw);
            data->cbData = random.Below(1024);
            data->lpData = raw + 2048;
            break;
        }
        case WM_HELP:
            reinterpret_cast<HELPINFO*>(raw)->cbSize = sizeof(HELPINFO);
            break;
        case WM_DEVICECHANGE:
            reinterpret_cast<DEV_BROADCAST_HDR*>(raw)->dbch_size =
                static_cast<DWORD>(sizeof(DEV_BROADCAST_HDR) + random.Below(1024));
            break;
        case SBM_SETSCROLLINFO:
        case SBM_GETSCROLLINFO:
            reinterpret_cast<SCROLLINFO*>(raw)->cbSize = sizeof(SCROLLINFO);
            break;
        case SBM_GETSCROLLBARINFO:
            reinterpret_cast<SCROLLBARINFO*>(raw)->cbSize = sizeof(SCROLLBARINFO);
            break;
        case EM_GETSEL:
        case SBM_GETRANGE:
        case CB_GETEDITSEL:  // both parameters point at a DWORD
            wp = reinterpret_cast<WPARAM>(raw + 3072);
            break;
        case WM_DRAWITEM:  // now and then about one of the target's own controls
            if (random.Below(2))
                reinterpret_cast<DRAWITEMSTRUCT*>(raw)->hwndItem = windows.wnd[1 + random.Below(kTargets - 2)];
            break;
        case WM_GETDLGCODE:
        case WM_MDIGETACTIVE:
            if (random.Below(2)) lp = 0;
            break;
        default:
            break;
        }
    }

private:
    static constexpr std::uint32_t kChars = 8192;
    std::uint64_t bytes_[4096]{};  // 32 KiB: more than any struct, buffer or count above asks for
    wchar_t text_[kChars]{};
};

const char* Name(UINT msg) {
    switch (msg) {
    case WM_NCCREATE:
        return "WM_NCCREATE";
    case WM_CREATE:
        return "WM_CREATE";
    case WM_NCDESTROY:
        return "WM_NCDESTROY";
    case WM_DPICHANGED:
        return "WM_DPICHANGED";
    case WM_SETTEXT:
        return "WM_SETTEXT";
    case WM_GETTEXT:
        return "WM_GETTEXT";
    case WM_DRAWITEM:
        return "WM_DRAWITEM";
    case WM_COMMAND:
        return "WM_COMMAND";
    case WM_NCCALCSIZE:
        return "WM_NCCALCSIZE";
    case WM_GETMINMAXINFO:
        return "WM_GETMINMAXINFO";
    case WM_LBUTTONDOWN:
        return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP:
        return "WM_LBUTTONUP";
    case EM_REPLACESEL:
        return "EM_REPLACESEL";
    case EM_SETLIMITTEXT:
        return "EM_SETLIMITTEXT";
    case WM_SETFONT:
        return "WM_SETFONT";
    case WM_SETICON:
        return "WM_SETICON";
    default:
        return "";
    }
}

const char* const kTargetNames[kTargets] = {"the form",  "Label1",      "Label2",       "Label3",
                                            "Label4",    "Label5",      "Label6",       "FlatEdit1",
                                            "FlatEdit2", "FlatButton1", "FlatListBox1", "the taskbar's window"};

std::string Describe(const TMessage& m, int index) {
    char wp[64], lp[64], text[320];
    if (m.wpWindow >= 0)
        std::snprintf(wp, sizeof wp, "%s's window", kTargetNames[m.wpWindow]);
    else
        std::snprintf(wp, sizeof wp, "0x%llx", static_cast<unsigned long long>(m.wp));
    if (CopiedParameter(m.msg, m.wp) != TCopied::No)
        std::snprintf(lp, sizeof lp, "memory the system copies");
    else if (m.lpWindow >= 0)
        std::snprintf(lp, sizeof lp, "%s's window", kTargetNames[m.lpWindow]);
    else
        std::snprintf(lp, sizeof lp, "0x%llx", static_cast<unsigned long long>(m.lp));
    std::snprintf(text, sizeof text, "#%d: %s 0x%04X %s to %s, wParam %s, lParam %s", index, m.post ? "posted" : "sent",
                  m.msg, Name(m.msg), kTargetNames[m.target], wp, lp);
    return text;
}

// A message as one line of text and back: what a replay reads. Every field is there, so that the
// line means the same message to any later fuzzer, whatever stream its seeds would draw:
//   INDEX TARGET sent|posted MSG WPARAM LPARAM PAYLOAD ; what Describe says
// with numbers in hexadecimal and a parameter that names one of the target's windows as @TARGET.
const char* const kTargetTokens[kTargets] = {"form",      "Label1",      "Label2",       "Label3",
                                             "Label4",    "Label5",      "Label6",       "FlatEdit1",
                                             "FlatEdit2", "FlatButton1", "FlatListBox1", "taskbar"};

std::string Line(const TMessage& m, int index) {
    auto parameter = [](int window, unsigned long long value) {
        char text[32];
        if (window >= 0)
            std::snprintf(text, sizeof text, "@%s", kTargetTokens[window]);
        else
            std::snprintf(text, sizeof text, "0x%llx", value);
        return std::string(text);
    };
    char text[160];
    std::snprintf(text, sizeof text, "%d %s %s 0x%04X %s %s 0x%llx ; ", index, kTargetTokens[m.target],
                  m.post ? "posted" : "sent", m.msg, parameter(m.wpWindow, m.wp).c_str(),
                  parameter(m.lpWindow, static_cast<unsigned long long>(m.lp)).c_str(),
                  static_cast<unsigned long long>(m.payload));
    return text + Describe(m, index);
}

// A running target: Velmora or the window by hand.
class TTarget {
public:
    explicit TTarget(const std::wstring& exe) : app_(std::make_unique<TVelmora>(exe)) {
        if (!app_->Form()) return;
        windows_.wnd[0] = app_->Form();
        for (int i = 0; i < 10; ++i) windows_.wnd[1 + i] = app_->Control(kDesign[i].name);
        windows_.wnd[kTaskbar] = app_->TaskbarWindow();
    }
    bool Started() const {
        return std::all_of(std::begin(windows_.wnd), std::end(windows_.wnd), [](HWND wnd) { return wnd != nullptr; });
    }
    const TWindows& Windows() const { return windows_; }

    void Send(const TMessage& m) const {
        WPARAM wp = m.wpWindow >= 0 ? reinterpret_cast<WPARAM>(windows_.wnd[m.wpWindow]) : m.wp;
        LPARAM lp = m.lpWindow >= 0 ? reinterpret_cast<LPARAM>(windows_.wnd[m.lpWindow]) : m.lp;
        const auto payload = std::make_unique<TPayload>(m, windows_, wp, lp);
        HWND target = windows_.wnd[m.target];
        if (m.post) {
            PostMessageW(target, m.msg, wp, lp);
        } else {
            DWORD_PTR result = 0;
            SendMessageTimeoutW(target, m.msg, wp, lp, SMTO_ABORTIFHUNG, WaitBudget(2000), &result);
        }
    }

    // Why the target is no longer fit to go on, or nothing. A fault in a message sent from another
    // process can be caught and passed over by the system; one in a message the program's own loop
    // dispatches ends it. So a posted message goes first, and is given time to be handled.
    std::optional<std::string> Death() const {
        PostMessageW(windows_.wnd[0], WM_NULL, 0, 0);
        WaitForInputIdle(app_->Process(), WaitBudget(2000));
        if (const auto code = app_->WaitForExit(0)) {
            char text[64];
            std::snprintf(text, sizeof text, "ended with exit code 0x%lx", static_cast<unsigned long>(*code));
            return std::string(text);
        }
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(windows_.wnd[0], WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result))
            return std::string(IsWindow(windows_.wnd[0]) ? "stopped answering" : "lost its window");
        if (ErrorBox()) return std::string("shows an error box");
        // Wine drops an exception that leaves a window procedure; the program would run on broken.
        if (const auto dropped = reports_.DroppedExceptions(); !dropped.empty())
            return "had an exception dropped by Wine (" + dropped.front() + ")";
        return std::nullopt;
    }

    // A press as a test by messages: the two names in, the button clicked, the pair line read.
    std::wstring Press() const {
        DWORD_PTR result = 0;
        for (int field : {7, 8}) {
            SendMessageTimeoutW(windows_.wnd[field], WM_SETTEXT, 0,
                                reinterpret_cast<LPARAM>(field == 7 ? L"张三" : L"李四"), SMTO_ABORTIFHUNG,
                                WaitBudget(5000), &result);
        }
        SendMessageTimeoutW(windows_.wnd[9], BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result);
        return WindowText(windows_.wnd[5]);
    }

private:
    // A dialog-class window of the target's own: the run-time's or the layer's message box.
    bool ErrorBox() const { return testing_support::FindMessageBox(GetProcessId(app_->Process())) != nullptr; }

    TWineReports reports_;  // from before the process starts
    std::unique_ptr<TVelmora> app_;
    TWindows windows_;
};

struct TDeath {
    int index;    // the message after which the check failed
    int since;    // the first message after the last check that passed
    int started;  // the first message this process got
    std::string what;
};

constexpr int kCheckEvery = 8;
constexpr DWORD kProgressEvery = 5000;  // ms between progress lines

// Every line of the fuzzer's own begins with "fuzz: ", so that tools/fuzz can show them as they
// come and leave Wine's reports (a crash dump for each death) in its log.
void Say(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
void Say(const char* format, ...) {
    std::fputs("fuzz: ", stdout);
    va_list arguments{};
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Sends the stream to fresh processes of the exe, starting again after each death.
std::vector<TDeath> Run(const std::wstring& exe, const std::vector<TMessage>& stream, const char* label,
                        std::wstring* lastPress) {
    std::vector<TDeath> deaths;
    auto target = std::make_unique<TTarget>(exe);
    int since = 0, started = 0;
    const int count = static_cast<int>(stream.size());
    const DWORD start = GetTickCount();
    DWORD said = start;
    for (int i = 0; i < count; ++i) {
        if (!target->Started()) {
            Say("%s: did not start", label);
            deaths.push_back({i, i, i, "did not start"});
            return deaths;
        }
        target->Send(stream[static_cast<std::size_t>(i)]);
        if (GetTickCount() - said >= kProgressEvery) {
            said = GetTickCount();
            const double perMessage = (said - start) / 1000.0 / (i + 1);
            Say("%s: %d of %d messages sent, deaths so far: %zu, about %.0f s left of this pass", label, i + 1, count,
                deaths.size(), perMessage * (count - i - 1));
        }
        if ((i + 1) % kCheckEvery && i + 1 != count) continue;
        if (const auto death = target->Death()) {
            deaths.push_back({i, since, started, *death});
            Say("%s: %s after message #%d", label, death->c_str(), i);
            target = std::make_unique<TTarget>(exe);
            started = i + 1;
        }
        since = i + 1;
    }
    if (lastPress) *lastPress = target->Started() ? target->Press() : L"<not started>";
    return deaths;
}

// Whether these messages of the stream, in order, kill a fresh process of the exe.
// A replay takes a fresh process per try, hundreds for a death that takes many messages: every few
// seconds the fuzzer says how far it is.
struct TReplayProgress {
    DWORD said = 0;
    int tries = 0;
} replays;

bool Kills(const std::wstring& exe, const std::vector<TMessage>& stream, const std::vector<int>& indices) {
    ++replays.tries;
    if (GetTickCount() - replays.said >= kProgressEvery) {
        replays.said = GetTickCount();
        Say("replaying: %d fresh processes tried so far, this one with %zu messages", replays.tries, indices.size());
    }
    TTarget target(exe);
    if (!target.Started()) return true;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        target.Send(stream[static_cast<std::size_t>(indices[i])]);
        if ((i + 1) % kCheckEvery == 0 && target.Death()) return true;
    }
    return target.Death().has_value();
}

// How these messages end a fresh process of the exe run with the system's heap checks: it dies,
// or is left with a heap the system finds corrupt, or neither (nullptr). A write past a block
// kills only when something later trips over what it broke, which is a matter of what else the
// program allocates: Wine checks each block it frees and reports a broken one on the warn channel
// of its heap. A new process writes Wine's reports to the standard error it inherits, ours, which
// tools/wine-exec sends to the file it names in the environment.
const char* HeapCheckedEnd(const std::wstring& exe, const std::vector<TMessage>& stream,
                           const std::vector<int>& indices) {
    const TWineReports reports;
    wchar_t channels[256];
    const DWORD had = GetEnvironmentVariableW(L"WINEDEBUG", channels, 256);
    SetEnvironmentVariableW(L"WINEDEBUG", L"-all,err+seh,warn+heap");  // read by the new process as it starts
    const bool killed = Kills(exe, stream, indices);
    SetEnvironmentVariableW(L"WINEDEBUG", had && had < 256 ? channels : nullptr);
    if (killed) return "dies of it too";
    return reports.Text().find(":warn:heap:") != std::string::npos ? "is left with a corrupt heap by it" : nullptr;
}

std::vector<int> Span(int from, int to) {
    std::vector<int> indices;
    for (int i = from; i <= to; ++i) indices.push_back(i);
    return indices;
}

// The fewest messages of the stream found to kill a fresh process: one message since the last good
// check, alone (newest first); else the shortest tail of the process's own history that still
// does, and within it the message where it starts together with one since the last good check.
// Empty if the death does not come again.
std::vector<int> Culprits(const std::wstring& exe, const std::vector<TMessage>& stream, const TDeath& death) {
    for (int i = death.index; i >= death.since; --i)
        if (Kills(exe, stream, {i})) return {i};
    if (!Kills(exe, stream, Span(death.started, death.index))) return {};
    int low = death.started, high = death.since;  // [low, index] kills; find the latest start that does
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (Kills(exe, stream, Span(middle, death.index)))
            low = middle;
        else
            high = middle - 1;
    }
    for (int i = death.index; i >= death.since; --i)
        if (i != low && Kills(exe, stream, {low, i})) return {low, i};
    return Span(low, death.index);
}

// The span reduced to a set of its messages that still kills a fresh process, twice in a row, from
// which no one chunk can be left out (delta debugging). A long span can hide the few messages that
// do it, and between them others that happen to spare the window by hand: it is judged on these.
std::vector<int> Minimal(const std::wstring& exe, const std::vector<TMessage>& stream, std::vector<int> indices) {
    auto kills = [&](const std::vector<int>& some) { return Kills(exe, stream, some) && Kills(exe, stream, some); };
    std::size_t parts = 2;
    while (indices.size() >= 2) {
        const std::size_t chunk = (indices.size() + parts - 1) / parts;
        bool reduced = false;
        for (std::size_t start = 0; start < indices.size() && !reduced; start += chunk) {
            std::vector<int> rest(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(start));
            rest.insert(rest.end(),
                        indices.begin() + static_cast<std::ptrdiff_t>(std::min(indices.size(), start + chunk)),
                        indices.end());
            if (kills(rest)) {
                indices = std::move(rest);
                parts = std::max<std::size_t>(parts - 1, 2);
                reduced = true;
            }
        }
        if (reduced) continue;
        if (parts >= indices.size()) break;
        parts = std::min(indices.size(), parts * 2);
    }
    return indices;
}

}  // namespace

int main(int argc, char** argv) {
    FixAddresses();
    if (argc == 4 && std::strcmp(argv[1], "--list") == 0) {  // the stream of a seed, a line a message
        TRandom random(std::strtoull(argv[3], nullptr, 10));
        const int count = std::atoi(argv[2]);
        for (int i = 0; i < count; ++i) std::puts(Line(Draw(random), i).c_str());
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: message_fuzzer COUNT SEED [--renamed] | --list COUNT SEED\n");
        return 2;
    }
    if (!testing_support::AsDpiAwareAsTheProgram()) {
        std::fprintf(stderr, "message_fuzzer lacks the program's DPI awareness (tests/common/TestProgram.rc)\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::uint64_t seed = std::strtoull(argv[2], nullptr, 0);
    const bool renamed = argc > 3 && std::strcmp(argv[3], "--renamed") == 0;
    std::wstring velmora = ExePath();
    const std::wstring byHand = PathFromEnvironment(L"VELMORA_BYHAND_EXE");
    if (velmora.empty() || byHand.empty()) {
        std::fprintf(stderr, "VELMORA_EXE and VELMORA_BYHAND_EXE name the two programs\n");
        return 2;
    }
    std::wstring copy;
    if (renamed) {  // under another name the application window carries the taskbar button
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        copy = std::wstring(temp) + L"velmora-renamed.exe";
        if (!CopyFileW(velmora.c_str(), copy.c_str(), FALSE)) {
            std::fprintf(stderr, "could not copy the exe: error %lu\n", GetLastError());
            return 2;
        }
        velmora = copy;
    }
    ReportDroppedExceptions();
    // What an earlier test left on the clipboard (a million characters, say) is no part of the
    // stream: a WM_PASTE pastes what the fuzzer chose, which is nothing.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    TRandom random(seed);
    std::vector<TMessage> stream;
    stream.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) stream.push_back(Draw(random));

    const DWORD start = GetTickCount();
    std::wstring press;
    const std::vector<TDeath> ours = Run(velmora, stream, "velmora", &press);
    const DWORD ran = GetTickCount();
    Say("velmora: the stream sent in %.1f s, deaths: %zu; now the same stream to the window by hand",
        (ran - start) / 1000.0, ours.size());
    const std::vector<TDeath> theirs = Run(byHand, stream, "by hand", nullptr);
    Say("by hand: the stream sent in %.1f s, deaths: %zu", (GetTickCount() - ran) / 1000.0, theirs.size());

    // Each of velmora's deaths, down to the messages that do it, and whether those kill a fresh
    // window by hand too. The window by hand's own deaths in its pass are only counted.
    int shared = 0, unshared = 0, gone = 0;
    auto explain = [&](const TDeath& death, std::size_t number) {
        Say("velmora: replaying death %zu of %zu (after #%d) on fresh processes", number, ours.size(), death.index);
        replays = {GetTickCount(), 0};
        std::vector<int> culprits = Culprits(velmora, stream, death);
        if (culprits.empty()) {
            Say("velmora %s after #%d: does not come again on a fresh process", death.what.c_str(), death.index);
            ++gone;
            return;
        }
        // A hang is a matter of time (no answer within the budget): the window by hand shares a death
        // if any of three fresh ones dies of the same messages.
        auto sharedBy = [&](const std::vector<int>& messages) {
            for (int attempt = 0; attempt < 3; ++attempt)
                if (Kills(byHand, stream, messages)) return true;
            return false;
        };
        const char* how = sharedBy(culprits) ? "dies of it too" : nullptr;
        if (!how && culprits.size() > 2) {
            culprits = Minimal(velmora, stream, culprits);
            if (sharedBy(culprits)) how = "dies of it too";
        }
        // A corrupt heap kills when something trips over the broken block, a matter of what is
        // allocated next: it shares a death too if the fewest messages that kill ours leave its
        // heap corrupt (judged on those alone, as a long span may break its heap some other way).
        if (!how) how = HeapCheckedEnd(byHand, stream, culprits);
        std::string messages;
        if (culprits.size() <= 8) {
            for (std::size_t i = 0; i < culprits.size(); ++i)
                messages += (i ? "; then " : "") + Describe(stream[static_cast<std::size_t>(culprits[i])], culprits[i]);
        } else {
            messages = std::to_string(culprits.size()) + " messages from #" + std::to_string(culprits.front()) +
                       " to #" + std::to_string(culprits.back()) + " together";
        }
        Say("velmora %s: %s; a fresh window by hand %s", death.what.c_str(), messages.c_str(),
            how ? how : "survives it: NOT SHARED");
        ++(how ? shared : unshared);
    };
    for (std::size_t i = 0; i < ours.size(); ++i) explain(ours[i], i + 1);
    const bool pressed = press == L"张三--李四";
    if (!pressed) Say("the last press shows \"%s\", not 张三--李四", Utf8(press).c_str());
    Say("seed %llu%s: %d messages in %.1f s; velmora's deaths: %zu, of which a fresh window by hand shares %d, "
        "does not share %d, and %d did not come again; the window by hand's deaths in its own pass: %zu; "
        "last press %s",
        static_cast<unsigned long long>(seed), renamed ? " (renamed)" : "", count, (GetTickCount() - start) / 1000.0,
        ours.size(), shared, unshared, gone, theirs.size(), pressed ? "right" : "WRONG");
    if (!copy.empty()) DeleteFileW(copy.c_str());
    return unshared == 0 && pressed ? 0 : 1;
}
