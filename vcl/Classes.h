#pragma once
// The root of the layer: objects, components that own components, and events.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vcl {

class TWinControl;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject& sender)>;

// The shift keys held with a key, and whether the key is held down and this is the system's
// repeat of it rather than a new press.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssRepeat = 8;
// A key pressed: `key` is its virtual-key code; a handler that takes the key sets it to 0.
using TKeyEvent = std::function<void(TObject& sender, unsigned short& key, TShiftState shift)>;

// A component owns the components created with it as owner and destroys them, last created
// first, before itself.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner) noexcept : owner_(owner) {}
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    ~TComponent() override { DestroyComponents(); }

    TComponent* Owner() const noexcept { return owner_; }
    // The component as a control with a window, or nullptr: how the layer finds its controls
    // among a form's components without asking for run-time type information.
    virtual TWinControl* AsWinControl() noexcept { return nullptr; }
    std::size_t ComponentCount() const noexcept { return components_.size(); }
    TComponent& Component(std::size_t index) const { return *components_.at(index); }

    template <class T, class... Args>
    T& CreateComponent(Args&&... args) {
        auto component = std::make_unique<T>(this, std::forward<Args>(args)...);
        T& result = *component;
        components_.push_back(std::move(component));
        return result;
    }

protected:
    void DestroyComponents() noexcept {
        while (!components_.empty()) components_.pop_back();
    }

private:
    TComponent* owner_;
    std::vector<std::unique_ptr<TComponent>> components_;
};

}  // namespace vcl
