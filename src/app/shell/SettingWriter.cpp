#include "app/shell/SettingWriter.h"

#include <utility>

namespace quorvanta {

SettingWriter::SettingWriter(const QSettings &file, QString key)
    : m_fileName(file.fileName()), m_format(file.format()), m_key(std::move(key))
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
        // A settings object of this thread's own: objects of one process on one file share what they hold.
        QSettings settings(m_fileName, m_format);
        settings.setValue(m_key, value);
        settings.sync();
    }
}

} // namespace quorvanta
