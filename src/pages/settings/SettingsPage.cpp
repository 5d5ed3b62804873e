#include "pages/settings/SettingsPage.h"

#include "app/kit/PageShell.h"
#include "pages/settings/SettingsPanes.h"
#include "state/AppState.h"
#include "state/NavItem.h"

#include <QVBoxLayout>

namespace quorvanta {

QWidget *makeSettingsPage(AppState &app, AuthManager &auth, QWidget *parent)
{
    auto *page = new PageShell(NavItems::title(NavItem::settings), std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::settings));
    auto *content = new QWidget(page);
    auto *layout = new QVBoxLayout(content);
    const SettingsContext context{app, auth};
    QWidget *pane = nullptr;
    switch (app.shell().settingsPane) {
    case SettingsPane::account: pane = makeAccountPane(context, content); break;
    case SettingsPane::models: pane = makeModelsPane(context, content); break;
    case SettingsPane::keys: pane = makeKeysPane(context, content); break;
    case SettingsPane::connections: pane = makeConnectionsForm(context, content); break;
    case SettingsPane::preferences: pane = makePreferencesForm(context, content); break;
    case SettingsPane::support: pane = makeSupportPane(context, content); break;
    }
    if (pane)
        layout->addWidget(pane);
    page->setContent(content);
    return page;
}

} // namespace quorvanta
