#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorvanta {

// One entry of the command palette. The shell binds `action` by `id` when it builds the palette.
struct PaletteCommand
{
    QString id;                       // stable and unique in the list
    QString title;
    std::optional<QString> subtitle;  // searched as well as shown
    QString icon;                     // symbol name for Icons
    std::optional<QString> shortcut;  // the hint at the row's trailing edge, text only
    std::function<void()> action;

    // The nine commands in display order (five pages, refresh, three zoom commands), without actions.
    static QList<PaletteCommand> standardCommands();
};

} // namespace quorvanta
