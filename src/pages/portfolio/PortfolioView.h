#pragma once

#include "app/kit/AssetClassTab.h"
#include "app/kit/SteadyLabel.h"
#include "model/PortfolioOverview.h"
#include "pages/portfolio/PortfolioRules.h"
#include "platform/Clock.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace quorvanta {

class ActionButton;
class SettingsStore;
class ActivityView;
class AllocationBar;
class AppState;
class AssetClassToggle;
class HoldingsTable;
class ImportSheet;
class IndexTape;
class OverviewHeader;
struct OverviewParts;
class PageShell;
class PerformanceSection;
class PriceChartSheet;
class PricesFooter;
class RuledSection;
class SimpleRows;
class TickClock;

// What the page reads besides the state; tests shorten the periods and fix the clock.
struct PortfolioViewOptions
{
    const Clock *clock = &Clock::system();
    // The pause after each overview load: 1 s while the Indian market is open, else 30 s.
    std::function<std::chrono::milliseconds(const QDateTime &)> overviewInterval;
    // The chart's live tail's pause while the market is open: 15 s.
    std::function<std::chrono::milliseconds(const QDateTime &)> chartInterval;
    SettingsStore *defaults = nullptr; // the user defaults (the broker token's issue time); none: the state's
};

// The portfolio page's content: the live-price status line, the broker-login error, the tab toggle and the tab
// area, polling the overview while it is on screen. The page header (subtitle and actions) belongs to the
// PageShell it is placed in.
class PortfolioView final : public QWidget
{
    Q_OBJECT

public:
    PortfolioView(AppState &app, PageShell *shell, PortfolioViewOptions options = {}, QWidget *parent = nullptr);
    ~PortfolioView() override;

    AssetClassTab tab() const { return m_tab; }
    void setTab(AssetClassTab tab);
    PortfolioRules::TabContent contentKind() const { return m_kind; }
    QWidget *tabContent() const { return m_content; }

    // The parts, for tests.
    AssetClassToggle *toggle() const { return m_toggle; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QWidget *statusRow() const { return m_statusRow; }
    QLabel *kiteErrorLabel() const { return m_kiteError; }
    ActionButton *kiteButton() const { return m_kite; }
    ActionButton *refreshButton() const { return m_refresh; }
    ActionButton *importButton() const { return m_importAction; }
    HoldingsTable *holdingsTable() const { return m_holdings; }
    OverviewHeader *overviewHeader() const { return m_header; }
    AllocationBar *allocationBar() const { return m_allocation; }
    PerformanceSection *performance() const { return m_performance; }
    SimpleRows *cashRows() const { return m_cash; }
    SimpleRows *unclassifiedRows() const { return m_unclassified; }
    PricesFooter *pricesFooter() const { return m_footer; }
    IndexTape *indexTape() const { return m_tape; }
    ImportSheet *importSheet() const { return m_importSheet; }
    PriceChartSheet *chartSheet() const;
    QString csvText() const;
    // The page's one clock for what it shows that ends at a time of day.
    TickClock *ticks() const { return m_ticks; }

    // The chart sheet for a subject (a holding row or an index card); the focus goes back to `opener` when it
    // closes (without one, to what had it when the sheet opened).
    void openChart(const ChartSubject &subject, QWidget *opener = nullptr);
    void openImport();
    // Starts the import of the sheet's text.
    void runImport();

Q_SIGNALS:
    // Wakes the polling loop's pause so that it ends at once (the page hides or goes away).
    void pollStopped();
    // The market opened or closed: the polling loop's pause, chosen by the market's state, ends at once.
    void marketTurned();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static QCoro::Task<> pollLoop(QPointer<PortfolioView> self, QPointer<AppState> app, quint64 generation);
    static QCoro::Task<> importTask(QPointer<PortfolioView> self, QPointer<AppState> app, QString csv);
    static QCoro::Task<> foreground(QPointer<AppState> app);
    static QCoro::Task<> readKiteFields(QPointer<PortfolioView> self, QPointer<AppState> app);
    void buildActions();
    void render();
    void renderHeaderActions();
    // `parts`: what was worked out already from the overview being announced, if anything.
    void renderContent(const OverviewParts *parts);
    void renderEquities(const PortfolioOverview &overview, const OverviewParts &parts);
    QWidget *buildEquities();
    QWidget *section(const QString &title, QWidget *content, RuledSection **out = nullptr);
    QDateTime now() const { return m_options.clock->now(); }

    AppState &m_app;
    PageShell *m_shell;
    PortfolioViewOptions m_options;
    TickClock *m_ticks = nullptr;
    SettingsStore *m_defaults;
    AssetClassTab m_tab = AssetClassTab::equities;
    PortfolioRules::TabContent m_kind = PortfolioRules::TabContent::noHoldings;
    bool m_kindSet = false;
    bool m_overviewStale = true; // the shown holdings are older than the state's overview
    quint64 m_loopGeneration = 0;
    QString m_csvText;

    // The broker fields the keyring holds, as last read: the header asks the vault's cache first and reads
    // what it lacks on the keyring's thread.
    QSet<QString> m_kiteFields;
    bool m_kiteFieldsReading = false;
    bool m_kiteFieldsAnswered = false; // the next render shows the read's answer without asking again

    ActionButton *m_kite = nullptr;
    ActionButton *m_refresh = nullptr;
    ActionButton *m_importAction = nullptr;
    QWidget *m_statusRow = nullptr;
    QWidget *m_statusDot = nullptr;
    SteadyLabel *m_statusLabel = nullptr;
    QLabel *m_kiteError = nullptr;
    AssetClassToggle *m_toggle = nullptr;
    QVBoxLayout *m_tabArea = nullptr;
    QWidget *m_content = nullptr;   // what the tab area shows now
    QWidget *m_transient = nullptr; // a state panel made for the current kind (deleted on change)
    QWidget *m_cashPanel = nullptr;

    // The Equities sections, made once and kept while the Equities content shows.
    QWidget *m_equities = nullptr;
    OverviewHeader *m_header = nullptr;
    RuledSection *m_allocationSection = nullptr;
    AllocationBar *m_allocation = nullptr;
    RuledSection *m_holdingsSection = nullptr;
    HoldingsTable *m_holdings = nullptr;
    RuledSection *m_performanceSection = nullptr;
    PerformanceSection *m_performance = nullptr;
    RuledSection *m_unclassifiedSection = nullptr;
    SimpleRows *m_unclassified = nullptr;
    PricesFooter *m_footer = nullptr;
    IndexTape *m_tape = nullptr;
    SimpleRows *m_cash = nullptr;

    ImportSheet *m_importSheet = nullptr;
    QPointer<PriceChartSheet> m_chart;
};

} // namespace quorvanta
