#include "app/kit/AppFonts.h"

#include "app/kit/ShareDir.h"

#include <QDir>
#include <QFontDatabase>

namespace quorvanta::AppFonts {

bool registerFrom(const QString &folder)
{
    bool result = false;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (!entry.endsWith(QLatin1String(".ttf"), Qt::CaseSensitive))
            continue;
        if (QFontDatabase::addApplicationFont(dir.filePath(entry)) >= 0)
            result = true;
    }
    return result;
}

bool fontsRegistered()
{
    static const bool registered = registerFrom(ShareDir::file(QStringLiteral("fonts")));
    return registered;
}

} // namespace quorvanta::AppFonts
