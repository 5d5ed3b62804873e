#pragma once

#include <QString>

namespace quorvanta {

// Where the application's shared files (fonts, icons, logo) live: <dir of executable>/../share/quorvanta,
// unless a test has pointed it elsewhere.
class ShareDir
{
public:
    static QString path();
    // The file or folder `relative` below the share folder.
    static QString file(const QString &relative);
    // An empty override restores the default.
    static void setOverride(const QString &dir);
    // Counts the overrides set: what was read from the share folder is stale once it moves.
    static int overrideGeneration();
};

} // namespace quorvanta
