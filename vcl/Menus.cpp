#include "vcl/Menus.h"

namespace vcl {
namespace {

UINT StateOf(const TForm& form, const TMenuCommand& command) noexcept {
    return command.Enabled && !command.Enabled(form) ? MF_GRAYED : MF_ENABLED;
}

}  // namespace

void PrepareWindowMenu(HMENU menu, const TForm& form, std::span<const TMenuCommand> commands) noexcept {
    if (!menu || commands.empty()) return;
    if (GetMenuState(menu, commands.front().Id, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        for (const TMenuCommand& command : commands) AppendMenuW(menu, MF_STRING, command.Id, command.Caption);
    }
    for (const TMenuCommand& command : commands)
        EnableMenuItem(menu, command.Id, MF_BYCOMMAND | StateOf(form, command));
}

const TMenuCommand* EnabledCommand(const TForm& form, std::span<const TMenuCommand> commands, UINT id) noexcept {
    for (const TMenuCommand& command : commands)
        if (command.Id == id) return StateOf(form, command) == MF_ENABLED ? &command : nullptr;
    return nullptr;
}

std::optional<UINT> ChooseFromContextMenu(HWND owner, POINT at, const TForm& form,
                                          std::span<const TMenuCommand> commands) noexcept {
    HMENU menu = CreatePopupMenu();
    if (!menu) return std::nullopt;
    for (const TMenuCommand& command : commands)
        AppendMenuW(menu, MF_STRING | StateOf(form, command), command.Id, command.Caption);
    // Aligned as the user's setting says; the choice comes back as a value, not as a message
    // anyone could send.
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    const auto chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY | align, at.x, at.y, 0, owner, nullptr));
    DestroyMenu(menu);
    if (!chosen) return std::nullopt;
    return chosen;
}

}  // namespace vcl
