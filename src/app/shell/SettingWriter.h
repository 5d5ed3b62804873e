#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <optional>

namespace quorvanta {

// Writes one key of a settings file on a thread of its own, so that neither the UI thread's switch that gives the
// value nor its reads of the settings meanwhile ever wait for the disk. Values given while a write is under way are
// coalesced: only the latest one is written next. The destructor waits for the last write, so a value given is on
// disk once the writer is gone.
//
// Qt's settings objects of one process on one file name share one copy of the file and one lock, held through the
// whole of a sync, disk included: a read through any of them, on any thread, waits for a write through another.
// So the writer reaches the file under a name of its own (the same path seen through /proc/self/root), which to Qt
// is another file, as it is to another process: the file's lock file keeps the writes of the two copies apart, and
// each copy reads the file again before it writes when the file changed since it last read it, so that neither
// undoes the other's keys. The settings objects of the UI thread see the written value once they read the file
// again (their next write or sync, or one made afresh); the application reads the key at start.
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

    const QString m_fileName; // the file under the writer's own name
    const QSettings::Format m_format;
    const QString m_key;
    QMutex m_mutex;
    std::optional<QVariant> m_pending; // under m_mutex
    bool m_draining = false;           // under m_mutex
    QThreadPool m_thread;
};

} // namespace quorvanta
