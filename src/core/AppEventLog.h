#pragma once

#include "core/CheckedFile.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>

namespace quorvanta {

class Clock;

// The category of an event-log line, printed as one lower-case word.
enum class AppLogCategory { nav, action, auth, core, key, error };
QString appLogCategoryWord(AppLogCategory category);

// The application's own short log: one redacted line per action or state change, kept in a ring of the newest
// 500 lines for the diagnostic report and appended to <data dir>/logs/app-events.log, which rotates to
// app-events.log.1 once it holds more than 512000 bytes. Main thread only; logging never fails: a line the file
// does not take is kept in the ring, and the file's failure is told once on the error output with the system's
// reason.
class AppEventLog
{
public:
    static constexpr int ringCapacity = 500;
    static constexpr qint64 rotationBytes = 512000;

    AppEventLog(QDir dataDir, const Clock &clock, QString appVersion, QString osName);

    // The secrets to keep out of the log, asked once per line: each of them is replaced in the line before the
    // line is kept or written, as the diagnostic report does. It must answer at once (no keyring call).
    using SecretSource = std::function<QStringList()>;
    void setSecretSource(SecretSource source) { m_secrets = std::move(source); }

    // What every logging site calls: the launch line first (once per process), then this line.
    void log(AppLogCategory category, const QString &event, const QString &detail = {});

    // "<time> <category> <event>[ <detail>]"; the detail is scrubbed of the secrets, redacted and its control
    // characters escaped, so one entry is always one line.
    QString formatLogLine(AppLogCategory category, const QString &event, const QString &detail = {}) const;
    // Keeps and writes the line scrubbed of the secrets and with its control characters escaped.
    void appLog(const QString &line);
    void logLaunchOnce();

    // The ring, oldest first.
    const QStringList &ring() const { return m_ring; }
    QString filePath() const;

    // Appends the line with its control characters escaped, so one call is always one line of the file: the
    // whole line or, when the disk refuses part of it, nothing. A failure (of the folder, the rotation or the
    // append) comes back with the system's reason; the line stays in the ring either way.
    static std::expected<void, FileError> writeAppLogLine(const QString &filePath, const QString &line);
    static std::expected<void, FileError> rotateLogIfNeeded(const QString &filePath);
    // Backslash escapes for line breaks and other control characters.
    static QString escapeControls(const QString &text);

private:
    QString scrubbed(const QString &text) const;

    QDir m_dataDir;
    const Clock &m_clock;
    QString m_appVersion;
    QString m_osName;
    QStringList m_ring;
    bool m_launched = false;
    QString m_toldFailure; // the file's last failure told on the error output, until a line goes in again
    SecretSource m_secrets;
};

} // namespace quorvanta
