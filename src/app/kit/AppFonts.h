#pragma once

#include <QString>
#include <QStringList>

namespace quorvanta {

// The application's own type families, registered for this process from the share folder's "fonts".
namespace AppFonts {

// Registers every file directly in `folder` whose extension is exactly "ttf" (lower case); true when at least
// one registration succeeded. A missing or unreadable folder registers nothing.
bool registerFrom(const QString &folder);

// Registers the share folder's fonts once per process and tells whether anything registered. Reading it is
// the only way registration happens.
bool fontsRegistered();

} // namespace AppFonts

} // namespace quorvanta
