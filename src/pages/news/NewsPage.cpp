#include "pages/news/NewsPage.h"

#include "app/kit/PageShell.h"
#include "state/NavItem.h"

namespace quorvanta {

QWidget *makeNewsPage(AppState &, QWidget *parent)
{
    auto *page = new PageShell(NavItems::title(NavItem::news), std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::news));
    page->setContent(new QWidget(page));
    return page;
}

} // namespace quorvanta
