/*
 * Registers a callback that writes a theme colour, its alpha scaled by an opacity, into a widget's
 * text palette roles.
 */
#include "app/kit/TextTone.h"

#include <QPointer>
#include <QWidget>

namespace quorvanta {

void setTextTone(QWidget *widget, ThemeColor color, double opacity)
{
    QPointer<QWidget> guard(widget);
    Appearance::follow(
        widget,
        [guard, color, opacity] {
            if (!guard)
                return;
            // Starts from the widget's current palette, so roles other than the three below keep
            // what other code gave them.
            QPalette palette = guard->palette();
            QColor c = Theme::color(color);
            c.setAlphaF(c.alphaF() * float(opacity));
            palette.setColor(QPalette::WindowText, c);
            palette.setColor(QPalette::Text, c);
            palette.setColor(QPalette::ButtonText, c);
            guard->setPalette(palette);
        },
        QStringLiteral("textTone"));
}

} // namespace quorvanta
