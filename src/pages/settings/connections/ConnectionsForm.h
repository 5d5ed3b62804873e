#pragma once

#include <QWidget>

namespace quorvanta {

class AppState;
class CsvImportSheet;
class FormSection;
class GatewaySettingsSection;
class HoldingsSourceRow;
class NewsSections;

// The Connections pane: Holdings (with the CSV import sheet), News providers, RSS feeds and the messaging
// gateway, as one grouped form.
class ConnectionsForm final : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectionsForm(AppState &app, QWidget *parent = nullptr);

    HoldingsSourceRow *holdingsRow() const { return m_holdings; }
    CsvImportSheet *importSheet() const { return m_sheet; }
    NewsSections *news() const { return m_news; }
    GatewaySettingsSection *gateway() const { return m_gateway; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppState &m_app;
    HoldingsSourceRow *m_holdings;
    CsvImportSheet *m_sheet;
    NewsSections *m_news;
    GatewaySettingsSection *m_gateway;
    bool m_loaded = false;
};

} // namespace quorvanta
