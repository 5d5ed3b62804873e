#include "pages/news/NewsPage.h"

#include "app/kit/PageShell.h"
#include "pages/news/NewsView.h"
#include "state/NavItem.h"
#include "state/UiScale.h"

namespace quorvanta {

QWidget *makeNewsPage(AppState &app, QWidget *parent)
{
    auto *page = new PageShell(QStringLiteral("Market context, continuously."), QStringLiteral("Market wire"),
                               std::nullopt, UiScale::scaled(1840), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::news));
    auto *view = new NewsView(app, page);
    page->setActions(view->toolbar());
    page->setContent(view);
    return page;
}

} // namespace quorvanta
