#include "app/kit/PlainTextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quorvanta::PlainTextBlock {

namespace {

std::atomic<quint64> g_layouts{0};

QString layoutText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return out;
}

// Lays the text out; gives the height and the widest line.
QSizeF doLayout(QTextLayout &layout, double width, int maxLines)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double y = 0;
    double widest = 0;
    int lines = 0;
    layout.beginLayout();
    for (;;) {
        if (maxLines > 0 && lines == maxLines)
            break;
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    return {widest, y};
}

// Shaping is the costly part of a layout and covers the whole text, while a text cut at a few lines shows only
// its start: the start of a long text that holds comfortably more than `maxLines` lines (by the font's average
// character), ended after a space, so that it breaks where the whole text would. Empty when there is little to
// save.
QString headOf(const QString &text, const QFont &font, double width, int maxLines)
{
    if (maxLines <= 0)
        return {};
    const double average = QFontMetricsF(font).averageCharWidth();
    if (!(average > 0))
        return {};
    const auto perLine = qsizetype(std::ceil(std::max(1.0, width) / average));
    const qsizetype wanted = (maxLines + 1) * perLine + perLine / 2;
    if (wanted > text.size() * 3 / 4)
        return {};
    for (qsizetype i = wanted; i + 1 < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' '))
            return text.left(i + 1);
    }
    return {};
}

// Whether a layout of a text's head stopped at `maxLines` with words of the head still to come: its lines are
// then those of the whole text (each broke before a word that did not fit, or at a line break).
bool headDecides(const QTextLayout &layout, const QString &head, int maxLines)
{
    if (layout.lineCount() != maxLines)
        return false;
    const QTextLine last = layout.lineAt(maxLines - 1);
    for (qsizetype i = last.textStart() + last.textLength(); i < head.size(); ++i) {
        if (!head.at(i).isSpace())
            return true;
    }
    return false;
}

// Lays the text out at most `maxLines` lines deep, from its head when that decides the lines; gives the text
// laid out (the head or the whole) and the size.
QSizeF layOut(std::unique_ptr<QTextLayout> &layout, QString &laidText, const QString &text, const QFont &font,
              double width, int maxLines)
{
    g_layouts.fetch_add(1, std::memory_order_relaxed);
    if (const QString head = headOf(text, font, width, maxLines); !head.isEmpty()) {
        auto attempt = std::make_unique<QTextLayout>(head, font);
        const QSizeF size = doLayout(*attempt, width, maxLines);
        if (headDecides(*attempt, head, maxLines)) {
            layout = std::move(attempt);
            laidText = head;
            return size;
        }
    }
    layout = std::make_unique<QTextLayout>(text, font);
    laidText = text;
    return doLayout(*layout, width, maxLines);
}

} // namespace

QSizeF measure(const QString &text, const QFont &font, double width)
{
    return measureLines(text, font, width, 0);
}

QSizeF measureLines(const QString &text, const QFont &font, double width, int maxLines)
{
    if (text.isEmpty())
        return {0, QFontMetricsF(font).height()};
    std::unique_ptr<QTextLayout> layout;
    QString laid;
    return layOut(layout, laid, layoutText(text), font, width, maxLines);
}

void draw(QPainter &painter, const QPointF &topLeft, const QString &text, const QFont &font, double width,
          const QColor &color, int maxLines)
{
    if (text.isEmpty())
        return;
    Laid(text, font, width, maxLines).draw(painter, topLeft, color);
}

Laid::Laid(const QString &text, const QFont &font, double width, int maxLines)
    : m_text(layoutText(text)), m_font(font), m_width(width), m_maxLines(maxLines)
{
    if (text.isEmpty()) {
        m_size = {0, QFontMetricsF(font).height()};
        return;
    }
    // Laid from the head alone when that decides the lines: the cut line's ellipsis falls inside the head too.
    std::unique_ptr<QTextLayout> layout;
    const QString whole = m_text;
    m_size = layOut(layout, m_text, whole, font, width, maxLines);
    m_shared = std::make_shared<Shared>();
    m_shared->layout = std::move(layout);
}

void Laid::draw(QPainter &painter, const QPointF &topLeft, const QColor &color) const
{
    if (!m_shared)
        return;
    const QTextLayout &layout = *m_shared->layout;
    painter.save();
    painter.setPen(color);
    const int count = layout.lineCount();
    const bool cut = m_maxLines > 0 && count == m_maxLines
                     && layout.lineAt(count - 1).textStart() + layout.lineAt(count - 1).textLength() < m_text.size();
    if (!cut) {
        layout.draw(&painter, topLeft);
    } else {
        for (int i = 0; i < count - 1; ++i)
            layout.lineAt(i).draw(&painter, topLeft);
        const QTextLine last = layout.lineAt(count - 1);
        if (!m_shared->elided) {
            const QString rest = m_text.mid(last.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            m_shared->elided = QFontMetricsF(m_font).elidedText(rest, Qt::ElideRight, m_width);
        }
        painter.setFont(m_font);
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + last.y() + last.ascent()), *m_shared->elided);
    }
    painter.restore();
}

quint64 layoutsMade()
{
    return g_layouts.load(std::memory_order_relaxed);
}

} // namespace quorvanta::PlainTextBlock
