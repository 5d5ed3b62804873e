#pragma once

// Small widget helpers the portfolio page's views share.

#include "app/kit/Theme.h"

#include <QWidget>

class QLabel;

namespace quorvanta {
class SteadyLabel;
}

namespace quorvanta::PortfolioWidgets {

// A plain-text label in a font and a theme colour that follows light and dark.
QLabel *label(const QString &text, const QFont &font, ThemeColor color, QWidget *parent);
// The same for a figure that changes with every poll: laid out again only when its size changes.
SteadyLabel *figureLabel(const QFont &font, ThemeColor color, QWidget *parent);
// A 1-point rule in the hairline colour across the width.
QWidget *hairline(QWidget *parent);
// "rgba(r,g,b,a)" for a style sheet.
QString rgba(const QColor &color);

} // namespace quorvanta::PortfolioWidgets
