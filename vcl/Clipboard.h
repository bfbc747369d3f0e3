#pragma once
// The clipboard, and a picture of a window: what a copy puts there for other programs to paste.

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>

namespace vcl {

// Moveable memory for the clipboard, freed unless the clipboard took it.
struct GlobalRelease {
    void operator()(HGLOBAL memory) const noexcept { GlobalFree(memory); }
};
// HGLOBAL is a void*: the handle is held as what it points at, never followed.
using TGlobalHandle = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, GlobalRelease>;

// What the window's client area shows now, as a packed DIB (a BITMAPINFOHEADER, then 24-bit rows
// bottom up): what chat programs and image editors paste. Painting that waits is done first, and
// the caret, which blinks, is left out. Nothing where the area is not all shown: the window is
// minimised, or another window covers part of it on a Windows that does not compose the screen,
// where what the screen shows there is not the window's.
TGlobalHandle PictureOfClient(HWND wnd) noexcept;

enum class TClipboardResult { Copied, Busy };

// Puts the text, its pieces joined (CF_UNICODETEXT), and, where given, the picture (CF_DIB) on the
// clipboard, for `owner`. A clipboard another program holds open is waited for half a second at most (a
// clipboard manager or a remote desktop reading it lets it go in a moment); then Busy, and it is
// left as it was. Throws EOSError where memory or the clipboard fails otherwise: nothing half
// written stays there.
TClipboardResult CopyToClipboard(HWND owner, std::initializer_list<std::wstring_view> text, TGlobalHandle picture);

}  // namespace vcl
