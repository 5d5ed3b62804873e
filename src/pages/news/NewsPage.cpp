#include "pages/news/NewsPage.h"

#include "app/kit/HeadingRole.h"
#include "app/kit/PageShell.h"
#include "pages/news/NewsView.h"
#include "state/NavItem.h"
#include "state/UiScale.h"

#include <QBoxLayout>
#include <QLabel>

namespace quorvanta {

QWidget *makeNewsPage(AppState &app, QWidget *parent)
{
    auto *page = new PageShell(QStringLiteral("Market context, continuously."), QStringLiteral("Market wire"),
                               std::nullopt, UiScale::scaled(1840), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::news));
    // The title is a heading, and wraps rather than ask for more width than a narrow window or a large zoom has.
    if (auto *title = page->findChild<QLabel *>(QStringLiteral("pageTitle"))) {
        HeadingRole::mark(title);
        title->setWordWrap(true);
        // The title block, not the gap before the toolbar, takes the header's spare width, so the title keeps to
        // one line whenever it fits and wraps only when the header is narrow.
        auto *header = page->findChild<QWidget *>(QStringLiteral("pageHeader"));
        if (auto *row = header ? qobject_cast<QBoxLayout *>(header->layout()) : nullptr) {
            for (int i = 0; i < row->count(); ++i) {
                QLayoutItem *item = row->itemAt(i);
                if (item->layout() && item->layout()->indexOf(title) >= 0)
                    row->setStretch(i, 1);
                else if (item->spacerItem() && row->stretch(i) > 0)
                    row->setStretch(i, 0);
            }
        }
    }
    auto *view = new NewsView(app, page);
    page->setActions(view->toolbar());
    page->setContent(view);
    return page;
}

} // namespace quorvanta
