#pragma once

// The sheet in which the user connects a broker venue: the app's key and secret (and, if ever needed, an
// access token) into the keyring, the connection's scope, and the daily login through the browser or with a
// pasted request token. It holds view state only: every value goes through the connections store, the login
// and the hand-over to the core through the application state. A stored secret is never brought into it.

#include "accounts/BrokerConnection.h"

#include <QDialog>
#include <QMap>
#include <QSet>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class TickClock;

class VenueCredentialSheet final : public QDialog
{
    Q_OBJECT
public:
    VenueCredentialSheet(AppState &app, Venue venue, QWidget *parent = nullptr);

    // What stands in each input (by field key), the set of fields stored in the keyring, the pasted token.
    const QMap<QString, QString> &values() const { return m_values; }
    const QSet<QString> &stored() const { return m_stored; }
    QString requestToken() const { return m_requestToken; }

    // The typed value counts when it is not blank (white space and line breaks trimmed); an untouched field
    // counts when the keyring holds it.
    bool hasCredential(const QString &fieldKey) const;

    // "Save to keyring": stores every typed value; on success hands them to the core in the background and
    // closes. On failure the sheet stays open with everything typed and says why over its buttons. The keyring is asked
    // on its own thread; the sheet's actions wait meanwhile.
    QCoro::Task<> saveToKeyring();
    // True while the sheet waits for the keyring (reading what it holds, or saving): its actions are disabled.
    bool keyringBusy() const { return m_reading > 0 || m_saving; }
    // "Log in with Kite" and "Exchange": store what was typed, then run the daily login or exchange the pasted
    // token in the state. They outlive the sheet; a closed sheet is left alone.
    QCoro::Task<> logIn();
    QCoro::Task<> exchange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct FieldRow
    {
        QString key;
        bool secret = false;
        QString hint;
        QLabel *badge = nullptr;
        QLineEdit *input = nullptr;
        QToolButton *eye = nullptr;
        QLabel *note = nullptr;
    };

    void load();
    // Which fields the keyring holds (and, with `withValues`, the values of the fields that are not secret,
    // where nothing is typed): at once when the vault has them cached, else from the keyring's thread.
    QCoro::Task<> readStored(bool withValues);
    QCoro::Task<> persistTypedValues();
    void refresh();
    void fitHeight();
    QWidget *buildField(const CredentialField &field, QWidget *parent);
    QWidget *buildDailyLogin(QWidget *parent);
    QWidget *buildScope(QWidget *parent);

    AppState &m_app;
    Venue m_venue;
    QMap<QString, QString> m_values;
    ConnectionScope m_scope = ConnectionScope::readOnly;
    QSet<QString> m_reveal;
    QString m_requestToken;
    QSet<QString> m_stored;
    bool m_loaded = false;
    int m_reading = 0;
    bool m_saving = false;
    bool m_loggingIn = false; // from the click of "Log in with Kite" or "Exchange" until that login ends

    QScrollArea *m_scroll = nullptr;
    QList<FieldRow> m_fields;
    QPushButton *m_login = nullptr;
    QLabel *m_status = nullptr;
    TickClock *m_ticks = nullptr; // the status line ends when today's token does
    QLabel *m_error = nullptr;
    QToolButton *m_manualToggle = nullptr;
    QWidget *m_manual = nullptr;
    QLineEdit *m_token = nullptr;
    QPushButton *m_exchange = nullptr;
    QList<QPushButton *> m_scopeSegments;
    QPushButton *m_save = nullptr;
    QLabel *m_saveError = nullptr; // why the last save stored nothing
};

} // namespace quorvanta
