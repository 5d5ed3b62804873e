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
// the only way registration happens; it includes the first frame's faces.
bool fontsRegistered();

// Registers only the faces the first frame draws with, once per process: the text face of the standard
// controls (Regular) and the splash title's (SemiBold). The main window registers the rest right after that
// frame and before anything else is built; every other caller wants fontsRegistered().
bool firstFrameFontsRegistered();

// Removes every font registered here and forgets that it was, so a test can watch registration from the start.
// Removing a face makes Qt drop every font it has matched; adding one does not, so a font matched while none of
// these faces was registered keeps its fallback face until the next removal. A test that forgets them registers
// them again before it ends.
void forgetForTesting();

} // namespace AppFonts

} // namespace quorvanta
