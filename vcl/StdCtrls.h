#pragma once
// TLabel: a STATIC window. Text is shown literally ("&" is not a mnemonic) and never wraps:
// what does not fit is cut at the right edge. WM_GETTEXT and screen readers get the whole text.
// A short text is the STATIC's own; a long one the label keeps, measuring and drawing only what
// fits.

#include "vcl/Controls.h"

namespace vcl {

class TLabel : public TWinControl {
public:
    using TWinControl::TWinControl;

    std::wstring Caption() const { return Text(); }
    void SetCaption(std::wstring_view caption);
    void SetText(std::wstring_view text) override;
    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool value) noexcept { autoSize_ = value; }
    // The control the label is the caption of: it follows the label in Z order, where screen
    // readers look for a field's name.
    TWinControl* FocusControl() const noexcept override { return focusControl_; }
    void SetFocusControl(TWinControl* control) noexcept { focusControl_ = control; }

protected:
    TCreateParams CreateParams() const override;
    void HandleCreated() override;
    RECT PixelBounds() const noexcept override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) noexcept override;

private:
    void Paint(HDC dc) noexcept;
    bool autoSize_ = true;
    TWinControl* focusControl_ = nullptr;
};

}  // namespace vcl
