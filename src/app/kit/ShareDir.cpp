#include "app/kit/ShareDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace quorvanta {

namespace {
QMutex overrideLock;
QString overrideDir;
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
}

} // namespace quorvanta
