#include "app/kit/PlainTextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace quorvanta::PlainTextBlock {

namespace {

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
    const QString shown = layoutText(text);
    QTextLayout layout(shown, font);
    doLayout(layout, width, maxLines);
    painter.save();
    painter.setPen(color);
    const int count = layout.lineCount();
    const bool cut = maxLines > 0 && count == maxLines && layout.lineAt(count - 1).textStart()
                                                                   + layout.lineAt(count - 1).textLength()
                                                               < shown.size();
    if (!cut) {
        layout.draw(&painter, topLeft);
    } else {
        for (int i = 0; i < count - 1; ++i)
            layout.lineAt(i).draw(&painter, topLeft);
        const QTextLine last = layout.lineAt(count - 1);
        const QString rest = shown.mid(last.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
        const QFontMetricsF metrics(font);
        const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
        painter.setFont(font);
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + last.y() + last.ascent()), elided);
    }
    painter.restore();
}

} // namespace quorvanta::PlainTextBlock
