#include "pages/ipo/IpoPages.h"

#include "app/kit/PageShell.h"

namespace quorvanta {

QWidget *makeIpoSurface(AppState &, QWidget *parent)
{
    auto *page = new PageShell(QStringLiteral("IPOs"), std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.ipo"));
    page->setContent(new QWidget(page));
    return page;
}

QWidget *makeIpoDossierPage(AppState &, const QString &offeringID, QWidget *parent)
{
    auto *page = new PageShell(offeringID, std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.ipoDossier"));
    page->setContent(new QWidget(page));
    return page;
}

} // namespace quorvanta
