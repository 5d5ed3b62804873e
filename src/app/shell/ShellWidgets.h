#pragma once

// Small builders the shell's views share: themed labels, colour text for style sheets, clearing a layout.

#include "app/kit/Theme.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QLayout;
class QWidget;

namespace quorvanta::shell {

// A colour as a style-sheet value ("rgba(r, g, b, a)").
QString css(const QColor &color);
QString css(ThemeColor name);

// A label with the font and colour; word-wrapped when asked.
QLabel *label(const QString &text, const QFont &font, ThemeColor color, QWidget *parent = nullptr, bool wrap = false);

// Fills the widget's background with a theme colour (the widget paints it itself).
void fill(QWidget *widget, ThemeColor color);

} // namespace quorvanta::shell
