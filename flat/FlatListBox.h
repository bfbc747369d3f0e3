#pragma once
// TFlatListBox: a LISTBOX with a thin flat border, showing its Items one per row.

#include <span>
#include <string>
#include <vector>

#include "vcl/Controls.h"

namespace flat {

class TFlatListBox : public vcl::TWinControl {
public:
    using TWinControl::TWinControl;

    const std::vector<std::wstring>& Items() const noexcept { return items_; }
    void SetItems(std::span<const wchar_t* const> items);
    void AppendShownText(std::wstring& out) const override;

protected:
    TCreateParams CreateParams() const override;
    void HandleCreated() override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void AddItems() noexcept;
    std::vector<std::wstring> items_;
};

}  // namespace flat
