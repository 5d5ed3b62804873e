#include "core/SettingsStore.h"
#include "core/CheckedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QUuid>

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

// The folder made with its missing parents, as a settings object makes it; the system's reason when it cannot be.
std::optional<QString> madeFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(std::string(native.constData(), native.size())), made);
    if (made)
        return QString::fromLocal8Bit(made.message());
    return std::nullopt;
}

// Why `bytes` more bytes cannot be written in `folder` now, in the system's words: a new file there takes them
// through the checked writer and goes again. None when the folder takes them.
std::optional<QString> trialRefusal(const QString &folder, qint64 bytes)
{
    const QString trial = folder + QStringLiteral("/.trial-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto written = CheckedFile::replace(trial, QByteArray(bytes, '\n'), 0600);
    (void)CheckedFile::remove(trial);
    if (!written)
        return written.error().reason();
    return std::nullopt;
}

// Why the file cannot be written now, in the system's words, found the way a write meets it: the folder is made
// where it is missing, a new file beside the old one takes the file's bytes and a block more, and the file itself
// opens for writing. None when all of that goes. Nothing of the file is changed.
std::optional<QString> refusal(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (const auto reason = madeFolder(file.absolutePath()))
        return reason;
    if (const auto reason = trialRefusal(file.absolutePath(), file.size() + kTrialMargin))
        return reason;
    if (file.exists()) {
        QFile existing(fileName);
        if (!existing.open(QIODevice::ReadWrite))
            return existing.errorString();
    }
    return std::nullopt;
}

// Applies a change to a map of keys as QSettings does to its keys: a value set, or a key removed with every key
// under it (no key: every key).
void applyChange(QMap<QString, QVariant> &values, const QString &key, const std::optional<QVariant> &value)
{
    if (value) {
        values.insert(key, *value);
    } else if (key.isEmpty()) {
        values.clear();
    } else {
        const QString under = key + u'/';
        values.removeIf([&](const auto &entry) { return entry.key() == key || entry.key().startsWith(under); });
    }
}

// Whether a value read back from the file is the one given: the file's format gives most values back as text, so
// text is compared with the value's text (a cut value never matches).
bool sameValue(const QVariant &read, const QVariant &given)
{
    if (read == given)
        return true;
    if (read.typeId() == QMetaType::QString || given.typeId() == QMetaType::QString)
        return read.toString() == given.toString();
    return read.toStringList() == given.toStringList();
}

// The private folder of the scratch copies: in the user's runtime folder (memory, owner-only) where there is one.
std::unique_ptr<QTemporaryDir> makeScratchFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir() || !QFileInfo(base).isWritable())
        base = QDir::tempPath();
    return std::make_unique<QTemporaryDir>(base + QStringLiteral("/quorvanta-settings-XXXXXX"));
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

SettingsStore::SettingsStore(const Opener &open, QObject *parent) : QObject(parent)
{
    std::unique_ptr<QSettings> file = open();
    m_fileName = file->fileName();
    m_format = file->format();
    // The object read the file as it was made; nothing was written through it yet.
    const QStringList keys = file->allKeys();
    for (const QString &key : keys)
        m_values.insert(key, file->value(key));

    file.reset();

    m_thread.setObjectName(QStringLiteral("settings writer"));
    m_writer = new QObject;
    m_writer->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    m_thread.start();
}

SettingsStore::~SettingsStore()
{
    // The changes given are queued for the writer thread, which would drop what is still queued as it quits.
    flush();
    m_thread.quit();
    m_thread.wait();
    m_scratch.reset();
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
    QMetaObject::invokeMethod(m_writer, [this] { writeQueued(); });
}

bool SettingsStore::writeQueued()
{
    QList<Change> changes = std::exchange(m_unwritten, {});
    {
        const QMutexLocker lock(&m_mutex);
        changes.append(std::exchange(m_queued, {}));
        m_writeAsked = false;
    }
    if (changes.isEmpty())
        return true; // nothing to write: the file is as the last write left it
    const std::optional<QString> reason = writeFile(changes);
    if (reason)
        m_unwritten = std::move(changes); // for the next write to put in the file
    setFailure(reason ? std::optional(WriteFailure{folderOf(m_fileName), *reason}) : std::nullopt);
    return !reason;
}

std::optional<QString> SettingsStore::writeFile(const QList<Change> &changes)
{
    if (const auto reason = madeFolder(QFileInfo(m_fileName).absolutePath()))
        return reason;
    // The file as it is now, so what another process put there stays.
    QByteArray current;
    if (auto read = CheckedFile::read(m_fileName))
        current = std::move(*read);
    else if (read.error().errorNumber != ENOENT)
        return read.error().reason();

    if (!m_scratch || !m_scratch->isValid())
        m_scratch = makeScratchFolder();
    if (!m_scratch->isValid())
        return m_scratch->errorString();
    // Names of their own: the settings objects of a process keep what they read of a file name.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString scratch = m_scratch->filePath(name + QStringLiteral(".conf"));
    const QString check = m_scratch->filePath(name + QStringLiteral(".check.conf"));
    const auto cleanUp = qScopeGuard([&] {
        (void)CheckedFile::remove(scratch);
        (void)CheckedFile::remove(check);
    });
    if (auto copied = CheckedFile::replace(scratch, current, 0600); !copied)
        return copied.error().reason();

    QMap<QString, QVariant> expected;
    {
        QSettings copy(scratch, m_format);
        for (const QString &key : copy.allKeys())
            expected.insert(key, copy.value(key));
        for (const Change &change : changes) {
            if (change.value)
                copy.setValue(change.key, *change.value);
            else
                copy.remove(change.key);
            applyChange(expected, change.key, change.value);
        }
        copy.sync();
        if (copy.status() == QSettings::AccessError)
            return trialRefusal(m_scratch->path(), current.size() + kTrialMargin).value_or(QString::fromLatin1(kUnknownRefusal));
    }
    auto bytes = CheckedFile::read(scratch);
    if (!bytes)
        return bytes.error().reason();

    // The copy is read back under a name no settings object has seen, as the next start would read the file.
    if (auto copied = CheckedFile::replace(check, *bytes, 0600); !copied)
        return copied.error().reason();
    {
        const QSettings readBack(check, m_format);
        const QStringList keys = readBack.allKeys();
        bool whole = readBack.status() == QSettings::NoError && keys.size() == expected.size();
        for (const QString &key : keys) {
            if (!whole)
                break;
            const auto given = expected.constFind(key);
            whole = given != expected.cend() && sameValue(readBack.value(key), *given);
        }
        if (!whole) {
            // The scratch copy came out short: its own disk refused it.
            return trialRefusal(m_scratch->path(), bytes->size() + kTrialMargin)
                .value_or(QString::fromLatin1(kUnknownRefusal));
        }
    }
    if (auto written = CheckedFile::replace(m_fileName, *bytes); !written)
        return written.error().reason();
    return std::nullopt;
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
    QMetaObject::invokeMethod(m_writer, [this] {
        if (const std::optional<QString> reason = refusal(m_fileName))
            setFailure(WriteFailure{folderOf(m_fileName), *reason});
    });
}

QSettings::Status SettingsStore::flush()
{
    bool written = true;
    // Queued behind every write asked before, on the one thread that writes.
    QMetaObject::invokeMethod(m_writer, [this, &written] { written = writeQueued(); }, Qt::BlockingQueuedConnection);
    return written ? QSettings::NoError : QSettings::AccessError;
}

} // namespace quorvanta

#include "moc_SettingsStore.cpp"
