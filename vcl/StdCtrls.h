#pragma once
// TLabel: a STATIC window. Text is shown literally ("&" is not a mnemonic) and never wraps:
// what does not fit is cut at the right edge.

#include "vcl/Controls.h"

namespace vcl {

class TLabel : public TWinControl {
public:
    using TWinControl::TWinControl;

    std::wstring Caption() const { return Text(); }
    void SetCaption(std::wstring_view caption);
    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool value) noexcept { autoSize_ = value; }

protected:
    TCreateParams CreateParams() const override;
    void ApplyBounds() noexcept override;
    void HandleCreated() override { ApplyBounds(); }

private:
    bool autoSize_ = true;
};

}  // namespace vcl
