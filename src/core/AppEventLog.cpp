#include "core/AppEventLog.h"
#include "core/Diagnostics.h"
#include "core/Directories.h"

#include <platform/Clock.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quorvanta {

QString appLogCategoryWord(AppLogCategory category)
{
    switch (category) {
    case AppLogCategory::nav:
        return QStringLiteral("nav");
    case AppLogCategory::action:
        return QStringLiteral("action");
    case AppLogCategory::auth:
        return QStringLiteral("auth");
    case AppLogCategory::core:
        return QStringLiteral("core");
    case AppLogCategory::key:
        return QStringLiteral("key");
    case AppLogCategory::error:
        return QStringLiteral("error");
    }
    return {};
}

AppEventLog::AppEventLog(QDir dataDir, const Clock &clock, QString appVersion, QString osName)
    : m_dataDir(std::move(dataDir))
    , m_clock(clock)
    , m_appVersion(std::move(appVersion))
    , m_osName(std::move(osName))
{
}

QString AppEventLog::filePath() const
{
    return m_dataDir.filePath(QStringLiteral("logs/app-events.log"));
}

QString AppEventLog::escapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QChar(u'0'));
        else if (u == 0x85 || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

QString AppEventLog::formatLogLine(AppLogCategory category, const QString &event, const QString &detail) const
{
    QString line = m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' +
                   appLogCategoryWord(category) + u' ' + event;
    if (!detail.isEmpty())
        line += u' ' + escapeControls(Diagnostics::redactLog(scrubbed(detail)));
    return line;
}

QString AppEventLog::scrubbed(const QString &text) const
{
    // Before the redaction rules: they may rewrite part of a secret and leave the rest of it unmatched.
    return m_secrets ? Diagnostics::scrubSecrets(text, m_secrets()) : text;
}

void AppEventLog::appLog(const QString &line)
{
    // The ring and the file hold the same single line, whoever built it.
    const QString entry = escapeControls(scrubbed(line));
    m_ring.append(entry);
    if (m_ring.size() > ringCapacity)
        m_ring.remove(0, m_ring.size() - ringCapacity);
    const auto written = writeAppLogLine(filePath(), entry);
    const QString failure =
        written ? QString() : written.error().path + QStringLiteral(": ") + written.error().reason();
    if (failure == m_toldFailure)
        return;
    m_toldFailure = failure;
    if (!failure.isEmpty())
        qWarning("The event log could not be written: %s", qUtf8Printable(failure));
}

void AppEventLog::logLaunchOnce()
{
    if (m_launched)
        return;
    m_launched = true;
    // The system's name ("Debian GNU/Linux 12") is no ticker: its words stay readable, while a path, address or
    // token in it is still redacted.
    appLog(formatLogLine(AppLogCategory::core, QStringLiteral("app.launch"),
                         QStringLiteral("quorvanta ") + m_appVersion)
           + QStringLiteral(" · ") + escapeControls(Diagnostics::redactMachineText(m_osName)));
}

void AppEventLog::log(AppLogCategory category, const QString &event, const QString &detail)
{
    logLaunchOnce();
    appLog(formatLogLine(category, event, detail));
}

std::expected<void, FileError> AppEventLog::rotateLogIfNeeded(const QString &filePath)
{
    struct stat info {};
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0 || info.st_size <= rotationBytes)
        return {};
    const QString rotated = filePath + QStringLiteral(".1");
    if (auto removed = CheckedFile::remove(rotated); !removed)
        return removed;
    return CheckedFile::move(filePath, rotated);
}

std::expected<void, FileError> AppEventLog::writeAppLogLine(const QString &filePath, const QString &line)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    (void)Directories::makePath(folder, 0700); // an unmade folder is told by the append below
    // A rotation that fails leaves the lines going to the file as it is, a little over its size.
    const auto rotated = rotateLogIfNeeded(filePath);
    // Escaping is idempotent (its output holds no control character), so a line escaped before stays as it is.
    const auto appended = CheckedFile::append(filePath, escapeControls(line).toUtf8() + '\n', 0600);
    if (!appended)
        return appended;
    return rotated;
}

} // namespace quorvanta
