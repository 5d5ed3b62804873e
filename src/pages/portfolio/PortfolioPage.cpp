#include "pages/portfolio/PortfolioPage.h"

#include "app/kit/PageShell.h"
#include "state/NavItem.h"

namespace quorvanta {

QWidget *makePortfolioPage(AppState &, QWidget *parent)
{
    auto *page = new PageShell(NavItems::title(NavItem::portfolio), std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::portfolio));
    page->setContent(new QWidget(page));
    return page;
}

} // namespace quorvanta
