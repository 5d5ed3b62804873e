#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>
#include <utility>

namespace quorvanta {

namespace {

// What a refusal says when the folder took a trial write after all (it changed in between).
constexpr auto kUnknownRefusal = "the system refused the write";
// The trial write's bytes beyond the file's own size: a new copy of the file is about its size, and a block more
// leaves no doubt that the folder's room was tried.
constexpr qint64 kTrialMargin = 4096;

// The key as QSettings keeps it: no leading, trailing or doubled slashes.
QString storeKey(QAnyStringView key)
{
    return key.toString().split(u'/', Qt::SkipEmptyParts).join(u'/');
}

QString folderOf(const QString &fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absolutePath());
}

// Why the file cannot be written now, in the system's words, found the way a write meets it: the folder is made
// where it is missing, a new file beside the old one takes the file's bytes and a block more, and the file itself
// opens for writing. None when all of that goes. Nothing of the file is changed.
std::optional<QString> refusal(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(std::string(folder.constData(), folder.size())), made);
    if (made)
        return QString::fromLocal8Bit(made.message());
    QTemporaryFile beside(file.absoluteDir().filePath(file.fileName() + QStringLiteral(".XXXXXX")));
    if (!beside.open())
        return beside.errorString();
    const QByteArray bytes(file.size() + kTrialMargin, '\n');
    if (beside.write(bytes) != bytes.size() || !beside.flush())
        return beside.errorString();
    if (file.exists()) {
        QFile existing(fileName);
        if (!existing.open(QIODevice::ReadWrite))
            return existing.errorString();
    }
    return std::nullopt;
}

} // namespace

QString SettingsWriteFailure::message() const
{
    return QStringLiteral("Settings could not be saved in %1: %2. Changes hold until Quorvanta quits.").arg(folder, reason);
}

SettingsStore::SettingsStore(const QString &fileName, QSettings::Format format, QObject *parent)
    : SettingsStore([fileName, format] { return std::make_unique<QSettings>(fileName, format); }, parent)
{
}

SettingsStore::SettingsStore(const QString &organization, const QString &application, QObject *parent)
    : SettingsStore([organization, application] { return std::make_unique<QSettings>(organization, application); },
                    parent)
{
}

SettingsStore::SettingsStore(Opener open, QObject *parent) : QObject(parent), m_open(std::move(open))
{
    std::unique_ptr<QSettings> file = m_open();
    m_fileName = file->fileName();
    m_format = file->format();
    // The object read the file as it was made; nothing was written through it yet.
    const QStringList keys = file->allKeys();
    for (const QString &key : keys)
        m_values.insert(key, file->value(key));

    m_thread.setObjectName(QStringLiteral("settings writer"));
    m_file = file.release();
    m_file->moveToThread(&m_thread);
    // The keeper goes on its own thread as the thread ends.
    connect(&m_thread, &QThread::finished, m_file, &QObject::deleteLater);
    m_thread.start();
}

SettingsStore::~SettingsStore()
{
    // The changes given are queued for the writer thread, which would drop what is still queued as it quits.
    flush();
    m_thread.quit();
    m_thread.wait();
}

QVariant SettingsStore::value(QAnyStringView key, const QVariant &fallback) const
{
    const QMutexLocker lock(&m_mutex);
    return m_values.value(storeKey(key), fallback);
}

bool SettingsStore::contains(QAnyStringView key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_values.contains(storeKey(key));
}

QStringList SettingsStore::allKeys() const
{
    const QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

void SettingsStore::setValue(QAnyStringView key, const QVariant &value)
{
    QString name = storeKey(key);
    if (name.isEmpty())
        return; // as QSettings: no key, nothing stored
    const QMutexLocker lock(&m_mutex); // the writer gets the changes of every thread in the order of the copy here
    m_values.insert(name, value);
    queue({std::move(name), value});
}

void SettingsStore::remove(QAnyStringView key)
{
    QString name = storeKey(key);
    const QMutexLocker lock(&m_mutex);
    if (name.isEmpty()) {
        m_values.clear();
    } else {
        const QString under = name + u'/';
        m_values.removeIf([&](const auto &entry) { return entry.key() == name || entry.key().startsWith(under); });
    }
    queue({std::move(name), std::nullopt});
}

void SettingsStore::queue(Change change)
{
    m_queued.append(std::move(change));
    if (std::exchange(m_writeAsked, true))
        return; // the write on its way takes this change too
    QMetaObject::invokeMethod(m_file, [this] { writeQueued(); });
}

bool SettingsStore::writeQueued()
{
    QList<Change> changes;
    {
        const QMutexLocker lock(&m_mutex);
        changes.swap(m_queued);
        m_writeAsked = false;
    }
    // A settings object of this write alone, on the copy the keeper holds: as it is made it puts in the file what
    // an earlier write could not, and its status is what became of this write.
    const std::unique_ptr<QSettings> writer = m_open();
    for (const Change &change : std::as_const(changes)) {
        if (change.value)
            writer->setValue(change.key, *change.value);
        else
            writer->remove(change.key);
    }
    writer->sync();
    const QSettings::Status status = writer->status();
    std::optional<WriteFailure> failure;
    if (status != QSettings::NoError) {
        // A format error is the file as it was read, which the write replaces; as the first error met it hides a
        // refusal of the write, so the folder is asked in either case.
        const std::optional<QString> reason = refusal(m_fileName);
        if (reason || status == QSettings::AccessError)
            failure = WriteFailure{folderOf(m_fileName), reason.value_or(QString::fromLatin1(kUnknownRefusal))};
    }
    setFailure(failure);
    return !failure;
}

void SettingsStore::setFailure(std::optional<WriteFailure> failure)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (m_failure == failure)
            return;
        m_failure = failure;
    }
    if (failure) {
        qWarning("Settings could not be saved in %s: %s", qUtf8Printable(failure->folder),
                 qUtf8Printable(failure->reason));
    }
    Q_EMIT writeFailureChanged();
}

std::optional<SettingsStore::WriteFailure> SettingsStore::writeFailure() const
{
    const QMutexLocker lock(&m_mutex);
    return m_failure;
}

void SettingsStore::checkWritable()
{
    QMetaObject::invokeMethod(m_file, [this] {
        if (const std::optional<QString> reason = refusal(m_fileName))
            setFailure(WriteFailure{folderOf(m_fileName), *reason});
    });
}

QSettings::Status SettingsStore::flush()
{
    bool written = true;
    // Queued behind every write asked before, on the one thread that writes.
    QMetaObject::invokeMethod(m_file, [this, &written] { written = writeQueued(); }, Qt::BlockingQueuedConnection);
    return written ? QSettings::NoError : QSettings::AccessError;
}

} // namespace quorvanta

#include "moc_SettingsStore.cpp"
