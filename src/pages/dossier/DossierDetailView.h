#pragma once

// The page of one research dossier: its page-local state, its sections in their fixed order, the loading of
// the dossier, the price context and the valuation blocks, the run watch, and the tasks behind its controls.
// Every dossier value it shows comes from AppState; replies about another subject are never shown here.

#include <model/PortfolioOverview.h>
#include <model/ResearchListResponse.h>
#include <model/ValuationResponse.h>

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class ActionBar;
class RunConsole;
class PositionCard;
class DossierBanners;
class DataRequestRow;
class VerdictCard;
class ValuationCard;
class AuditCard;
class StageList;
class ExportSheet;
class TintedCard;
class Spinner;
class SectionCard;

// The data sheets of a dossier belong to the research intake; the application hands their factories in. A sheet
// gives the focus back, when it closes, to what had it when the sheet was made.
struct DossierSheetFactories
{
    std::function<QDialog *(AppState &, const QString &subject, QWidget *parent)> brief;
    std::function<QDialog *(AppState &, const QString &subject, QWidget *parent)> inputs;
    std::function<QDialog *(AppState &, const QString &subject, QWidget *parent)> statements;
    std::function<QDialog *(AppState &, const QString &subject, QWidget *parent)> macro;
};

class DossierDetailView final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        std::chrono::milliseconds runWatchInterval{5000}; // reloads while this subject's run is active
        int turnLimit = 12;                                 // the run's safety limit
        DossierSheetFactories sheets;
    };

    // The core's valuation blocks as this page holds them.
    struct Valuation
    {
        enum class Phase { fetching, waitingForCore, failed, loaded };
        Phase phase = Phase::fetching;
        std::optional<ValuationResponse> reply;
        QString error;
    };

    // The page-local state its sections share.
    struct PageState
    {
        std::optional<QString> expandedStage;
        std::optional<QString> resumeError;
        bool wasRunning = false;
        std::optional<PriceLevels> levels100;
        std::optional<PriceLevels> levels200;
        bool levelsLoaded = false;
        Valuation valuation;
        bool restarting = false;
        bool showExportSheet = false;
        bool deliverViaTelegram = false;
        std::optional<ResearchReportResponse> exportResult;
        bool exportDeliverSent = false;           // the delivery flag the shown result was built with
        std::optional<QString> exportError;       // a build that failed on the way
        bool exportBusy = false;
        bool auditing = false;
        std::optional<QString> redoingStage;
        std::optional<ResearchAuditResponse> audit; // an audit this page ran
        std::optional<QString> openWarning;
        bool loading = true;                       // the page's own dossier load is in flight
        std::optional<QString> loadError;          // the page's own dossier load failed
    };

    DossierDetailView(AppState &app, const QString &subject, Options options, QWidget *parent = nullptr);
    ~DossierDetailView() override;

    AppState &app() const { return m_app; }
    const QString &subject() const { return m_subject; }
    const PageState &pageState() const { return m_state; }
    const Options &options() const { return m_options; }

    // The research state of this page's subject; none while the state holds nothing or another subject's.
    const ResearchListResponse *detail() const;
    // This subject's run is active.
    bool running() const;
    // Another subject's run is active (its subject), which keeps Start from doing anything.
    std::optional<QString> otherRunSubject() const;
    bool frozen() const;
    std::optional<EnrichedHolding> holding() const;
    // The audit to show: the one this page ran unless the dossier holds a newer one.
    std::optional<ResearchAuditResponse> shownAudit() const;

    // Tests and benchmarks: takes `detail` as this subject's loaded research state and redraws at once.
    void setDetailForTesting(const ResearchListResponse &detail);

    // Shows another subject: every page-local value of the old one is dropped and the page loads again.
    void setSubject(const QString &subject);

    // ---- actions -------------------------------------------------------------------------------------------
    void startRun();
    void stopRun();
    void startAudit();
    // The actions that open a sheet take the control they were pressed on, which the focus goes back to.
    void confirmRestart(QWidget *opener = nullptr); // asks first
    void performRestart();
    void startRedo(const QString &stageKey);
    void setExpandedStage(std::optional<QString> stageKey);
    void openExportSheet(QWidget *opener = nullptr);
    void closeExportSheet();
    void setDeliverViaTelegram(bool deliver);
    void buildPDF();
    void retryLoad();
    void retryValuation();
    // Opens a data sheet ("brief", "inputs", "statements", "macro") from the button `opener`, which the focus goes
    // back to when the sheet closes.
    void openSheet(const QString &which, QWidget *opener);

Q_SIGNALS:
    // Any page-local value changed.
    void pageStateChanged();

private:
    QCoro::Task<> pageLoad(quint64 generation);
    QCoro::Task<> watchReload(quint64 generation);
    QCoro::Task<> reloadOwnDetail(quint64 generation);
    QCoro::Task<> loadLevels(quint64 generation);
    QCoro::Task<> fetchValuation(quint64 generation);
    // A core came up, the first one or one back after a restart: what this page shows is read again from it.
    void coreCameUp();
    QCoro::Task<> rereadShown(quint64 generation);
    QCoro::Task<> runTask();
    QCoro::Task<> auditTask();
    QCoro::Task<> restartTask();
    QCoro::Task<> redoTask(QString stageKey);
    QCoro::Task<> exportTask();
    QCoro::Task<> sheetReload(QString which);
    void onStateChanged(int field);
    void restartRunWatch();
    void scheduleRefresh();
    void refreshSections();
    void changed();
    void rememberOwnDetail();

    AppState &m_app;
    QString m_subject;
    Options m_options;
    PageState m_state;
    quint64 m_generation = 0;      // moves with every subject change: late replies of the old one are dropped
    quint64 m_watchGeneration = 0; // moves with every change of the run's subject
    QTimer *m_watchTimer = nullptr;
    bool m_refreshPending = false;
    std::optional<QString> m_lastRedoError;
    std::optional<QString> m_restartReloadError; // what the reload after an accepted restart reported
    // The last research state of this subject, kept while another subject's reply is held by the state.
    std::optional<ResearchListResponse> m_ownDetail;
    quint64 m_detailChanges = 0;
    // Each read of the valuation and of the price levels takes a number; only the newest one asked is shown, so an
    // answer of a core that went never lands after the one that came back.
    quint64 m_valuationAsked = 0;
    quint64 m_levelsAsked = 0;
    double m_auditSetAt = 0; // epoch seconds at which this page's audit reply arrived

    ActionBar *m_actionBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    TintedCard *m_openWarning = nullptr;
    QLabel *m_openWarningText = nullptr;
    Spinner *m_loadingSign = nullptr;
    QWidget *m_loadErrorView = nullptr;
    QLabel *m_loadErrorText = nullptr;
    QWidget *m_content = nullptr; // everything shown once the dossier state is here
    RunConsole *m_runConsole = nullptr;
    SectionCard *m_positionFrame = nullptr;
    PositionCard *m_position = nullptr;
    DossierBanners *m_banners = nullptr;
    QWidget *m_dossierGroup = nullptr;
    DataRequestRow *m_dataRequests = nullptr;
    SectionCard *m_verdictFrame = nullptr;
    VerdictCard *m_verdict = nullptr;
    ValuationCard *m_valuation = nullptr;
    SectionCard *m_auditFrame = nullptr;
    AuditCard *m_audit = nullptr;
    StageList *m_stages = nullptr;
    QPointer<ExportSheet> m_exportSheet;
    QPointer<QDialog> m_restartConfirmation;
};

} // namespace quorvanta
