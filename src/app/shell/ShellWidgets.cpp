#include "app/shell/ShellWidgets.h"

#include "app/kit/ThemedWidgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QWidget>

#include <cmath>

namespace quorvanta::shell {

SymbolText symbolText(const QString &symbol, const QFont &font, ThemeColor color, QWidget *parent, bool wrap)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The symbol is about as tall as the text's letters and sits in a box one line high.
    const QFontMetrics metrics(font);
    auto *icon = new QLabel(row);
    Themed::setSymbol(icon, symbol, int(std::lround(Theme::layoutPoints(font) * 1.3)), color);
    icon->setFixedSize(metrics.height(), metrics.height());
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel *text = Themed::label(QString(), font, color, row, wrap);
    layout->addWidget(text, 1);
    return {row, icon, text};
}

} // namespace quorvanta::shell
