#include "pages/news/NewsPage.h"

#include "app/kit/OverlayScrollArea.h"
#include "app/kit/PageShell.h"
#include "pages/news/NewsView.h"
#include "pages/news/NewsWidgets.h"
#include "state/NavItem.h"
#include "state/UiScale.h"

#include <QScrollBar>

namespace quorvanta {

QWidget *makeNewsPage(AppState &app, QWidget *parent)
{
    auto *page = new PageShell(QStringLiteral("Market context, continuously."), QStringLiteral("Market wire"),
                               std::nullopt, UiScale::scaled(1840), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::news));
    // The title, Update and the refresh line go up with the stories, which then have the page's whole height: held
    // in place they would leave them a strip in a small window at a large zoom.
    page->setScrollsAsOne();
    auto *view = new NewsView(app, page);
    page->setActions(view->toolbar());
    page->setContent(view);
    // A card scrolled out of view stops loading its picture (it loads again when it is next drawn), and its age
    // wakes the page no more.
    QObject::connect(page->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, view->grid(),
                     &HeadlineGrid::viewMoved);
    return page;
}

} // namespace quorvanta
