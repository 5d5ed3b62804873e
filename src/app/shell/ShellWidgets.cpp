#include "app/shell/ShellWidgets.h"

#include <QPalette>
#include <QWidget>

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
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Theme::color(color));
    p.setColor(QPalette::Text, Theme::color(color));
    l->setPalette(p);
    l->setWordWrap(wrap);
    return l;
}

void fill(QWidget *widget, ThemeColor color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Theme::color(color));
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

} // namespace quorvanta::shell
