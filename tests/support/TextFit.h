#pragma once

// Text that does not get the room it needs, found in a shown widget tree: a label, button, check box or
// disclosure whose text is cut at its edges (or drawn past them) by the size the layout gave it, and a label whose
// text is cut with an ellipsis or wrapped inside a figure or a word. A picture shows such a cut only to a careful
// eye; this names each one with its text.

#include "app/kit/ElidedLabel.h"
#include "app/kit/PageColumn.h"
#include "support/Settle.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPointer>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace quorvanta::test {

namespace textfit {

inline QString nameOf(const QWidget *widget)
{
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className())
           + (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
}

inline QString shortText(QString text)
{
    text.replace(u'\n', u' ');
    return text.size() > 70 ? text.left(67) + QStringLiteral("...") : text;
}

// The text as drawn: without the '&' that marks a shortcut ("&&" stands for one).
inline QString shownText(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}

inline QString complaint(const QWidget *widget, const QString &text, const QString &why)
{
    return nameOf(widget) + QStringLiteral(" \"") + shortText(text) + QStringLiteral("\": ") + why;
}

inline QString sizes(QSize need, QSize has)
{
    return QStringLiteral("needs %1 x %2, has %3 x %4")
        .arg(need.width())
        .arg(need.height())
        .arg(has.width())
        .arg(has.height());
}

// Where a label's text does not fit: wrapped text needs more height at its width (or a word wider than it),
// a single line more width or height than the label has.
inline QString labelCut(const QLabel *label)
{
    if (label->text().isEmpty() || qobject_cast<const ElidedLabel *>(label))
        return {};
    if (label->wordWrap()) {
        const int height = label->heightForWidth(label->width());
        if (height > label->height())
            return sizes({label->width(), height}, label->size());
        if (label->minimumSizeHint().width() > label->width())
            return QStringLiteral("a word is wider than the label: ") + sizes(label->minimumSizeHint(), label->size());
        return {};
    }
    const QSize need = label->sizeHint();
    if (need.width() > label->width() || need.height() > label->height())
        return sizes(need, label->size());
    return {};
}

// Where a button's text (with its icon or arrow) does not fit the room the style gives it.
inline QString buttonCut(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return {};
    const QFontMetrics metrics = button->fontMetrics();
    if (auto *push = qobject_cast<const QPushButton *>(button)) {
        // The style's own size hint has a floor of its own; what counts is the text against the contents box.
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        const QRect box = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        const int iconWidth = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
        const QSize need(metrics.horizontalAdvance(shownText(push->text())) + iconWidth, metrics.height());
        if (need.width() > box.width() || need.height() > box.height())
            return sizes(need, box.size());
        return {};
    }
    // Check boxes, radio buttons and tool buttons: their size hint is exactly text, mark and arrow.
    const QSize need = button->sizeHint();
    if (need.width() > button->width() || metrics.height() > button->height())
        return sizes(need, button->size());
    return {};
}

// Whether `widget` lies inside a scroll area's viewport below `top` (its content scrolls, and is seen there).
inline bool insideInnerScrollArea(const QWidget *widget, const QWidget *top)
{
    for (const QWidget *w = widget->parentWidget(); w && w != top; w = w->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            return true;
    }
    return false;
}

// Widgets that run past the right (or left) edge of what their page shows: out of a scroll area's viewport
// that does not scroll sideways (under its scroll bar, or past the window), or out of the page column's content
// into its side margin. Text inside such a widget may fit the widget and still be cut or drawn under the bar;
// the widget's own edge is what the eye misses. Only the outermost widget that runs over is named.
inline QStringList pastTheColumn(const QWidget *root)
{
    QStringList found;
    QList<const QWidget *> named;
    const auto alreadyNamed = [&named](const QWidget *widget) {
        for (const QWidget *w = widget; w; w = w->parentWidget())
            if (named.contains(w))
                return true;
        return false;
    };
    for (const QScrollArea *area : root->findChildren<QScrollArea *>()) {
        const QWidget *content = area->widget();
        if (!area->isVisible() || !content || !content->isVisible() || area->horizontalScrollBar()->isVisible())
            continue;
        const QWidget *viewport = area->viewport();
        // The page column's content, where there is one: what lies in it keeps out of the column's margins.
        const QWidget *column = nullptr;
        if (auto *page = qobject_cast<const PageColumn *>(content))
            column = page->content();
        for (const QWidget *widget : content->findChildren<QWidget *>()) {
            if (!widget->isVisible() || widget->isWindow() || insideInnerScrollArea(widget, content) || alreadyNamed(widget))
                continue;
            const int left = widget->mapTo(viewport, QPoint(0, 0)).x();
            const int right = left + widget->width();
            QString why;
            if (right > viewport->width() || left < 0) {
                why = QStringLiteral("spans %1 to %2 in a viewport %3 wide (under the scroll bar or past the window)")
                          .arg(left)
                          .arg(right)
                          .arg(viewport->width());
            } else if (column && column->isAncestorOf(widget)) {
                const int columnLeft = column->mapTo(viewport, QPoint(0, 0)).x();
                if (left < columnLeft || right > columnLeft + column->width())
                    why = QStringLiteral("spans %1 to %2 in a page column from %3 to %4")
                              .arg(left)
                              .arg(right)
                              .arg(columnLeft)
                              .arg(columnLeft + column->width());
            }
            if (!why.isEmpty()) {
                named << widget;
                found << nameOf(widget) + QStringLiteral(" in ") + nameOf(area) + QStringLiteral(": ") + why;
            }
        }
    }
    return found;
}


// The viewport a widget is seen through: the nearest scroll area's viewport above it, else its window.
inline const QWidget *seenThrough(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            return w;
        if (w->isWindow())
            return w;
    }
    return widget;
}

// Every shown widget under `root` whose right edge lies past the right edge of what it is seen through (the
// nearest scroll area's viewport, else the window), or whose left edge lies before its left edge: what the user
// cannot reach, whether the view scrolls sideways or not. Only the outermost widget that runs over is named.
inline QStringList pastTheViewport(const QWidget *root)
{
    QStringList found;
    QList<const QWidget *> named;
    const auto insideNamed = [&named](const QWidget *widget) {
        for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
            if (named.contains(w))
                return true;
        return false;
    };
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->isWindow() || widget->width() <= 0 || insideNamed(widget))
            continue;
        const QWidget *viewport = seenThrough(widget);
        if (viewport == widget)
            continue;
        // A view that scrolls sideways (a wide table) shows its bar: what lies past its edge is within reach.
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget());
            area && area->horizontalScrollBar()->isVisible())
            continue;
        const int left = widget->mapTo(viewport, QPoint(0, 0)).x();
        const int right = left + widget->width();
        if (left >= 0 && right <= viewport->width())
            continue;
        named << widget;
        QString name = nameOf(widget);
        // An unnamed widget is found by the named ones it lies in.
        for (const QWidget *w = widget->parentWidget(); w && w != viewport && name.count(QStringLiteral(" in ")) < 2;
             w = w->parentWidget())
            name += QStringLiteral(" in ") + nameOf(w);
        found << name + QStringLiteral(": spans %1 to %2 in %3, %4 wide")
                            .arg(left)
                            .arg(right)
                            .arg(nameOf(viewport->parentWidget() ? viewport->parentWidget() : viewport))
                            .arg(viewport->width());
    }
    return found;
}

// Where a label that cuts its text with an ellipsis (ElidedLabel) has too little room for the whole of it: what it
// shows instead.
inline QString elidedCut(const QLabel *label)
{
    const auto *elided = qobject_cast<const ElidedLabel *>(label);
    if (!elided || elided->text().isEmpty() || elided->displayedText() == elided->text())
        return {};
    return QStringLiteral("cut with an ellipsis to \"%1\"").arg(elided->displayedText());
}

// Where `text` breaks between `at - 1` and `at` inside a run of characters with no space in it: the run as it is
// broken; empty for a break at a space.
inline QString runBrokenAt(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size() || text.at(at - 1).isSpace() || text.at(at).isSpace())
        return {};
    qsizetype start = at;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    qsizetype end = at;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return QStringLiteral("broken inside \"%1|%2\"").arg(text.mid(start, at - start), text.mid(at, end - at));
}

// Where a label that lays out its own lines shows them other than whole at `width`: a line that is not the next
// piece of its text, a line wider than the width, or a break inside a run with no space in it.
inline QString shownLinesFault(const QLabel *label, const QStringList &lines, int width)
{
    const QString text = label->text();
    const QFontMetricsF metrics(label->font());
    qsizetype at = 0;
    for (const QString &line : lines) {
        if (text.mid(at, line.size()) != line)
            return QStringLiteral("shows the line \"%1\", not its own text").arg(line);
        if (metrics.horizontalAdvance(line) > width + 0.5)
            return QStringLiteral("the line \"%1\" is wider than the label's %2 px").arg(line).arg(width);
        at += line.size();
        if (const QString why = runBrokenAt(text, at); !why.isEmpty())
            return why;
        if (at < text.size() && text.at(at).isSpace())
            ++at; // the space the line breaks at
    }
    return {};
}

// Where a wrapped label breaks a line inside a run of characters with no space in it (a figure such as
// "₹12,40,00,000" or "₹142.00–₹150.00", a model id such as "gpt-5.6-terra", a hyphenated word): the run as it
// is broken. A label that lays out its own lines gives them in its "shownLines" property (and each must also be
// its own text and fit its width); any other label's text is laid out as the label lays it out, in its font at the
// width of its text. Whether all the lines fit the label's height is clippedTexts' check.
inline QString brokenRun(const QLabel *label)
{
    if (!label->wordWrap() || label->text().isEmpty())
        return {};
    int width = label->contentsRect().width() - 2 * label->margin();
    if (label->indent() > 0 && (label->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        width -= label->indent();
    if (const QVariant shown = label->property("shownLines"); shown.isValid())
        return shownLinesFault(label, shown.toStringList(), width);
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label->font());
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich)
        document.setHtml(label->text());
    else
        document.setPlainText(label->text());
    document.setTextWidth(std::max(width, 1));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 1; layout && i < layout->lineCount(); ++i)
            if (const QString why = runBrokenAt(block.text(), layout->lineAt(i).textStart()); !why.isEmpty())
                return why;
    }
    return {};
}

// What `find` finds under `root` once the layouts are at rest. Layouts settle over several turns of the event loop
// (each nested layout posts its request to the one above it), and a loaded machine runs few turns in any fixed
// time, so the widgets are read only when nothing sizes or moves them any more.
inline QStringList stillFound(const QWidget *root, const std::function<QStringList(const QWidget *)> &find)
{
    QPointer<const QWidget> watched(root);
    if (!layoutsSettled())
        return {QStringLiteral("(the widgets never came to rest)")};
    return watched ? find(root) : QStringList();
}

// For EXPECT_TRUE: passes when `find` finds nothing under `root` once the layouts are at rest (stillFound), else
// names all it finds under "`where`: `what`".
inline ::testing::AssertionResult nothingFound(const QWidget *root, const QString &where,
                                               const std::function<QStringList(const QWidget *)> &find,
                                               const char *what)
{
    const QStringList found = stillFound(root, find);
    if (found.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << where.toStdString() << ": " << what << "\n  "
                                         << found.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace textfit

// Every visible label and button text under `root` (a shown widget) that is cut, one line each naming the
// widget and its text; empty when everything fits. A label meant to elide (ElidedLabel) is left out. Text
// reaching past its parent's edge counts as cut as well, and so does any widget of a page that runs past the
// page's visible width or its page column (pastTheColumn).
inline QStringList clippedTexts(const QWidget *root)
{
    QStringList found;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // Content wider than a scroll area that never scrolls sideways is cut at its right edge, whatever fits inside.
    for (const QScrollArea *area : root->findChildren<QScrollArea *>()) {
        const QWidget *content = area->widget();
        if (area->isVisible() && content && content->isVisible()
            && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
            && content->width() > area->viewport()->width())
            found << QStringLiteral("%1: content %2 wide in a viewport %3 wide that does not scroll sideways")
                         .arg(textfit::nameOf(area))
                         .arg(content->width())
                         .arg(area->viewport()->width());
    }
    found << textfit::pastTheColumn(root);
    for (const QWidget *widget : widgets) {
        if (!widget->isVisible())
            continue;
        // A widget that draws its own texts (a segment's count beside its title, say) names those it has no room
        // for in its "cutTexts" property.
        if (widget->metaObject()->indexOfProperty("cutTexts") >= 0) {
            for (const QString &text : widget->property("cutTexts").toStringList())
                found << textfit::complaint(widget, text, QStringLiteral("drawn past the widget's edge"));
        }
        QString text;
        QString why;
        if (auto *label = qobject_cast<const QLabel *>(widget)) {
            text = label->text();
            why = textfit::labelCut(label);
        } else if (auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            text = button->text();
            why = textfit::buttonCut(button);
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        if (why.isEmpty() && widget->parentWidget() && !widget->isWindow()
            && !widget->parentWidget()->rect().contains(widget->geometry()))
            why = QStringLiteral("reaches past its parent %1").arg(textfit::nameOf(widget->parentWidget()));
        if (!why.isEmpty())
            found << textfit::complaint(widget, text, why);
    }
    return found;
}

// For EXPECT_TRUE: passes when no text under `root` is cut once the layouts are at rest, else names every cut
// text under `where`.
inline ::testing::AssertionResult noClippedText(const QWidget *root, const QString &where = {})
{
    return textfit::nothingFound(root, where, clippedTexts, "text cut");
}

// For EXPECT_TRUE: passes when every shown widget under `root` lies within the width of the viewport or window
// it is seen through (textfit::pastTheViewport), once the layouts are at rest.
inline ::testing::AssertionResult nothingPastTheRightEdge(const QWidget *root, const QString &where = {})
{
    return textfit::nothingFound(root, where, textfit::pastTheViewport, "past the right edge");
}

// Every visible label under `root` whose text the user reads in pieces: cut with an ellipsis where it has too
// little room (textfit::elidedCut), or wrapped with a line break inside a figure or a word, or laid out by the label
// itself in lines other than its own text or wider than it (textfit::brokenRun). A text wraps only at its own
// spaces, and a figure is never cut.
inline QStringList cutOrBrokenTexts(const QWidget *root)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        QString why = textfit::elidedCut(label);
        if (why.isEmpty())
            why = textfit::brokenRun(label);
        if (!why.isEmpty())
            found << textfit::complaint(label, label->text(), why);
    }
    return found;
}

// For EXPECT_TRUE: passes when no label under `root` is cut with an ellipsis or broken inside a figure or a word
// (cutOrBrokenTexts), once the layouts are at rest.
inline ::testing::AssertionResult noCutOrBrokenText(const QWidget *root, const QString &where = {})
{
    return textfit::nothingFound(root, where, cutOrBrokenTexts, "text cut or broken");
}

// The room between a push button's edges and what it shows (its text and symbol), on each side.
inline QSize buttonPadding(const QPushButton *button)
{
    const QFontMetrics metrics = button->fontMetrics();
    const QSize icon = button->icon().isNull() ? QSize() : button->iconSize();
    const int content = metrics.horizontalAdvance(button->text()) + (icon.isEmpty() ? 0 : icon.width() + 4);
    return {(button->width() - content) / 2, (button->height() - std::max(metrics.height(), icon.height())) / 2};
}

// The tooltip hovering the widget's middle shows: empty when the widget takes no tooltip there.
inline QString hoverToolTip(QWidget *widget)
{
    const QPoint middle = widget->rect().center();
    QHelpEvent help(QEvent::ToolTip, middle, widget->mapToGlobal(middle));
    QCoreApplication::sendEvent(widget, &help);
    return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace quorvanta::test
