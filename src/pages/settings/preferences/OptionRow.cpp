/*
 * A checkable row that looks like a radio button or a checkbox, depending on its kind, built from
 * a symbol label and text labels inside a button. A click does not change its state: the owner
 * reacts and calls setChosen(), which updates the checked flag and then the symbol through
 * restyle(). Hover progress comes from RowHover and triggers repaints, where paintEvent() draws
 * the highlight and the focus ring behind the labels.
 */
#include "pages/settings/preferences/OptionRow.h"

#include "app/kit/CardStyle.h"
#include "app/kit/RowHover.h"
#include "app/kit/ThemedWidgets.h"
#include "state/UiScale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

// The highlight reaches this far past the text on either side.
constexpr double bleed = 8;

} // namespace

OptionRow::OptionRow(Kind kind, const QString &value, const QString &label, const QString &description, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_value(value), m_mark(new QLabel(this)), m_hover(new RowHover(this))
{
    setObjectName(QStringLiteral("option.") + value);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false); // the highlight is drawn rounded, not as the whole background
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(label);
    if (!description.isEmpty())
        setAccessibleDescription(description);
    // update() is overloaded; the empty qOverload picks the version without arguments.
    connect(m_hover, &RowHover::progressChanged, this, qOverload<>(&QWidget::update));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(UiScale::scaled(bleed), UiScale::scaled(2), UiScale::scaled(bleed), UiScale::scaled(2));
    row->setSpacing(UiScale::scaled(8));
    m_mark->setAccessibleName(QString());
    // The labels cover much of the row, so they let the mouse through and the button itself gets
    // the clicks.
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(UiScale::scaled(2));
    QLabel *title = Themed::label(label, Theme::body(13), ThemeColor::ink, this, true);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    // For other kinds the description is not drawn; it is only set as the accessible description
    // above.
    if (kind == Kind::single && !description.isEmpty()) {
        QLabel *detail = Themed::label(description, Theme::body(11, QFont::Medium), ThemeColor::inkSecondary, this, true);
        detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(detail);
    }
    row->addLayout(texts, 1);
    // Needed here because setChosen(false) on a new row returns early and would leave the mark
    // without a symbol.
    restyle();
}

void OptionRow::setChosen(bool chosen)
{
    // The symbol depends on the checked flag, so an unchanged flag needs no restyle. Calling
    // setChecked() directly would skip restyle() and leave the old symbol showing.
    if (isChecked() == chosen)
        return;
    setChecked(chosen);
    restyle();
}

bool OptionRow::isHighlighted() const
{
    return m_hover->hovering();
}

// Qt calls this on a click, and the base version would toggle a checkable button. Left empty, it
// keeps the checked state while clicked() is still emitted.
void OptionRow::nextCheckState()
{
    // The owner decides what a click means and sets the state through setChosen().
}

void OptionRow::restyle()
{
    const bool chosen = isChecked();
    const QString symbol = m_kind == Kind::single ? (chosen ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"))
                                                  : (chosen ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"));
    Themed::setSymbol(m_mark, symbol, UiScale::scaled(14), chosen ? ThemeColor::accent : ThemeColor::inkMuted);
    update();
}

void OptionRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The ring's colour is read from the theme on each paint, so a repaint is enough to refresh
    // it.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void OptionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    if (m_hover->progress() > 0) {
        painter.fillPath(CardStyle::shape(area, UiScale::scaledF(6)), RowHover::fill(m_hover->progress()));
    }
    if (hasFocus()) {
        QPen ring(Theme::color(ThemeColor::accent), 1.5);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The pen is 1.5 wide and centred on its path, so an inset of half that, 0.75, keeps the
        // whole stroke inside the widget instead of clipping its outer half.
        painter.drawPath(CardStyle::shape(area.adjusted(0.75, 0.75, -0.75, -0.75), UiScale::scaledF(6)));
    }
}

} // namespace quorvanta

#include "moc_OptionRow.cpp"
