#include "core/AppEventLog.h"
#include "core/Diagnostics.h"
#include "core/Directories.h"

#include <platform/Clock.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    writeAppLogLine(filePath(), entry);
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

void AppEventLog::rotateLogIfNeeded(const QString &filePath)
{
    const QByteArray native = QFile::encodeName(filePath);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || info.st_size <= rotationBytes)
        return;
    const QByteArray rotated = native + ".1";
    ::unlink(rotated.constData());
    ::rename(native.constData(), rotated.constData());
}

void AppEventLog::writeAppLogLine(const QString &filePath, const QString &line)
{
    (void)Directories::makePath(QFileInfo(filePath).absolutePath(), 0700);
    rotateLogIfNeeded(filePath);
    // Escaping is idempotent (its output holds no control character), so a line escaped before stays as it is.
    const QByteArray bytes = escapeControls(line).toUtf8() + '\n';
    const int fd = ::open(QFile::encodeName(filePath).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
    ::close(fd);
}

} // namespace quorvanta
