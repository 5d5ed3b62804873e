#pragma once

// A tooltip for text a widget had to cut: hovered, the widget shows the whole text, and nothing when it shows it
// all. For a widget's event() on a QEvent::ToolTip; returns true (the event is handled either way).

#include <QEvent>
#include <QHelpEvent>
#include <QRect>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace quorvanta {

// `whole` is what was cut, empty when nothing was; `area` is where the text sits, the tip hides when the pointer
// leaves it (the whole widget when empty).
inline bool showCutTextTip(QEvent *event, QWidget *widget, const QString &whole, const QRect &area = {})
{
    if (whole.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), whole, widget, area);
    }
    return true;
}

} // namespace quorvanta
