#include "app/kit/KeptPlace.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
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

// The part keeping the focus for a control its new contents do not have (yet): one at a time, as the focus is.
struct PartHold
{
    QPointer<QWidget> part;
    QList<Step> place;
    qsizetype index = -1;
    QString partName; // the part's own name, given back with the focus
};

PartHold &partHold()
{
    static PartHold held;
    return held;
}

void releasePart()
{
    PartHold &held = partHold();
    if (held.part && held.part->accessibleName() != held.partName)
        held.part->setAccessibleName(held.partName);
    held = {};
}

void followPartHold()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    // The user moving on in the window ends the hold; a sheet opening over it does not.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
        const QWidget *part = partHold().part;
        if (part && now && now != part && now->window() == part->window())
            releasePart();
    });
}

// The part shows something besides its old contents: a child not hidden on purpose.
bool showsSomething(const QWidget *part)
{
    const QList<QWidget *> children = childWidgets(part);
    return std::any_of(children.begin(), children.end(),
                       [part](const QWidget *child) { return !child->isWindow() && !hiddenOnPurpose(child, part); });
}

QString spokenName(QWidget *widget)
{
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(widget);
    return spoken ? spoken->text(QAccessible::Name) : QString();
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
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!hiddenOnPurpose(w, root))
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
        if (QWidget *focus = focusIn(m_part); focus && (focus == m_part || laysOut(layout, focus)))
            hold(focus);
    }
    empty(layout, kept);
}

void Remaking::hold(QWidget *focus)
{
    if (focus == m_part) {
        // The part keeps the focus from its last making, for the control that stood at that place.
        const PartHold &kept = partHold();
        if (kept.part != m_part)
            return;
        m_place = kept.place;
        m_index = kept.index;
        m_held = true;
        return;
    }
    m_place = placeOf(focus, m_part);
    m_index = (m_layout ? focusableIn(m_layout) : focusable(m_part)).indexOf(focus);
    m_name = spokenName(focus);
    m_held = true;
    m_part->setFocus(kGivenBack); // a control may take the focus without a policy that lets Tab or a click give it
}

Remaking::~Remaking()
{
    // Unless something else took the focus meanwhile.
    if (!m_held || !m_part || m_part->window()->focusWidget() != m_part)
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
        PartHold &kept = partHold();
        if (kept.part != m_part) {
            releasePart();
            followPartHold();
            kept = {m_part, m_place, m_index, m_part->accessibleName()};
        }
        // The part reads as the control it keeps the place of.
        if (!m_name.isEmpty() && m_part->accessibleName() != m_name)
            m_part->setAccessibleName(m_name);
        return;
    } else {
        heir = nearestBeside(m_part);
    }
    if (partHold().part == m_part)
        releasePart();
    if (heir)
        heir->setFocus(kGivenBack);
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
