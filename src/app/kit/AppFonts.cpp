/*
 * Registers the bundled font files with Qt in two steps, the first frame's faces and then the
 * rest, each tried once and its result remembered. All registrations share one list of ids, which
 * forgetForTesting() uses to undo them.
 */
#include "app/kit/AppFonts.h"

#include "app/kit/ShareDir.h"

#include <QDir>
#include <QFontDatabase>
#include <QList>

#include <optional>

namespace quorvanta::AppFonts {

namespace {

// Main thread only, as the font database is.
QList<int> registeredIds;
// Unset means not tried yet; false means tried with nothing registered, and is not tried again.
std::optional<bool> firstFrameRegistered;
std::optional<bool> restRegistered;

enum class Faces { all, firstFrame, afterFirstFrame };

bool inFirstFrame(const QString &file)
{
    return file.endsWith(QLatin1String("Regular.ttf")) || file.endsWith(QLatin1String("SemiBold.ttf"));
}

bool registerFaces(const QString &folder, Faces faces)
{
    bool result = false;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (!entry.endsWith(QLatin1String(".ttf"), Qt::CaseSensitive))
            continue;
        // The two partial sets are complements, so running both registers each file once.
        if ((faces == Faces::firstFrame && !inFirstFrame(entry)) || (faces == Faces::afterFirstFrame && inFirstFrame(entry)))
            continue;
        const int id = QFontDatabase::addApplicationFont(dir.filePath(entry));
        // Qt returns -1 for a file it cannot load; the others still count.
        if (id >= 0) {
            registeredIds.append(id);
            result = true;
        }
    }
    return result;
}

QString sharedFonts()
{
    return ShareDir::file(QStringLiteral("fonts"));
}

} // namespace

bool registerFrom(const QString &folder)
{
    return registerFaces(folder, Faces::all);
}

bool firstFrameFontsRegistered()
{
    if (!firstFrameRegistered)
        firstFrameRegistered = registerFaces(sharedFonts(), Faces::firstFrame);
    return *firstFrameRegistered;
}

bool fontsRegistered()
{
    // Called before the rest and kept in a variable, so success here does not skip the remaining
    // faces.
    const bool first = firstFrameFontsRegistered();
    if (!restRegistered)
        restRegistered = registerFaces(sharedFonts(), Faces::afterFirstFrame);
    return first || *restRegistered;
}

void forgetForTesting()
{
    for (const int id : std::as_const(registeredIds))
        QFontDatabase::removeApplicationFont(id);
    registeredIds.clear();
    firstFrameRegistered.reset();
    restRegistered.reset();
}

} // namespace quorvanta::AppFonts
