#include "pages/settings/SettingsPage.h"

#include "app/kit/PageShell.h"
#include "state/NavItem.h"

namespace quorvanta {

QWidget *makeSettingsPage(AppState &, QWidget *parent)
{
    auto *page = new PageShell(NavItems::title(NavItem::settings), std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::settings));
    page->setContent(new QWidget(page));
    return page;
}

} // namespace quorvanta
