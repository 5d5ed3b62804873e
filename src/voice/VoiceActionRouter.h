#pragma once

#include "voice/ActionReceipt.h"
#include "voice/VoiceActionExecuting.h"
#include "voice/VoiceTurnParts.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quorvanta {

class Clock;

// An action held until the user confirms it on the voice panel's card.
struct VoiceConfirmationCard
{
    QString id; // the call id of the held action
    QString actionID;
    QMap<QString, QString> arguments;
    QString consequences;
    bool filed = false;

    bool operator==(const VoiceConfirmationCard &) const = default;
};

// Every client action of a voice turn passes here: only catalogue actions run, each call id at most once, a
// risky action decided against a screen that has since changed is refused, and actions that need confirmation
// wait on a card. Each settled action gives a receipt for the core. One router per voice session controller.
class VoiceActionRouter final : public QObject
{
    Q_OBJECT
public:
    explicit VoiceActionRouter(const Clock *clock = nullptr, QObject *parent = nullptr);

    // The application side that runs actions; `lifetime` is the object whose end makes the executor gone.
    void setExecutor(VoiceActionExecuting *executor, QObject *lifetime);

    const std::optional<VoiceConfirmationCard> &pendingConfirmation() const { return m_pending; }
    const QSet<QString> &executedCallIDs() const { return m_executed; }

    // The receipts of a turn's actions in their order, without those now held for confirmation; a card that a
    // newer one replaced is denied with a receipt of its own, in the place where it was replaced.
    QCoro::Task<QList<ActionReceipt>> route(QList<VoiceClientAction> actions, QString currentRevision);
    // One action: its receipt, or none while it waits for confirmation.
    QCoro::Task<std::optional<ActionReceipt>> handle(VoiceClientAction action, QString currentRevision);
    // Runs the held action; none when nothing is held.
    QCoro::Task<std::optional<ActionReceipt>> confirm();
    // Drops the held action with a denied receipt; none when nothing is held.
    std::optional<ActionReceipt> cancel();
    // Drops the held action because voice mode closed; its denied receipt, or none when nothing is held.
    std::optional<ActionReceipt> withdraw();

    static QString surfaceLabel(const QString &target);

Q_SIGNALS:
    void pendingConfirmationChanged();

private:
    QCoro::Task<VoiceActionResult> execute(VoiceClientAction action);
    ActionReceipt receipt(const QString &callId, const QString &actionId, ActionReceipt::Status status,
                          const QString &summary) const;
    std::optional<ActionReceipt> dropPending(const QString &summary);

    const Clock *m_clock;
    VoiceActionExecuting *m_executor = nullptr;
    QPointer<QObject> m_executorLifetime;
    std::optional<VoiceConfirmationCard> m_pending;
    QSet<QString> m_executed;
    QList<ActionReceipt> m_replaced;
};

} // namespace quorvanta
