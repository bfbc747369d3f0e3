#pragma once
// TFlatButton: a flat push button drawn by us. It fires OnClick on a mouse click (and on
// BM_CLICK), never takes the focus from the name fields, is not a tab stop and is never the
// default button. Screen readers see it as a push button through the system's button proxy.

#include "vcl/Controls.h"

namespace flat {

class TFlatButton : public vcl::TWinControl {
public:
    explicit TFlatButton(vcl::TComponent* owner) : TWinControl(owner) {}

    vcl::TNotifyEvent OnClick;
    std::wstring Caption() const { return Text(); }
    void SetCaption(std::wstring_view caption);
    void Click();

protected:
    TCreateParams CreateParams() const override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) noexcept override;

private:
    void Paint() noexcept;
    void Redraw() noexcept { InvalidateRect(Handle(), nullptr, FALSE); }
    bool PointerInside(LPARAM lp) const noexcept;
    bool hovering_ = false;
    bool tracking_ = false;  // the left button went down here and has not been released
    bool pressed_ = false;   // ... and is over the button now
};

}  // namespace flat
