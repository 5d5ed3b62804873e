#include "pages/settings/connections/ConnectionsForm.h"

#include "pages/settings/SettingsPanes.h"
#include "pages/settings/connections/ConnectionsWidgets.h"
#include "pages/settings/connections/CsvImportSheet.h"
#include "pages/settings/connections/GatewaySettingsSection.h"
#include "pages/settings/connections/HoldingsSourceRow.h"
#include "pages/settings/connections/NewsSections.h"

#include <state/AppState.h>
#include <state/UiScale.h>

#include <QVBoxLayout>

namespace quorvanta {

ConnectionsForm::ConnectionsForm(AppState &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("connectionsForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(22));

    auto *holdings = new FormSection(QStringLiteral("Holdings"),
                                     QStringLiteral("Broker credentials live in Keys. Read-only either way \u2014 "
                                                    "Quorvanta syncs holdings and never places an order."),
                                     this);
    holdings->setObjectName(QStringLiteral("holdingsSection"));
    m_holdings = new HoldingsSourceRow(app, holdings->box());
    holdings->addRow(m_holdings);
    column->addWidget(holdings);
    m_sheet = new CsvImportSheet(app, this);
    connect(m_holdings, &HoldingsSourceRow::importRequested, m_sheet, &CsvImportSheet::present);

    auto *providers = new FormSection(QStringLiteral("News providers"), QString(), this);
    providers->setObjectName(QStringLiteral("newsProvidersSection"));
    column->addWidget(providers);
    auto *feeds = new FormSection(QStringLiteral("RSS feeds"), QString(), this);
    feeds->setObjectName(QStringLiteral("feedsSection"));
    column->addWidget(feeds);
    m_news = new NewsSections(app, providers, feeds);

    auto *gateway = new FormSection(QStringLiteral("Messaging gateway"), QString(), this);
    gateway->setObjectName(QStringLiteral("gatewayFormSection"));
    m_gateway = new GatewaySettingsSection(app, gateway->box());
    gateway->addRow(m_gateway);
    column->addWidget(gateway);
    column->addStretch(1);
}

void ConnectionsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    // What the sections show comes from the core: ask for it once when the pane first appears.
    [[maybe_unused]] auto portfolio = m_app.loadPortfolioState();
    [[maybe_unused]] auto news = m_app.loadNewsState();
}

QWidget *makeConnectionsForm(const SettingsContext &context, QWidget *parent)
{
    return new ConnectionsForm(context.app, parent);
}

} // namespace quorvanta
