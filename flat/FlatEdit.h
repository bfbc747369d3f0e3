#pragma once
// TFlatEdit: a single-line EDIT with a thin flat border; ColorFlat is its face while unfocused.
// Being a real EDIT keeps input methods, the clipboard, undo and screen readers working.

#include "vcl/Controls.h"

namespace flat {

class TFlatEdit : public vcl::TWinControl {
public:
    explicit TFlatEdit(vcl::TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

    vcl::TColor ColorFlat() const noexcept { return colorFlat_; }
    void SetColorFlat(vcl::TColor color) noexcept { colorFlat_ = color; }

protected:
    COLORREF FaceColor() const noexcept override;
    TCreateParams CreateParams() const override;
    void HandleCreated() override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    COLORREF BorderColor() const noexcept;
    vcl::TColor colorFlat_ = vcl::clWhite;
    bool focused_ = false;
    bool hovering_ = false;
};

}  // namespace flat
