#pragma once
// TFlatButton: a flat push button. It is a window of the system's button class that we draw
// (owner-drawn), so assistive technology sees the system's own push button: its role, its caption
// as its name and "press" as its default action, with no code of ours in between. It fires
// OnClick on a mouse click and on BM_CLICK, never takes the focus from the name fields, is not a
// tab stop and is never the default button.

#include "vcl/Controls.h"

namespace flat {

class TFlatButton : public vcl::TWinControl {
public:
    explicit TFlatButton(vcl::TComponent* owner) : TWinControl(owner) {}

    vcl::TNotifyEvent OnClick;
    std::wstring Caption() const { return Text(); }
    void SetCaption(std::wstring_view caption);
    void Click();

    bool DrawItem(const DRAWITEMSTRUCT& item) noexcept override;
    void Command(UINT notifyCode) override;

protected:
    TCreateParams CreateParams() const override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Redraw() noexcept { InvalidateRect(Handle(), nullptr, FALSE); }
    bool PointerInside(LPARAM lp) const noexcept;
    bool hovering_ = false;
    bool tracking_ = false;  // the left button went down here and has not been released
    bool pressed_ = false;   // ... and is over the button now
};

}  // namespace flat
