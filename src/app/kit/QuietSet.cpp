/*
 * Guards three QWidget setters by comparing with the value the widget holds now, keeping no copy,
 * so a text set elsewhere in between is noticed. A null widget gives false, as an unchanged text
 * does.
 */
#include "app/kit/QuietSet.h"

#include <QWidget>

namespace quorvanta::QuietSet {

bool accessibleName(QWidget *widget, const QString &name)
{
    if (!widget || widget->accessibleName() == name)
        return false;
    widget->setAccessibleName(name);
    return true;
}

bool accessibleDescription(QWidget *widget, const QString &description)
{
    if (!widget || widget->accessibleDescription() == description)
        return false;
    widget->setAccessibleDescription(description);
    return true;
}

bool toolTip(QWidget *widget, const QString &tip)
{
    if (!widget || widget->toolTip() == tip)
        return false;
    widget->setToolTip(tip);
    return true;
}

} // namespace quorvanta::QuietSet
