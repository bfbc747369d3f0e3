#include "tests/fuzz/Stream.h"

#include <dbt.h>
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>

namespace fuzz {
namespace {

// The stream never holds what legitimately closes the window, quits, ends the session or starts a
// modal loop; the window by hand would end or wait too, and neither could go on. Nor what only
// tests Wine: a message whose crossing from process to process kills any receiver at random.
bool Skipped(UINT msg) {
    switch (msg) {
    // Wine 8 sizes its reply by a word that its receiving side never set, whatever the stack held
    // there, and sends that much of the stack back; past the stack's end its client fails
    // ("partial write") and ends the process, any process (tests/fuzz/replays/wine8-em-getline.txt
    // kills both programs).
    case EM_GETLINE:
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

// Where the stream's addresses point: near the top of the thread's stack, and into the first
// region of the C run-time's heap. Wine lays out every process alike, so in the target either is
// as likely as not writable memory: what a pointer that is followed does harm with. Both are taken
// from where the system put the stack and the heap, never from what the fuzzer allocated first
// (its command line and environment are copied into that heap), so that a seed sends the same
// stream from any folder and with any arguments.
struct TAddresses {
    LPARAM stack = 0;  // the lowest of 4 KiB
    LPARAM heap = 0;   // the lowest of 16 KiB, well inside the heap's first committed region
} addresses;

constexpr std::uint32_t kStackRoom = 4096, kHeapRoom = 16384;
constexpr LPARAM kIntoTheHeap = 0x13000;

}  // namespace

void FixAddresses() {
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    addresses = {static_cast<LPARAM>(high) - 2 * static_cast<LPARAM>(kStackRoom),
                 static_cast<LPARAM>(_get_heap_handle()) + kIntoTheHeap};
}

namespace {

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

}  // namespace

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

TPayload::TPayload(const TMessage& m, const TWindows& windows, WPARAM& wp, LPARAM& lp) {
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

namespace {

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
    case WM_SETTINGCHANGE:
        return "WM_SETTINGCHANGE";
    case WM_TIMER:
        return "WM_TIMER";
    default:
        return "";
    }
}

}  // namespace

const char* const kTargetNames[kTargets] = {"the form",  "Label1",      "Label2",       "Label3",
                                            "Label4",    "Label5",      "Label6",       "FlatEdit1",
                                            "FlatEdit2", "FlatButton1", "FlatListBox1", "the taskbar's window"};

namespace {

// A parameter that is one of the target's windows, by the name of what it is: "FlatEdit1's window",
// and the window with the taskbar button by its own name.
const char* WindowFormat(int window) { return window == kTaskbar ? "%s" : "%s's window"; }

}  // namespace

std::string Describe(const TMessage& m, int index) {
    char wp[64], lp[64], text[320];
    if (m.wpWindow >= 0)
        std::snprintf(wp, sizeof wp, WindowFormat(m.wpWindow), kTargetNames[m.wpWindow]);
    else
        std::snprintf(wp, sizeof wp, "0x%llx", static_cast<unsigned long long>(m.wp));
    if (CopiedParameter(m.msg, m.wp) != TCopied::No)
        std::snprintf(lp, sizeof lp, "memory the system copies");
    else if (m.lpWindow >= 0)
        std::snprintf(lp, sizeof lp, WindowFormat(m.lpWindow), kTargetNames[m.lpWindow]);
    else
        std::snprintf(lp, sizeof lp, "0x%llx", static_cast<unsigned long long>(m.lp));
    const char* name = Name(m.msg);
    std::snprintf(text, sizeof text, "#%d: %s 0x%04X%s%s to %s, wParam %s, lParam %s", index,
                  m.post ? "posted" : "sent", m.msg, *name ? " " : "", name, kTargetNames[m.target], wp, lp);
    return text;
}

// A message as one line of text and back: what a replay reads. Every field is there, so that the
// line means the same message to any later fuzzer, whatever stream its seeds would draw:
//   INDEX TARGET sent|posted MSG WPARAM LPARAM PAYLOAD ; what Describe says
// with numbers in hexadecimal and a parameter that names one of the target's windows as @TARGET.
namespace {

const char* const kTargetTokens[kTargets] = {"form",      "Label1",      "Label2",       "Label3",
                                             "Label4",    "Label5",      "Label6",       "FlatEdit1",
                                             "FlatEdit2", "FlatButton1", "FlatListBox1", "taskbar"};

}  // namespace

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

namespace {

// A whole field as a number: hexadecimal after "0x", or decimal.
std::optional<unsigned long long> Number(const std::string& field) {
    const bool hex = field.rfind("0x", 0) == 0;
    const std::string digits = hex ? field.substr(2) : field;
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

std::optional<int> Target(const std::string& token) {
    for (int i = 0; i < kTargets; ++i)
        if (token == kTargetTokens[i]) return i;
    return std::nullopt;
}

// A parameter: a number, or @TARGET for one of the target's windows.
bool Parameter(const std::string& field, unsigned long long& value, int& window) {
    if (!field.empty() && field[0] == '@') {
        const auto target = Target(field.substr(1));
        window = target.value_or(-1);
        value = 0;
        return target.has_value();
    }
    const auto number = Number(field);
    window = -1;
    value = number.value_or(0);
    return number.has_value();
}

}  // namespace

std::optional<TNumbered> ParseLine(const std::string& line) {
    std::istringstream fields(line.substr(0, line.find(';')));
    std::string index, target, how, msg, wp, lp, payload, rest;
    if (!(fields >> index >> target >> how >> msg >> wp >> lp >> payload) || (fields >> rest)) return std::nullopt;
    TNumbered numbered{};
    TMessage& m = numbered.message;
    const auto number = Number(index);
    const auto to = Target(target);
    const auto code = Number(msg);
    const auto seed = Number(payload);
    unsigned long long wpValue = 0, lpValue = 0;
    if (!number || *number > 0x7FFFFFFF || !to || (how != "sent" && how != "posted") || !code || *code > 0xFFFF ||
        !seed || !Parameter(wp, wpValue, m.wpWindow) || !Parameter(lp, lpValue, m.lpWindow))
        return std::nullopt;
    numbered.index = static_cast<int>(*number);
    m.target = *to;
    m.post = how == "posted";
    m.msg = static_cast<UINT>(*code);
    m.wp = static_cast<WPARAM>(wpValue);
    m.lp = static_cast<LPARAM>(lpValue);
    m.payload = *seed;
    return numbered;
}

}  // namespace fuzz
