/*
 * Runs the page of one dossier: it loads the data, starts runs, audits, restarts, redos and
 * exports, and lays out the sections that show them. The work sits in coroutines that write into
 * m_state and m_ownDetail and then call changed(), which queues a single refreshSections() for the
 * event loop. Replies about the dossier come in by way of AppState, whose signals onStateChanged()
 * sorts. Coroutines that write page state after a wait first compare the generation they began
 * with to m_generation, which setSubject() raises, so a late answer for the former subject is
 * dropped.
 */
#include "pages/dossier/DossierDetailView.h"

#include "app/kit/PageColumn.h"
#include "app/kit/SheetDialog.h"
#include "pages/dossier/ActionBar.h"
#include "pages/dossier/AuditCard.h"
#include "pages/dossier/DataRequestRow.h"
#include "pages/dossier/DossierBanners.h"
#include "app/kit/Spinner.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"
#include "pages/dossier/ExportSheet.h"
#include "pages/dossier/PositionCard.h"
#include "pages/dossier/RunConsole.h"
#include "pages/dossier/StageList.h"
#include "pages/dossier/ValuationCard.h"
#include "pages/dossier/VerdictCard.h"

#include <control/BridgeClient.h>
#include <state/AppState.h>
#include <state/UiScale.h>

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

// Besides being shown, this text marks the cause of the failure: onStateChanged() compares the
// load error with it.
const QString kNoCore = u"The core is not running yet — the dossier loads as soon as it is."_s;

} // namespace

// Builds the widgets first, then connects to the state, then starts the reads. The sections take a
// reference to this page and may call detail() while it is still being built; they get null until
// a reply is held.
DossierDetailView::DossierDetailView(AppState &app, const QString &subject, Options options, QWidget *parent)
    : QWidget(parent), m_app(app), m_subject(subject), m_options(std::move(options))
{
    setObjectName(u"page.dossier"_s);
    Themed::fillWindow(this, ThemeColor::canvas);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, UiScale::scaled(24), 0, 0);
    outer->setSpacing(0);
    m_actionBar = new ActionBar(*this, this);
    outer->addWidget(new PageColumn(m_actionBar, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"dossier.scroll"_s);
    m_scroll->setFocusPolicy(Qt::NoFocus); // no Tab stop of its own: Tab goes through the controls inside
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setObjectName(u"dossier.column"_s);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, UiScale::scaled(12), 0, UiScale::scaled(24));
    v->setSpacing(UiScale::scaled(16));

    m_openWarning = new TintedCard(ThemeColor::warn, column);
    m_openWarning->setObjectName(u"dossier.openWarning"_s);
    m_openWarningText = makeText(QString(), Theme::ui(11, QFont::Medium), ThemeColor::warn, m_openWarning, true, true);
    m_openWarning->body()->addWidget(m_openWarningText);
    v->addWidget(m_openWarning);

    m_loadingSign = new Spinner(Spinner::Size::regular, column);
    m_loadingSign->setObjectName(u"dossier.loading"_s);
    auto *loadingRow = new QHBoxLayout;
    loadingRow->setContentsMargins(0, UiScale::scaled(32), 0, 0);
    loadingRow->addStretch(1);
    loadingRow->addWidget(m_loadingSign);
    loadingRow->addStretch(1);
    v->addLayout(loadingRow);

    m_loadErrorView = new TintedCard(ThemeColor::danger, column);
    m_loadErrorView->setObjectName(u"dossier.loadError"_s);
    {
        auto *row = new QHBoxLayout;
        m_loadErrorText = makeText(QString(), Theme::ui(11, QFont::Medium), ThemeColor::danger, m_loadErrorView, true, true);
        m_loadErrorText->setObjectName(u"dossier.loadErrorText"_s);
        row->addWidget(m_loadErrorText, 1);
        auto *retry = makeButton(u"Retry"_s, u"arrow.clockwise"_s, false, m_loadErrorView);
        retry->setObjectName(u"dossier.loadRetry"_s);
        retry->setAccessibleName(u"Retry loading the dossier"_s);
        connect(retry, &QPushButton::clicked, this, [this] { retryLoad(); });
        row->addWidget(retry);
        static_cast<TintedCard *>(m_loadErrorView)->body()->addLayout(row);
    }
    v->addWidget(m_loadErrorView);

    m_content = new QWidget(column);
    m_content->setObjectName(u"dossier.content"_s);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(UiScale::scaled(16));
    m_runConsole = new RunConsole(*this, m_content);
    content->addWidget(m_runConsole);
    m_positionFrame = new SectionCard(UiScale::scaled(12), m_content);
    m_position = new PositionCard(*this, m_positionFrame);
    m_positionFrame->body()->addWidget(m_position);
    content->addWidget(m_positionFrame);
    m_banners = new DossierBanners(*this, m_content);
    content->addWidget(m_banners);

    // Groups what needs a filed dossier, so refreshSections() can hide it in one step. The
    // console, position, banners and stage list stay outside it and show without one.
    m_dossierGroup = new QWidget(m_content);
    auto *group = new QVBoxLayout(m_dossierGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(UiScale::scaled(16));
    m_dataRequests = new DataRequestRow(*this, m_dossierGroup);
    group->addWidget(m_dataRequests);
    m_verdictFrame = new SectionCard(UiScale::scaled(12), m_dossierGroup);
    m_verdict = new VerdictCard(m_verdictFrame);
    m_verdictFrame->body()->addWidget(m_verdict);
    group->addWidget(m_verdictFrame);
    auto *valuationFrame = new SectionCard(UiScale::scaled(8), m_dossierGroup);
    m_valuation = new ValuationCard(*this, valuationFrame);
    valuationFrame->body()->addWidget(m_valuation);
    group->addWidget(valuationFrame);
    m_auditFrame = new SectionCard(UiScale::scaled(12), m_dossierGroup);
    m_audit = new AuditCard(m_auditFrame);
    m_auditFrame->body()->addWidget(m_audit);
    group->addWidget(m_auditFrame);
    content->addWidget(m_dossierGroup);

    m_stages = new StageList(*this, m_content);
    content->addWidget(m_stages);
    v->addWidget(m_content);
    v->addStretch(1);

    m_scroll->setWidget(new PageColumn(column, m_scroll));
    // setWidget() turns background filling on for the widget it takes, so this has to follow it;
    // otherwise the canvas colour of the page would be covered.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->widget()->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);

    // Connected before the first load starts, because a reply reaches the page through this
    // signal.
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) { onStateChanged(int(field)); });

    const quint64 generation = m_generation;
    // A QCoro task starts running at once and goes on after its handle is dropped, so these local
    // variables need not be kept. Both reads run side by side.
    auto load = pageLoad(generation);
    auto valuation = fetchValuation(generation);
    m_watchTimer = new QTimer(this);
    // Single shot, because watchReload() starts it again after its reply is in: a slow reply
    // delays the next reload instead of letting them pile up.
    m_watchTimer->setSingleShot(true);
    connect(m_watchTimer, &QTimer::timeout, this, [this] {
        if (running())
            auto reload = watchReload(m_watchGeneration);
    });
    restartRunWatch();
    // Called directly so that the page is right from its first paint, without waiting for the
    // queued refresh.
    refreshSections();
}

DossierDetailView::~DossierDetailView() = default;

// ---- reading ------------------------------------------------------------------------------------------------

namespace {

// A named reply matches without regard to case, so "abc" fits "ABC". A reply that names no subject
// is accepted just when it carries no dossier, as there is then nothing that could belong to
// someone else.
bool belongsTo(const ResearchListResponse &detail, const QString &subject)
{
    const std::optional<QString> named = detailSubject(detail);
    return named ? named->compare(subject, Qt::CaseInsensitive) == 0 : !detail.dossier.has_value();
}

} // namespace

// Null while a load is under way, even if a copy is held, so callers must check it each time. The
// pointer leads into m_ownDetail and goes stale when that is reset, so it must not be kept across
// a co_await.
const ResearchListResponse *DossierDetailView::detail() const
{
    // This page's own copy of its subject's research state, taken from the state whenever it holds this
    // subject's reply: a background run of another subject may load its own dossier into the state.
    if (m_state.loading || !m_ownDetail)
        return nullptr;
    return &*m_ownDetail;
}

bool DossierDetailView::running() const
{
    return m_app.research().researchRunSubject == m_subject;
}

// With a run under way, either this returns its subject or running() is true, never both; with
// none, both come out empty or false.
std::optional<QString> DossierDetailView::otherRunSubject() const
{
    const std::optional<QString> &run = m_app.research().researchRunSubject;
    if (run && *run != m_subject)
        return run;
    return std::nullopt;
}

// Answers false while no detail is held, so it says "not known to be frozen" rather than "open for
// changes".
bool DossierDetailView::frozen() const
{
    const ResearchListResponse *d = detail();
    return d && dossierFrozen(*d);
}

std::optional<EnrichedHolding> DossierDetailView::holding() const
{
    return matchedHolding(m_app.portfolio().portfolioOverview, m_subject);
}

std::optional<ResearchAuditResponse> DossierDetailView::shownAudit() const
{
    const ResearchListResponse *d = detail();
    if (!d || !d->dossier)
        return std::nullopt;
    // Until this page has run an audit, the one filed with the dossier is shown, which may itself
    // be absent.
    if (!m_state.audit)
        return d->audit;
    // A newer audit filed since (the run's final audit) takes over from the one this page ran.
    if (d->audit && d->audit->created_ts) {
        // A reply without its own time is judged by the moment it arrived. If that was 1000 and
        // the filed audit has 1200, the filed one is shown; at 1000 or below, or with no time at
        // all, the page's own stays.
        const double mine = m_state.audit->created_ts.value_or(m_auditSetAt);
        if (*d->audit->created_ts > mine)
            return d->audit;
    }
    return m_state.audit;
}

void DossierDetailView::setDetailForTesting(const ResearchListResponse &detail)
{
    // Either a running load or a load error would keep the content hidden, so both are cleared,
    // and the sections are redrawn at once instead of through the queue.
    m_state.loading = false;
    m_state.loadError.reset();
    m_ownDetail = detail;
    refreshSections();
}

// ---- subject -----------------------------------------------------------------------------------------------

void DossierDetailView::setSubject(const QString &subject)
{
    if (subject == m_subject)
        return;
    // Raised before anything else, so that answers still on their way for the former subject fail
    // their check.
    ++m_generation;
    m_subject = subject;
    // This also clears the busy flags. A coroutine of the former subject returns without resetting
    // its own flag, so an audit left running would otherwise block startAudit() here for good.
    m_state = PageState{};
    m_ownDetail.reset();
    m_lastRedoError.reset();
    if (m_exportSheet)
        m_exportSheet->deleteLater();
    const quint64 generation = m_generation;
    auto load = pageLoad(generation);
    auto valuation = fetchValuation(generation);
    // The reset above cleared wasRunning as well, so leaving a running subject is not taken for
    // the end of its run and causes no closing reload.
    restartRunWatch();
    changed();
}

// ---- loading -----------------------------------------------------------------------------------------------

QCoro::Task<> DossierDetailView::pageLoad(quint64 generation)
{
    // The page may be deleted during a wait. The guard is tested before m_generation in the checks
    // below, because reading a member of a deleted page would be undefined.
    QPointer<DossierDetailView> self(this);
    m_state.loading = true;
    m_ownDetail.reset();
    m_state.loadError.reset();
    m_state.audit.reset();
    m_state.levels100.reset();
    m_state.levels200.reset();
    m_state.levelsLoaded = false;
    // The warning is moved out of the state, so it shows on this page alone and once. Later
    // retries keep it, since this method does not reset openWarning; a change of subject does.
    if (m_app.research().researchOpenSubject == m_subject) {
        m_state.openWarning = m_app.research().researchOpenWarning;
        m_app.setResearchOpenWarning(std::nullopt);
    }
    changed();

    // Without a core the load ends at once with the kNoCore text. coreCameUp() later finds that
    // error and runs the whole load again.
    if (!m_app.client()) {
        m_state.loading = false;
        m_state.loadError = kNoCore;
        changed();
    } else {
        auto load = reloadOwnDetail(generation);
        co_await std::move(load);
        if (!self || generation != m_generation)
            co_return;
    }

    // The price levels below need the holding, and that is looked up in the portfolio overview, so
    // the overview has to be there first.
    if (!m_app.portfolio().portfolioOverview && m_app.client()) {
        auto overview = m_app.loadPortfolioOverview(true);
        co_await std::move(overview);
        if (!self || generation != m_generation)
            co_return;
    }
    auto levels = loadLevels(generation);
    co_await std::move(levels);
}

QCoro::Task<> DossierDetailView::reloadOwnDetail(quint64 generation)
{
    QPointer<DossierDetailView> self(this);
    m_state.loading = true;
    changed();
    // onStateChanged() counts up on each research signal, which tells a reply from a failure: 4
    // before and 5 after means something arrived. With 4 and 4 the state still holds what it held
    // before, and that must not pass for a fresh answer.
    const quint64 changesBefore = m_detailChanges;
    auto load = m_app.loadResearch(m_subject);
    co_await std::move(load);
    if (!self || generation != m_generation)
        co_return;
    m_state.loading = false;
    // A reply replaces the research state; a failure leaves it as it was (perhaps an older copy of this one).
    if (m_detailChanges != changesBefore)
        rememberOwnDetail();
    // Tests the copy and not the counter, because a reply for another subject also raises the
    // counter but is turned away by rememberOwnDetail().
    if (!m_ownDetail)
        m_state.loadError = m_app.conn().lastError.value_or(u"The dossier could not be loaded."_s);
    changed();
}

QCoro::Task<> DossierDetailView::loadLevels(quint64 generation)
{
    QPointer<DossierDetailView> self(this);
    const quint64 asked = ++m_levelsAsked;
    // The request number lets a later call take over: if this one is 3 and another makes it 4,
    // this one stops and leaves the flags to the newer call.
    const auto current = [&] { return self && generation == m_generation && asked == m_levelsAsked; };
    const std::optional<EnrichedHolding> held = holding();
    // With no holding there is nothing to fetch, and that counts as loaded, so the page does not
    // wait for levels that will not come.
    if (!held) {
        m_state.levelsLoaded = true;
        changed();
        co_return;
    }
    // One after the other, never together.
    auto first = m_app.loadPriceLevels(*held, 100);
    std::optional<PriceLevels> levels100 = co_await std::move(first);
    if (!current())
        co_return;
    // The first set is shown as soon as it is in; levelsLoaded turns true after the second.
    m_state.levels100 = std::move(levels100);
    changed();
    auto second = m_app.loadPriceLevels(*held, 200);
    std::optional<PriceLevels> levels200 = co_await std::move(second);
    if (!current())
        co_return;
    m_state.levels200 = std::move(levels200);
    m_state.levelsLoaded = true;
    changed();
}

QCoro::Task<> DossierDetailView::fetchValuation(quint64 generation)
{
    QPointer<DossierDetailView> self(this);
    const quint64 asked = ++m_valuationAsked;
    // No error is set here, as coreCameUp() asks again through retryValuation().
    if (!m_app.client()) {
        // Fetched once the core is ready.
        m_state.valuation.phase = Valuation::Phase::waitingForCore;
        changed();
        co_return;
    }
    // Blocks already shown stay on screen while they are read again.
    if (!m_state.valuation.reply) {
        m_state.valuation.phase = Valuation::Phase::fetching;
        m_state.valuation.error.clear();
        changed();
    }
    // A copy is kept in the coroutine, so the call does not depend on the state keeping its client
    // during the wait.
    const BridgeClient client = *m_app.client();
    auto call = client.researchValuation(m_subject);
    auto reply = co_await std::move(call);
    // A reply for a subject the page no longer shows, or older than one asked since, is dropped.
    if (!self || generation != m_generation || asked != m_valuationAsked)
        co_return;
    // A cancelled call is no failure: what was shown stays, or the page goes back to waiting for
    // the core. A real error drops the old blocks too, so that figures and an error never stand
    // together.
    if (reply) {
        m_state.valuation.reply = std::move(*reply);
        m_state.valuation.phase = Valuation::Phase::loaded;
    } else if (reply.error().isCancellation()) {
        m_state.valuation.phase =
            m_state.valuation.reply ? Valuation::Phase::loaded : Valuation::Phase::waitingForCore;
    } else {
        m_state.valuation.reply.reset();
        m_state.valuation.phase = Valuation::Phase::failed;
        m_state.valuation.error = reply.error().message();
    }
    changed();
}

// Called at the start, on a change of subject and whenever the run's subject changes. Raising the
// watch generation retires a watchReload() still waiting, which would otherwise start the timer a
// second time.
void DossierDetailView::restartRunWatch()
{
    // The watch follows the run's subject: while this subject runs the dossier is reloaded every interval (plus
    // the time of the reload); when the run ends one more reload follows.
    ++m_watchGeneration;
    m_watchTimer->stop();
    if (running()) {
        m_state.wasRunning = true;
        m_watchTimer->start(m_options.runWatchInterval);
    } else if (m_state.wasRunning) {
        // The flag makes the closing reload happen once: it is cleared here, so a further call
        // with no run under way does nothing.
        m_state.wasRunning = false;
        auto reload = m_app.loadResearch(m_subject);
    }
}

// Has its own generation, since a run can end and start again while the subject stays the same. It
// takes nothing from the reply itself: onStateChanged() copies that into the page.
QCoro::Task<> DossierDetailView::watchReload(quint64 generation)
{
    QPointer<DossierDetailView> self(this);
    auto reload = m_app.loadResearch(m_subject);
    co_await std::move(reload);
    if (self && generation == m_watchGeneration && running())
        m_watchTimer->start(m_options.runWatchInterval);
}

void DossierDetailView::coreCameUp()
{
    // What waited for the core, or failed as the last one went, runs in full. A core that came back after a restart
    // may hold this dossier otherwise than the one that went (a run's stages it never filed): what the page shows is
    // read again in place, with the open stage, the sheets and the run's last outcome kept.
    retryValuation();
    if (m_state.restarting || m_state.loading)
        return; // the read under way is left to end: it shows what it brings, or its failure with Retry
    // A failed page goes through the full load, which clears it first. A page that shows something
    // is read again without that, so it does not fall back to the spinner.
    if (m_state.loadError)
        retryLoad();
    else
        auto reread = rereadShown(m_generation);
}

// Leaves m_state.loading alone, so detail() stays valid during the wait and onStateChanged()
// copies the reply as soon as it arrives. The levels follow, since they are not part of that
// reply.
QCoro::Task<> DossierDetailView::rereadShown(quint64 generation)
{
    QPointer<DossierDetailView> self(this);
    auto reload = m_app.loadResearch(m_subject);
    co_await std::move(reload);
    if (!self || generation != m_generation)
        co_return;
    auto levels = loadLevels(generation);
    co_await std::move(levels);
}

void DossierDetailView::retryLoad()
{
    auto load = pageLoad(m_generation);
}

void DossierDetailView::retryValuation()
{
    auto valuation = fetchValuation(m_generation);
}

// ---- run controls ------------------------------------------------------------------------------------------

void DossierDetailView::startRun()
{
    // One run at a time, whichever subject it is for, and none on a frozen dossier.
    if (otherRunSubject() || running() || frozen())
        return;
    auto task = runTask();
}

QCoro::Task<> DossierDetailView::runTask()
{
    QPointer<DossierDetailView> self(this);
    // The run works on this copy, so a change of subject during the wait cannot turn it to another
    // dossier.
    const QString subject = m_subject;
    const quint64 generation = m_generation;
    m_state.resumeError.reset();
    changed();
    AppState &app = m_app;
    auto run = app.runResearch(subject, m_options.turnLimit);
    co_await std::move(run);
    if (!self || generation != m_generation)
        co_return;
    // Taken over even when it is empty, in which case no error shows. The reload after it brings
    // in what the run filed last.
    m_state.resumeError = m_app.research().researchRunError;
    changed();
    auto reload = m_app.loadResearch(subject);
    co_await std::move(reload);
}

void DossierDetailView::stopRun()
{
    m_app.stopResearchRun();
}

void DossierDetailView::startAudit()
{
    // Never two forced audits at once.
    if (m_state.auditing)
        return;
    auto task = auditTask();
}

QCoro::Task<> DossierDetailView::auditTask()
{
    QPointer<DossierDetailView> self(this);
    const quint64 generation = m_generation;
    m_state.auditing = true;
    changed();
    auto call = m_app.runAudit(m_subject);
    std::optional<ResearchAuditResponse> reply = co_await std::move(call);
    if (!self || generation != m_generation)
        co_return;
    // With no reply the audit shown before stays. A reply that is not ok is still shown, but
    // leaves the earlier run error standing.
    if (reply) {
        // Milliseconds become seconds, so 1500 turns into 1.5, to fit the scale of created_ts that
        // shownAudit() compares it with.
        m_auditSetAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        m_state.audit = std::move(*reply);
        if (m_state.audit->ok.value_or(false))
            m_state.resumeError.reset();
    }
    m_state.auditing = false;
    changed();
}

void DossierDetailView::confirmRestart(QWidget *opener)
{
    if (m_restartConfirmation)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, u"Restart "_s + m_subject + u" from stage 1?"_s,
                                u"Every filed stage, its evidence and the verdict are abandoned and the nine stages run "
                                "again from the beginning. The old revision is kept and stays readable — nothing is "
                                "deleted. A running turn stops first, and nothing starts again until you press Start."_s,
                                QMessageBox::NoButton, this);
    box->setObjectName(u"dossier.restartConfirmation"_s);
    box->setText(u"Restart "_s + m_subject + u" from stage 1?"_s);
    box->setInformativeText(u"Every filed stage, its evidence and the verdict are abandoned and the nine stages run "
                            "again from the beginning. The old revision is kept and stays readable — nothing is "
                            "deleted. A running turn stops first, and nothing starts again until you press Start."_s);
    // Plain text, so that characters in the subject are not read as markup.
    box->setTextFormat(Qt::PlainText);
    auto *cancel = box->addButton(u"Cancel"_s, QMessageBox::RejectRole);
    cancel->setObjectName(u"dossier.restartCancel"_s);
    auto *restart = box->addButton(u"Restart"_s, QMessageBox::DestructiveRole);
    restart->setObjectName(u"dossier.restartConfirm"_s);
    // Enter and Escape both lead to Cancel; the restart needs a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, restart](QAbstractButton *button) {
        if (button == restart)
            performRestart();
    });
    m_restartConfirmation = box;
    quorvanta::openSheet(box, opener);
}

void DossierDetailView::performRestart()
{
    if (m_state.restarting)
        return;
    auto task = restartTask();
}

// Replaces the dossier by a new revision and follows it on the page. While restarting is set,
// onStateChanged() treats an emptied research state as the old revision going and the next
// matching reply as the new one, so the flag has to be up before the call is made.
QCoro::Task<> DossierDetailView::restartTask()
{
    QPointer<DossierDetailView> self(this);
    const quint64 generation = m_generation;
    m_state.restarting = true;
    m_state.resumeError.reset();
    // The audit run from this page judged the old revision.
    m_state.audit.reset();
    changed();
    // Emptied before the call, so that what is found in it afterwards was reported during this
    // restart.
    m_restartReloadError.reset();
    auto call = m_app.restartDossier(m_subject);
    const bool accepted = co_await std::move(call);
    if (!self || generation != m_generation)
        co_return;
    // Three cases follow: the state is empty, holds another subject, or holds this one. If the
    // restart was not accepted, they are skipped and the page keeps what it has.
    if (accepted) {
        // The old revision is gone from the page whatever the reload brought.
        const std::optional<ResearchListResponse> &held = m_app.research().researchDetail;
        if (!held) {
            // The reload did not arrive: its failure shows with Retry.
            m_ownDetail.reset();
            m_state.loading = false;
            m_state.loadError = m_restartReloadError.value_or(u"The dossier could not be loaded."_s);
        } else if (!belongsTo(*held, m_subject)) {
            // The state holds another subject's dossier, which the reload leaves alone: load this one.
            m_ownDetail.reset();
            m_state.loadError.reset();
            auto load = reloadOwnDetail(generation);
            co_await std::move(load);
            if (!self || generation != m_generation)
                co_return;
        } else {
            m_state.loading = false;
            rememberOwnDetail();
        }
    }
    m_restartReloadError.reset();
    m_state.levelsLoaded = false;
    changed();
    auto levels = loadLevels(generation);
    co_await std::move(levels);
    if (!self || generation != m_generation)
        co_return;
    // Cleared last, after the levels, so performRestart() turns away a second restart until this
    // one is wholly through.
    m_state.restarting = false;
    changed();
}

void DossierDetailView::startRedo(const QString &stageKey)
{
    // One redo at a time, whichever stage it is for.
    if (m_state.redoingStage)
        return;
    auto task = redoTask(stageKey);
}

// The key is taken by value: the coroutine outlives the call, and a reference to the caller's
// string could dangle after the first wait.
QCoro::Task<> DossierDetailView::redoTask(QString stageKey)
{
    QPointer<DossierDetailView> self(this);
    const quint64 generation = m_generation;
    m_state.redoingStage = stageKey;
    m_state.resumeError.reset();
    changed();
    // Noted before the call, to tell afterwards whether the message in the banner is new.
    const std::optional<QString> before = m_app.conn().lastError;
    const bool hadCore = m_app.client().has_value();
    auto call = m_app.redoStage(m_subject, stageKey);
    const bool ok = co_await std::move(call);
    if (!self || generation != m_generation)
        co_return;
    if (ok) {
        // The audit was made with the old stage in place, so it goes, and the open stage is
        // closed.
        m_state.audit.reset();
        m_state.expandedStage.reset();
    } else {
        // The redo's own failure, never an unrelated message the root banner happened to hold.
        const std::optional<QString> &after = m_app.conn().lastError;
        // With "A" before and "B" after, "B" is the redo's own message. If it is "A" both times,
        // it counts just when the last redo failed with "A" too, as the same failure twice leaves
        // the text unchanged; otherwise a general message is used.
        QString message;
        if (!hadCore)
            message = u"The core is not running — the stage was not re-run."_s;
        else if (after && (after != before || after == m_lastRedoError))
            message = *after;
        else
            message = u"The stage could not be re-run."_s;
        m_state.resumeError = message;
        m_lastRedoError = message;
    }
    m_state.redoingStage.reset();
    changed();
}

void DossierDetailView::setExpandedStage(std::optional<QString> stageKey)
{
    if (m_state.expandedStage == stageKey)
        return;
    m_state.expandedStage = std::move(stageKey);
    changed();
}

// ---- export ------------------------------------------------------------------------------------------------

void DossierDetailView::openExportSheet(QWidget *opener)
{
    if (frozen())
        return;
    m_state.showExportSheet = true;
    // Made on first use and then used again. It is refreshed before it opens, so it does not
    // appear with the content of its last showing.
    if (!m_exportSheet)
        m_exportSheet = new ExportSheet(*this, this);
    m_exportSheet->refresh();
    quorvanta::openSheet(m_exportSheet, opener);
    changed();
}

void DossierDetailView::closeExportSheet()
{
    if (!m_state.showExportSheet)
        return;
    // Cleared before hiding, so a call that comes back here while the sheet hides ends at the
    // check above.
    m_state.showExportSheet = false;
    if (m_exportSheet && m_exportSheet->isVisible())
        m_exportSheet->hide();
    changed();
}

void DossierDetailView::setDeliverViaTelegram(bool deliver)
{
    if (m_state.deliverViaTelegram == deliver)
        return;
    m_state.deliverViaTelegram = deliver;
    changed();
}

void DossierDetailView::buildPDF()
{
    if (m_state.exportBusy || !m_app.client())
        return;
    auto task = exportTask();
}

QCoro::Task<> DossierDetailView::exportTask()
{
    QPointer<DossierDetailView> self(this);
    const quint64 generation = m_generation;
    // Read once before the wait: the choice may be switched while the report is built, and
    // exportDeliverSent must record what was really asked for.
    const bool deliver = m_state.deliverViaTelegram;
    m_state.exportBusy = true;
    m_state.exportError.reset();
    changed();
    const bool hadCore = m_app.client().has_value();
    auto call = m_app.buildReport(m_subject, deliver);
    std::optional<ResearchReportResponse> reply = co_await std::move(call);
    if (!self || generation != m_generation)
        co_return;
    m_state.exportBusy = false;
    m_state.exportResult = std::move(reply);
    if (m_state.exportResult) {
        m_state.exportDeliverSent = deliver;
    } else {
        m_state.exportError = hadCore && m_app.conn().lastError ? *m_app.conn().lastError
                                                                : u"The core is not running — nothing was built."_s;
    }
    changed();
}

// ---- sheets ------------------------------------------------------------------------------------------------

void DossierDetailView::openSheet(const QString &which, QWidget *opener)
{
    const DossierSheetFactories &sheets = m_options.sheets;
    // Any name other than the first three selects the macro sheet. A factory that is not set, or
    // that returns null, leaves the click without effect.
    const auto &factory = which == u"brief"_s    ? sheets.brief
                          : which == u"inputs"_s ? sheets.inputs
                          : which == u"statements"_s ? sheets.statements
                                                     : sheets.macro;
    if (!factory)
        return;
    QDialog *sheet = factory(m_app, m_subject, this);
    if (!sheet)
        return;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // finished() comes for an accepted and for a cancelled sheet alike, so the dossier is read
    // again in both cases.
    connect(sheet, &QDialog::finished, this, [this, which] { auto reload = sheetReload(which); });
    quorvanta::openSheet(sheet, opener);
}

// Touches just its own copies and the application state after the waits, never the page, so it
// needs neither the guard nor the generation check and may finish after the page is gone.
QCoro::Task<> DossierDetailView::sheetReload(QString which)
{
    AppState &app = m_app;
    const QString subject = m_subject;
    auto reload = app.loadResearch(subject);
    co_await std::move(reload);
    if (which == u"inputs"_s) {
        auto inputs = app.loadPendingInputs(std::nullopt);
        co_await std::move(inputs);
    }
}

// ---- refresh -----------------------------------------------------------------------------------------------

void DossierDetailView::onStateChanged(int fieldValue)
{
    const auto field = AppState::Field(fieldValue);
    if (field == AppState::Field::researchRunSubject)
        restartRunWatch();
    if (field == AppState::Field::client && m_app.client())
        coreCameUp();
    if (field == AppState::Field::researchDetail) {
        // Counted before any branch, whoever the reply is for, because reloadOwnDetail() compares
        // this number across its wait.
        ++m_detailChanges;
        if (m_state.restarting && !m_app.research().researchDetail) {
            // The core took the restart: the old revision goes and the page waits for the new one.
            m_ownDetail.reset();
            m_state.loading = true;
            m_state.loadError.reset();
        } else if (!m_state.loading) {
            // Covers reloads outside a page load: the run watch, a closed sheet, a core that came
            // back. During an ordinary load no branch applies, and reloadOwnDetail() takes the
            // copy when its wait ends.
            rememberOwnDetail();
        } else if (m_state.restarting) {
            // The first matching reply after a restart ends the loading state here, before
            // restartTask() itself resumes.
            rememberOwnDetail();
            if (m_ownDetail)
                m_state.loading = false;
        }
    }
    if (field == AppState::Field::lastError && m_state.restarting && m_app.conn().lastError)
        m_restartReloadError = m_app.conn().lastError; // the state clears the banner once the restart is through
    // The kNoCore error is left standing, because coreCameUp() needs it to choose the full load
    // over a mere reread.
    if (field == AppState::Field::researchDetail && m_state.loadError && !m_state.loading && detail()
        && m_state.loadError != kNoCore)
        m_state.loadError.reset(); // a later reload brought this dossier after all
    scheduleRefresh();
}

// A reply for another subject leaves the held copy as it is, so the page keeps showing its own
// dossier.
void DossierDetailView::rememberOwnDetail()
{
    const std::optional<ResearchListResponse> &detail = m_app.research().researchDetail;
    if (detail && belongsTo(*detail, m_subject))
        m_ownDetail = detail;
}

void DossierDetailView::changed()
{
    // Listeners hear of the change at once, while the page's own sections wait for the queued
    // refresh.
    Q_EMIT pageStateChanged();
    scheduleRefresh();
}

void DossierDetailView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    // Several changes in one turn of the event loop lead to one redraw. The flag is cleared before
    // the redraw, so a change made during it queues another; if the page is deleted first, Qt
    // drops the call.
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refreshSections();
    });
}

void DossierDetailView::refreshSections()
{
    const QString warning = m_state.openWarning.value_or(QString());
    m_openWarningText->setText(warning);
    m_openWarning->setVisible(!warning.isEmpty());

    const ResearchListResponse *d = detail();
    // Exactly one of three shows: the error if a load failed, the spinner if there is no detail
    // and no failure, and the content otherwise. The error wins even when a copy is still held.
    const bool failed = m_state.loadError.has_value() && !m_state.loading;
    m_loadErrorText->setText(m_state.loadError.value_or(QString()));
    m_loadErrorView->setVisible(failed);
    m_loadingSign->setVisible(!d && !failed);
    m_content->setVisible(d && !failed);
    // The action bar and the export sheet are refreshed before the early return, so they follow
    // the page while it loads or has failed; the sections further down need a detail.
    m_actionBar->refresh();
    if (m_exportSheet)
        m_exportSheet->refresh();
    if (!d || failed)
        return;

    m_runConsole->refresh();
    // The card's own refresh() tells whether the frame around it is shown.
    m_positionFrame->setVisible(m_position->refresh());
    m_banners->refresh();
    m_dossierGroup->setVisible(d->dossier.has_value());
    if (d->dossier) {
        m_dataRequests->refresh();
        const bool verdict = d->verdict && d->verdict->computed;
        m_verdictFrame->setVisible(verdict);
        if (verdict)
            m_verdict->showVerdict(*d->verdict->computed);
        m_valuation->refresh();
        // Asked for anew on each redraw, so a newer audit filed in the meantime replaces the
        // page's own without further steps.
        const std::optional<ResearchAuditResponse> audit = shownAudit();
        m_auditFrame->setVisible(audit.has_value());
        if (audit)
            m_audit->showAudit(*audit);
    }
    m_stages->refresh();
}

} // namespace quorvanta

#include "moc_DossierDetailView.cpp"
