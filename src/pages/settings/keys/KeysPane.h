#pragma once

// The Keys pane of the settings page: the market-data provider keys with their probed capabilities, the
// broker connection (verify, pause, remove, scope, the credential sheet) and the read-only banner. It shows
// what the state, the keyring and the connections store hold, marks the row whose operation runs, and reports
// every outcome in its one status note, which the state holds.

#include "core/KeychainVault.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class KeyringReads;
class SecretRow;
class SettingsCard;
class SettingsSurface;
class TickClock;
class VenueCredentialSheet;

class KeysPane final : public QWidget
{
    Q_OBJECT
public:
    explicit KeysPane(AppState &app, QWidget *parent = nullptr);
    ~KeysPane() override;

    // The pane's operations; each runs to its end on the main thread and reports through the note.
    QCoro::Task<> submitKey(KeychainVault::DataProvider provider, QString key);
    QCoro::Task<> removeKey(KeychainVault::DataProvider provider);
    QCoro::Task<> toggleProvider(KeychainVault::DataProvider provider, bool enabled);
    QCoro::Task<> recheckProviders();
    QCoro::Task<> verifyBroker();
    QCoro::Task<> revokeBroker();
    QCoro::Task<> setBrokerSync(bool enabled);
    // Opens the broker's credential sheet (window-modal); it closes itself.
    void editBroker();

    // The single way the pane reports an outcome: the note under the market-data card, spoken to assistive
    // technology.
    void setNote(const QString &text, bool ok);
    // The note: the outcome the state holds for the Keys pane.
    std::optional<QString> note() const;
    bool noteOK() const;
    // The raw id of the provider row whose operation runs.
    std::optional<QString> busyID() const { return m_busyID; }
    VenueCredentialSheet *credentialSheet() const { return m_sheet; }

    SecretRow *providerRow(KeychainVault::DataProvider provider) const;
    SecretRow *brokerRow() const { return m_brokerRow; }
    // The pane's one clock for what it shows that changes with the time alone: the broker's "Checked" time.
    TickClock *ticks() const { return m_ticks; }

private:
    void buildMarketData();
    void buildBrokers();
    void buildBanner();
    void refresh();
    void refreshProviders();
    void refreshWarnings();
    void refreshBroker();
    void showNote();
    void setBusyID(std::optional<QString> id);
    QPushButton *verifyButton();

    AppState &m_app;
    KeyringReads *m_keyring = nullptr; // the rows' masks, never waited for
    std::optional<QString> m_busyID;

    SettingsSurface *m_surface = nullptr;
    SettingsCard *m_marketData = nullptr;
    QPushButton *m_recheck = nullptr;
    SecretRow *m_indianAPI = nullptr;
    SecretRow *m_genka = nullptr;
    QWidget *m_warnings = nullptr;
    QVBoxLayout *m_warningColumn = nullptr;
    QStringList m_warningsShown; // the report's warnings the lines say, made again only when these change
    QLabel *m_noteLabel = nullptr;

    SecretRow *m_brokerRow = nullptr;
    TickClock *m_ticks = nullptr;
    QPointer<QPushButton> m_verify; // the broker row's accessory while credentials are stored
    QWidget *m_scopeRow = nullptr;
    QButtonGroup *m_scopeGroup = nullptr;
    QLabel *m_verificationNotice = nullptr;
    QLabel *m_lastError = nullptr;

    QPointer<VenueCredentialSheet> m_sheet;
};

} // namespace quorvanta
