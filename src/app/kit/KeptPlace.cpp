#include "app/kit/KeptPlace.h"

#include "app/kit/FocusPlace.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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

// The control at `place` in `fresh`, else the one of object name `heirName` there, else the one at the position
// `index` had among the old part's controls (among `candidates`: the controls of the new contents).
QWidget *heirIn(QWidget *fresh, const QList<Step> &place, qsizetype index, const QList<QWidget *> &candidates,
                const QString &heirName)
{
    if (QWidget *same = atPlace(fresh, place); same && takesFocus(same, fresh))
        return same;
    if (!heirName.isEmpty())
        for (QWidget *w : candidates)
            if (w->objectName() == heirName)
                return w;
    if (candidates.isEmpty())
        return nullptr;
    return candidates.at(std::clamp<qsizetype>(index, 0, candidates.size() - 1));
}

// The window gives the focus back as it does when it becomes active again: nothing scrolls to it (a control the
// program focuses is scrolled into view, at a moment the new part may not yet have its final place), and the page
// keeps the place in view of the control it stands for.
constexpr Qt::FocusReason kGivenBack = Qt::ActiveWindowFocusReason;

// The place a part's new contents keep for a control they do not have (yet): FocusPlace's mark inside the part,
// and where the control stood among the part's contents. It goes with the mark.
class KeptInPart final : public QObject
{
public:
    KeptInPart(QWidget *part, QWidget *mark, QList<Step> place, qsizetype index)
        : QObject(part), mark(mark), place(std::move(place)), index(index)
    {
        setObjectName(QStringLiteral("keptPlace"));
        connect(mark, &QObject::destroyed, this, &QObject::deleteLater);
    }

    static KeptInPart *in(const QWidget *part)
    {
        for (QObject *child : part->children())
            if (auto *kept = dynamic_cast<KeptInPart *>(child))
                return kept;
        return nullptr;
    }

    QPointer<QWidget> mark;
    QList<Step> place;
    qsizetype index = -1;
};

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

void emptyLayout(QLayout *layout, const QList<QWidget *> &kept)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget(); w && !kept.contains(w)) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            emptyLayout(inner, kept); // the item is the inner layout itself, deleted below
        }
        delete item;
    }
}

// The control the focus stands for inside `within`: the focused one, or the one FocusPlace's mark holds it for.
QWidget *focusedControlIn(QWidget *within)
{
    QWidget *focus = focusIn(within);
    if (!focus && FocusPlace::holder() && within->window()->focusWidget() == FocusPlace::holder())
        focus = FocusPlace::holder();
    if (focus && focus == FocusPlace::holder()) {
        QWidget *control = FocusPlace::heldFor();
        return control && within->isAncestorOf(control) ? control : nullptr;
    }
    return focus;
}

// ---- The place in view ----

// Where a page's scroll area keeps the user's place: a widget of its content (the focused control, else the first
// item in view) and the height in the view it stands at. Content that opens, closes or arrives above it moves it;
// the area then scrolls by as much, so that it stands where it stood, as a browser's scroll anchoring does. The user
// scrolling, or the page scrolling a control into view, sets the place anew.
class PlaceInView final : public QObject
{
public:
    explicit PlaceInView(QScrollArea *area) : QObject(area), m_area(area)
    {
        setObjectName(QStringLiteral("placeInView"));
        QScrollBar *bar = area->verticalScrollBar();
        m_range = {bar->minimum(), bar->maximum()};
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            // Not the scroll held at an end of a range that changes while the content is laid out again (told
            // here before the range's own signal reaches this, where another bar follows the range): the place is
            // kept through that.
            if (bar->minimum() != m_range.first || bar->maximum() != m_range.second)
                rangeMoves();
            if (!m_keeping && !(m_rangeMoves && (value == bar->minimum() || value == bar->maximum())))
                take();
        });
        // Content grown below the view lets the area scroll as far as the place asked.
        connect(bar, &QScrollBar::rangeChanged, this, [this] {
            rangeMoves();
            keep();
        });
    }

    static PlaceInView *of(QScrollArea *area)
    {
        if (area->property(kOwnPlace).toBool())
            return nullptr;
        for (QObject *child : area->children())
            if (auto *place = dynamic_cast<PlaceInView *>(child))
                return place;
        return new PlaceInView(area);
    }

    // Takes the place where the user is now: the focused control, else (once the page is scrolled) the first item
    // that starts in view.
    void take()
    {
        m_valid = false;
        m_placing = false;
        m_given = false;
        m_standsFor = false;
        m_anchor = nullptr;
        QWidget *content = m_area->widget();
        if (!content || !m_area->isVisible())
            return;
        QWidget *focus = m_area->window()->focusWidget();
        if (focus && content->isAncestorOf(focus) && focus->isVisible() && inView(focus))
            m_anchor = focus;
        else if (m_area->verticalScrollBar()->value() > m_area->verticalScrollBar()->minimum())
            m_anchor = firstInView(content);
        if (m_anchor) {
            m_y = yOf(m_anchor);
            m_valid = true;
        }
    }

    // The focus went on to `widget` where the control it stood for was (a part made again, the window given back):
    // it keeps that control's place.
    void handTo(QWidget *widget)
    {
        if (!m_valid || !m_anchor || m_anchor == widget)
            return take();
        m_anchor = widget; // laid out where it goes, it moves there: `keep` follows
        m_standsFor = true;
        m_given = false;
    }

    // The kit gave the focus to `widget` in contents this area had no place in yet (a part that came in another's
    // place, with a scroll area of its own): its place is where it first stands, brought as far into the view as it
    // must come to be seen whole (where it fits), also as the view comes to its size.
    void giveTo(QWidget *widget)
    {
        if (m_valid && m_anchor == widget && m_standsFor)
            return;
        m_anchor = widget;
        m_valid = true;
        m_placing = true;
        m_given = true;
        m_standsFor = false;
        keep();
    }

    // Scrolls by as much as the place moved.
    void keep()
    {
        if (!m_valid || m_keeping || !m_anchor || !m_anchor->isVisible() || !m_area->isVisible())
            return;
        if (m_placing) {
            m_y = yOf(m_anchor);
            m_placing = false;
        }
        if (m_given) {
            // Kept in the view as it comes to its size (a part shown a moment ago is laid out in a taller view).
            const int room = m_area->viewport()->height() - std::min(m_anchor->height(), m_area->viewport()->height());
            m_y = std::clamp(m_y, 0, std::max(room, 0));
        }
        const int moved = yOf(m_anchor) - m_y;
        if (moved == 0)
            return;
        QScrollBar *bar = m_area->verticalScrollBar();
        m_keeping = true;
        bar->setValue(bar->value() + moved);
        m_keeping = false;
    }

    // Whether the widget moving moves the place.
    bool moves(const QWidget *widget) const
    {
        return m_valid && m_anchor && (widget == m_anchor || widget->isAncestorOf(m_anchor));
    }

    static constexpr const char *kOwnPlace = "quorvanta.keepsItsOwnPlace";

private:
    int yOf(const QWidget *widget) const { return widget->mapTo(m_area->viewport(), QPoint(0, 0)).y(); }

    bool inView(const QWidget *widget) const
    {
        const int y = yOf(widget);
        return y + widget->height() > 0 && y < m_area->viewport()->height();
    }

    // The widget that starts highest in the view, the outermost where several start level (a part made again keeps
    // its place where its contents go).
    QWidget *firstInView(QWidget *content) const
    {
        QWidget *first = nullptr;
        int top = m_area->viewport()->height();
        for (QWidget *w : content->findChildren<QWidget *>()) {
            if (w->isWindow() || !w->isVisible() || w->height() <= 0)
                continue;
            if (const int y = yOf(w); y >= 0 && y < top) {
                first = w;
                top = y;
            }
        }
        return first;
    }

    QScrollArea *m_area;
    QPointer<QWidget> m_anchor;
    int m_y = 0;
    bool m_valid = false;
    bool m_placing = false; // the anchor's place is taken where it first stands in view
    bool m_given = false; // the anchor took the focus from the kit: its place stays in the view
    bool m_standsFor = false; // the anchor keeps the place of the control it took the focus from
    // The range changed in this turn of the event loop.
    void rangeMoves()
    {
        const QScrollBar *bar = m_area->verticalScrollBar();
        m_range = {bar->minimum(), bar->maximum()};
        if (!m_rangeMoves) {
            m_rangeMoves = true;
            QTimer::singleShot(0, this, [this] { m_rangeMoves = false; });
        }
    }

    bool m_keeping = false;
    QPair<int, int> m_range{0, 0};
    bool m_rangeMoves = false;
};

// The page scroll areas that hold `widget` inside their content, the innermost first.
QList<QScrollArea *> areasHolding(const QWidget *widget)
{
    QList<QScrollArea *> out;
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up);
            area && area->widget() && area->widget() != widget && area->widget()->isAncestorOf(widget))
            out << area;
        if (up->isWindow())
            break;
    }
    return out;
}

// Watches every page's scroll areas for the focus moving and for content moving under the view.
class PlacesInView final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Move:
            if (!widget->isWindow())
                for (QScrollArea *area : areasHolding(widget))
                    if (PlaceInView *place = PlaceInView::of(area); place && place->moves(widget))
                        place->keep();
            break;
        case QEvent::FocusIn: {
            // The kit gives the focus back (to a control's heir, say) where the control stood: that place stays.
            const bool givenBack = static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason;
            for (QScrollArea *area : areasHolding(widget))
                if (PlaceInView *place = PlaceInView::of(area))
                    givenBack ? place->handTo(widget) : place->take();
            break;
        }
        case QEvent::FocusOut:
            // Off to the sidebar, say: the first item in view keeps the place from now on.
            for (QScrollArea *area : areasHolding(widget)) {
                QWidget *now = QApplication::focusWidget();
                if (PlaceInView *place = PlaceInView::of(area); place && !(now && area->widget()->isAncestorOf(now)))
                    place->take();
            }
            break;
        case QEvent::Show:
        case QEvent::Hide:
            // A page shown again takes the place it shows once laid out.
            if (auto *area = qobject_cast<QScrollArea *>(widget))
                if (PlaceInView *place = PlaceInView::of(area))
                    QTimer::singleShot(0, place, [place] { place->take(); });
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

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

void keepPlacesInView()
{
    static QPointer<PlacesInView> installed;
    if (installed || !qApp)
        return;
    installed = new PlacesInView(qApp);
    qApp->installEventFilter(installed);
}

void keepsItsOwnPlace(QScrollArea *area)
{
    area->setProperty(PlaceInView::kOwnPlace, true);
    for (QObject *child : area->children())
        if (auto *place = dynamic_cast<PlaceInView *>(child))
            place->deleteLater();
}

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

Remaking::Remaking(QWidget *part) : m_part(part), m_from(part)
{
    // The mark kept in the part from its last making holds on for the control that stood there.
    if (const KeptInPart *kept = part ? KeptInPart::in(part) : nullptr;
        kept && kept->mark && part->window()->focusWidget() == kept->mark) {
        m_place = kept->place;
        m_index = kept->index;
        m_mark = kept->mark;
    }
}

void Remaking::hold(QWidget *control, QWidget *from)
{
    if (m_mark || !control || control == from)
        return;
    m_from = from;
    m_place = placeOf(control, from);
    m_index = (m_layout && from == m_part ? focusableIn(m_layout) : focusable(from)).indexOf(control);
    // The mark stands in what stays: the part, or the parent of the widget taken out.
    m_mark = FocusPlace::keep(control, from == m_part && !m_put ? m_part.data() : from->parentWidget());
}

Remaking &Remaking::empty(QLayout *layout, const QList<QWidget *> &kept)
{
    if (!layout)
        layout = m_part ? m_part->layout() : nullptr;
    if (!layout)
        return *this;
    m_layout = layout;
    if (QWidget *control = m_part ? focusedControlIn(m_part) : nullptr; control && laysOut(layout, control)
                                                                       && !kept.contains(control))
        hold(control, m_part);
    emptyLayout(layout, kept);
    return *this;
}

Remaking &Remaking::put(QWidget *old, QWidget *fresh)
{
    QWidget *parent = old->parentWidget();
    m_put = true;
    m_fresh = fresh;
    if (QWidget *control = focusedControlIn(old))
        hold(control, old);
    m_from = old;
    if (fresh) {
        if (fresh->parentWidget() != parent)
            fresh->setParent(parent);
        const bool shown = !old->isHidden();
        if (QLayout *layout = parent ? parent->layout() : nullptr)
            delete layout->replaceWidget(old, fresh);
        else
            fresh->setGeometry(old->geometry());
        // Shown in the same turn as the old part goes, so the page never lays out without either.
        fresh->setVisible(shown);
    } else if (QLayout *layout = parent ? parent->layout() : nullptr) {
        takeFrom(layout, old);
    }
    old->hide();
    old->deleteLater();
    return *this;
}

Remaking &Remaking::fill(QWidget *content)
{
    empty();
    if (content && m_layout)
        m_layout->addWidget(content);
    m_shown = content != nullptr;
    return *this;
}

Remaking &Remaking::handTo(const QString &objectName)
{
    m_heirName = objectName;
    return *this;
}

Remaking::~Remaking()
{
    if (m_part && m_shown == true)
        m_part->show();
    // Unless something else took the focus meanwhile.
    if (m_part && m_mark && m_part->window()->focusWidget() == m_mark) {
        // The new contents: what came in the place of the widget taken out, else the part's.
        QWidget *into = m_put ? m_fresh.data() : m_part.data();
        QList<QWidget *> candidates;
        if (into)
            candidates = !m_put && m_layout ? focusableIn(m_layout) : focusable(into);
        QWidget *heir = into ? heirIn(into, m_place, m_index, candidates, m_heirName) : nullptr;
        QWidget *beside = nullptr;
        const bool shows = into && m_shown != false && !hiddenOnPurpose(into, into->window())
                           && (m_put || showsSomething(into));
        if (heir) {
            // New contents show on the next turn; a hidden control would take the focus only then, as if the
            // program gave it (which scrolls).
            QList<QWidget *> unshown;
            for (QWidget *w = heir; w && w != into; w = w->parentWidget()) {
                if (w->isHidden())
                    unshown.prepend(w);
            }
            for (QWidget *w : std::as_const(unshown))
                w->show();
        } else if (shows) {
            // The new contents show first, with the mark over the control's place in them.
            if (!m_put) {
                for (QWidget *child : childWidgets(m_part)) {
                    if (child->isHidden() && !child->isWindow() && !hiddenOnPurpose(child, m_part))
                        child->show();
                }
            }
            if (KeptInPart *kept = KeptInPart::in(m_part); !kept || kept->mark != m_mark) {
                delete kept;
                new KeptInPart(m_part, m_mark, m_place, m_index);
            }
            return;
        } else {
            heir = beside = nearestBeside(m_put && m_from ? m_from.data() : m_part.data());
        }
        if (heir) {
            heir->setFocus(kGivenBack);
            FocusPlace::letGo(m_mark);
            // A control beside stands where it stands already: that is its place in the view. An heir in a scroll
            // area that came with the new contents, which held no place of the control it stands for, comes into
            // that area's view; the areas round the part keep the control's place for it.
            for (QScrollArea *area : areasHolding(heir))
                if (PlaceInView *place = PlaceInView::of(area)) {
                    if (heir == beside)
                        place->take();
                    else if (into && into->isAncestorOf(area))
                        place->giveTo(heir);
                }
        }
    }
    if (m_part && m_shown == false)
        m_part->hide();
}

} // namespace quorvanta::KeptPlace
