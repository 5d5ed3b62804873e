#pragma once

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QStringList>
#include <QWidget>

namespace quorvanta::test {

// Records the events of one type that reach a widget, or with `Scope::within` the widget and every widget inside
// it: how many, which widgets (class and object name), and for paint events the region painted.
class EventWatch : public QObject
{
public:
    enum class Scope { widget, within };

    EventWatch(QWidget *watched, QEvent::Type type, Scope scope = Scope::widget)
        : m_watched(watched), m_type(type), m_scope(scope)
    {
        if (scope == Scope::within)
            qApp->installEventFilter(this);
        else
            watched->installEventFilter(this);
    }
    ~EventWatch() override
    {
        if (m_scope == Scope::within)
            qApp->removeEventFilter(this);
        else if (m_watched)
            m_watched->removeEventFilter(this);
    }

    int count = 0;
    QStringList receivers;
    QRegion painted;

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (event->type() != m_type || !target->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(target);
        if (widget != m_watched && (m_scope == Scope::widget || !m_watched || !m_watched->isAncestorOf(widget)))
            return false;
        ++count;
        receivers << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QPointer<QWidget> m_watched;
    QEvent::Type m_type;
    Scope m_scope;
};

} // namespace quorvanta::test
