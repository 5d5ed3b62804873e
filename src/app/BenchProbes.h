#pragma once

// What the benchmarks read from the running application, each asked for on its command line: made with the
// application and going with it.

#include "app/shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QList>
#include <QMetaEnum>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace quorvanta {

// For the start-up benchmark: once the splash has gone, prints the wall-clock time at which the screen the user
// can act on (sign-in, setup, or the root with its page) has been painted, and which one it is, then quits.
class UsableScreenProbe final : public QObject
{
public:
    UsableScreenProbe(MainWindow &window, QObject *parent) : QObject(parent), m_window(window)
    {
        connect(&window, &MainWindow::bootedChanged, this, &UsableScreenProbe::arm);
        // The first frame (the splash) is watched from the start.
        qApp->installEventFilter(this);
        arm();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_firstFrame && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_firstFrame = true;
            QTimer::singleShot(0, this, [] {
                std::printf("first-frame-epoch-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                std::fflush(stdout);
            });
        }
        if (!m_reported && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QWidget *gate = m_window.gateWidget();
            auto *widget = static_cast<QWidget *>(watched);
            if (gate && (widget == gate || gate->isAncestorOf(widget))) {
                m_reported = true;
                // Reported on the next turn of the loop, once this paint has reached the screen.
                QTimer::singleShot(0, this, [this] {
                    const char *gate = QMetaEnum::fromType<MainWindow::Gate>().valueToKey(
                        static_cast<int>(m_window.gate()));
                    std::printf("usable-screen-epoch-ms %lld %s\n",
                                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), gate);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void arm()
    {
        if (m_armed || !m_window.booted())
            return;
        m_armed = true;
        if (QWidget *gate = m_window.gateWidget())
            gate->update();
    }

    MainWindow &m_window;
    bool m_armed = false;
    bool m_reported = false;
    bool m_firstFrame = false;
};

// For the idle benchmark: once the splash has gone, visits every page in turn through the menu actions that
// show them (Ctrl+1 and on, then Settings), a few seconds each, then stays on the last and prints the
// wall-clock time it got there, the number of pages and the screen shown. The application then runs on as it
// would for a user who left it.
class PageVisitProbe final : public QObject
{
public:
    PageVisitProbe(MainWindow &window, QObject *parent) : QObject(parent), m_window(window)
    {
        connect(&window, &MainWindow::bootedChanged, this, &PageVisitProbe::start);
        start();
    }

private:
    void start()
    {
        if (m_started || !m_window.booted())
            return;
        m_started = true;
        for (QAction *action : m_window.findChildren<QAction *>()) {
            if (action->objectName().startsWith(QStringLiteral("action.nav.")))
                m_pages << action;
        }
        for (QAction *action : m_window.findChildren<QAction *>()) {
            if (action->objectName() == QStringLiteral("action.settings"))
                m_pages << action;
        }
        QTimer::singleShot(kDwell, this, &PageVisitProbe::next);
    }

    void next()
    {
        if (m_next < m_pages.size()) {
            m_pages.at(m_next++)->trigger();
            QTimer::singleShot(kDwell, this, &PageVisitProbe::next);
            return;
        }
        const char *gate = QMetaEnum::fromType<MainWindow::Gate>().valueToKey(static_cast<int>(m_window.gate()));
        std::printf("pages-visited-epoch-ms %lld %lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                    static_cast<long long>(m_pages.size()), gate);
        std::fflush(stdout);
    }

    static constexpr int kDwell = 4000;
    MainWindow &m_window;
    QList<QAction *> m_pages;
    qsizetype m_next = 0;
    bool m_started = false;
};

} // namespace quorvanta
