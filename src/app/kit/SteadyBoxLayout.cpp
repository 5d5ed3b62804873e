/*
 * Skips a new layout when a held change left every measured size as it was. begin() records the
 * widgets' measures, the change runs, and each invalidate() meanwhile compares fresh measures with
 * that record. Outside a hold, invalidate() goes straight to QBoxLayout.
 */
#include "app/kit/SteadyBoxLayout.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace quorvanta {

namespace {

// Flattens nested layouts in item order; spacers hold neither a widget nor a layout and are left
// out.
void collectWidgets(const QLayout *layout, QList<QWidget *> &out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            out.append(w);
        else if (const QLayout *inner = item->layout())
            collectWidgets(inner, out);
    }
}

} // namespace

SteadyBoxLayout::SteadyBoxLayout(Direction direction, QWidget *parent) : QBoxLayout(direction, parent) {}

void SteadyBoxLayout::begin()
{
    m_before = measures();
    m_holding = true;
}

QList<SteadyBoxLayout::Measure> SteadyBoxLayout::measures() const
{
    QList<QWidget *> widgets;
    collectWidgets(this, widgets);
    const QWidget *owner = parentWidget();
    QList<Measure> out;
    out.reserve(widgets.size());
    for (QWidget *w : std::as_const(widgets)) {
        const bool shown = owner ? w->isVisibleTo(owner) : !w->isHidden();
        Measure m{w, shown, false, QString(), shown ? w->sizeHint() : QSize(), shown ? w->minimumSizeHint() : QSize()};
        // A wrapped label may keep its hint while its height at the given width changes, so its
        // text is compared too.
        if (w->hasHeightForWidth()) {
            if (const auto *label = qobject_cast<const QLabel *>(w))
                m.wrapped = label->text();
            else
                m.followsWidth = true;
        }
        out.append(m);
    }
    return out;
}

void SteadyBoxLayout::invalidate()
{
    if (m_holding) {
        // After a widget went from 40 to 48 wide, a return to 40 counts as a change, because the
        // record then holds 48.
        const QList<Measure> now = measures();
        const bool followsWidth = std::any_of(now.cbegin(), now.cend(), [](const Measure &m) { return m.shown && m.followsWidth; });
        if (!followsWidth && now == m_before)
            return; // every widget keeps its size: nothing to lay out
        // Laid out now; a later change in the same hold is judged against what this lays out.
        m_before = now;
    }
    QBoxLayout::invalidate();
}

} // namespace quorvanta
