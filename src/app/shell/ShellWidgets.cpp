#include "app/shell/ShellWidgets.h"

#include "app/kit/Appearance.h"
#include "app/kit/Icons.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace quorvanta::shell {

QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString css(ThemeColor name)
{
    return css(Theme::color(name));
}

QLabel *label(const QString &text, const QFont &font, ThemeColor color, QWidget *parent, bool wrap)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    setTextColor(l, color);
    l->setWordWrap(wrap);
    return l;
}

void setTextColor(QWidget *widget, ThemeColor color)
{
    Appearance::follow(
        widget,
        [widget, color] {
            QPalette p = widget->palette();
            p.setColor(QPalette::WindowText, Theme::color(color));
            p.setColor(QPalette::Text, Theme::color(color));
            widget->setPalette(p);
        },
        QStringLiteral("textColor"));
}

void fill(QWidget *widget, ThemeColor color)
{
    widget->setAutoFillBackground(true);
    Appearance::follow(
        widget,
        [widget, color] {
            QPalette p = widget->palette();
            p.setColor(QPalette::Window, Theme::color(color));
            widget->setPalette(p);
        },
        QStringLiteral("fill"));
}

void setThemedStyleSheet(QWidget *widget, std::function<QString()> sheet)
{
    Appearance::follow(
        widget, [widget, sheet = std::move(sheet)] { widget->setStyleSheet(sheet()); }, QStringLiteral("styleSheet"));
}

void setSymbol(QLabel *label, const QString &symbol, int size, ThemeColor color)
{
    Appearance::follow(
        label,
        [label, symbol, size, color] {
            label->setPixmap(Icons::pixmap(symbol, size, Theme::color(color), label->devicePixelRatioF()));
        },
        QStringLiteral("symbol"));
}

void setSymbol(QAbstractButton *button, const QString &symbol, ThemeColor color)
{
    Appearance::follow(
        button, [button, symbol, color] { button->setIcon(Icons::get(symbol, Theme::color(color))); },
        QStringLiteral("symbol"));
}

void repaintOnAppearanceChange(QWidget *widget)
{
    Appearance::follow(widget, [widget] { widget->update(); }, QStringLiteral("repaint"));
}

SymbolText symbolText(const QString &symbol, const QFont &font, ThemeColor color, QWidget *parent, bool wrap)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The symbol is about as tall as the text's letters and sits in a box one line high.
    const QFontMetrics metrics(font);
    auto *icon = new QLabel(row);
    icon->setFixedSize(metrics.height(), metrics.height());
    icon->setAlignment(Qt::AlignCenter);
    setSymbol(icon, symbol, int(std::lround(Theme::layoutPoints(font) * 1.3)), color);
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel *text = label(QString(), font, color, row, wrap);
    layout->addWidget(text, 1);
    return {row, icon, text};
}

} // namespace quorvanta::shell
