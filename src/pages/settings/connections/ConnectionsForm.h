#pragma once

#include "pages/settings/SettingsBlocks.h"

namespace quorvanta {

class AppState;
class CsvImportSheet;
class FormSection;
class GatewaySettingsSection;
class HoldingsSourceRow;
class NewsSections;

// The Connections pane: Holdings (with the CSV import sheet), News providers, RSS feeds and the messaging
// gateway, as one grouped form on the pane's scrolling surface. What it shows comes from the state, which the
// settings page loads when it appears.
class ConnectionsForm final : public SettingsSurface
{
    Q_OBJECT
public:
    explicit ConnectionsForm(AppState &app, QWidget *parent = nullptr);

    HoldingsSourceRow *holdingsRow() const { return m_holdings; }
    CsvImportSheet *importSheet() const { return m_sheet; }
    NewsSections *news() const { return m_news; }
    GatewaySettingsSection *gateway() const { return m_gateway; }

private:
    HoldingsSourceRow *m_holdings;
    CsvImportSheet *m_sheet;
    NewsSections *m_news;
    GatewaySettingsSection *m_gateway;
};

} // namespace quorvanta
