#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace quorvanta {

// The bundled icon set (Lucide, ISC licence) behind the system-symbol names the pages use
// ("magnifyingglass", "gearshape", "xmark.circle.fill", …). Icons are drawn with the colour asked for; a name
// ending in ".fill" is drawn solid, distinct from the outline the same name without it draws.
namespace Icons {

// The file of the icon for a symbol name, or empty when the name has no icon.
QString path(const QString &symbolName);

// Whether the symbol is drawn solid (names ending in ".fill"): the shape filled with the marks inside cut out,
// where the plain name draws the outline.
bool isFilled(const QString &symbolName);

// The icon tinted with `color`; a null icon for an unknown name.
QIcon get(const QString &symbolName, const QColor &color);

// The icon rendered `size` device-independent pixels square at `devicePixelRatio`. Made once per name, size,
// colour and ratio and then taken from a cache (painting never reads an icon file); the cache starts afresh when
// the appearance or the zoom changes.
QPixmap pixmap(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio = 1.0);

// How often, since the process started, an icon file was read, a pixmap drawn, and the cache emptied by a change
// of appearance or zoom (tests).
struct CacheCounts
{
    quint64 fileReads = 0;
    quint64 renders = 0;
    quint64 clears = 0;
};
CacheCounts cacheCountsForTesting();

} // namespace Icons

} // namespace quorvanta
