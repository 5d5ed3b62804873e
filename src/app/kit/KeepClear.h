#pragma once

// Controls a floating panel of the window (the voice panel) must never cover: a page marks the part of it that
// holds them (the chat composer with Send and Clear History), and the window's root places its floating panels
// above every marked part they would otherwise overlap.

#include <QList>
#include <QVariant>
#include <QWidget>

namespace quorvanta::KeepClear {

inline constexpr char kProperty[] = "quorvanta.keepClear";

inline void mark(QWidget *widget) { widget->setProperty(kProperty, true); }

// The marked widgets inside `within` that are shown now.
inline QList<QWidget *> shownIn(const QWidget *within)
{
    QList<QWidget *> out;
    if (!within)
        return out;
    for (QWidget *w : within->findChildren<QWidget *>()) {
        if (w->property(kProperty).toBool() && w->isVisible())
            out << w;
    }
    return out;
}

} // namespace quorvanta::KeepClear
