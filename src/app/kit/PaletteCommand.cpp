/*
 * Builds the palette's fixed entries: a loop turns a static table of pages into navigation
 * commands, then refresh and the zoom commands are appended one by one. Each call returns a new
 * list, so a caller can fill in its own copy. The trailing `{}` leaves `action` an empty
 * std::function; invoking it before one is bound throws std::bad_function_call.
 */
#include "app/kit/PaletteCommand.h"

namespace quorvanta {

QList<PaletteCommand> PaletteCommand::standardCommands()
{
    struct Page
    {
        const char *raw;
        const char *title;
        const char *icon;
    };
    // The pages in navigation order, with their sidebar symbols.
    static constexpr Page pages[] = {
        {"chat", "Chat", "bubble.left.and.bubble.right"},
        {"portfolio", "Portfolio", "briefcase"},
        {"research", "Research", "doc.text.magnifyingglass"},
        {"news", "News", "newspaper"},
        {"settings", "Settings", "gearshape"},
    };
    QList<PaletteCommand> commands;
    // The digit in the shortcut hint comes from the row's place in the table: "chat" becomes
    // `nav.chat` with Ctrl+1, "settings" `nav.settings` with Ctrl+5. Reordering or inserting pages
    // therefore renumbers the hints.
    int position = 1;
    for (const Page &page : pages) {
        commands.append({QStringLiteral("nav.") + QLatin1String(page.raw), QLatin1String(page.title),
                         QStringLiteral("Navigate"), QLatin1String(page.icon),
                         QStringLiteral("Ctrl+") + QString::number(position++), {}});
    }
    commands.append({QStringLiteral("refresh"), QStringLiteral("Refresh now"), QStringLiteral("Poll the bridge"),
                     QStringLiteral("arrow.clockwise"), QStringLiteral("Ctrl+R"), {}});
    commands.append({QStringLiteral("zoom.in"), QStringLiteral("Zoom In"), QStringLiteral("Make the interface larger"),
                     QStringLiteral("plus.magnifyingglass"), QStringLiteral("Ctrl++"), {}});
    // The hint holds the minus sign U+2212, not the ASCII hyphen, so comparing it with "Ctrl+-"
    // fails.
    commands.append({QStringLiteral("zoom.out"), QStringLiteral("Zoom Out"),
                     QStringLiteral("Make the interface smaller"), QStringLiteral("minus.magnifyingglass"),
                     QStringLiteral("Ctrl+\u2212"), {}});
    commands.append({QStringLiteral("zoom.reset"), QStringLiteral("Actual Size"),
                     QStringLiteral("Reset interface zoom to 100%"), QStringLiteral("arrow.counterclockwise"),
                     QStringLiteral("Ctrl+0"), {}});
    return commands;
}

} // namespace quorvanta
