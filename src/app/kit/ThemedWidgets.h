#pragma once

// Small helpers for widgets whose colours follow light and dark, shared by the shell and the pages: plain-text
// labels in a theme colour, filled backgrounds, tinted symbols on labels and buttons, and style sheets rebuilt on
// every change. A later call of the same helper for the same widget replaces the earlier one.

#include "app/kit/Theme.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QColor;
class QFont;
class QLabel;
class QWidget;

namespace quorvanta::Themed {

// A label that shows `text` as plain text (never rich text), in `font` and the theme colour.
QLabel *label(const QString &text, const QFont &font, ThemeColor color, QWidget *parent = nullptr, bool wrap = false);
void setTextColor(QWidget *widget, ThemeColor color);
// The text colour set once, as the appearance is now: for a view that already sets its colours again whenever the
// appearance changes.
void applyTextColor(QWidget *widget, ThemeColor color);
// The background and the fields' base colour.
void fill(QWidget *widget, ThemeColor color);
// The window's background only (fields inside keep their own base colour), e.g. a sheet or a page on the canvas.
void fillWindow(QWidget *widget, ThemeColor color);
void setStyleSheet(QWidget *widget, std::function<QString()> sheet);
// The symbol drawn `size` points square in the colour, as the label's picture; the label is made that size.
void setSymbol(QLabel *label, const QString &symbol, int size, ThemeColor color);
// The symbol as the button's icon, `size` points square.
void setSymbol(QAbstractButton *button, const QString &symbol, int size, ThemeColor color);
// The symbol as the button's icon at the icon size the button already has.
void setSymbol(QAbstractButton *button, const QString &symbol, ThemeColor color);
// A bordered push button in the theme's colours (prominent: filled with the accent), with a focus ring.
void setBordered(QAbstractButton *button, bool prominent = false);
// "rgba(r, g, b, a)" of a colour for a style sheet.
QString css(const QColor &color);
QString css(ThemeColor color);

} // namespace quorvanta::Themed
