#pragma once

// Text shown other than whole, found in a shown widget tree: a label that elides its text, a wrapped label whose
// lines at its width need more height than it has (a label that paints at most so many lines cuts the rest), and
// a wrapped label that breaks a figure inside itself ("₹142.|00–₹150.00") or a word at no hyphen of its own. A
// text wraps only at its own spaces (a word may also break after its own hyphen or dash); a figure, a run
// without spaces that holds a digit or a currency sign, only at spaces. Where a wrapped label breaks its lines is
// taken from its "shownLines" property where it lays them out itself, else from Qt's wrapping of its text.

#include "app/kit/ElidedLabel.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QTextLayout>
#include <QWidget>

#include <cmath>

namespace quorvanta::test {

namespace brokentext {

inline QString quoted(const QLabel *label)
{
    QString text = label->text();
    text.replace(u'\n', u' ');
    if (text.size() > 70)
        text = text.left(67) + QStringLiteral("...");
    const QString name = label->objectName();
    return QString::fromLatin1(label->metaObject()->className()) + (name.isEmpty() ? QString() : u' ' + name)
           + QStringLiteral(" \"") + text + u'"';
}

// The run of characters without spaces around `at` (a break between at - 1 and at).
inline QString runAround(const QString &text, qsizetype at)
{
    qsizetype first = at;
    while (first > 0 && !text.at(first - 1).isSpace())
        --first;
    qsizetype last = at;
    while (last < text.size() && !text.at(last).isSpace())
        ++last;
    return text.mid(first, last - first);
}

inline bool isFigure(const QString &run)
{
    for (const QChar c : run)
        if (c.isDigit() || c.category() == QChar::Symbol_Currency)
            return true;
    return false;
}

// What is wrong with the label's shown text; empty when it shows whole and breaks only where it may.
inline QString fault(const QLabel *label)
{
    const QString text = label->text();
    if (text.isEmpty() || label->textFormat() == Qt::RichText)
        return {};
    if (auto *elided = qobject_cast<const ElidedLabel *>(label)) {
        const QString shown = elided->displayedText();
        return shown == text ? QString() : QStringLiteral("elided to \"") + shown + u'"';
    }
    if (!label->wordWrap())
        return {}; // one line: whether it fits is the size check's (tests/support/TextFit.h)
    const QRect box = label->contentsRect();
    const int margin = label->margin();
    const int width = box.width() - 2 * margin - std::max(0, label->indent());
    if (width <= 0)
        return QStringLiteral("no width");
    // Where the lines break: as the label itself reports them (a label that lays out its own lines gives them in its
    // "shownLines" property), else as Qt wraps a label's text.
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    QList<qsizetype> breaks;
    int lines = 0;
    const QVariant shown = label->property("shownLines");
    if (shown.isValid()) {
        qsizetype at = 0;
        const QFontMetricsF metrics(label->font());
        for (const QString &line : shown.toStringList()) {
            if (laid.mid(at, line.size()) != line)
                return QStringLiteral("shows the line \"%1\", not its own text").arg(line);
            if (metrics.horizontalAdvance(line) > width + 0.5)
                return QStringLiteral("the line \"%1\" is wider than the label's %2 px").arg(line).arg(width);
            ++lines;
            at += line.size();
            if (at < laid.size()) {
                breaks << at;
                if (laid.at(at).isSpace())
                    ++at; // the break's own space
            }
        }
    } else {
        QTextLayout layout(laid, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
            const qsizetype end = line.textStart() + line.textLength();
            if (end < laid.size())
                breaks << end;
        }
        layout.endLayout();
    }
    for (const qsizetype at : std::as_const(breaks)) {
        const QChar before = laid.at(at - 1);
        if (before.isSpace() || laid.at(at).isSpace())
            continue;
        const QString run = runAround(laid, at);
        const bool ownHyphen = before == u'-' || before == QChar(0x2010) || before == QChar(0x2013)
                               || before == QChar(0x2014);
        if (isFigure(run))
            return QStringLiteral("the figure \"%1\" broken after \"%2\" at %3 px")
                .arg(run, laid.mid(at - std::min<qsizetype>(at, 8), std::min<qsizetype>(at, 8)))
                .arg(width);
        if (!ownHyphen)
            return QStringLiteral("the word \"%1\" broken inside at %2 px").arg(run).arg(width);
    }
    // Its whole text at its width against the height it has: a label that paints at most so many lines (or gets
    // less height than its lines) shows only part of it.
    const int need = lines * label->fontMetrics().height();
    if (need > box.height() - 2 * margin + 1)
        return QStringLiteral("%1 lines (%2 px) in %3 px: the rest is cut").arg(lines).arg(need).arg(box.height());
    return {};
}

} // namespace brokentext

// Every visible label under `root` whose text is elided, cut after its last whole line or broken inside a figure
// or word, one line each naming the label, its text and the fault.
inline QStringList brokenTexts(const QWidget *root)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        if (const QString why = brokentext::fault(label); !why.isEmpty())
            found << brokentext::quoted(label) + QStringLiteral(": ") + why;
    }
    return found;
}

} // namespace quorvanta::test
