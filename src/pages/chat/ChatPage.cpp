#include "pages/chat/ChatPage.h"

#include "app/kit/PageShell.h"
#include "state/NavItem.h"

namespace quorvanta {

QWidget *makeChatPage(AppState &, QWidget *parent)
{
    auto *page = new PageShell(NavItems::title(NavItem::chat), std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::chat));
    page->setContent(new QWidget(page));
    return page;
}

} // namespace quorvanta
