#include "app/kit/PlainTextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <atomic>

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
    g_layouts.fetch_add(1, std::memory_order_relaxed);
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

} // namespace

QSizeF measure(const QString &text, const QFont &font, double width)
{
    return measureLines(text, font, width, 0);
}

QSizeF measureLines(const QString &text, const QFont &font, double width, int maxLines)
{
    if (text.isEmpty())
        return {0, QFontMetricsF(font).height()};
    QTextLayout layout(layoutText(text), font);
    return doLayout(layout, width, maxLines);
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
    m_layout = std::make_shared<QTextLayout>(m_text, font);
    m_size = doLayout(*m_layout, width, maxLines);
}

void Laid::draw(QPainter &painter, const QPointF &topLeft, const QColor &color) const
{
    if (!m_layout)
        return;
    const QTextLayout &layout = *m_layout;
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
        const QString rest = m_text.mid(last.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
        const QFontMetricsF metrics(m_font);
        const QString elided = metrics.elidedText(rest, Qt::ElideRight, m_width);
        painter.setFont(m_font);
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + last.y() + last.ascent()), elided);
    }
    painter.restore();
}

quint64 layoutsMade()
{
    return g_layouts.load(std::memory_order_relaxed);
}

} // namespace quorvanta::PlainTextBlock
