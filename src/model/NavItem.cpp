/*
 * Gives each root page its raw key, its English title and its icon name through switches, and
 * finds a page back from its raw key. The reverse lookup walks the page list and compares keys, so
 * a page left out of that list cannot be found by its key, even when the switches know it.
 */
#include "model/NavItem.h"

namespace quorvanta::NavItems {

const QList<NavItem> &all()
{
    static const QList<NavItem> items = {NavItem::chat, NavItem::portfolio, NavItem::research, NavItem::news,
                                         NavItem::settings};
    return items;
}

QString rawValue(NavItem item)
{
    switch (item) {
    case NavItem::chat:
        return QStringLiteral("chat");
    case NavItem::portfolio:
        return QStringLiteral("portfolio");
    case NavItem::research:
        return QStringLiteral("research");
    case NavItem::news:
        return QStringLiteral("news");
    case NavItem::settings:
        return QStringLiteral("settings");
    }
    // Reached only with a value outside the five enumerators, such as one cast from an integer;
    // the result is then a null string.
    return {};
}

std::optional<NavItem> fromRaw(const QString &raw)
{
    for (NavItem item : all()) {
        // The comparison is exact and case-sensitive: "chat" finds the page, "Chat" does not.
        if (rawValue(item) == raw)
            return item;
    }
    return std::nullopt;
}

QString title(NavItem item)
{
    switch (item) {
    case NavItem::chat:
        return QStringLiteral("Chat");
    case NavItem::portfolio:
        return QStringLiteral("Portfolio");
    case NavItem::research:
        return QStringLiteral("Research");
    case NavItem::news:
        return QStringLiteral("News");
    case NavItem::settings:
        return QStringLiteral("Settings");
    }
    return {};
}

QString icon(NavItem item)
{
    switch (item) {
    case NavItem::chat:
        return QStringLiteral("bubble.left.and.bubble.right");
    case NavItem::portfolio:
        return QStringLiteral("briefcase");
    case NavItem::research:
        return QStringLiteral("doc.text.magnifyingglass");
    case NavItem::news:
        return QStringLiteral("newspaper");
    case NavItem::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

} // namespace quorvanta::NavItems
