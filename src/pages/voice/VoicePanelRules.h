#pragma once

// What the voice panel and the microphone button show, as plain rules: the state labels, the microphone
// indicator, how a data point reads, the freshness tags, the order of a confirmation card's arguments, how a
// receipt's outcome is marked, and the button's texts.

#include "app/kit/Theme.h"
#include "voice/ActionReceipt.h"
#include "voice/VoiceSessionController.h"
#include "voice/VoiceTurnParts.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace quorvanta::VoicePanelRules {

// The panel shows at most this many data points and receipts (the first ones of the controller's lists).
inline constexpr int shownDataPoints = 4;
inline constexpr int shownReceipts = 5;

QString stateLabel(VoicePanelState state);
// Whether the session counts as listening (listening, transcribing, thinking, confirmation, speaking).
bool microphoneActive(VoicePanelState state);
QString microphoneLabel(VoicePanelState state);

// "subject field value unit" joined by single blanks, empty parts kept; "last_price" has no label of its own and
// a missing value reads "—".
QString dataPointReading(const VoiceDataPoint &point);
QString freshnessTag(std::optional<VoiceDataPoint::Freshness> freshness);
// Green for live figures, amber for every other freshness (a missing one included).
ThemeColor freshnessColor(std::optional<VoiceDataPoint::Freshness> freshness);
// The source shown beside a figure; none for an absent or empty source.
std::optional<QString> dataPointSource(const VoiceDataPoint &point);

QString cardTitle(const QString &actionID);
// The card's arguments as (name, value) rows, by name in code-point order of the composed form (capitals before
// small letters, a name before the longer names it begins).
QList<std::pair<QString, QString>> argumentRows(const QMap<QString, QString> &arguments);

// How a receipt's row marks its outcome: a check only for an action that was carried out.
struct ReceiptMark
{
    QString symbol;
    ThemeColor color = ThemeColor::ok;
    QString word; // said before the summary to a screen reader

    bool operator==(const ReceiptMark &) const = default;
};
ReceiptMark receiptMark(ActionReceipt::Status status);

QString timeoutNotice();

// The microphone button.
QString buttonSymbol(bool voiceOpen);
ThemeColor buttonColor(bool voiceOpen);
QString buttonLabel(bool voiceOpen);
QString buttonHint();
QString buttonTooltip(bool connected);

} // namespace quorvanta::VoicePanelRules
