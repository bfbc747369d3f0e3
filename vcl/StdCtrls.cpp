#include "vcl/StdCtrls.h"

#include <algorithm>
#include <new>

namespace vcl {
namespace {
// The most of its text a label's window is given: storing a window's text copies it through the
// window server, which for a million-character name costs more than everything else a press does.
constexpr std::size_t kStoredText = 4096;
}  // namespace

TWinControl::TCreateParams TLabel::CreateParams() const { return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0}; }

void TLabel::SetCaption(std::wstring_view caption) {
    SetText(caption);
    if (autoSize_) ApplyBounds();
    if (liveRegion_) Announce();
}

// A screen reader reads a live region out when it changes, if the control says it is one: its
// LiveSetting, set on the first change (COM and oleacc are no part of start-up), and for every
// change the event (EVENT_OBJECT_LIVEREGIONCHANGED, from Windows 8 on; Vista's API has no name for
// it). Where the property cannot be set, the event still goes out.
void TLabel::Announce() noexcept {
    constexpr DWORD kLiveRegionChanged = 0x8019;
    if (!Handle()) return;
    liveSetting_.Set(Handle());
    NotifyWinEvent(kLiveRegionChanged, Handle(), OBJID_CLIENT, CHILDID_SELF);
}

void TLabel::ForgetWindow() noexcept {
    liveSetting_.Clear();
    TWinControl::ForgetWindow();
}

// Every label is subclassed, so that it refuses what every control of ours refuses (another
// program's WM_CLOSE would have the system destroy it). Up to kStoredText characters the STATIC
// holds, hands out and draws the text as it is, and the label passes its messages on. A longer
// text is the label's from then on.
void TLabel::HandleCreated() {
    if (text_.size() > kStoredText) ownsText_ = true;
    Subclass();
}

void TLabel::SetText(std::wstring_view text) {
    if (text.size() > kStoredText) ownsText_ = true;
    TWinControl::SetText(text);
}

// An auto-sized label fits its caption in its font at the current DPI; its place stays designed.
// It is measured before its window exists, so that the window is made at its size.
RECT TLabel::PixelBounds() const noexcept {
    RECT rect = TWinControl::PixelBounds();
    if (!autoSize_) return rect;
    SIZE extent{};
    if (HDC dc = CreateCompatibleDC(nullptr)) {  // in-process: the screen's DC is the desktop's
        HGDIOBJ previous = SelectObject(dc, FontHandle());
        GetTextExtentPoint32W(dc, text_.c_str(), static_cast<int>(text_.size()), &extent);
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    rect.right = rect.left + extent.cx;
    rect.bottom = rect.top + extent.cy;
    return rect;
}

// The STATIC's own drawing: its parent's WM_CTLCOLORSTATIC brush and colours, the text as
// DT_LEFT | DT_EXPANDTABS (SS_LEFTNOWORDWRAP), no prefix. Only a prefix of the text is measured
// and drawn: doubled until it is wider than the label, so characters that take no room (marks,
// joiners) cannot hide any that would show.
void TLabel::Paint(HDC dc) noexcept {
    RECT client;
    GetClientRect(Handle(), &client);
    auto* brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(Handle()), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Handle())));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ previous = SelectObject(dc, FontHandle());
    constexpr UINT kFormat = DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX;
    std::wstring_view shown = text_;
    for (std::size_t count = 64;; count *= 2) {  // measured as drawn: DrawText, not the bare glyph advances
        shown = std::wstring_view(text_).substr(0, count);
        RECT extent{};
        DrawTextW(dc, shown.data(), static_cast<int>(shown.size()), &extent, kFormat | DT_CALCRECT);
        if (shown.size() == text_.size() || extent.right > client.right) break;
    }
    DrawTextW(dc, shown.data(), static_cast<int>(shown.size()), &client, kFormat);
    SelectObject(dc, previous);
}

// Once it has had a long text, the label keeps its whole text and answers WM_GETTEXT from it; the
// window itself is given no more than kStoredText characters.
LRESULT TLabel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (!ownsText_) return TWinControl::WndProc(msg, wp, lp);
    switch (msg) {
    case WM_SETTEXT: {
        // Stored as any window's text is, which also tells screen readers that it changed; the
        // STATIC itself would draw all of it at once, however long. Both copies are made before
        // anything changes: without the memory for them, the text stays as it was.
        const auto* text = reinterpret_cast<const wchar_t*>(lp);
        const bool own = text == text_.c_str();  // SetText's, whose text the label holds already
        std::wstring whole, stored;
        try {
            if (!own) whole.assign(text ? text : L"");
            const std::wstring& next = own ? text_ : whole;
            stored.assign(next, 0, std::min(next.size(), kStoredText));
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        if (!own) text_.swap(whole);
        const LRESULT result = DefWindowProcW(Handle(), msg, wp, reinterpret_cast<LPARAM>(stored.c_str()));
        InvalidateRect(Handle(), nullptr, TRUE);
        return result;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(text_.size());
    case WM_GETTEXT: {
        if (wp == 0 || !lp) return 0;
        const std::size_t copied = std::min(text_.size(), static_cast<std::size_t>(wp) - 1);
        auto* buffer = reinterpret_cast<wchar_t*>(lp);
        text_.copy(buffer, copied);
        buffer[copied] = L'\0';
        return static_cast<LRESULT>(copied);
    }
    case WM_ERASEBKGND:
        return 1;  // Paint fills every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(Handle(), &ps)) {
            Paint(dc);
            EndPaint(Handle(), &ps);
        }
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wp));
        return 0;
    default:
        return TWinControl::WndProc(msg, wp, lp);
    }
}

}  // namespace vcl
