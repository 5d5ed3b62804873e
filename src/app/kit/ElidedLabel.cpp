/*
 * Replaces QLabel's painting with one that cuts the text to the current width. displayedText()
 * makes the cut for both the painting and the tooltip test, so the whole text is offered just when
 * the painted one differs from it.
 */
#include "app/kit/ElidedLabel.h"

#include "app/kit/CutTextTip.h"

#include <QPainter>
#include <QStyle>

namespace quorvanta {

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    // Markup in the text is shown as typed, matching the elision, which counts plain characters.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    update();
}

// One rectangle serves for the cut, the drawing and the tooltip's area.
QRect ElidedLabel::textRect() const
{
    const int inset = margin();
    return contentsRect().adjusted(inset, inset, -inset, -inset);
}

QString ElidedLabel::displayedText() const
{
    return fontMetrics().elidedText(text(), m_mode, textRect().width(), Qt::TextSingleLine);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // An ellipsis of 10, a margin of 2 and contents margins of 1 on each side give 10 + 4 + 2 =
    // 16.
    const QMargins frame = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 2 * margin() + frame.left()
        + frame.right();
    return {width, QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty())
        return showCutTextTip(event, this, displayedText() != text() ? text() : QString(), textRect());
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    // Left and right swap in a right-to-left layout, as they would in a plain QLabel.
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
    style()->drawItemText(&painter, textRect(), flags, palette(), isEnabled(), displayedText(), foregroundRole());
}

} // namespace quorvanta

#include "moc_ElidedLabel.cpp"
