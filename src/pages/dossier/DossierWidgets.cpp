/*
 * Builds the themed labels, buttons, chips and cards from which the dossier sections are put
 * together. Label text runs through one styling helper, and theme colours are applied through
 * callbacks registered with Appearance::follow, so a colour is looked up again instead of being
 * stored. Wrapping labels answer layout questions from mutable caches, which have to be validated
 * against the current text, font, margins and selectability before they are read. Chips and tinted
 * cards paint their own background, so for them a change of appearance needs only a repaint.
 */
#include "pages/dossier/DossierWidgets.h"

#include "app/kit/ActionButton.h"
#include "app/kit/Appearance.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/Icons.h"
#include "app/kit/ThemedWidgets.h"

#include <state/UiScale.h>

#include <QEvent>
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
            // Starts from the label's present palette, so that its other roles keep their colours.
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

namespace {

// The one-line width of a text, measured exactly up to a paragraph's length and estimated beyond: it only
// shapes the hints, never the height the text gets.
int naturalWidth(const QFontMetrics &metrics, const QString &text)
{
    // A text of 160 characters is still measured; one of 161 at an average of 7 pixels is taken as
    // 1127 wide. The product is formed in 64 bits because the text length is a qsizetype.
    constexpr qsizetype measured = 160;
    if (text.size() <= measured)
        return metrics.horizontalAdvance(text);
    return int(qint64(metrics.averageCharWidth()) * text.size());
}

} // namespace

void WrapLabel::checkCache() const
{
    // Runs first in each size query, so that no remembered figure outlives what it was computed
    // from. The sharing test is a cheap pointer comparison that usually spares comparing a long
    // paragraph character by character. Selectability counts too, since a selectable label is laid
    // out as a document and may come out at another height.
    const QString &shown = text();
    const bool sameText = shown.isSharedWith(m_text) || shown == m_text;
    const bool selectable = textInteractionFlags() != Qt::NoTextInteraction;
    if (sameText && font() == m_font && contentsMargins() == m_margins && selectable == m_selectable)
        return;
    m_selectable = selectable;
    m_text = shown;
    m_font = font();
    m_margins = contentsMargins();
    // A width of -1 marks the one-line width as unmeasured and a height slot as empty. The write
    // position can stay where it is, because all slots are free again.
    m_naturalWidth = -1;
    for (Entry &e : m_heights)
        e.width = -1;
}

void WrapLabel::enterEvent(QEnterEvent *event)
{
    // Happens once per label: the flag is cleared before the switch. The new interaction flags
    // make the next checkCache drop the remembered heights, and updateGeometry makes the layout
    // ask for them again.
    if (m_selectableOnHover) {
        m_selectableOnHover = false;
        setTextInteractionFlags(Qt::TextSelectableByMouse); // no Tab stop in running text
        updateGeometry(); // laid out as a document now, its height may differ by a pixel
    }
    QLabel::enterEvent(event);
}

QSize WrapLabel::sizeHint() const
{
    checkCache();
    // The estimate assumes one unbroken run of plain text; explicit line breaks or another text
    // format go to QLabel's own layout.
    if (m_text.contains(u'\n') || textFormat() != Qt::PlainText)
        return QLabel::sizeHint();
    const QFontMetrics metrics(font());
    if (m_naturalWidth < 0)
        m_naturalWidth = naturalWidth(metrics, m_text);
    // A line of at most about 80 characters, as QLabel prefers, and the lines the text needs at that width.
    const int line = std::max(1, std::min(m_naturalWidth, metrics.averageCharWidth() * 80));
    // Rounds up: a text 1000 wide with characters of 7 gets a line of 560, and (1000 + 559) / 560
    // gives 2 lines. An empty text still asks for one line, and the lower bound of 1 on the width
    // keeps the division valid.
    const int lines = std::max(1, (m_naturalWidth + line - 1) / line);
    return QSize(line + m_margins.left() + m_margins.right(),
                 lines * metrics.lineSpacing() + m_margins.top() + m_margins.bottom());
}

QSize WrapLabel::minimumSizeHint() const
{
    checkCache();
    if (m_text.contains(u'\n') || textFormat() != Qt::PlainText)
        return QLabel::minimumSizeHint();
    // About a short word wide and a line high: the height it needs comes from heightForWidth at the width given.
    const QFontMetrics metrics(font());
    if (m_naturalWidth < 0)
        m_naturalWidth = naturalWidth(metrics, m_text);
    // At most twelve average characters, so a text 1000 wide with characters of 7 asks for 84 plus
    // the margins and a layout can squeeze it far below its preferred width.
    return QSize(std::min(m_naturalWidth, metrics.averageCharWidth() * 12) + m_margins.left() + m_margins.right(),
                 metrics.lineSpacing() + m_margins.top() + m_margins.bottom());
}

int WrapLabel::heightForWidth(int width) const
{
    checkCache();
    for (const Entry &e : m_heights) {
        if (e.width == width)
            return e.height;
    }
    // The exact height comes from QLabel and takes the next of four slots in turn; a fifth
    // distinct width overwrites the oldest one.
    const int height = QLabel::heightForWidth(width);
    m_heights[m_next] = Entry{width, height};
    m_next = (m_next + 1) % int(std::size(m_heights));
    return height;
}

namespace {

QLabel *styledText(QLabel *label, const QString &text, const QFont &font, ThemeColor colour, bool selectable)
{
    // Set before the text, so that markup in it is shown as written. WrapLabel's estimates also
    // depend on this format.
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
    if (wrap) {
        auto *label = new WrapLabel(parent);
        if (selectable)
            label->setSelectableOnHover();
        // Passes false for selectability, because a wrapping label turns selectable by itself on
        // the first hover; setting it here would create the costly text document at once.
        return styledText(label, text, font, colour, false);
    }
    return styledText(new QLabel(parent), text, font, colour, selectable);
}

QPushButton *makeButton(const QString &text, const QString &symbol, bool prominent, QWidget *parent)
{
    auto *button = new ActionButton(text, symbol, prominent ? ActionButton::Look::prominent : ActionButton::Look::bordered,
                                    parent);
    button->setAccessibleName(text);
    return button;
}

Chip::Chip(const QString &text, const QFont &font, ThemeColor textColour, ThemeColor fill, double fillOpacity,
           QWidget *parent, int horizontalPad, int verticalPad, std::optional<ThemeColor> stroke, double strokeOpacity)
    : QLabel(parent), m_fill(fill), m_fillOpacity(fillOpacity), m_stroke(stroke), m_strokeOpacity(strokeOpacity)
{
    setTextFormat(Qt::PlainText);
    setAccessibleName(text); // first: a label without a name of its own is told as renamed by its text as well
    setText(text);
    setFont(font);
    setContentsMargins(horizontalPad, verticalPad, horizontalPad, verticalPad);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setTextColour(this, textColour);
    Appearance::follow(this, [this] { update(); }, u"chipFill"_s);
}

// Call it after the text, font and margins are set: the one-line size is taken once, and before
// word wrap is switched on, since a wrapping QLabel prefers another shape. From then on sizeHint
// returns that size, while the policy lets the chip become narrower and, through height for width,
// taller.
void Chip::wrapWhenNarrow()
{
    m_oneLine = QLabel::sizeHint();
    setWordWrap(true);
    // As tall as its lines at the width it gets.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateGeometry();
}

QSize Chip::sizeHint() const
{
    return m_oneLine ? *m_oneLine : QLabel::sizeHint();
}

void Chip::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel, so the one-pixel stroke centred on this outline stays inside the
    // widget. The radius below is capped by the one-line height: a chip 20 high on one line and 52
    // high when wrapped keeps a radius of 10.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A wrapped chip keeps the corners of its one line.
    const qreal radius = std::min(r.height(), m_oneLine ? qreal(m_oneLine->height()) : r.height()) / 2;
    QColor fill = Theme::color(m_fill);
    // Multiplies the theme colour's own alpha instead of replacing it: 0.5 at an opacity of 0.2
    // becomes 0.1.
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
    // The base class opens its own painter on this widget, so this one has to be finished first;
    // the text then lands on top of the fill.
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
    // Replaces whatever alpha the theme colour has, unlike the chip's fill, so tints of different
    // strength end up equally faint.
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
    // The padding comes from the card style, so the inner column has no margins of its own.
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
    // A fixed object name lets the value label be looked up inside the cell.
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
