#include "vcl/Clipboard.h"

#include <algorithm>
#include <cstring>

#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

namespace vcl {
namespace {

// Whether the DC shows all of the window's client area: its visible region (in screen
// coordinates) leaves none of it out. Where the system composes the screen, or draws each window
// into a surface of its own, it never does; where it draws straight to the screen, another window
// on top does.
bool WhollyShown(HDC dc, HWND wnd, const RECT& client) noexcept {
    RECT onScreen = client;
    MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
    const TRegionHandle visible(CreateRectRgn(0, 0, 0, 0));
    const TRegionHandle left(CreateRectRgnIndirect(&onScreen));
    return visible && left && GetRandomRgn(dc, visible.get(), SYSRGN) == 1 &&
           CombineRgn(left.get(), left.get(), visible.get(), RGN_DIFF) == NULLREGION;
}

}  // namespace

TGlobalHandle PictureOfClient(HWND wnd) noexcept {
    RECT client{};
    if (!wnd || IsIconic(wnd) || !IsWindowVisible(wnd) || !GetClientRect(wnd, &client) || client.right <= 0 ||
        client.bottom <= 0)
        return nullptr;
    RedrawWindow(wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // A DC whose visible region leaves out what covers the window, not its own controls (which
    // WS_CLIPCHILDREN would): those are part of the picture.
    HDC dc = GetDCEx(wnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (!dc) return nullptr;
    TGlobalHandle picture;
    const DWORD stride = (static_cast<DWORD>(client.right) * 3 + 3) & ~3U;
    const BITMAPINFOHEADER header{sizeof header,
                                  client.right,
                                  client.bottom,
                                  1,
                                  24,
                                  BI_RGB,
                                  stride * static_cast<DWORD>(client.bottom),
                                  0,
                                  0,
                                  0,
                                  0};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc);
    const TBitmapHandle bitmap(
        CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (memory && bitmap && WhollyShown(dc, wnd, client)) {
        HGDIOBJ previous = SelectObject(memory, bitmap.get());
        HideCaret(nullptr);
        const bool copied = BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY) != 0;
        ShowCaret(nullptr);
        GdiFlush();
        SelectObject(memory, previous);
        picture.reset(copied ? GlobalAlloc(GMEM_MOVEABLE, sizeof header + header.biSizeImage) : nullptr);
        if (auto* bytes = picture ? static_cast<BYTE*>(GlobalLock(picture.get())) : nullptr) {
            std::memcpy(bytes, &header, sizeof header);
            std::memcpy(bytes + sizeof header, bits, header.biSizeImage);
            GlobalUnlock(picture.get());
        } else {
            picture.reset();
        }
    }
    if (memory) DeleteDC(memory);
    ReleaseDC(wnd, dc);
    return picture;
}

TClipboardResult CopyToClipboard(HWND owner, std::initializer_list<std::wstring_view> text, TGlobalHandle picture) {
    // "The clipboard could not be written."
    constexpr const char* kNotCopied = "\u6CA1\u80FD\u590D\u5236\u5230\u526A\u8D34\u677F\u3002";
    // Everything is made before the clipboard is touched: a failure here leaves it as it was.
    std::size_t size = sizeof(wchar_t);  // the zeroed end
    for (std::wstring_view piece : text) size += piece.size() * sizeof(wchar_t);
    TGlobalHandle unicode(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
    auto* chars = unicode ? static_cast<wchar_t*>(GlobalLock(unicode.get())) : nullptr;
    if (!chars) throw EOSError(kNotCopied, GetLastError());
    for (std::wstring_view piece : text) chars = std::copy(piece.begin(), piece.end(), chars);
    GlobalUnlock(unicode.get());
    bool open = false;
    for (int attempt = 0; attempt < 10 && !(open = OpenClipboard(owner) != 0); ++attempt) Sleep(50);
    if (!open) return TClipboardResult::Busy;
    // Once set, a block is the clipboard's.
    bool set = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, unicode.get());
    if (set) static_cast<void>(unicode.release());
    if (set && picture) {
        set = SetClipboardData(CF_DIB, picture.get()) != nullptr;
        if (set) static_cast<void>(picture.release());
    }
    const DWORD error = GetLastError();
    if (!set) EmptyClipboard();  // the text without its picture is half a copy
    CloseClipboard();
    if (!set) throw EOSError(kNotCopied, error);
    return TClipboardResult::Copied;
}

}  // namespace vcl
