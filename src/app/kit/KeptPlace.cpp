#include "app/kit/KeptPlace.h"

#include "app/kit/FocusPlace.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace quorvanta::KeptPlace {

bool hiddenOnPurpose(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
    }
    return false;
}

namespace {

bool takesFocus(const QWidget *widget, const QWidget *root)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isEnabled()
           && !hiddenOnPurpose(widget, root);
}

QList<QWidget *> focusable(QWidget *root)
{
    QList<QWidget *> out;
    if (takesFocus(root, root->parentWidget()))
        out << root;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (takesFocus(w, root))
            out << w;
    }
    return out;
}

QList<QWidget *> childWidgets(const QWidget *parent)
{
    return parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

bool sameStep(const QWidget *w, const Step &step)
{
    return w->objectName() == step.name && w->metaObject()->className() == step.kind;
}

// Siblings hidden on purpose are not counted: the old contents of a part made again stay its children, hidden,
// until they are deleted.
QList<Step> placeOf(const QWidget *widget, const QWidget *root)
{
    QList<Step> out;
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        Step step{w->metaObject()->className(), w->objectName(), 0};
        for (const QWidget *sibling : childWidgets(w->parentWidget())) {
            if (sibling == w)
                break;
            if (sameStep(sibling, step) && !hiddenOnPurpose(sibling, w->parentWidget()))
                ++step.index;
        }
        out.prepend(step);
    }
    return out;
}

QWidget *atPlace(QWidget *root, const QList<Step> &place)
{
    QWidget *w = root;
    for (const Step &step : place) {
        QWidget *next = nullptr;
        qsizetype seen = 0;
        for (QWidget *child : childWidgets(w)) {
            if (sameStep(child, step) && !hiddenOnPurpose(child, w) && seen++ == step.index) {
                next = child;
                break;
            }
        }
        if (!next)
            return nullptr;
        w = next;
    }
    return w;
}

// The widget holding a page's content: the window, or the widget a scroll area scrolls.
bool isPageRoot(const QWidget *widget)
{
    if (widget->isWindow())
        return true;
    const QWidget *viewport = widget->parentWidget();
    const auto *area = viewport ? qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport;
}

void addLaidOut(const QLayout *layout, QList<QWidget *> &out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            out << w;
        else if (QLayout *inner = item->layout())
            addLaidOut(inner, out);
    }
}

// The parent's child widgets in the order its layout places them (a part put in another's place is its parent's
// last child), then those outside the layout.
QList<QWidget *> inLayoutOrder(const QWidget *parent)
{
    QList<QWidget *> out;
    if (const QLayout *layout = parent->layout())
        addLaidOut(layout, out);
    for (QWidget *child : childWidgets(parent)) {
        if (!out.contains(child))
            out << child;
    }
    return out;
}

// The control nearest the part beside it: the first after it among its siblings' controls, else the last before
// it, a level further up where neither has one, up to the page's content.
QWidget *nearestBeside(QWidget *part)
{
    for (QWidget *level = part; level && !isPageRoot(level); level = level->parentWidget()) {
        QWidget *parent = level->parentWidget();
        if (!parent)
            break;
        const QList<QWidget *> siblings = inLayoutOrder(parent);
        const qsizetype at = siblings.indexOf(level);
        for (qsizetype i = at + 1; i < siblings.size(); ++i) {
            if (hiddenOnPurpose(siblings[i], parent))
                continue;
            if (const QList<QWidget *> in = focusable(siblings[i]); !in.isEmpty())
                return in.first();
        }
        for (qsizetype i = at - 1; i >= 0; --i) {
            if (hiddenOnPurpose(siblings[i], parent))
                continue;
            if (const QList<QWidget *> in = focusable(siblings[i]); !in.isEmpty())
                return in.last();
        }
    }
    return nullptr;
}

QWidget *focusIn(QWidget *part)
{
    QWidget *focus = part->window()->focusWidget();
    return focus && (focus == part || part->isAncestorOf(focus)) ? focus : nullptr;
}

// The control at `place` in `fresh`, else the one at the position `index` had among the old part's controls (among
// `candidates` where given: the controls of the new contents).
QWidget *heirIn(QWidget *fresh, const QList<Step> &place, qsizetype index,
                std::optional<QList<QWidget *>> candidates = std::nullopt)
{
    if (QWidget *same = atPlace(fresh, place); same && takesFocus(same, fresh))
        return same;
    if (!candidates)
        candidates = focusable(fresh);
    if (candidates->isEmpty())
        return nullptr;
    return candidates->at(std::clamp<qsizetype>(index, 0, candidates->size() - 1));
}

// Where the focus goes when `old` leaves: into `fresh` where there is one, else beside `old`. None where the focus
// is not inside `old`.
QWidget *heirOf(QWidget *old, QWidget *fresh)
{
    QWidget *focus = focusIn(old);
    if (!focus)
        return nullptr;
    if (fresh) {
        if (QWidget *heir = heirIn(fresh, placeOf(focus, old), focusable(old).indexOf(focus)))
            return heir;
    }
    return nearestBeside(old);
}

// The window gives the focus back as it does when it becomes active again: nothing scrolls to it (a control the
// program focuses is scrolled into view, at a moment the new part may not yet have its final place).
constexpr Qt::FocusReason kGivenBack = Qt::ActiveWindowFocusReason;

void takeOut(QWidget *old, QWidget *heir)
{
    if (heir)
        heir->setFocus(kGivenBack);
    old->hide();
    old->deleteLater();
}

// The place a part's new contents keep for a control they do not have (yet): FocusPlace's mark inside the part, and
// where the control stood among the part's contents. One at a time, as the focus is; it holds while the mark does.
struct PartHold
{
    QPointer<QWidget> part;
    QPointer<QWidget> mark;
    QList<Step> place;
    qsizetype index = -1;
};

PartHold &partHold()
{
    static PartHold held;
    return held;
}

// The part shows something besides its old contents and the mark keeping a place in it: a child not hidden on
// purpose.
bool showsSomething(const QWidget *part)
{
    const QList<QWidget *> children = childWidgets(part);
    const QWidget *mark = FocusPlace::holder();
    return std::any_of(children.begin(), children.end(), [part, mark](const QWidget *child) {
        return child != mark && !child->isWindow() && !hiddenOnPurpose(child, part);
    });
}

// The controls in the widgets `layout` lays out, in its order.
QList<QWidget *> focusableIn(const QLayout *layout)
{
    QList<QWidget *> widgets;
    addLaidOut(layout, widgets);
    QList<QWidget *> out;
    for (QWidget *w : std::as_const(widgets))
        out << focusable(w);
    return out;
}

bool laysOut(const QLayout *layout, const QWidget *focus)
{
    QList<QWidget *> widgets;
    addLaidOut(layout, widgets);
    return std::any_of(widgets.begin(), widgets.end(),
                       [focus](const QWidget *w) { return w == focus || w->isAncestorOf(focus); });
}

// Takes the widget out of the layout or the one in it that holds it.
bool takeFrom(QLayout *layout, QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            delete layout->takeAt(i);
            return true;
        }
        if (QLayout *inner = item->layout(); inner && takeFrom(inner, widget))
            return true;
    }
    return false;
}

void empty(QLayout *layout, const QList<QWidget *> &kept)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget(); w && !kept.contains(w)) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            empty(inner, kept); // the item is the inner layout itself, deleted below
        }
        delete item;
    }
}

} // namespace

QString shownText(const QWidget *root)
{
    QStringList out;
    const auto add = [&out](const QWidget *w) {
        out << QString::fromLatin1(w->metaObject()->className()) << w->objectName() << w->accessibleName()
            << w->accessibleDescription() << w->toolTip() << QString::number(int(w->isEnabled()));
        if (const auto *label = qobject_cast<const QLabel *>(w))
            out << label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            out << button->text() << QString::number(int(button->isChecked()));
        else if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            out << edit->text() << edit->placeholderText();
        else if (const auto *bar = qobject_cast<const QProgressBar *>(w))
            out << QString::number(bar->minimum()) << QString::number(bar->maximum()) << QString::number(bar->value());
        else if (const auto *slider = qobject_cast<const QAbstractSlider *>(w))
            out << QString::number(slider->value());
    };
    add(root);
    const QWidget *mark = FocusPlace::holder(); // where the focus waits: nothing the part shows
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (w != mark && !hiddenOnPurpose(w, root))
            add(w);
    }
    return out.join(QChar(0x1f));
}

void replace(QWidget *old, QWidget *fresh)
{
    QWidget *parent = old->parentWidget();
    if (fresh->parentWidget() != parent)
        fresh->setParent(parent);
    const bool shown = !old->isHidden();
    QWidget *heir = heirOf(old, fresh);
    if (QLayout *layout = parent ? parent->layout() : nullptr)
        delete layout->replaceWidget(old, fresh);
    else
        fresh->setGeometry(old->geometry());
    // Shown in the same turn as the old part goes, so the page never lays out without either.
    fresh->setVisible(shown);
    takeOut(old, heir);
}

void remove(QWidget *old)
{
    QWidget *heir = heirOf(old, nullptr);
    if (QLayout *layout = old->parentWidget() ? old->parentWidget()->layout() : nullptr)
        takeFrom(layout, old);
    takeOut(old, heir);
}

Remaking::Remaking(QWidget *part) : m_part(part)
{
    if (QWidget *focus = focusIn(part))
        hold(focus);
}

Remaking::Remaking(QLayout *layout, const QList<QWidget *> &kept) : m_part(layout->parentWidget()), m_layout(layout)
{
    if (m_part) {
        if (QWidget *focus = focusIn(m_part))
            hold(focus);
    }
    empty(layout, kept);
}

void Remaking::hold(QWidget *focus)
{
    if (focus == FocusPlace::holder()) {
        // The place kept in the part from its last making, for the control that stood there: the mark holds on.
        if (const PartHold &kept = partHold(); kept.part == m_part && kept.mark == focus) {
            m_place = kept.place;
            m_index = kept.index;
            m_mark = focus;
            return;
        }
        // A control of the contents gone off under the focus: its place is kept as the control's own.
        focus = FocusPlace::heldFor();
        if (!focus || !m_part->isAncestorOf(focus))
            return;
    }
    if (focus == m_part || (m_layout && !laysOut(m_layout, focus)))
        return; // a focus elsewhere in the part stays where it is
    m_place = placeOf(focus, m_part);
    m_index = (m_layout ? focusableIn(m_layout) : focusable(m_part)).indexOf(focus);
    m_control = focus;
    m_held = true;
    // The part holds the focus while it is made again, so that Qt does not pass it along the Tab chain as the
    // control hides; no turn of the event loop sees it there. (A control may take the focus without a policy that
    // lets Tab or a click give it.)
    m_part->setFocus(kGivenBack);
}

Remaking::~Remaking()
{
    // Unless something else took the focus meanwhile.
    if (!m_part)
        return;
    QWidget *focus = m_part->window()->focusWidget();
    if (!(m_mark && focus == m_mark) && !(m_held && focus == m_part))
        return;
    QWidget *heir = m_layout ? heirIn(m_part, m_place, m_index, focusableIn(m_layout))
                             : heirIn(m_part, m_place, m_index);
    if (heir) {
        // New contents show on the next turn; a hidden control would take the focus only then, as if the program
        // gave it (which scrolls).
        QList<QWidget *> unshown;
        for (QWidget *w = heir; w && w != m_part; w = w->parentWidget()) {
            if (w->isHidden())
                unshown.prepend(w);
        }
        for (QWidget *w : std::as_const(unshown))
            w->show();
    } else if (!hiddenOnPurpose(m_part, m_part->window()) && showsSomething(m_part)) {
        if (!m_mark && m_control) {
            // The new contents show first: the mark showing lays out the part at once, with what it shows.
            for (QWidget *child : childWidgets(m_part)) {
                if (child->isHidden() && !child->isWindow() && !hiddenOnPurpose(child, m_part))
                    child->show();
            }
            m_mark = FocusPlace::keep(m_control, m_part);
        }
        if (m_mark) {
            // The mark keeps the place, seen and read as the control, until the part is made again with one there.
            partHold() = {m_part, m_mark, m_place, m_index};
            return;
        }
    } else {
        heir = nearestBeside(m_part);
    }
    partHold() = {};
    if (heir) {
        heir->setFocus(kGivenBack);
        FocusPlace::letGo(m_mark);
    }
}

void setContent(QWidget *host, QWidget *content)
{
    QLayout *layout = host->layout();
    {
        const Remaking remaking(layout);
        if (content)
            layout->addWidget(content);
    }
    host->setVisible(content != nullptr);
}

} // namespace quorvanta::KeptPlace
