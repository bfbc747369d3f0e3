#include "flat/FlatListBox.h"

#include "flat/FlatUtils.h"

namespace flat {

vcl::TWinControl::TCreateParams TFlatListBox::CreateParams() const {
    // The designed height is kept exactly, not rounded to whole rows.
    return {L"LISTBOX", WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0};
}

void TFlatListBox::SetItems(std::span<const wchar_t* const> items) {
    items_.assign(items.begin(), items.end());
    if (!Handle()) return;
    SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
    AddItems();
}

void TFlatListBox::AppendShownText(std::wstring& out) const {
    for (const std::wstring& item : items_) out += item;
}

// A new list is empty; it is filled before its messages pass through us.
void TFlatListBox::HandleCreated() {
    AddItems();
    Subclass();
}

void TFlatListBox::AddItems() noexcept {
    for (const std::wstring& item : items_)
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

LRESULT TFlatListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCPAINT) {
        const LRESULT result = DefaultProc(msg, wp, lp);
        DrawFlatFrame(Handle(), FlatColor(TFlatColor::Border));
        return result;
    }
    return DefaultProc(msg, wp, lp);
}

}  // namespace flat
