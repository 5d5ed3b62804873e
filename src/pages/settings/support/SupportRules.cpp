/*
 * Turns the core's connection, its last state payload and a few strings into the words and colours
 * shown to the user. Nothing here is stored or looked up: each function works from its arguments
 * alone, so equal input gives equal text. The functions that take a state payload also accept none
 * and then fall back to a fixed word, so a caller can ask before the core has reported.
 */
#include "pages/settings/support/SupportRules.h"

#include "model/JsonReader.h"
#include "model/StatePayload.h"

namespace quorvanta::SupportRules {

std::optional<qint64> wholeSeconds(double seconds)
{
    // Checked before any conversion: NaN, infinities and values beyond 64 bits give none.
    return truncatedInt64(seconds);
}

Fact coreStatus(StateConn connection, const std::optional<QString> &lastError,
                const std::optional<StatePayload> &state)
{
    // The last error matters only while disconnected or exhausted; connecting and connected ignore
    // it, so an old error can't show beside a live core.
    switch (connection) {
    case StateConn::connecting: return {QStringLiteral("starting\u2026"), ThemeColor::warn};
    case StateConn::disconnected: return {lastError.value_or(QStringLiteral("offline")), ThemeColor::warn};
    case StateConn::exhausted:
        return {lastError.value_or(QStringLiteral("gave up restarting")), ThemeColor::warn};
    case StateConn::connected: {
        QString uptime = QStringLiteral("0s");
        if (state) {
            // The fraction is cut, not rounded: 3725.9 becomes "3725s". A connected core without a
            // payload keeps "0s", while a payload whose number can't be converted reads "unknown".
            const std::optional<qint64> seconds = wholeSeconds(state->uptime_s);
            uptime = seconds ? QString::number(*seconds) + u's' : QStringLiteral("unknown");
        }
        return {QStringLiteral("connected \u00b7 uptime ") + uptime, ThemeColor::ok};
    }
    }
    return {};
}

QString localCore(const std::optional<StatePayload> &state)
{
    return state ? state->version : QStringLiteral("not running");
}

QString mode(const std::optional<StatePayload> &state)
{
    // A missing payload and a payload without a mode end in the same fallback.
    if (!state || !state->mode)
        return QStringLiteral("RESEARCH");
    return state->mode->toUpper();
}

QString capsLocked(const std::optional<StatePayload> &state)
{
    return state && state->caps_locked.value_or(false) ? QStringLiteral("yes") : QStringLiteral("no");
}

Fact updateFeed(bool canCheckForUpdates)
{
    if (canCheckForUpdates)
        return {QStringLiteral("configured (manual checks only)"), ThemeColor::ok};
    return {QStringLiteral("not configured"), ThemeColor::inkFaint};
}

bool offersRestart(StateConn connection)
{
    return connection == StateConn::disconnected || connection == StateConn::exhausted;
}

QString reportSize(const QString &text)
{
    const qsizetype bytes = text.toUtf8().size();
    // Bytes are counted, not characters, and the division drops the remainder: 500 bytes give 1,
    // 2047 give 1 and 2048 give 2.
    const qsizetype kilobytes = bytes < 1024 ? 1 : bytes / 1024;
    return QString::number(kilobytes) + QStringLiteral(" KB");
}

QString contactSubject(const QString &appVersion)
{
    return QStringLiteral("Quorvanta ") + appVersion;
}

QString bugReportSubject(const QString &ref, const QString &appVersion)
{
    return QStringLiteral("Bug report ") + ref + QStringLiteral(" \u2014 Quorvanta ") + appVersion;
}

QString bugReportBody(const QString &ref, const QString &fileName)
{
    // The closing sentence promises what the report leaves out, so a change to the report's
    // contents has to be checked against it.
    return QStringLiteral("What I was doing:\n\nWhat I expected:\n\nWhat happened instead:\n\n---\nReference: ") + ref +
           QStringLiteral("\nThe diagnostic file ") + fileName +
           QStringLiteral(" was just revealed in the file manager \u2014 please drag it into this message before "
                          "sending. It contains no company names, no research and no keys.");
}

QString suggestedFileName(const QString &ref)
{
    return QStringLiteral("quorvanta-diagnostics-") + ref + QStringLiteral(".txt");
}

QString savedNote(const QString &fileName, bool thenMail)
{
    if (thenMail)
        return QStringLiteral("Saved and revealed in the file manager \u2014 drag ") + fileName +
               QStringLiteral(" into the mail draft.");
    return QStringLiteral("Saved to ") + fileName + QStringLiteral(" and revealed in the file manager.");
}

QString saveFailedNote(const QString &reason)
{
    return QStringLiteral("Could not save the file: ") + reason;
}

} // namespace quorvanta::SupportRules
