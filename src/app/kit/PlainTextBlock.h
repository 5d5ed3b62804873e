#pragma once

// Wrapped plain text for painted rows: the text is laid out exactly as given (no markup, no links), broken
// at word boundaries or, for a word longer than the line, anywhere; line breaks in the text are kept.

#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QColor;
class QPainter;
class QPointF;
class QTextLayout;

namespace quorvanta::PlainTextBlock {

// The size the text takes when wrapped at `width` (its width is that of the widest line).
QSizeF measure(const QString &text, const QFont &font, double width);
// Draws the text wrapped at `width` with its top-left corner at `topLeft`; at most `maxLines` lines when
// above zero, the last one cut with an ellipsis when more would follow.
void draw(QPainter &painter, const QPointF &topLeft, const QString &text, const QFont &font, double width,
          const QColor &color, int maxLines = 0);
// The same measure, with at most `maxLines` lines.
QSizeF measureLines(const QString &text, const QFont &font, double width, int maxLines);

// The text laid out once at one width (at most `maxLines` lines when above zero), to be measured and drawn as
// often as a painted row needs without shaping it again. Copies share the layout.
class Laid
{
public:
    Laid() = default;
    Laid(const QString &text, const QFont &font, double width, int maxLines);
    bool isNull() const { return !m_shared && m_text.isEmpty(); }
    QSizeF size() const { return m_size; }
    double width() const { return m_width; }
    // Draws it as draw() above does (the last line cut with an ellipsis when more would follow).
    void draw(QPainter &painter, const QPointF &topLeft, const QColor &color) const;

private:
    QString m_text; // as laid out: line breaks as line separators
    QFont m_font;
    double m_width = 0;
    int m_maxLines = 0;
    QSizeF m_size;
    // The layout, and the cut line as drawn (made at the first draw), shared by the copies.
    struct Shared
    {
        std::unique_ptr<QTextLayout> layout;
        std::optional<QString> elided;
    };
    std::shared_ptr<Shared> m_shared;
};

// How many texts were laid out since the program started (tests count the work a change causes).
quint64 layoutsMade();

} // namespace quorvanta::PlainTextBlock
