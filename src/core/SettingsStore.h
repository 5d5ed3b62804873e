#pragma once

#include <QAnyStringView>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <memory>

namespace quorvanta {

// The one owner of a settings file in the process: every read is answered from memory and every write reaches the
// file through a single QSettings object on a thread of its own, so no call here ever waits for the disk (flush()
// and the destructor excepted, which wait for what was given before them).
//
// What this rests on in Qt: settings objects of one process on one file name share one copy of the file and one
// mutex, and a sync holds that mutex through the whole write, disk included, so a read through any object on the
// same name, on any thread, would wait for a sync through another. And setValue() schedules the object's own sync
// through an event posted to the object's thread. So the writer object lives on the writer thread: the values
// given are applied to it there, in the order given, and Qt's own scheduled sync then writes them, several values
// given close together in one go. No other settings object of the process writes the file, so no copy of it can
// undo another's keys.
//
// The copy in memory is the file as read when the store was made, with every change given since; a change another
// process makes to the file meanwhile is seen at the next start (the writer keeps it, as Qt merges what it writes
// into the file as it finds it). Keys are QSettings keys ("a/b" is key b of group a); values come back as given
// until the next start, then as the file's format gives them back, as with QSettings. May be used from any thread.
class SettingsStore final : public QObject
{
    Q_OBJECT
public:
    // The file `fileName` in `format`, read here once.
    SettingsStore(const QString &fileName, QSettings::Format format, QObject *parent = nullptr);
    // The user's own settings file of `organization`'s `application`, as QSettings names it.
    SettingsStore(const QString &organization, const QString &application, QObject *parent = nullptr);
    // Waits until every change given has been written.
    ~SettingsStore() override;
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    QVariant value(QAnyStringView key, const QVariant &fallback = {}) const;
    bool contains(QAnyStringView key) const;
    QStringList allKeys() const;
    void setValue(QAnyStringView key, const QVariant &value);
    // Removes the key and every key under it, as QSettings::remove does.
    void remove(QAnyStringView key);
    // Removes every key.
    void clear() { remove({}); }

    QString fileName() const { return m_fileName; }
    QSettings::Format format() const { return m_format; }

    // Waits until every change given so far is written, and says how the last write went. For the end of the
    // process and for tests; never on the way of a user's action.
    QSettings::Status flush();

private:
    SettingsStore(std::unique_ptr<QSettings> file, QObject *parent);

    const QString m_fileName;
    const QSettings::Format m_format;
    mutable QMutex m_mutex;
    QMap<QString, QVariant> m_values; // under m_mutex
    QThread m_thread;
    QSettings *m_file; // the writer, living on m_thread; gone with it
};

} // namespace quorvanta
