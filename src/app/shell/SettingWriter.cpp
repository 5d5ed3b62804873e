#include "app/shell/SettingWriter.h"

#include <QFileInfo>

#include <utility>

namespace quorvanta {

namespace {

// The file under a name no other settings object of the process uses: its absolute path through the process's
// view of its root. Without that view (no /proc) the file's own name: the write still leaves the UI thread, but a
// read there may wait for it.
QString writerOwnName(const QString &fileName)
{
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    const QString root = QStringLiteral("/proc/self/root");
    if (!absolute.startsWith(u'/') || !QFileInfo(root).isDir())
        return absolute;
    return root + absolute;
}

} // namespace

SettingWriter::SettingWriter(const QSettings &file, QString key)
    : m_fileName(writerOwnName(file.fileName())), m_format(file.format()), m_key(std::move(key))
{
    m_thread.setMaxThreadCount(1);
    m_thread.setObjectName(QStringLiteral("settings writer"));
}

SettingWriter::~SettingWriter()
{
    m_thread.waitForDone();
}

void SettingWriter::write(const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_pending = value;
    if (std::exchange(m_draining, true))
        return; // the running write takes it next
    m_thread.start([this] { drain(); });
}

void SettingWriter::drain()
{
    for (;;) {
        QVariant value;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_pending) {
                m_draining = false;
                return;
            }
            value = *std::exchange(m_pending, std::nullopt);
        }
        // A settings object of this thread's own for each write: it reads the file again when another object wrote it.
        QSettings settings(m_fileName, m_format);
        settings.setValue(m_key, value);
        settings.sync();
    }
}

} // namespace quorvanta
