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

// The icon rendered `size` device-independent pixels square at `devicePixelRatio`.
QPixmap pixmap(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace Icons

} // namespace quorvanta
