#pragma once
// TLabel: a STATIC window. Text is shown literally ("&" is not a mnemonic) and never wraps:
// what does not fit is cut at the right edge. WM_GETTEXT and screen readers get the whole text.
// A short text is the STATIC's own; a long one the label keeps, measuring and drawing only what
// fits. Like every control of ours it is subclassed, and closes only with its form.

#include "vcl/Controls.h"
#include "vcl/Accessibility.h"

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
    // A live region: a screen reader reads the label out, politely, each time its caption is set.
    bool LiveRegion() const noexcept { return liveRegion_; }
    void SetLiveRegion(bool value) noexcept { liveRegion_ = value; }
    // What setting the label's UI Automation LiveSetting returned (S_FALSE until the first caption).
    HRESULT LiveSettingResult() const noexcept { return liveSetting_.result; }

protected:
    TCreateParams CreateParams() const override;
    void HandleCreated() override;
    RECT PixelBounds() const noexcept override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

    void ForgetWindow() noexcept override;

private:
    void Paint(HDC dc) noexcept;
    void Announce() noexcept;
    bool autoSize_ = true;
    TWinControl* focusControl_ = nullptr;
    bool liveRegion_ = false;
    bool ownsText_ = false;  // since its first text longer than the STATIC is given
    TLiveSetting liveSetting_;
};

}  // namespace vcl
