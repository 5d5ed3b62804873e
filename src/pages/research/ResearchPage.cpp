#include "pages/research/ResearchPage.h"

#include "app/kit/PageShell.h"
#include "state/NavItem.h"

namespace quorvanta {

QWidget *makeResearchPage(AppState &, ResearchPageHooks, QWidget *parent)
{
    auto *page = new PageShell(NavItems::title(NavItem::research), std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::research));
    page->setContent(new QWidget(page));
    return page;
}

} // namespace quorvanta
