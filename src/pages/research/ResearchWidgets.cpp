/*
 * Builds the themed controls that the Research views and sheets are made of, and the dialog base
 * those sheets derive from. Colours are set inside Appearance::follow callbacks that read the
 * theme when they run, while many sizes pass through UiScale once, when a control is made. A sheet
 * goes through present, which opens it, then showEvent, which orders its Tab stops and picks the
 * first focus, and keyPressEvent, which routes Return. The Tab order comes from two functions that
 * call each other, one walking layouts and one walking widgets, and share a list of stops and a
 * set of widgets already visited.
 */
#include "pages/research/ResearchWidgets.h"

#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/CardFrame.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/SheetDialog.h"
#include "app/kit/SheetSize.h"
#include "app/kit/Spinner.h"
#include "state/UiScale.h"

#include <QApplication>

#include <algorithm>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvanta::research {

void setColor(QWidget *widget, ThemeColor color, QPalette::ColorRole role)
{
    if (role == QPalette::WindowText) {
        Themed::setTextColor(widget, color);
        return;
    }
    // The key ends in the role's number, so colours for different roles of one widget are
    // registered separately, while a second call for the same role uses the same key.
    Appearance::follow(
        widget,
        [widget, color, role] {
            // Changes one role in a copy of the current palette, so colours set for other roles
            // stay. Without a colour group, setColor covers the active, inactive and disabled
            // states alike.
            QPalette palette = widget->palette();
            palette.setColor(role, Theme::color(color));
            widget->setPalette(palette);
        },
        QStringLiteral("research.color.") + QString::number(int(role)));
}

QPushButton *button(const QString &text, QWidget *parent, bool prominent, bool small)
{
    auto *b = new QPushButton(text, parent);
    // A push button inside a QDialog is auto-default unless told otherwise, and Return could then
    // click it.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFont(Theme::ui(small ? 12 : 13, QFont::Medium));
    if (prominent) {
        AppStyle::ringFilledButton(b, [] { return UiScale::scaled(5); });
        Appearance::follow(b, [b] {
            // Each arg call fills the lowest number still left in the text, so the values must
            // stay in the order %1 to %8, even though %7 stands before %2 in the string. The
            // border is as wide at rest as in focus and only changes colour, so the button keeps
            // its size when the focus arrives.
            const QColor accent = Theme::color(ThemeColor::accentFill);
            // The keyboard's focus shows the kit's ring for a filled button over the fill and its border.
            b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%7;border:2px solid %1;border-radius:%2px;"
                                            "%3}QPushButton:hover{background:%8;border-color:%8;}"
                                            "QPushButton:focus{border-color:%6;}"
                                            "QPushButton:disabled{background:%4;border-color:%4;color:%5;}")
                                 .arg(accent.name())
                                 .arg(UiScale::scaled(5))
                                 .arg(AppStyle::buttonPadding(3, 10, /*inset=*/1)) // the border's second pixel
                                 .arg(Theme::color(ThemeColor::raised).name())
                                 .arg(Theme::color(ThemeColor::inkMuted).name())
                                 .arg(Theme::color(ThemeColor::ink).name())
                                 .arg(Theme::color(ThemeColor::onBrand).name())
                                 .arg(Theme::color(ThemeColor::accentFillHover).name()));
        });
    }
    return b;
}

void setPlain(QPushButton *button)
{
    // The transparent border holds the pixel that the focus ring later colours, so the text does
    // not shift when the button gains the focus.
    Appearance::follow(button, [button] {
        button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid transparent;"
                                             "border-radius:%2px;%3}QPushButton:focus{border-color:%4;}"
                                             "QPushButton:disabled{color:%5;}")
                                  .arg(Theme::color(ThemeColor::ink).name())
                                  .arg(UiScale::scaled(5))
                                  .arg(AppStyle::buttonPadding(2, 6))
                                  .arg(Theme::color(ThemeColor::accent).name())
                                  .arg(Theme::color(ThemeColor::inkMuted).name()));
    });
}

QLineEdit *lineEdit(const QString &placeholder, const QString &accessibleName, const QFont &font, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setPlaceholderText(placeholder);
    e->setAccessibleName(accessibleName);
    e->setFont(font);
    return e;
}

QPlainTextEdit *textEditor(const QString &accessibleName, const QFont &font, int minHeight, QWidget *parent)
{
    auto *e = new QPlainTextEdit(parent);
    e->setAccessibleName(accessibleName);
    e->setFont(font);
    // The height is used as given; unlike the measures passed to card, it is not scaled here.
    e->setMinimumHeight(minHeight);
    // Without this a plain text editor inserts a tab character, and the keyboard could not leave
    // the field with Tab.
    e->setTabChangesFocus(true);
    return e;
}

void setInvalid(QWidget *field, bool invalid)
{
    // A field that was never marked has no such property and reads as false, so a first call with
    // false leaves its style alone. Repeated calls with the same state register nothing new.
    if (field->property("invalid").toBool() == invalid)
        return;
    field->setProperty("invalid", invalid);
    if (invalid) {
        // The mark uses the field's whole style sheet: setting it overwrites one the field already
        // had, and clearing it leaves the sheet empty. A field marked this way should get its
        // other styling by other means.
        Appearance::follow(
            field,
            [field] {
                field->setStyleSheet(QStringLiteral("border:1px solid %1;border-radius:4px;")
                                         .arg(Theme::color(ThemeColor::down).name()));
            },
            QStringLiteral("research.invalid"));
    } else {
        // Uses the key of the red border, so both states share one registration rather than each
        // having its own.
        Appearance::follow(field, [field] { field->setStyleSheet(QString()); }, QStringLiteral("research.invalid"));
    }
}

bool isInvalid(const QWidget *field)
{
    return field->property("invalid").toBool();
}

QWidget *card(QWidget *parent, double radius, double pad, int spacing, QVBoxLayout **column)
{
    auto *frame = new CardFrame(CardStyle{qreal(UiScale::scaled(radius)), ThemeColor::surface, ThemeColor::hairline,
                                          qreal(UiScale::scaled(pad))},
                                parent);
    // The cast is unchecked and relies on CardFrame having a QVBoxLayout. The layout stays the
    // frame's own; `column` only lends it to the caller for adding rows, and must not be null.
    auto *layout = static_cast<QVBoxLayout *>(frame->layout());
    layout->setAlignment(Qt::Alignment());
    layout->setSpacing(UiScale::scaled(spacing));
    *column = layout;
    return frame;
}

QScrollArea *scrollArea(QWidget *parent, bool barAlwaysOn)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content's own controls take the focus, never the area (an invisible Tab stop).
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the width of the viewport. With the horizontal bar off, content whose
    // minimum width is larger is cut off at the edge with no way to scroll to it.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(barAlwaysOn ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area and its viewport are separate widgets, and a background filled by either would hide
    // the page behind.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

namespace {
template<class Base>
class TabLeavingEdit final : public Base
{
public:
    using Base::Base;

protected:
    // QDateTimeEdit's own version steps through the date's sections before it lets the focus go.
    // Naming QWidget's version skips that, so Tab and Shift+Tab go straight to the neighbouring
    // control.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
} // namespace

QDateTimeEdit *dateTimeEdit(const QDateTime &value, QWidget *parent)
{
    return new TabLeavingEdit<QDateTimeEdit>(value, parent);
}

QDateEdit *dateEdit(const QDate &value, QWidget *parent)
{
    return new TabLeavingEdit<QDateEdit>(value, parent);
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget paints no background of its own, so without this the Window colour set
    // below would not show.
    line->setAutoFillBackground(true);
    setColor(line, ThemeColor::hairline, QPalette::Window);
    return line;
}

QWidget *spinner(QWidget *parent)
{
    auto *spinner = new Spinner(Spinner::Size::small, parent);
    spinner->setObjectName(QStringLiteral("spinner"));
    spinner->setAccessibleName(QStringLiteral("Working"));
    return spinner;
}

Sheet::Sheet(QWidget *parent, QSize fixedSize, const QString &objectName)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowModality(Qt::WindowModal);
    // Laid out for 100 %: the sheet grows with the zoom, never past its screen.
    setFixedSize(SheetSize::zoomed(this, fixedSize));
    // Kept for showEvent, which asks whether its window is being used from the keyboard. The
    // pointer turns null if that widget is destroyed first.
    m_opener = parent;
    setAutoFillBackground(true);
    setColor(this, ThemeColor::canvas, QPalette::Window);
    Theme::tint(this);
}

QVBoxLayout *Sheet::titledColumn(const QString &title, const QString &titleName, const QString &explanation)
{
    // Installs the sheet's top-level layout, of which a widget can have only one. Call this once,
    // and not in a sheet that builds its own layout, as SymbolPickerSheet does.
    auto *layout = new QVBoxLayout(this);
    const int pad = UiScale::scaled(24);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(UiScale::scaled(16));
    auto *header = new QVBoxLayout;
    header->setSpacing(UiScale::scaled(4));
    QLabel *titleLabel = label(title, Theme::display(15, QFont::DemiBold), ThemeColor::ink, this);
    titleLabel->setObjectName(titleName);
    HeadingRole::mark(titleLabel);
    header->addWidget(titleLabel);
    header->addWidget(label(explanation, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, this, true));
    // The title and explanation go in as one nested row, so they stand 4 apart while the wider gap
    // of 16 separates them from the caller's first row.
    layout->addLayout(header);
    return layout;
}

void Sheet::keyPressEvent(QKeyEvent *event)
{
    // Return is accepted even when no button is pressed, so QDialog never gets to look for a
    // default button. A text editor that uses Return for a new line consumes it before it comes
    // here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        // The focus counts as kept on the area itself or anywhere below it. With no area set, or
        // one since destroyed, nothing is kept.
        const bool inKept = m_keepReturn && focus && (focus == m_keepReturn || m_keepReturn->isAncestorOf(focus));
        if (!inKept && m_returnButton && m_returnButton->isEnabled() && m_returnButton->isVisible())
            m_returnButton->click();
        event->accept();
        return;
    }
    // The other keys go on to QDialog, which rejects the dialog on Escape.
    QDialog::keyPressEvent(event);
}

namespace {
// The focusable widgets under `widget` in the order its layouts place them (a scroll area's content where the
// area stands), each once.
void collectInLayoutOrder(QWidget *widget, QList<QWidget *> &out, QSet<QWidget *> &seen);

void collectLayout(QLayout *layout, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    // Goes by item index, which in a box layout is the order in which the rows were placed.
    // Spacers and stretches are neither widget nor layout and are passed over.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            collectInLayoutOrder(w, out, seen);
        else if (QLayout *inner = item->layout())
            collectLayout(inner, out, seen);
    }
}

void collectInLayoutOrder(QWidget *widget, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    // The set is needed because a widget in a layout is met twice, once through the layout and
    // again among its parent's children. Child windows are left out because they have a focus
    // chain of their own.
    if (seen.contains(widget) || widget->isWindow())
        return;
    seen.insert(widget);
    // A control is one stop: its inner parts (a spin box's field, an editor's viewport) keep their own order.
    if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()) {
        out.append(widget);
        return;
    }
    // An area gets this far only if it takes no Tab focus, as scrollArea arranges. One that did
    // would have been recorded above as a single stop, and the controls inside it left out.
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (QWidget *content = area->widget())
            collectInLayoutOrder(content, out, seen);
        return;
    }
    if (QLayout *layout = widget->layout())
        collectLayout(layout, out, seen);
    // Children outside any layout keep their place after the laid-out ones.
    for (QObject *child : widget->children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            collectInLayoutOrder(w, out, seen);
    }
}
} // namespace

void markPageTitle(QWidget *frame, const QString &title)
{
    // Takes the first label, at any depth, whose text equals the title exactly, and does nothing
    // if there is none. Call it after the label has its text.
    for (QLabel *label : frame->findChildren<QLabel *>()) {
        if (label->text() == title) {
            HeadingRole::mark(label);
            return;
        }
    }
}

void tabInLayoutOrder(QWidget *root)
{
    QList<QWidget *> order;
    QSet<QWidget *> seen;
    // Starts from the layout and children rather than from `root` itself, since a sheet is a
    // window and the walk would turn it away at once.
    if (QLayout *layout = root->layout())
        collectLayout(layout, order, seen);
    for (QObject *child : root->children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            collectInLayoutOrder(w, order, seen);
    }
    // Links neighbours from front to back: for stops a, b, c it places b after a, then c after b.
    // With fewer than two stops there is nothing to link.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Sheet::showEvent(QShowEvent *event)
{
    // Done on showing because a derived sheet's constructor has added its rows by then, which the
    // base constructor could not see.
    tabInLayoutOrder(this);
    // Opened from the keyboard, the sheet rings its focus from the start, as the page did.
    if (m_opener && m_opener->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
    // The focus starts on the sheet's first control unless the sheet chose one; never on a closing button.
    QWidget *focus = focusWidget();
    // A field that the sheet focused while being built is already its focusWidget and is kept. A
    // push button counts as no choice, and the search starts again from the head of the Tab order.
    if (!focus || qobject_cast<QPushButton *>(focus)) {
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            // isVisibleTo asks whether the control is hidden within the sheet, whatever the state
            // of the sheet itself. The loop ends when the ring of widgets comes back to the sheet.
            if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
                && !w->focusProxy()) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

void present(Sheet *sheet, QWidget *opener)
{
    // Set before opening, so that closing the sheet also deletes it. The sheet must therefore be
    // on the heap, and a caller must not use its pointer after it closes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    openSheet(sheet, opener);
}

} // namespace quorvanta::research

#include "moc_ResearchWidgets.cpp"
