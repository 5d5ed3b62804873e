#pragma once

#include "core/SettingsWriteFailure.h"

#include <QAnyStringView>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace quorvanta {

// The one owner of a settings file in the process: every read is answered from memory and every write reaches the
// file on a thread of its own, so no call here ever waits for the disk (flush() and the destructor excepted, which
// wait for what was given before them).
//
// What this rests on in Qt: settings objects of one process on one file name share one copy of the file and one
// mutex, and a sync holds that mutex through the whole write, disk included, so a read through any object on the
// same name, on any thread, would wait for a sync through another. So the file is written only on the writer
// thread: the changes given are queued there in the order given, and one write takes every change queued by the
// time it runs, several values given close together in one go. No settings object of the process writes the file
// itself, so no copy of it can undo another's keys.
//
// The file is never written in place, where a full disk could leave it cut short (a settings object's own write
// reports success when the disk refuses its last bytes). Each write gives the changes to a settings object on a
// scratch copy of the file in a private folder (the user's runtime folder, else the temporary one), reads the
// copy back to make sure it holds every key as it should, and puts its bytes in place of the file through the one
// checked writer: the file is the old one or the whole new one. What a failed write could not put in the file is
// kept for the next write. A write that fails is told (writeFailure()) with the file's folder and the system's
// reason; the next write that succeeds clears it.
//
// The copy in memory is the file as read when the store was made, with every change given since; a change another
// process makes to the file meanwhile is seen at the next start (the writer keeps it: the changes are made on a
// copy of the file as it finds it). Keys are QSettings keys ("a/b" is key b of group a); values come back as given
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

    using WriteFailure = SettingsWriteFailure;
    // The last write's failure; none once a write went well, and before any failed.
    std::optional<WriteFailure> writeFailure() const;

    // Finds out, off the calling thread, whether the file could be written now, without changing it: a refusal
    // is told as a failed write's is (writeFailureChanged); a folder that takes the file leaves the last outcome.
    void checkWritable();

    // Waits until every change given so far is written, and says how that write went. For the end of the process
    // and for tests; never on the way of a user's action.
    QSettings::Status flush();

Q_SIGNALS:
    // writeFailure() changed: a write failed where the last went well, for another reason, or went well after one
    // failed. Sent from the writer thread.
    void writeFailureChanged();

private:
    using Opener = std::function<std::unique_ptr<QSettings>()>;
    // A change waiting for the writer; no value: the key and every key under it removed.
    struct Change
    {
        QString key;
        std::optional<QVariant> value;
    };
    SettingsStore(const Opener &open, QObject *parent);

    // Under m_mutex: hands the change to the writer.
    void queue(Change change);
    // On the writer thread: writes every change queued; true when the file took them.
    bool writeQueued();
    // On the writer thread: the file with the changes made, in place of the old; the system's reason when not.
    std::optional<QString> writeFile(const QList<Change> &changes);
    void setFailure(std::optional<WriteFailure> failure);

    QString m_fileName;
    QSettings::Format m_format = QSettings::NativeFormat;
    mutable QMutex m_mutex;
    QMap<QString, QVariant> m_values; // under m_mutex
    QList<Change> m_queued;            // under m_mutex
    bool m_writeAsked = false;         // under m_mutex: a write of the queued changes is on its way
    std::optional<WriteFailure> m_failure; // under m_mutex
    QThread m_thread;
    QObject *m_writer; // the writer thread's context for the calls it is given; gone with the thread
    QList<Change> m_unwritten;                // on m_thread: the changes of writes that failed, oldest first
    std::unique_ptr<QTemporaryDir> m_scratch; // on m_thread: the private folder of the scratch copies
};

} // namespace quorvanta
