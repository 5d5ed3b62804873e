/*
 * Builds the portfolio page: a PageShell with the navigation title and a PortfolioView as its
 * content, returned as a child of the given parent. The subtitle set here reflects the overview
 * the state holds at that moment, if there is one.
 */
#include "pages/portfolio/PortfolioPage.h"

#include "app/kit/PageShell.h"
#include "pages/portfolio/PortfolioRules.h"
#include "pages/portfolio/PortfolioView.h"
#include "state/AppState.h"
#include "state/NavItem.h"
#include "state/UiScale.h"

namespace quorvanta {

QWidget *makePortfolioPage(AppState &app, QWidget *parent)
{
    auto *page = new PageShell(NavItems::title(NavItem::portfolio), std::nullopt,
                               PortfolioRules::subtitle(app.portfolio().portfolioOverview), UiScale::scaled(1840),
                               parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::portfolio));
    page->setContent(new PortfolioView(app, page));
    return page;
}

} // namespace quorvanta
