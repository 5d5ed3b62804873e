#include "pages/dossier/DossierWidgets.h"

#include "app/kit/ActionButton.h"
#include "app/kit/Appearance.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/Icons.h"
#include "app/kit/ThemedWidgets.h"

#include <state/UiScale.h>

#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

void setTextColour(QLabel *label, ThemeColor colour)
{
    Appearance::follow(
        label,
        [label, colour] {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Theme::color(colour));
            palette.setColor(QPalette::Text, Theme::color(colour));
            label->setPalette(palette);
        },
        u"textColour"_s);
}

WrapLabel::WrapLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
}

int WrapLabel::heightForWidth(int width) const
{
    const QString &shown = text();
    // Same text object, or equal text: the heights still hold.
    if (!shown.isSharedWith(m_text) && shown != m_text) {
        m_text = shown;
        for (Entry &e : m_heights)
            e.width = -1;
    }
    if (font() != m_font || contentsMargins() != m_margins) {
        m_font = font();
        m_margins = contentsMargins();
        for (Entry &e : m_heights)
            e.width = -1;
    }
    for (const Entry &e : m_heights) {
        if (e.width == width)
            return e.height;
    }
    const int height = QLabel::heightForWidth(width);
    m_heights[m_next] = Entry{width, height};
    m_next = (m_next + 1) % int(std::size(m_heights));
    return height;
}

namespace {

QLabel *styledText(QLabel *label, const QString &text, const QFont &font, ThemeColor colour, bool selectable)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse); // no Tab stop in running text
    setTextColour(label, colour);
    return label;
}

} // namespace

QLabel *makeHeading(const QString &text, const QFont &font, ThemeColor colour, QWidget *parent, bool selectable)
{
    auto *label = new QLabel(parent);
    HeadingRole::mark(label); // before its text: setting that may already ask for its accessible interface
    return styledText(label, text, font, colour, selectable);
}

QLabel *makeText(const QString &text, const QFont &font, ThemeColor colour, QWidget *parent, bool wrap, bool selectable)
{
    QLabel *label = wrap ? new WrapLabel(parent) : new QLabel(parent);
    label->setWordWrap(wrap);
    return styledText(label, text, font, colour, selectable);
}

QPushButton *makeButton(const QString &text, const QString &symbol, bool prominent, QWidget *parent)
{
    auto *button = new ActionButton(text, symbol, prominent ? ActionButton::Look::prominent : ActionButton::Look::bordered,
                                    parent);
    button->setAccessibleName(text);
    return button;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

Chip::Chip(const QString &text, const QFont &font, ThemeColor textColour, ThemeColor fill, double fillOpacity,
           QWidget *parent, int horizontalPad, int verticalPad, std::optional<ThemeColor> stroke, double strokeOpacity)
    : QLabel(parent), m_fill(fill), m_fillOpacity(fillOpacity), m_stroke(stroke), m_strokeOpacity(strokeOpacity)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setAccessibleName(text);
    setContentsMargins(horizontalPad, verticalPad, horizontalPad, verticalPad);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setTextColour(this, textColour);
    Appearance::follow(this, [this] { update(); }, u"chipFill"_s);
}

void Chip::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    QColor fill = Theme::color(m_fill);
    fill.setAlphaF(fill.alphaF() * m_fillOpacity);
    p.setBrush(fill);
    if (m_stroke) {
        QColor stroke = Theme::color(*m_stroke);
        stroke.setAlphaF(stroke.alphaF() * m_strokeOpacity);
        p.setPen(QPen(stroke, 1));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(r, radius, radius);
    p.end();
    QLabel::paintEvent(event);
}

TintedCard::TintedCard(ThemeColor tint, QWidget *parent) : QWidget(parent), m_tint(tint), m_body(new QVBoxLayout(this))
{
    const int pad = UiScale::scaled(12);
    m_body->setContentsMargins(pad, pad, pad, pad);
    m_body->setSpacing(UiScale::scaled(8));
    Appearance::follow(this, [this] { update(); }, u"tint"_s);
}

void TintedCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::color(m_tint), stroke = Theme::color(m_tint);
    fill.setAlphaF(0.07);
    stroke.setAlphaF(0.35);
    CardStyle style;
    style.radius = UiScale::scaled(8);
    const QPainterPath path = CardStyle::shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.radius);
    p.fillPath(path, fill);
    p.setPen(QPen(stroke, 1));
    p.drawPath(path);
}

SectionCard::SectionCard(int spacing, QWidget *parent)
    : CardFrame(CardStyle{qreal(UiScale::scaled(8)), ThemeColor::surface, ThemeColor::hairline, qreal(UiScale::scaled(16))},
                parent)
{
    auto *content = new QWidget(this);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(spacing);
    setContent(content);
}

QWidget *makeMetricCell(const QString &caption, const QString &value, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(2));
    column->addWidget(makeText(caption, Theme::ui(10, QFont::DemiBold), ThemeColor::inkMuted, cell, false));
    auto *v = makeText(value, Theme::mono(13, QFont::DemiBold), ThemeColor::ink, cell, false, true);
    v->setObjectName(u"value"_s);
    column->addWidget(v);
    cell->setAccessibleName(caption + u" "_s + value);
    return cell;
}

QWidget *makeDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    Themed::fillWindow(line, ThemeColor::hairline);
    return line;
}

} // namespace quorvanta

#include "moc_DossierWidgets.cpp"
