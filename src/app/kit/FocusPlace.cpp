#include "app/kit/FocusPlace.h"

#include "app/kit/AppStyle.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace quorvanta::FocusPlace {

namespace {

// The focus waiting where a control stands while it is off: over the control's place, in its group, drawn as the
// focus ring round that place when the control would show its own. Never a Tab stop of its own; the mouse goes
// through it.
class PlaceMark final : public QWidget
{
public:
    // `within`: the mark the focus was on, inside `control` (a part going out of sight with the place of a control
    // in it): the new mark stands for that same control.
    PlaceMark(QWidget *control, QWidget *group, const PlaceMark *within)
        : QWidget(group), m_control(control), m_stands(within ? within->m_stands : QPointer<QWidget>(control))
    {
        setObjectName(QStringLiteral("focusPlace"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::ClickFocus);
        if (within) {
            m_name = within->name();
            m_role = within->m_role;
        } else {
            QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(control);
            m_name = spoken ? spoken->text(QAccessible::Name) : QString();
            m_role = spoken ? spoken->role() : QAccessible::Button;
        }
        placeAfter(control);
        control->installEventFilter(this);
        follow();
    }

    ~PlaceMark() override;

    // What went off or out of sight, and the control the mark stands for: the same, or one inside it.
    QWidget *control() const { return m_control; }
    QWidget *stands() const { return m_stands; }

    // The control's name while it has one (its name may change while it is off), else the one it had.
    QString name() const
    {
        if (m_stands) {
            if (QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(m_stands.data())) {
                const QString now = spoken->text(QAccessible::Name);
                if (!now.isEmpty())
                    return now;
            }
        }
        return m_name;
    }
    QString description() const
    {
        QAccessibleInterface *spoken = m_stands ? QAccessible::queryAccessibleInterface(m_stands.data()) : nullptr;
        return spoken ? spoken->text(QAccessible::Description) : QString();
    }
    QAccessible::Role role() const { return m_role; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            follow();
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        // The ring shows as the control's own would: always for a control that draws its own, else while the
        // keyboard leads.
        if (!hasFocus() || !AppStyle::showsFocusRing(m_stands ? m_stands.data() : static_cast<QWidget *>(this)))
            return;
        QPainter painter(this);
        AppStyle::paintFocusRing(painter, QRectF(rect()), UiScale::scaled(4));
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    // Tab and Shift+Tab go on from here as from the control: the mark follows the control's last stop in the Tab
    // order (a part holding controls has its own last), or the stop before it when it has none.
    void placeAfter(QWidget *control)
    {
        const auto takes = [](const QWidget *w) { return w->focusPolicy() != Qt::NoFocus; };
        QWidget *last = takes(control) ? control : nullptr;
        for (QWidget *w = control->nextInFocusChain(); w && w != control && control->isAncestorOf(w);
             w = w->nextInFocusChain()) {
            if (takes(w))
                last = w;
        }
        for (QWidget *w = control->previousInFocusChain(); !last && w && w != control; w = w->previousInFocusChain()) {
            if (takes(w) && w != this && !w->isWindow())
                last = w;
        }
        if (last)
            QWidget::setTabOrder(last, this);
    }

    // Over the control where it stands; a control out of sight keeps the place it had.
    void follow()
    {
        QWidget *group = parentWidget();
        if (!m_control || !group)
            return;
        const QRect place(m_control->mapTo(group, QPoint(0, 0)), m_control->size());
        setGeometry(place.isEmpty() ? group->rect() : place);
        raise();
    }

    QPointer<QWidget> m_control;
    QPointer<QWidget> m_stands;
    QString m_name;
    QAccessible::Role m_role = QAccessible::Button;
};

// A screen reader meets the mark as the control: its role and name, unavailable while the mark stands for it.
class PlaceMarkAccessible final : public QAccessibleWidget
{
public:
    explicit PlaceMarkAccessible(PlaceMark *mark) : QAccessibleWidget(mark, mark->role()) {}

    PlaceMark *mark() const { return static_cast<PlaceMark *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return mark()->name();
        if (t == QAccessible::Description)
            return mark()->description();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = true;
        return s;
    }

    QStringList actionNames() const override { return {}; }
};

QAccessibleInterface *placeMarkFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->objectName() == QLatin1String("focusPlace"))
        if (auto *mark = dynamic_cast<PlaceMark *>(object))
            return new PlaceMarkAccessible(mark);
    return nullptr;
}

// The one place held now: the focus is in one widget at a time.
QPointer<PlaceMark> &held()
{
    static QPointer<PlaceMark> mark;
    return mark;
}

// A mark deleted with its group while it holds the focus holds nothing any more: Qt tells of the focus leaving it
// from QWidget's destructor, when it is a mark no longer.
PlaceMark::~PlaceMark()
{
    if (held() == this)
        held() = nullptr;
}

// The focus in `widget`'s window is in it: the window's focus, so a sheet open over it changes nothing.
bool focusIn(const QWidget *widget)
{
    const QWidget *focus = widget->window()->focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

bool canTakeFocus(const QWidget *widget)
{
    return widget && widget->isEnabled() && widget->isVisible();
}

// The mark goes once the focus has left it.
void drop(PlaceMark *mark)
{
    if (!mark)
        return;
    if (mark == held())
        held() = nullptr;
    if (QWidget *control = mark->control())
        control->removeEventFilter(mark);
    mark->hide();
    mark->deleteLater();
}

void followFocus()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    QAccessible::installFactory(placeMarkFactory);
    // The user moving on in the window ends the hold; a sheet opening over it does not.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
        PlaceMark *mark = held();
        if (mark && now && now != mark && now->window() == mark->window())
            drop(mark);
    });
}

// The mark for `control` in `group` takes the focus. A mark holding it for the control already, or for one inside
// it, or standing inside it itself (for a control gone with a part made again), hands on the control it stands for.
PlaceMark *placeIn(QWidget *control, QWidget *group)
{
    if (!canTakeFocus(group))
        return nullptr;
    followFocus();
    QPointer<PlaceMark> before = held();
    const bool within = before && focusIn(before)
                        && (before->stands() ? before->stands() == control || control->isAncestorOf(before->stands())
                                             : control->isAncestorOf(before));
    auto *mark = new PlaceMark(control, group, within ? before.data() : nullptr);
    held() = mark;
    mark->show();
    mark->setFocus(Qt::OtherFocusReason);
    drop(before);
    return mark;
}

void hold(QWidget *control, QWidget *heir)
{
    if (heir && heir->window() == control->window()) {
        if (canTakeFocus(heir)) {
            heir->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The heir stands in the control's place already, only off: the place is kept for it.
        if (heir->isVisible())
            control = heir;
    }
    QWidget *group = control->parentWidget();
    while (group && !group->isWindow() && !canTakeFocus(group))
        group = group->parentWidget();
    placeIn(control, group);
}

void giveBack(QWidget *control)
{
    PlaceMark *mark = held();
    if (!mark || (mark->control() != control && mark->stands() != control) || !canTakeFocus(control))
        return;
    const bool holding = mark->window()->focusWidget() == mark;
    QWidget *stands = mark->stands();
    if (canTakeFocus(stands)) {
        if (holding)
            stands->setFocus(Qt::OtherFocusReason);
        drop(mark);
        return;
    }
    // The part is back with the control in it still off: the place is kept where the control stands now.
    if (holding && stands && stands->isVisible())
        hold(stands, nullptr);
}

// Turns the control on or off with `set`, where `is` says whether it is on now.
void turn(QWidget *control, bool on, QWidget *heir, bool (QWidget::*is)() const, void (QWidget::*set)(bool))
{
    if (!on && (control->*is)()) {
        if (focusIn(control))
            hold(control, heir);
        else if (heir && held() && held()->stands() == control && focusIn(held()))
            hold(control, heir); // the place kept for it goes on to its heir
    }
    (control->*set)(on);
    if (on)
        giveBack(control);
}

} // namespace

void setEnabled(QWidget *control, bool enabled, QWidget *heir)
{
    turn(control, enabled, heir, &QWidget::isEnabled, &QWidget::setEnabled);
}

void setVisible(QWidget *control, bool visible, QWidget *heir)
{
    turn(control, visible, heir, &QWidget::isVisible, &QWidget::setVisible);
}

void focus(QWidget *control)
{
    if (canTakeFocus(control))
        control->setFocus(Qt::OtherFocusReason);
    else
        hold(control, nullptr);
}

QWidget *keep(QWidget *control, QWidget *part)
{
    return placeIn(control, part);
}

void letGo(QWidget *mark)
{
    if (PlaceMark *kept = held(); kept && kept == mark && kept->window()->focusWidget() != kept)
        drop(kept);
}

QWidget *holder()
{
    return held().data();
}

QWidget *heldFor()
{
    PlaceMark *mark = held();
    return mark ? mark->stands() : nullptr;
}

} // namespace quorvanta::FocusPlace
