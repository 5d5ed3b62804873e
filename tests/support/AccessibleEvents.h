#pragma once

// What a screen reader is told: the accessibility events Qt sends while one of these lives, as the bus would pass
// them on. Qt sends none while no reader runs, so a reader is taken to be running meanwhile.

#include <QAccessible>
#include <QMetaEnum>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace quorvanta::test {

// Tells Qt whether a screen reader runs, as the platform's bridge does when one asks for the application's tree
// (widget suites only).
void setScreenReaderRunning(bool running);

class AccessibleEvents
{
public:
    AccessibleEvents() : m_wasActive(QAccessible::isActive())
    {
        current() = this;
        m_previousHandler = QAccessible::installUpdateHandler(&AccessibleEvents::record);
        setScreenReaderRunning(true);
    }
    ~AccessibleEvents()
    {
        QAccessible::installUpdateHandler(m_previousHandler);
        setScreenReaderRunning(m_wasActive);
        current() = nullptr;
    }
    AccessibleEvents(const AccessibleEvents &) = delete;
    AccessibleEvents &operator=(const AccessibleEvents &) = delete;

    // The events about `root` or anything inside it that a reader acts on (a name, description, value, state or
    // text that changed, an alert, a list's rows reordered), one line each: "<event> <object's class and name>[ child n]: <its name now>".
    QStringList spoken(const QWidget *root) const
    {
        QStringList out;
        for (const Recorded &r : m_events) {
            if (isSpoken(r.type) && inside(r, root))
                out << r.line;
        }
        return out;
    }
    // The same, also of the controls gone since, as a reader heard them: a control made again at every refresh tells
    // its name anew each time, though it is deleted when the next one comes.
    QStringList spokenAlsoGone(const QWidget *root) const
    {
        QStringList out;
        for (const Recorded &r : m_events) {
            if (isSpoken(r.type) && r.within.contains(root))
                out << r.line;
        }
        return out;
    }
    // The events of one type about `root` or anything inside it, in the same lines.
    QStringList of(QAccessible::Event type, const QWidget *root) const
    {
        QStringList out;
        for (const Recorded &r : m_events) {
            if (r.type == type && inside(r, root))
                out << r.line;
        }
        return out;
    }
    void clear() { m_events.clear(); }

    static bool isSpoken(QAccessible::Event type)
    {
        switch (type) {
        case QAccessible::NameChanged:
        case QAccessible::DescriptionChanged:
        case QAccessible::ValueChanged:
        case QAccessible::StateChanged:
        case QAccessible::TextUpdated:
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::Alert:
        case QAccessible::ObjectReorder:
            return true;
        default:
            return false;
        }
    }

private:
    struct Recorded
    {
        QAccessible::Event type;
        QPointer<QObject> object;
        QString line;
        QList<const QWidget *> within; // the widget told of and its ancestors when it was told of, compared only
    };

    static bool inside(const Recorded &r, const QWidget *root)
    {
        const auto *widget = qobject_cast<const QWidget *>(r.object.data());
        return widget && (widget == root || root->isAncestorOf(widget));
    }

    static AccessibleEvents *&current()
    {
        static AccessibleEvents *events = nullptr;
        return events;
    }

    static void record(QAccessibleEvent *event)
    {
        AccessibleEvents *self = current();
        if (!self)
            return;
        QObject *object = event->object();
        QString line = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type()));
        if (line.isEmpty())
            line = QString::number(int(event->type()), 16);
        line += QLatin1Char(' ');
        if (object)
            line += QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') + object->objectName();
        if (event->child() >= 0)
            line += QStringLiteral(" child ") + QString::number(event->child());
        if (QAccessibleInterface *iface = event->accessibleInterface())
            line += QStringLiteral(": ") + iface->text(QAccessible::Name);
        QList<const QWidget *> within;
        for (const QWidget *w = qobject_cast<const QWidget *>(object); w; w = w->parentWidget())
            within << w;
        self->m_events.append({event->type(), object, line, within});
    }

    bool m_wasActive;
    QAccessible::UpdateHandler m_previousHandler = nullptr;
    QList<Recorded> m_events;
};

} // namespace quorvanta::test
