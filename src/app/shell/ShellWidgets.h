#pragma once

// A builder only the shell's views use; the themed labels, fills, style sheets and symbols they share with the
// pages live in the kit (app/kit/ThemedWidgets.h).

#include "app/kit/Theme.h"

#include <QFont>
#include <QLabel>
#include <QString>

class QWidget;

namespace quorvanta::shell {

// A symbol beside text, both in one colour and font, the symbol level with the first line of the text.
struct SymbolText
{
    QWidget *row;
    QLabel *symbol;
    QLabel *text;
};
SymbolText symbolText(const QString &symbol, const QFont &font, ThemeColor color, QWidget *parent, bool wrap = true);

} // namespace quorvanta::shell
