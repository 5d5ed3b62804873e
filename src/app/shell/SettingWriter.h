#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <optional>

namespace quorvanta {

// Writes one key of a settings file on a thread of its own, so that the file's sync (which waits for the disk)
// never holds up the UI thread. Values given while a write is under way are coalesced: only the latest one is
// written next. The destructor waits for the last write, so a value given is on disk once the writer is gone.
// The other settings objects of the process on the same file see the value as soon as it is written.
class SettingWriter final
{
public:
    SettingWriter(const QSettings &file, QString key);
    ~SettingWriter();
    SettingWriter(const SettingWriter &) = delete;
    SettingWriter &operator=(const SettingWriter &) = delete;

    void write(const QVariant &value);

private:
    void drain();

    const QString m_fileName;
    const QSettings::Format m_format;
    const QString m_key;
    QMutex m_mutex;
    std::optional<QVariant> m_pending; // under m_mutex
    bool m_draining = false;           // under m_mutex
    QThreadPool m_thread;
};

} // namespace quorvanta
