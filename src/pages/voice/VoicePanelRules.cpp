/*
 * Turns voice session values into the texts, symbols and theme colours that the voice views show.
 * Each function works from its arguments alone and keeps no state, so they can be called in any
 * order. The enum switches give a fallback for a value they don't list, and colours are returned
 * as theme roles, leaving the actual shade to the theme.
 */
#include "pages/voice/VoicePanelRules.h"

#include <algorithm>

namespace quorvanta::VoicePanelRules {

QString stateLabel(VoicePanelState state)
{
    // Without a default case, a compiler's switch warning can point out a state added later; a
    // value outside the enum falls through to the empty string.
    switch (state) {
    case VoicePanelState::idle: return QStringLiteral("Idle");
    case VoicePanelState::connecting: return QStringLiteral("Connecting");
    case VoicePanelState::listening: return QStringLiteral("Listening");
    case VoicePanelState::transcribing: return QStringLiteral("Transcribing");
    case VoicePanelState::thinking: return QStringLiteral("Thinking");
    case VoicePanelState::awaitingConfirmation: return QStringLiteral("Confirmation needed");
    case VoicePanelState::speaking: return QStringLiteral("Speaking");
    case VoicePanelState::interrupted: return QStringLiteral("Interrupted");
    case VoicePanelState::error: return QStringLiteral("Error");
    case VoicePanelState::closed: return QStringLiteral("Closed");
    }
    return {};
}

bool microphoneActive(VoicePanelState state)
{
    // Idle, connecting, interrupted, error and closed reach the default, as would a new state
    // until it is listed here.
    switch (state) {
    case VoicePanelState::listening:
    case VoicePanelState::transcribing:
    case VoicePanelState::thinking:
    case VoicePanelState::awaitingConfirmation:
    case VoicePanelState::speaking:
        return true;
    default:
        return false;
    }
}

QString microphoneLabel(VoicePanelState state)
{
    return microphoneActive(state) ? QStringLiteral("Microphone active") : QStringLiteral("Microphone idle");
}

QString dataPointReading(const VoiceDataPoint &point)
{
    // Subject "ABC", field "last_price", value "12.5" and unit "USD" read "ABC  12.5 USD": the
    // dropped field still takes its place in the join, hence two blanks.
    const QString field = point.field && *point.field != QLatin1StringView("last_price") ? *point.field : QString();
    return QStringList{point.subject.value_or(QString()), field, point.value.value_or(QStringLiteral("\u2014")),
                       point.unit.value_or(QString())}
        .join(QLatin1Char(' '));
}

QString freshnessTag(std::optional<VoiceDataPoint::Freshness> freshness)
{
    using F = VoiceDataPoint::Freshness;
    // An absent freshness is folded into unavailable first, so both give the same tag.
    switch (freshness.value_or(F::unavailable)) {
    case F::realtime: return QStringLiteral("live");
    case F::delayed: return QStringLiteral("delayed");
    case F::lastClose: return QStringLiteral("last close");
    case F::cached: return QStringLiteral("cached");
    case F::stale: return QStringLiteral("stale");
    case F::unavailable: return QStringLiteral("unavailable");
    }
    return QStringLiteral("unavailable");
}

ThemeColor freshnessColor(std::optional<VoiceDataPoint::Freshness> freshness)
{
    // An empty optional compares unequal to any value, so a missing freshness needs no check of
    // its own.
    return freshness == VoiceDataPoint::Freshness::realtime ? ThemeColor::up : ThemeColor::caution;
}

std::optional<QString> dataPointSource(const VoiceDataPoint &point)
{
    // The presence test has to come first, as the second test dereferences the optional.
    if (!point.source || point.source->isEmpty())
        return std::nullopt;
    return point.source;
}

QString cardTitle(const QString &actionID)
{
    return QStringLiteral("Confirm ") + actionID;
}

QList<std::pair<QString, QString>> argumentRows(const QMap<QString, QString> &arguments)
{
    struct Row
    {
        // Used only for sorting and built once per argument; the row beside it keeps the name as
        // it was given, not its composed form.
        QList<uint> key;
        std::pair<QString, QString> row;
    };
    QList<Row> rows;
    rows.reserve(arguments.size());
    // The map already yields distinct names in UTF-16 order. "é" as one code point and as "e" plus
    // an accent are two names with equal sort keys, and the stable sort leaves them in this order.
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        rows.append({it.key().normalized(QString::NormalizationForm_C).toUcs4(), {it.key(), it.value()}});
    // Code points, not UTF-16 units: a name past U+FFFF sorts after one in the private-use area.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.key < b.key; });
    QList<std::pair<QString, QString>> out;
    out.reserve(rows.size());
    // The reference is not const so that the strings can be moved out; rows is not read again.
    for (Row &r : rows)
        out.append(std::move(r.row));
    return out;
}

ReceiptMark receiptMark(ActionReceipt::Status status)
{
    using S = ActionReceipt::Status;
    // Denied and stale share the words "Not done" and differ by symbol and colour.
    switch (status) {
    case S::executed: return {QStringLiteral("checkmark.circle"), ThemeColor::up, QStringLiteral("Done")};
    case S::confirmed: return {QStringLiteral("checkmark.circle"), ThemeColor::up, QStringLiteral("Done")};
    case S::denied: return {QStringLiteral("xmark.circle"), ThemeColor::inkMuted, QStringLiteral("Not done")};
    case S::failed: return {QStringLiteral("exclamationmark.circle"), ThemeColor::down, QStringLiteral("Failed")};
    case S::stale:
        return {QStringLiteral("clock.badge.exclamationmark"), ThemeColor::caution, QStringLiteral("Not done")};
    case S::duplicate: return {QStringLiteral("circle.dotted"), ThemeColor::inkMuted, QStringLiteral("Skipped")};
    }
    // A status outside the enum gets a neutral mark and no word.
    return {QStringLiteral("circle.dotted"), ThemeColor::inkMuted, QString()};
}

QString timeoutNotice()
{
    return QStringLiteral("That took too long. You can keep waiting or stop.");
}

QString buttonSymbol(bool voiceOpen)
{
    return voiceOpen ? QStringLiteral("mic.fill") : QStringLiteral("mic");
}

ThemeColor buttonColor(bool voiceOpen)
{
    return voiceOpen ? ThemeColor::down : ThemeColor::inkSecondary;
}

QString buttonLabel(bool voiceOpen)
{
    // Names what a press does, while the symbol and colour show the present state.
    return voiceOpen ? QStringLiteral("Close voice mode") : QStringLiteral("Open voice mode");
}

QString buttonHint()
{
    return QStringLiteral("Voice answers questions about your portfolio and navigates the app. Audio stays on this "
                          "computer.");
}

QString buttonTooltip(bool connected)
{
    return connected ? QStringLiteral("Voice mode (Ctrl+Shift+V) \u2014 audio never leaves this computer")
                     : QStringLiteral("Voice mode needs a connected core");
}

} // namespace quorvanta::VoicePanelRules
