#pragma once

// What the Support pane says: the build and core facts, the core's status line, the review sheet's size, and
// the texts of the bug-report mail and the save notes.

#include "app/kit/Theme.h"
#include "state/StateField.h"

#include <QString>

#include <optional>

namespace quorvanta {

struct StatePayload;

namespace SupportRules {

// A fact's text and colour.
struct Fact
{
    QString text;
    ThemeColor tint = ThemeColor::ink;
    bool operator==(const Fact &) const = default;
};

// Whole seconds of an uptime from the core, toward zero; none when the value is not a finite number inside the
// 64-bit range (it is never converted then).
std::optional<qint64> wholeSeconds(double seconds);
// "connected · uptime 3725s", "starting…", the last error, "offline" or "gave up restarting".
Fact coreStatus(StateConn connection, const std::optional<QString> &lastError,
                const std::optional<StatePayload> &state);
// The core's version, or "not running" without a state.
QString localCore(const std::optional<StatePayload> &state);
// The core's mode in capitals; "RESEARCH" without one.
QString mode(const std::optional<StatePayload> &state);
// "yes" only when the core says its caps are locked.
QString capsLocked(const std::optional<StatePayload> &state);
// "configured (manual checks only)" in green, or "not configured" in the faint colour.
Fact updateFeed(bool canCheckForUpdates);
// Whether "Restart Core" is offered.
bool offersRestart(StateConn connection);

// The report's size for the review sheet: whole kilobytes of its UTF-8 text, at least 1, then " KB".
QString reportSize(const QString &text);

// "Quorvanta <version>": the subject of a mail from a contact row.
QString contactSubject(const QString &appVersion);
// "Bug report <ref> — Quorvanta <version>".
QString bugReportSubject(const QString &ref, const QString &appVersion);
// The bug-report template naming the saved file.
QString bugReportBody(const QString &ref, const QString &fileName);
// "quorvanta-diagnostics-<ref>.txt".
QString suggestedFileName(const QString &ref);
// The note after a save, with or without the mail draft.
QString savedNote(const QString &fileName, bool thenMail);
// "Could not save the file: <reason>".
QString saveFailedNote(const QString &reason);

} // namespace SupportRules

} // namespace quorvanta
