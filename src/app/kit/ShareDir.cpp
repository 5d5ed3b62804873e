/*
 * Resolves paths under one share folder, with a process-wide override behind a mutex and a counter
 * to compare for a move.
 */
#include "app/kit/ShareDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

#include <atomic>

namespace quorvanta {

namespace {
QMutex overrideLock;
QString overrideDir;
std::atomic<int> generation{0};
} // namespace

QString ShareDir::path()
{
    {
        QMutexLocker lock(&overrideLock);
        if (!overrideDir.isEmpty())
            return overrideDir;
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quorvanta"));
}

QString ShareDir::file(const QString &relative)
{
    return path() + QLatin1Char('/') + relative;
}

void ShareDir::setOverride(const QString &dir)
{
    QMutexLocker lock(&overrideLock);
    overrideDir = dir;
    // Counted after the new folder is stored, still under the lock: whoever sees the new number
    // gets that folder, or a later one, from path().
    ++generation;
}

int ShareDir::overrideGeneration()
{
    return generation.load();
}

} // namespace quorvanta
