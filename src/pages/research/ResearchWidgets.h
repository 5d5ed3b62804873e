#pragma once

// Small building blocks shared by the Research page's views and sheets: themed labels and buttons, the sheet
// frame, the busy indicator and the list's placeholders.

#include "app/kit/Theme.h"
#include "app/kit/ThemedWidgets.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QScrollArea;
class QPlainTextEdit;
class QVBoxLayout;

namespace quorvanta::research {

// A plain-text label in a font and theme colour that follows light and dark.
using Themed::label;
// A theme colour in one palette role that follows light and dark; the text colour (the default) is the kit's, so
// it replaces the colour a label was made with.
void setColor(QWidget *widget, ThemeColor color, QPalette::ColorRole role = QPalette::WindowText);
// A button that never acts as a dialog's default (Return in a field never presses it).
QPushButton *button(const QString &text, QWidget *parent = nullptr, bool prominent = false, bool small = true);
// A borderless button that still rings its focus for the keyboard (a flat button draws none).
void setPlain(QPushButton *button);
// A line edit or text editor with its accessible name; invalid input is marked with setInvalid.
QLineEdit *lineEdit(const QString &placeholder, const QString &accessibleName, const QFont &font,
                    QWidget *parent = nullptr);
QPlainTextEdit *textEditor(const QString &accessibleName, const QFont &font, int minHeight, QWidget *parent = nullptr);
void setInvalid(QWidget *field, bool invalid);
bool isInvalid(const QWidget *field);
// A card of the kit's card style (radius and padding in points, scaled here) and the column inside it.
QWidget *card(QWidget *parent, double radius, double pad, int spacing, QVBoxLayout **column);
// A frameless vertical scroll area that shows what is behind it (the page or sheet background); its bar shows
// only when there is something to scroll.
QScrollArea *scrollArea(QWidget *parent = nullptr, bool barAlwaysOn = false);
// A date (and time) field that Tab leaves at once: the arrows move between its parts, so a keyboard user walking
// the form is not held in the day, month and year in turn.
QDateTimeEdit *dateTimeEdit(const QDateTime &value, QWidget *parent = nullptr);
QDateEdit *dateEdit(const QDate &value, QWidget *parent = nullptr);
// A horizontal hairline.
QWidget *divider(QWidget *parent = nullptr);

// The kit's small busy indicator.
QWidget *spinner(QWidget *parent = nullptr);

// A window-modal sheet of a fixed size (grown with the zoom, capped at the screen) on the page background. Escape
// closes it; Return presses only the button given to setReturnButton, and never while the focus is in a field
// listed with keepReturn. Opened with present, closing it gives the focus back to the control that opened it.
class Sheet : public QDialog
{
    Q_OBJECT
public:
    Sheet(QWidget *parent, QSize fixedSize, const QString &objectName);
    void setReturnButton(QPushButton *button) { m_returnButton = button; }
    // Return inside `area` (a card, a form) is left to the field and never reaches the sheet's button.
    void keepReturn(QWidget *area) { m_keepReturn = area; }
    // Lays the sheet out as one column 24 points in from its edges, rows 16 apart, opened by the title (its label
    // named `titleName`) and the explanation under it; the caller adds the rest of the rows.
    QVBoxLayout *titledColumn(const QString &title, const QString &titleName, const QString &explanation);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QWidget> m_opener;
    QPushButton *m_returnButton = nullptr;
    QPointer<QWidget> m_keepReturn;
};

// Gives the title label of a page frame (the label under `frame` reading `title`) the heading role.
void markPageTitle(QWidget *frame, const QString &title);

// Tab goes through the focusable widgets under `root` in the order their layouts place them (top to bottom,
// leading to trailing): call it once the content is built and again after rows are added or moved.
void tabInLayoutOrder(QWidget *root);

// Shows a sheet window-modally and deletes it when it closes; the focus goes back to `opener` (else to what had it).
void present(Sheet *sheet, QWidget *opener = nullptr);

} // namespace quorvanta::research
