#pragma once

// Wrapped plain text for painted rows: the text is laid out exactly as given (no markup, no links), broken
// at word boundaries or, for a word longer than the line, anywhere; line breaks in the text are kept.

#include <QFont>
#include <QSizeF>
#include <QString>

class QColor;
class QPainter;
class QPointF;

namespace quorvanta::PlainTextBlock {

// The size the text takes when wrapped at `width` (its width is that of the widest line).
QSizeF measure(const QString &text, const QFont &font, double width);
// Draws the text wrapped at `width` with its top-left corner at `topLeft`; at most `maxLines` lines when
// above zero, the last one cut with an ellipsis when more would follow.
void draw(QPainter &painter, const QPointF &topLeft, const QString &text, const QFont &font, double width,
          const QColor &color, int maxLines = 0);
// The same measure, with at most `maxLines` lines.
QSizeF measureLines(const QString &text, const QFont &font, double width, int maxLines);

} // namespace quorvanta::PlainTextBlock
