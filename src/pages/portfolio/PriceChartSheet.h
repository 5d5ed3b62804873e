#pragma once

#include "pages/portfolio/ChartRules.h"
#include "platform/Clock.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QHBoxLayout;

namespace quorvanta {

class AppState;
class DayChangeBadge;
class PricePlot;
class TickClock;

// The price chart of a holding or an index: header with the subject's badges, the live price row, the range
// buttons and benchmark toggle, the chart area (skeleton, error, plot or empty state) and the footer. The
// chosen range loads once; 1D and 1W reload quietly every 15 s while the Indian market is open.
class PriceChartSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Options
    {
        const Clock *clock = &Clock::system();
        // The live tail's pause between quiet reloads while the market is open: 15 s. While it is closed nothing
        // waits: the sheet's clock starts the tail again at the opening minute.
        std::function<std::chrono::milliseconds(const QDateTime &)> refreshInterval;
    };

    enum class Area { skeleton, error, plot, empty };

    PriceChartSheet(AppState &app, ChartSubject holding, Options options, QWidget *parent = nullptr);
    ~PriceChartSheet() override;

    const ChartSubject &holding() const { return m_holding; }
    ChartRange range() const { return m_range; }
    void setRange(ChartRange range);
    void setShowBenchmark(bool show);
    bool showBenchmark() const { return m_showBenchmark; }
    const std::optional<ChartPayload> &payload() const { return m_payload; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    Area area() const { return m_area; }

    // The subject as the latest overview has it (else as opened).
    ChartSubject liveSubject() const;
    ChartRules::View view() const;

    // Starts a load of the current range (Retry: not quiet).
    void startLoad(bool quiet);

    PricePlot *plot() const { return m_plot; }
    QPushButton *rangeButton(ChartRange range) const { return m_rangeButtons.value(range); }
    QPushButton *benchmarkButton() const { return m_benchmark; }
    QPushButton *retryButton() const { return m_retry; }
    QLabel *priceLabel() const { return m_price; }
    QLabel *sourceLabel() const { return m_source; }
    QLabel *emptyMessageLabel() const { return m_emptyMessage; }
    QLabel *errorMessageLabel() const { return m_errorMessage; }
    QStringList badgeTexts() const;

    // The sheet's one clock for what changes with the time alone: the market's opening and closing minute, which
    // start and end the live tail, and the source line's age.
    TickClock *ticks() const { return m_ticks; }

Q_SIGNALS:
    // Wakes a refresh loop's pause so that an ended loop finishes at once.
    void loopStopped();
    // The market opened or closed (on the sheet's clock).
    void marketTurned();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<> load(QPointer<PriceChartSheet> self, QPointer<AppState> app, bool quiet);
    static QCoro::Task<> refreshLoop(QPointer<PriceChartSheet> self, QPointer<AppState> app, quint64 generation);
    static QCoro::Task<> liveTail(QPointer<PriceChartSheet> self, QPointer<AppState> app, quint64 generation,
                                  bool loadFirst);
    // Starts the live tail of a short range while the market is open, unless it runs already.
    void startTail(bool loadFirst);
    void restartLoop();
    void refresh();
    void followOverview();
    void refreshHeader(const ChartRules::View &view);
    void refreshArea(const ChartRules::View &view);
    void refreshControls();

    AppState &m_app;
    ChartSubject m_holding;
    Options m_options;
    ChartRange m_range = ChartRange::d1;
    std::optional<ChartPayload> m_payload;
    bool m_loading = false;
    std::optional<QString> m_loadError;
    bool m_showBenchmark = false;
    // Bumped by every range change: a load started under an older one never reports.
    quint64 m_rangeGeneration = 0;
    quint64 m_tailGeneration = 0; // the range generation whose live tail runs; 0 while none does
    TickClock *m_ticks = nullptr;
    Area m_area = Area::empty;
    // The live point the plot was last given (none when its series ends without one).
    std::optional<MarketPoint> m_plotLive;

    QLabel *m_price = nullptr;
    QLabel *m_dayChange = nullptr;
    DayChangeBadge *m_badge = nullptr;
    QWidget *m_liveBadge = nullptr;
    QLabel *m_liveText = nullptr;
    QMap<ChartRange, QPushButton *> m_rangeButtons;
    QPushButton *m_benchmark = nullptr;
    QStackedLayout *m_areaStack = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorMessage = nullptr;
    QPushButton *m_retry = nullptr;
    PricePlot *m_plot = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyMessage = nullptr;
    QLabel *m_emptyReason = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_currencyNote = nullptr;
    QWidget *m_benchmarkRow = nullptr;
    QLabel *m_benchmarkLegend = nullptr;
    QHBoxLayout *m_badges = nullptr;
};

} // namespace quorvanta
