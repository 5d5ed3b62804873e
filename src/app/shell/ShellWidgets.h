#pragma once

// Small builders the shell's views share: themed labels, fills, style sheets and symbols that follow the
// desktop's light or dark appearance while they live, colour text for style sheets, a symbol beside text.

#include "app/kit/Theme.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace quorvanta::shell {

// A colour as a style-sheet value ("rgba(r, g, b, a)").
QString css(const QColor &color);
QString css(ThemeColor name);

// A label with the font and colour; word-wrapped when asked. Its colour follows the appearance.
QLabel *label(const QString &text, const QFont &font, ThemeColor color, QWidget *parent = nullptr, bool wrap = false);

// Colours the widget's text (window text and text roles); a later call replaces the colour. Follows the appearance.
void setTextColor(QWidget *widget, ThemeColor color);

// Fills the widget's background with a theme colour (the widget paints it itself). Follows the appearance.
void fill(QWidget *widget, ThemeColor color);

// Sets the style sheet `sheet` writes (reading theme colours as it goes), and writes it again after every
// change of appearance; a later call replaces the earlier one.
void setThemedStyleSheet(QWidget *widget, std::function<QString()> sheet);

// Shows the symbol `size` pixels square, tinted with the colour and drawn again after every change of
// appearance; a later call replaces the earlier symbol.
void setSymbol(QLabel *label, const QString &symbol, int size, ThemeColor color);
void setSymbol(QAbstractButton *button, const QString &symbol, ThemeColor color);

// Repaints a widget that reads theme colours while it paints after every change of appearance.
void repaintOnAppearanceChange(QWidget *widget);

// A symbol beside text, both in one colour and font, the symbol level with the first line of the text.
struct SymbolText
{
    QWidget *row;
    QLabel *symbol;
    QLabel *text;
};
SymbolText symbolText(const QString &symbol, const QFont &font, ThemeColor color, QWidget *parent, bool wrap = true);

} // namespace quorvanta::shell
