#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta {

// The pages of the root navigation, in sidebar order (also the Navigate menu's Ctrl+1 … Ctrl+5).
enum class NavItem { chat, portfolio, research, news, settings };

namespace NavItems {

const QList<NavItem> &all();
QString rawValue(NavItem item);
// A raw value other than the five gives no page.
std::optional<NavItem> fromRaw(const QString &raw);
QString title(NavItem item);
// The symbol name of the page's icon.
QString icon(NavItem item);

} // namespace NavItems

} // namespace quorvanta
