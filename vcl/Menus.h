#pragma once
// Commands a form offers where Windows users look for them: at the end of the window menu (the
// system menu: Alt+Space, the icon, a right-click on the title bar or the taskbar button), after a
// separator, and in a context menu of the form's body. Each menu is made when it is first opened.

#include <windows.h>

#include <optional>
#include <span>

namespace vcl {

class TForm;

struct TMenuCommand {
    // A multiple of 16 below 0xF000: the window menu's own ids, and the bits the system keeps for
    // itself in WM_SYSCOMMAND, are above and below it.
    UINT Id;
    const wchar_t* Caption;  // with its access key, "复制结果(&T)"
    bool (*Enabled)(const TForm& form) noexcept;
    void (*OnClick)(TForm& form);
};

// Adds the commands to a window menu once, after a separator, and greys those not enabled now.
void PrepareWindowMenu(HMENU menu, const TForm& form, std::span<const TMenuCommand> commands) noexcept;
// The command with the id a WM_SYSCOMMAND or a menu gave, if it is one of these and enabled now.
const TMenuCommand* EnabledCommand(const TForm& form, std::span<const TMenuCommand> commands, UINT id) noexcept;
// Shows the commands as a context menu at a point on the screen and waits for the choice: the
// chosen command's id, or nothing. The menu is made for the moment and destroyed.
std::optional<UINT> ChooseFromContextMenu(HWND owner, POINT at, const TForm& form,
                                          std::span<const TMenuCommand> commands) noexcept;

}  // namespace vcl
