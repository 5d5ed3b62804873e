#pragma once

#include "model/PortfolioOverview.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class ElidedLabel;
class Sparkline;

// The compact mirror of the state that opens from the tray icon: the core's connection until the first
// state reply of the process, then the day's move of the priced holdings per currency, the research run in
// progress and the first three market indices; "Open window" and "Quit Quorvanta".
class TrayPanel final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openWindow;
        std::function<void()> quit;
    };

    TrayPanel(AppState &app, Actions actions, QWidget *parent = nullptr);

    // Brings the rows up to the state (also done on every relevant change): rows of the same form take the new
    // figures in place, a new form (another currency, a research run starting, the first state) is built afresh.
    void rebuild();
    // A hidden panel leaves the rows as they were and catches up as it opens.
    void setVisible(bool visible) override;

    // "%+.1f%%" with U+2212 for the minus, "—" when not finite.
    static QString indexChangeText(double pct);

private:
    struct DayLine
    {
        QString key;
        double move = 0;
        QString pct;
        QString money;
    };
    // What the panel shows, worked out from the state.
    struct Shown
    {
        bool state = false;
        int connection = 0;
        QList<DayLine> day;
        std::optional<QString> research;
        QList<MarketIndex> tape;
    };
    struct DayRow
    {
        QWidget *row = nullptr;
        QLabel *arrow = nullptr;
        QLabel *pct = nullptr;
        QLabel *money = nullptr;
    };
    struct TapeRow
    {
        QWidget *row = nullptr;
        QLabel *name = nullptr;
        Sparkline *spark = nullptr;
        QLabel *change = nullptr;
    };

    Shown shown() const;
    static bool sameForm(const Shown &a, const Shown &b);
    void addRows(QWidget *host, QVBoxLayout *body, const Shown &shown);
    void fillRows(const Shown &shown, const Shown *before);
    void refit();

    AppState &m_app;
    Actions m_actions;
    QVBoxLayout *m_body;
    QWidget *m_content = nullptr;
    bool m_showsState = false; // the form shown: rows from a state, or the connection before one
    bool m_stale = false;      // a change came while the panel was hidden
    Shown m_shown;
    QList<DayRow> m_dayRows;
    QList<TapeRow> m_tapeRows;
    QWidget *m_researchRow = nullptr;
    ElidedLabel *m_researchLine = nullptr;
};

} // namespace quorvanta
