#include "core/SettingsStore.h"

#include <QMutexLocker>

#include <utility>

namespace quorvanta {

namespace {

// The key as QSettings keeps it: no leading, trailing or doubled slashes.
QString storeKey(QAnyStringView key)
{
    return key.toString().split(u'/', Qt::SkipEmptyParts).join(u'/');
}

} // namespace

SettingsStore::SettingsStore(const QString &fileName, QSettings::Format format, QObject *parent)
    : SettingsStore(std::make_unique<QSettings>(fileName, format), parent)
{
}

SettingsStore::SettingsStore(const QString &organization, const QString &application, QObject *parent)
    : SettingsStore(std::make_unique<QSettings>(organization, application), parent)
{
}

SettingsStore::SettingsStore(std::unique_ptr<QSettings> file, QObject *parent)
    : QObject(parent), m_fileName(file->fileName()), m_format(file->format())
{
    // The object read the file as it was made; nothing was written through it yet.
    const QStringList keys = file->allKeys();
    for (const QString &key : keys)
        m_values.insert(key, file->value(key));

    m_thread.setObjectName(QStringLiteral("settings writer"));
    m_file = file.release();
    m_file->moveToThread(&m_thread);
    // The writer goes on its own thread as the thread ends, with whatever it still holds written.
    connect(&m_thread, &QThread::finished, m_file, &QObject::deleteLater);
    m_thread.start();
}

SettingsStore::~SettingsStore()
{
    // The changes given are queued on the writer thread, which would drop what is still queued as it quits.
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
    QMetaObject::invokeMethod(m_file, [file = m_file, name = std::move(name), value] { file->setValue(name, value); });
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
    QMetaObject::invokeMethod(m_file, [file = m_file, name = std::move(name)] { file->remove(name); });
}

QSettings::Status SettingsStore::flush()
{
    QSettings::Status status = QSettings::NoError;
    // Queued behind every change given before, on the one thread that writes.
    QMetaObject::invokeMethod(
        m_file,
        [file = m_file, &status] {
            file->sync();
            status = file->status();
        },
        Qt::BlockingQueuedConnection);
    return status;
}

} // namespace quorvanta

#include "moc_SettingsStore.cpp"
