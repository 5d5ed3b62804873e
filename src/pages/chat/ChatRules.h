#pragma once

// The chat page's rules without widgets: what the composer sends, what the context meter says and how full it
// is, which concerns show, what Retry resends and the fixed texts of the page.

#include "model/StatePayload.h"
#include "state/ChatTurn.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta::ChatRules {

// ---- fixed texts ----
QString pageTitle();
QString pageSubtitle();
QString emptyTitle();
QString emptyMessage();
QString placeholder();
QString busyBannerText();
QString clearConfirmTitle();
QString clearConfirmMessage();
QString thinkingName();

// The two suggestion chips: (text, symbol).
struct Suggestion
{
    QString text;
    QString symbol;
};
QList<Suggestion> suggestions();

// ---- composer ----
// The draft as it is sent: leading and trailing white space and line breaks removed.
QString sendableText(const QString &draft);
// Whether the send button is live.
bool sendAllowed(const QString &draft);

// ---- context meter ----
// The fill fraction: none without a state, a context report or a soft budget of at least 1, or for an
// estimate that is not a finite number; otherwise estimate ÷ budget, kept within 0 … 1.
std::optional<double> contextFill(const std::optional<StatePayload> &state);
std::optional<double> contextFill(const ContextHealth &context);
// "<estimate>/<budget> tok", the estimate cut toward zero; "—" stands for an estimate that is not finite or
// does not fit a 64-bit integer.
QString tokenText(double totalEstimate, qint64 softBudget);
// Width of the bar's coloured part: at least the 4-point stub, at most the whole bar.
double fillWidth(double barWidth, std::optional<double> fill);
enum class MeterTone { accent, warn, down };
MeterTone meterTone(const ContextHealth &context);
// "HARD CAP", "compacted" or empty.
QString meterTag(const ContextHealth &context);

// ---- rows ----
// The newest user turn's text (what every Retry resends); empty when there is none.
QString retryText(const QList<ChatTurn> &transcript);
// The last three concerns, oldest of them first.
QStringList shownConcerns(const QStringList &history);
// The typing row's accessible name.
QString typingName(const std::optional<QString> &concern);

} // namespace quorvanta::ChatRules
