#include "pages/research/ResearchWidgets.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardFrame.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/SheetSize.h"
#include "app/kit/Spinner.h"
#include "state/UiScale.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvanta::research {

void setColor(QWidget *widget, ThemeColor color, QPalette::ColorRole role)
{
    if (role == QPalette::WindowText) {
        Themed::setTextColor(widget, color);
        return;
    }
    Appearance::follow(
        widget,
        [widget, color, role] {
            QPalette palette = widget->palette();
            palette.setColor(role, Theme::color(color));
            widget->setPalette(palette);
        },
        QStringLiteral("research.color.") + QString::number(int(role)));
}

QPushButton *button(const QString &text, QWidget *parent, bool prominent, bool small)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFont(Theme::ui(small ? 12 : 13, QFont::Medium));
    if (prominent) {
        Appearance::follow(b, [b] {
            const QColor accent = Theme::color(ThemeColor::accent);
            b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:%2px;"
                                            "padding:%3px %4px;}QPushButton:disabled{background:%5;color:%6;}")
                                 .arg(accent.name())
                                 .arg(UiScale::scaled(5))
                                 .arg(UiScale::scaled(3))
                                 .arg(UiScale::scaled(10))
                                 .arg(Theme::color(ThemeColor::raised).name())
                                 .arg(Theme::color(ThemeColor::inkMuted).name()));
        });
    }
    return b;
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
    e->setMinimumHeight(minHeight);
    e->setTabChangesFocus(true);
    return e;
}

void setInvalid(QWidget *field, bool invalid)
{
    if (field->property("invalid").toBool() == invalid)
        return;
    field->setProperty("invalid", invalid);
    if (invalid) {
        Appearance::follow(
            field,
            [field] {
                field->setStyleSheet(QStringLiteral("border:1px solid %1;border-radius:4px;")
                                         .arg(Theme::color(ThemeColor::down).name()));
            },
            QStringLiteral("research.invalid"));
    } else {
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
    auto *layout = static_cast<QVBoxLayout *>(frame->layout());
    layout->setAlignment(Qt::Alignment());
    layout->setSpacing(UiScale::scaled(spacing));
    *column = layout;
    return frame;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
            delete item;
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
            delete inner; // the item is the layout itself
        } else {
            delete item;
        }
    }
}

QScrollArea *scrollArea(QWidget *parent, bool barAlwaysOn)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content's own controls take the focus, never the area (an invisible Tab stop).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(barAlwaysOn ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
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
    // The control that opened the sheet gets the focus back when it closes.
    m_returnFocus = QApplication::focusWidget();
    m_opener = parent;
    setAutoFillBackground(true);
    setColor(this, ThemeColor::canvas, QPalette::Window);
    Theme::tint(this);
}

QVBoxLayout *Sheet::titledColumn(const QString &title, const QString &titleName, const QString &explanation)
{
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
    layout->addLayout(header);
    return layout;
}

void Sheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        const bool inKept = m_keepReturn && focus && (focus == m_keepReturn || m_keepReturn->isAncestorOf(focus));
        if (!inKept && m_returnButton && m_returnButton->isEnabled() && m_returnButton->isVisible())
            m_returnButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Sheet::done(int result)
{
    QDialog::done(result);
    // Back to the opener; when it went meanwhile (a palette command opened the sheet), to the page under it.
    QWidget *target = m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled()
                          && m_returnFocus->window() != this ? m_returnFocus.data() : nullptr;
    if (!target && m_opener && m_opener->isVisible()) {
        target = m_opener->focusWidget();
        if (!target || !target->isVisible())
            target = m_opener;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void present(Sheet *sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace quorvanta::research

#include "moc_ResearchWidgets.cpp"
