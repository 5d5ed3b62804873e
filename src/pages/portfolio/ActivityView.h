#pragma once

#include "model/ActivityResponse.h"
#include "platform/Clock.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace quorvanta {

class ActionButton;
class AppState;
class OverviewErrorView;
class TickClock;

// The Activity tab: the newest 100 broker trades as a timeline of days, a Sync button that pulls every
// connected venue's history first, and the warnings of the last sync. Made afresh each time the tab shows.
class ActivityView final : public QWidget
{
    Q_OBJECT

public:
    // Each trade's age ("5m ago") turns on `ticks`, the page's one clock.
    ActivityView(AppState &app, TickClock &ticks, QWidget *parent = nullptr);
    // The same, on a clock of the view's own that reads `clock`.
    ActivityView(AppState &app, const Clock &clock, QWidget *parent = nullptr);

    const QList<ActivityTransaction> &transactions() const { return m_transactions; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> loadError() const { return m_loadError; }
    ActionButton *syncButton() const { return m_sync; }
    QLabel *warningLabel() const { return m_warning; }
    QWidget *currentContent() const;

    // The load and the sync, started as tasks of their own; each touches this view only while it lives.
    void startLoad();
    void startSync();

private:
    ActivityView(AppState &app, TickClock *ticks, const Clock &clock, QWidget *parent);
    static QCoro::Task<> load(QPointer<ActivityView> self, QPointer<AppState> app, bool sync);
    void setLoading(bool loading);
    void render();
    QWidget *buildDays();

    AppState &m_app;
    TickClock *m_ticks;
    QList<ActivityTransaction> m_transactions;
    bool m_loading = false;
    quint64 m_loadTicket = 0;
    std::optional<QString> m_loadError;
    ActionButton *m_sync;
    QWidget *m_warningRow;
    QLabel *m_warning;
    QVBoxLayout *m_contentLayout;
    QWidget *m_content = nullptr;
    int m_contentKind = -1;
};

} // namespace quorvanta
