#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvanta {

class AppState;

// What a settings view shows of the keyring, without ever waiting on it: the vault's cache answers at once, and
// an account the cache has no answer for is read on the keyring thread while the view shows busy; answered()
// asks the view to show it again, with the keyring's answer. A read that failed reads as no key, as a key the
// keyring does not hold, and is not asked again (each asking may raise the keyring's unlock prompt) until the
// keyring has answered some call since (a save, another view's read: it may be unlocked now) or the view forgets
// the failures because the user acted.
class KeyringReads final : public QObject
{
    Q_OBJECT
public:
    explicit KeyringReads(AppState &app, QObject *parent = nullptr);

    // The account's stored, non-empty value, or none; no answer at all while the keyring is still asked.
    std::optional<std::optional<QString>> value(const QString &account);
    // Whether the keyring is being asked.
    bool reading() const { return m_reading || !m_pending.isEmpty(); }
    // The accounts whose read failed are asked again at their next showing.
    void forgetFailures() { m_failed.clear(); }

Q_SIGNALS:
    // The keyring answered: show again, with the answers value() gives while this is emitted.
    void answered();

private:
    void schedule();
    QCoro::Task<> readPending();

    AppState &m_app;
    QStringList m_pending;                          // asked for, not yet sent to the keyring thread
    QHash<QString, std::optional<QString>> m_answers; // the keyring's answers, during answered()
    QSet<QString> m_failed;                           // accounts whose read failed, shown as no key
    quint64 m_failedAtAnswers = 0;                    // the vault's keyringAnswers() when they failed
    bool m_reading = false;
    bool m_scheduled = false;
};

} // namespace quorvanta
