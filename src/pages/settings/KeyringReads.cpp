/*
 * Answers a view's question about a stored key from the vault's cache, from the batch that has
 * just arrived or from the remembered failures, and otherwise queues the account. A queued call
 * then sends the whole queue to the keyring thread as one read. The results are held only while
 * answered() is emitted, so a view has to call value() again from that signal.
 */
#include "pages/settings/KeyringReads.h"

#include "accounts/KeyringThread.h"
#include "core/KeychainVault.h"
#include "state/AppState.h"

#include <QPointer>

#include <utility>

namespace quorvanta {

namespace {

std::optional<QString> presentValue(const std::optional<QString> &value)
{
    // An empty stored string counts as no key, so callers have a single case for absence.
    return value && !value->isEmpty() ? value : std::nullopt;
}

} // namespace

KeyringReads::KeyringReads(AppState &app, QObject *parent) : QObject(parent), m_app(app)
{
}

std::optional<std::optional<QString>> KeyringReads::value(const QString &account)
{
    if (const auto cached = m_app.vault().cachedRead(account))
        return presentValue(*cached);
    if (const auto answer = m_answers.constFind(account); answer != m_answers.constEnd())
        return *answer;
    // If a read failed at count 7, the account shows as no key while the count stays 7; at 8 the
    // set is emptied and the account is queued again.
    if (m_app.vault().keyringAnswers() != m_failedAtAnswers)
        m_failed.clear(); // the keyring has answered since: what failed may read now
    if (m_failed.contains(account))
        return std::optional<QString>();
    if (!m_pending.contains(account))
        m_pending.append(account);
    schedule();
    return std::nullopt;
}

void KeyringReads::schedule()
{
    // The accounts one showing asks for go to the keyring together, once the showing is done.
    if (m_scheduled || m_reading || m_pending.isEmpty())
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            auto reading = readPending();
            Q_UNUSED(reading);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> KeyringReads::readPending()
{
    // The object may be deleted while the read runs, so this pointer is checked before a member is
    // touched again.
    QPointer<KeyringReads> self(this);
    m_reading = true;
    // Taking the queue leaves it empty for accounts asked for during the read; schedule() at the
    // end sends those.
    const QStringList accounts = std::exchange(m_pending, {});
    auto reading = m_app.keyringThread().read(
        m_app.sharedVault(),
        [](const KeychainVault &vault, const QStringList &asked) {
            std::pair<QHash<QString, std::optional<QString>>, QStringList> answers; // and the accounts that failed
            for (const QString &account : asked) {
                const auto read = vault.read(account);
                answers.first.insert(account, read ? presentValue(*read) : std::nullopt);
                if (!read)
                    answers.second.append(account);
            }
            return answers;
        },
        accounts);
    auto [answers, failed] = co_await std::move(reading);
    if (!self)
        co_return;
    m_reading = false;
    if (!failed.isEmpty()) {
        // One count stands for the whole set, so failures from an earlier count go before the new
        // ones are added.
        if (m_app.vault().keyringAnswers() != m_failedAtAnswers)
            m_failed.clear();
        m_failedAtAnswers = m_app.vault().keyringAnswers();
        for (const QString &account : std::as_const(failed))
            m_failed.insert(account);
    }
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        m_pending.removeAll(it.key()); // asked again while this read ran: answered now
    m_answers = std::move(answers);
    Q_EMIT answered();
    m_answers.clear();
    schedule();
}

} // namespace quorvanta

#include "moc_KeyringReads.cpp"
