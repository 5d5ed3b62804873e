#include "app/kit/SheetDialog.h"

#include "app/kit/FocusPlace.h"

#include <QApplication>
#include <QHideEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace quorvanta {

void openSheet(QDialog *sheet, QWidget *opener)
{
    const QPointer<QWidget> under = sheet->parentWidget();
    QWidget *had = under ? under->window()->focusWidget() : QApplication::focusWidget();
    const QPointer<QWidget> back = opener ? opener : had;
    // One return per opening: a sheet kept for the next one and hidden without finishing drops its last.
    const QString returnName = QStringLiteral("sheetFocusReturn");
    delete sheet->findChild<QObject *>(returnName, Qt::FindDirectChildrenOnly);
    auto *giveBack = new QObject(sheet);
    giveBack->setObjectName(returnName);
    QObject::connect(sheet, &QDialog::finished, giveBack, [sheet, back, under, giveBack] {
        giveBack->deleteLater();
        // The opener, or its group while it is off or hidden (a page gone from view takes neither).
        const QWidget *group = back ? back->parentWidget() : nullptr;
        if (back && back->window() != sheet && group && group->isVisible()) {
            FocusPlace::focus(back);
            return;
        }
        // The opener went meanwhile: the window under the sheet, where it had the focus.
        if (!under || !under->isVisible())
            return;
        QWidget *target = under->focusWidget();
        (target && target->isVisible() ? target : under.data())->setFocus(Qt::OtherFocusReason);
    });
    sheet->open();
}

void SheetDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // After the event: the window is still delivering it (and the close that hid it). Opened again by then, or
    // without a window of its own, there is nothing to let go.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() && windowHandle())
            destroy();
    });
}

} // namespace quorvanta
