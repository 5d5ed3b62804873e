#pragma once

#include "pages/settings/connections/GatewayChannelSpec.h"

#include <state/StateField.h>

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace quorvanta {

class AppState;

class ActionButton;
class GatewayChannelCard;
class Spinner;
class ToneDot;

// The messaging-gateway section: the gateway's live state, one card per channel of the catalogue, the platforms
// the core reports that have no card, and Save & Connect / Reload All. It edits the entries of .env in memory and
// writes them only when a button asks; the core then reloads its gateway.
class GatewaySettingsSection final : public QWidget
{
    Q_OBJECT
public:
    explicit GatewaySettingsSection(AppState &app, QWidget *parent = nullptr);

    // Reads .env again, secrets emptied.
    void loadValues();

    const GatewayRules::Values &values() const { return m_values; }
    const std::optional<QString> &savedMessage() const { return m_savedMessage; }
    GatewayChannelCard *card(const QString &id) const;
    const QList<GatewayChannelCard *> &cards() const { return m_cards; }
    ActionButton *saveAllButton() const { return m_saveAll; }
    ActionButton *reloadButton() const { return m_reload; }
    QLabel *statusTitle() const { return m_statusTitle; }
    QLabel *pushesLabel() const { return m_pushes; }
    QLabel *savedLabel() const { return m_saved; }
    QWidget *unlistedList() const { return m_unlisted; }

    // The buttons' work, awaitable by tests; each ends by setting the saved message.
    QCoro::Task<> saveChannel(GatewayChannelSpec channel);
    QCoro::Task<> deleteChannel(GatewayChannelSpec channel);
    QCoro::Task<> saveAll();
    QCoro::Task<> reloadAll();

Q_SIGNALS:
    void savedMessageChanged();

private:
    void stateChanged(StateField field);
    void refreshStatus();
    void refreshUnlisted();
    void refreshEnabled();
    void setSavedMessage(const QString &message);
    void readBack(const GatewayChannelSpec &channel);

    AppState &m_app;
    GatewayRules::Values m_values;
    std::optional<QString> m_savedMessage;
    ToneDot *m_statusDot;
    QLabel *m_statusTitle;
    QLabel *m_pushes;
    QList<GatewayChannelCard *> m_cards;
    QWidget *m_unlisted;
    QVBoxLayout *m_unlistedRows;
    QStringList m_unlistedShown;
    QHash<QString, ToneDot *> m_unlistedDots;
    ActionButton *m_saveAll;
    Spinner *m_saveSpinner;
    ActionButton *m_reload;
    QLabel *m_saved;
};

} // namespace quorvanta
