/*
 * Assembles the connections pane once, in the constructor: each section is created on the
 * surface's column, filled with a widget that works on the shared app state, and added as a card.
 * The form itself keeps no reference to that state, only pointers to the parts it built. An import
 * request from the holdings row travels by signal to the sheet, which is presented with the row's
 * import button.
 */
#include "pages/settings/connections/ConnectionsForm.h"

#include "app/kit/ActionButton.h"
#include "pages/settings/SettingsPanes.h"
#include "pages/settings/connections/ConnectionsWidgets.h"
#include "pages/settings/connections/CsvImportSheet.h"
#include "pages/settings/connections/GatewaySettingsSection.h"
#include "pages/settings/connections/HoldingsSourceRow.h"
#include "pages/settings/connections/NewsSections.h"

#include <state/AppState.h>


namespace quorvanta {

ConnectionsForm::ConnectionsForm(AppState &app, QWidget *parent) : SettingsSurface(parent)
{
    setObjectName(QStringLiteral("connectionsForm"));
    QWidget *column = columnWidget();

    auto *holdings = new FormSection(QStringLiteral("Holdings"),
                                     QStringLiteral("Broker credentials live in Keys. Read-only either way \u2014 "
                                                    "Quorvanta syncs holdings and never places an order."),
                                     column);
    holdings->setObjectName(QStringLiteral("holdingsSection"));
    m_holdings = new HoldingsSourceRow(app, holdings->box());
    holdings->addRow(m_holdings);
    addCard(holdings);
    // The sheet is a child of the form rather than of a card. It is also the connection's context
    // object, so the link ends when the sheet is destroyed, and the button is looked up at each
    // request.
    m_sheet = new CsvImportSheet(app, this);
    connect(m_holdings, &HoldingsSourceRow::importRequested, m_sheet,
            [this] { m_sheet->present(m_holdings->importButton()); });

    auto *providers = new FormSection(QStringLiteral("News providers"), QString(), column);
    providers->setObjectName(QStringLiteral("newsProvidersSection"));
    addCard(providers);
    auto *feeds = new FormSection(QStringLiteral("RSS feeds"), QString(), column);
    feeds->setObjectName(QStringLiteral("feedsSection"));
    addCard(feeds);
    // One object serves both sections, so both must exist before it is built.
    m_news = new NewsSections(app, providers, feeds);

    auto *gateway = new FormSection(QStringLiteral("Messaging gateway"), QString(), column);
    gateway->setObjectName(QStringLiteral("gatewayFormSection"));
    m_gateway = new GatewaySettingsSection(app, gateway->box());
    gateway->addRow(m_gateway);
    addCard(gateway);
}

// Only the app state is taken from the context; a given parent owns the returned form.
QWidget *makeConnectionsForm(const SettingsContext &context, QWidget *parent)
{
    return new ConnectionsForm(context.app, parent);
}

} // namespace quorvanta

#include "moc_ConnectionsForm.cpp"
