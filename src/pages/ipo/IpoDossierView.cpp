/*
 * Builds one offering's dossier page once and from then on only adjusts it to what AppState holds.
 * Showing the page starts load(), which clears the held detail, asks for a read and, once that
 * ends, arms a one-shot timer for the next read. Results do not come back through load(): AppState
 * emits changed, onStateChanged() picks the update methods for that field, and these read AppState
 * again. Each update method compares with what it last put on screen, so repeated signals cost
 * little and leave focus and reading place alone. The m_showing counter ties a read to the showing
 * that asked for it, so a read that outlives its showing does not start the timer again.
 */
#include "pages/ipo/IpoDossierView.h"

#include "state/AppState.h"

#include "app/kit/ActionButton.h"
#include "app/kit/Appearance.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/PageColumn.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SheetDialog.h"
#include "pages/ipo/IpoDossierSections.h"
#include "pages/ipo/IpoRules.h"
#include "pages/ipo/IpoWidgets.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

using namespace ipo;

namespace {

// A run control in the kit's look: its padding and symbol grow with the zoom, as its text does.
QPushButton *smallButton(const QString &name, const QString &text, const QString &symbol, ActionButton::Look look,
                         QWidget *parent)
{
    auto *button = new ActionButton(text, symbol, look, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// Makes the loading, unavailable and loaded blocks side by side in one column; updateContent()
// later shows one of them. No read is asked for here: that waits for showEvent(), so a page that
// is built but not yet shown costs no request.
IpoDossierView::IpoDossierView(AppState &app, QString offeringID, QWidget *parent,
                               std::chrono::milliseconds reloadPeriod)
    : QScrollArea(parent), m_app(app), m_offeringID(std::move(offeringID)), m_reloadPeriod(reloadPeriod)
{
    setObjectName(QStringLiteral("ipo.dossier"));

    auto *content = new QWidget;
    auto *page = column(16);
    page->setContentsMargins(0, UiScale::scaled(24), 0, UiScale::scaled(24));
    content->setLayout(page);

    // Loading.
    m_loading = new QWidget(content);
    m_loading->setObjectName(QStringLiteral("loadingState"));
    m_loading->setMinimumHeight(360);
    auto *loadingColumn = column(12);
    m_loading->setLayout(loadingColumn);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(spinner(m_loading, QStringLiteral("Loading IPO workspace"), Spinner::Size::regular), 0,
                             Qt::AlignHCenter);
    loadingColumn->addWidget(label(QStringLiteral("Loading IPO workspace…"), Face::displayMedium, 11,
                                   ThemeColor::inkSecondary, m_loading),
                             0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    page->addWidget(m_loading);

    // Unavailable.
    m_unavailable = new QWidget(content);
    m_unavailable->setObjectName(QStringLiteral("unavailableState"));
    auto *unavailableColumn = column(12);
    const int pad = UiScale::scaled(24);
    unavailableColumn->setContentsMargins(pad, pad, pad, pad);
    m_unavailable->setLayout(unavailableColumn);
    // An empty place above the notice; updateUnavailable() puts the error in it or clears it.
    m_unavailableError = contentHost(QStringLiteral("unavailableError"), m_unavailable);
    unavailableColumn->addWidget(m_unavailableError);
    auto *empty = new EmptySurface(QStringLiteral("IPO unavailable"),
                                   QStringLiteral("The offering could not be found in the local IPO registry. Return "
                                                  "to IPO search or retry the read."),
                                   QStringLiteral("exclamationmark.magnifyingglass"), m_unavailable);
    empty->setMinimumHeight(300);
    unavailableColumn->addWidget(empty);
    auto *retry = new QPushButton(QStringLiteral("Retry"), m_unavailable);
    retry->setObjectName(QStringLiteral("retry"));
    unavailableColumn->addWidget(retry, 0, Qt::AlignHCenter);
    page->addWidget(m_unavailable);

    // Loaded: header, banners, sections.
    m_loaded = new QWidget(content);
    m_loaded->setObjectName(QStringLiteral("loadedState"));
    auto *loadedColumn = column(16);
    m_loaded->setLayout(loadedColumn);

    auto *header = new QWidget(m_loaded);
    header->setObjectName(QStringLiteral("header"));
    auto *headerColumn = column(12);
    header->setLayout(headerColumn);
    auto *titleBlock = column(4);
    m_title = headingLabel(QString(), Face::displayBold, 20, ThemeColor::ink, header, true);
    m_title->setObjectName(QStringLiteral("title"));
    m_facts = wrappedLabel(QString(), Face::displayMedium, 11, ThemeColor::inkSecondary, header);
    m_facts->setObjectName(QStringLiteral("factsLine"));
    m_cin = label(QString(), Face::monoMedium, 10, ThemeColor::inkMuted, header);
    m_cin->setObjectName(QStringLiteral("cin"));
    titleBlock->addWidget(m_title);
    titleBlock->addWidget(m_facts);
    titleBlock->addWidget(m_cin);
    auto *controlsBox = new QWidget(header);
    controlsBox->setObjectName(QStringLiteral("runControls"));
    auto *controls = new FlowLayout(controlsBox, UiScale::scaled(8));
    // Made without text or symbol because updateHeader() sets them, depending on whether a
    // mutation is under way; the text of Run is set there too.
    m_refresh = smallButton(QStringLiteral("refresh"), QString(), QString(), ActionButton::Look::bordered, controlsBox);
    m_refresh->setToolTip(QStringLiteral("Recompute lifecycle and reload stored snapshots; Run Analysis gathers new "
                                         "source evidence"));
    m_restart = smallButton(QStringLiteral("restart"), QStringLiteral("Restart"), QStringLiteral("arrow.counterclockwise"),
                            ActionButton::Look::bordered, controlsBox);
    m_stop = smallButton(QStringLiteral("stop"), QStringLiteral("Stop"), QString(), ActionButton::Look::bordered, controlsBox);
    m_stop->setToolTip(QStringLiteral("Finish the current stage, then stop"));
    m_run = smallButton(QStringLiteral("run"), QString(), QStringLiteral("play.fill"), ActionButton::Look::prominent,
                        controlsBox);
    for (QPushButton *b : {m_refresh, m_restart, m_stop, m_run})
        controls->addWidget(b);
    // The controls beside the title block where both fit, else under it; they wrap where one row of them is
    // wider than the page.
    headerColumn->addWidget(leadAndTrail(titleBlock, controlsBox, header));

    m_blockedRow = new QWidget(header);
    m_blockedRow->setObjectName(QStringLiteral("blockedRow"));
    auto *blockedLayout = row(8);
    m_blockedRow->setLayout(blockedLayout);
    blockedLayout->addWidget(symbol(QStringLiteral("pause.circle.fill"), 13, ThemeColor::caution, m_blockedRow));
    m_blockedText = wrappedLabel(QString(), Face::displayMedium, 11, ThemeColor::caution, m_blockedRow);
    blockedLayout->addWidget(m_blockedText, 1);
    headerColumn->addWidget(m_blockedRow);

    m_statusRow = new QWidget(header);
    m_statusRow->setObjectName(QStringLiteral("runStatusRow"));
    auto *statusLayout = row(8);
    m_statusRow->setLayout(statusLayout);
    statusLayout->addWidget(spinner(m_statusRow, QStringLiteral("Analysis running")));
    m_statusText = wrappedLabel(QString(), Face::displayMedium, 11, ThemeColor::inkSecondary, m_statusRow);
    m_statusText->setObjectName(QStringLiteral("runStatus"));
    statusLayout->addWidget(m_statusText, 1);
    headerColumn->addWidget(m_statusRow);

    headerColumn->addWidget(wrappedLabel(QStringLiteral("Research-only analysis. It does not provide a Subscribe/Skip "
                                                        "instruction or place an order."),
                                         Face::displayMedium, 10, ThemeColor::inkMuted, header));
    loadedColumn->addWidget(header);

    // These three hosts hold fixed places in the column, so what is in one can be replaced without
    // moving the order of the others. updateBanners() fills the first, rebuildSections() the other
    // two.
    m_errorHost = contentHost(QStringLiteral("errorBanner"), m_loaded);
    loadedColumn->addWidget(m_errorHost);
    m_warningsHost = contentHost(QStringLiteral("warnings"), m_loaded);
    loadedColumn->addWidget(m_warningsHost);
    m_sectionsHost = contentHost(QStringLiteral("sections"), m_loaded);
    loadedColumn->addWidget(m_sectionsHost);
    page->addWidget(m_loaded);
    // Takes up the spare height, so that a short page stays at the top of the view instead of
    // spreading out.
    page->addStretch(1);

    setPageContent(this, content);

    m_reloadTimer = new QTimer(this);
    // Single shot, so reads cannot pile up behind a slow one: load() arms the timer again after
    // its read ends. With a period of 10 s and a read of 3 s, reads begin about 13 s apart.
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(m_reloadPeriod);
    connect(m_reloadTimer, &QTimer::timeout, this, [this] { detach(load(m_showing, false)); });
    // Retry asks AppState directly and not through load(), so it neither clears the held detail
    // nor touches the reload timer.
    connect(retry, &QPushButton::clicked, this, [this] { detach(m_app.loadIPOState(m_offeringID, true)); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { detach(m_app.refreshIPOSources(m_offeringID)); });
    connect(m_restart, &QPushButton::clicked, this, [this] { askRestart(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { stop(); });
    connect(m_run, &QPushButton::clicked, this, [this] { run(); });
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) { onStateChanged(field); });

    m_loading->hide();
    m_unavailable->hide();
    m_loaded->hide();
    // m_shown is still empty, so whichever block is chosen counts as a change and this first call
    // sets the visibility of all three.
    updateContent();
}

void IpoDossierView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // A spontaneous show comes from the window system, such as a window being restored, and does
    // not begin a new showing. The counter goes up before the read so that older reads no longer
    // match: a read of showing 1 that ends after a hide (2) and a new show (3) leaves the timer to
    // the read of showing 3.
    if (!event->spontaneous())
        detach(load(++m_showing, true));
}

void IpoDossierView::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    // Only a hide made by the application ends the showing; one from the window system leaves the
    // reloads running.
    if (!event->spontaneous()) {
        ++m_showing; // a read in flight finishes, and no further one is asked for
        m_reloadTimer->stop();
    }
}

// A coroutine that may resume after the view is gone. What it needs across the wait is held in
// locals and by-value parameters, and members are touched after the wait only once self is known
// to be alive and the showing is still the same. Two reads within one showing still leave a single
// reload pending, since starting a running timer restarts it.
QCoro::Task<> IpoDossierView::load(quint64 showing, bool first)
{
    QPointer<IpoDossierView> self(this);
    AppState *app = &m_app;
    const QString offering = m_offeringID;
    // Whatever was held before, this offering's included, goes first: no other page's state ever shows here.
    if (first)
        app->clearIpoDetail();
    auto read = app->loadIPOState(offering, first);
    co_await std::move(read);
    // The next quiet reload is due one period after this one ended, while this showing lasts.
    if (self && self->m_showing == showing)
        self->m_reloadTimer->start();
}

// Null when there is no state for this page to show, which callers have to expect. They ask again
// in each update instead of keeping the pointer, as the state behind it can be replaced between
// two signals.
const IPOStateResponse *IpoDossierView::held() const
{
    return heldOffering(m_app.ipo().ipoDetail, m_offeringID);
}

// AppState holds one run offering at a time. A run of another offering gives false here and
// reaches the header through runBlockedText() instead.
bool IpoDossierView::runningHere() const
{
    return m_app.ipo().ipoRunOfferingID == m_offeringID;
}

void IpoDossierView::onStateChanged(AppState::Field field)
{
    using F = AppState::Field;
    // Each field leads to the narrowest update that covers it, so the progress of a run touches
    // the header without comparing the sections. ipoError is shown in two places, the banner of
    // the loaded block and the unavailable block, hence the two calls.
    switch (field) {
    case F::ipoDetail:
    case F::ipoDetailBusy:
        updateContent();
        break;
    case F::ipoError:
    case F::ipoRunError:
        updateBanners();
        updateUnavailable();
        break;
    case F::ipoMutationBusy:
    case F::ipoRunOfferingID:
    case F::ipoRunTurns:
    case F::ipoRunWaiting:
    case F::researchRunSubject:
        updateHeader();
        break;
    case F::client:
        // A core that comes up (or back after a restart) while the dossier shows is read at once, in place, not a
        // reload period later: a core that came back may hold it otherwise than the one that went.
        if (m_app.client() && isVisible()) {
            // The pending reload is dropped because this read replaces it; load() arms the timer
            // again when it ends. A hidden page needs nothing here, as its next show reads anyway.
            m_reloadTimer->stop();
            detach(load(m_showing, false));
        }
        break;
    default:
        break;
    }
}

void IpoDossierView::updateContent()
{
    const IPOStateResponse *state = held();
    // A held state wins over the busy flag, so a quiet reload leaves the dossier on screen.
    // Without a state, busy gives the loading block and not busy gives the unavailable one.
    const Shown shown = state ? Shown::loaded : m_app.ipo().ipoDetailBusy ? Shown::loading : Shown::unavailable;
    if (shown != m_shown) {
        m_shown = shown;
        m_loading->setVisible(shown == Shown::loading);
        m_unavailable->setVisible(shown == Shown::unavailable);
        m_loaded->setVisible(shown == Shown::loaded);
    }
    // With no state the sections already built stay behind the hidden block together with
    // m_builtFrom, so the same dossier coming back is shown again without being rebuilt.
    if (state)
        rebuildSections(*state);
    updateHeader();
    updateBanners();
    updateUnavailable();
}

void IpoDossierView::rebuildSections(const IPOStateResponse &received)
{
    // Both the comparison and the sections use this copy, not the received state: what
    // withoutStamps() takes out can neither cause a rebuild nor appear in a section.
    IPOStateResponse state = withoutStamps(received);
    if (m_builtFrom == state)
        return; // a reload that brought nothing new changes nothing on screen
    m_builtFrom = state;
    if (!m_sections) {
        m_sections = new QWidget(m_sectionsHost);
        m_sections->setLayout(column(16));
        KeptPlace::Remaking(m_sectionsHost).fill(m_sections);
    }
    // The sections are made anew from the state, and each takes the place of the one on screen only where it shows
    // something else: a changed stage grid leaves the focus, and whatever else the user is at, in the sections below.
    // They are made off the page, so none of them is a control the focus could be handed to before its turn.
    QWidget made;
    auto *layout = static_cast<QBoxLayout *>(m_sections->layout());
    // Gathers the sections for the new state in page order, kept ones and new ones alike. The
    // temporary parent deletes the children it still has when this method returns, so a section
    // listed here must have left it by then.
    QList<ShownSection> now;
    for (QWidget *fresh : dossierSections(state, m_app.urlOpener(), &made)) {
        QString shown = KeptPlace::shownText(fresh);
        // Old and new sections are paired by object name, so names have to stay the same from one
        // build to the next and differ between sections; two new sections with one name would both
        // be paired with the same old one.
        const auto old = std::find_if(m_shownSections.begin(), m_shownSections.end(), [fresh](const ShownSection &s) {
            return s.widget->objectName() == fresh->objectName();
        });
        // The same text as before: the new copy is thrown away and the widget on screen stays,
        // with its focus and selection.
        if (old != m_shownSections.end() && old->shown == shown) {
            delete fresh;
            now << *old;
            continue;
        }
        if (old != m_shownSections.end()) {
            KeptPlace::Remaking(old->widget->parentWidget()).put(old->widget, fresh);
        } else {
            fresh->setParent(m_sections);
            // A section that was not there goes right after the last one already settled, or to
            // the top if there is none. If a timeline appears between the terms and the
            // financials, the grid is at 0 and the terms at 1, so it is inserted at 2 and the
            // financials move down.
            layout->insertWidget(now.isEmpty() ? 0 : layout->indexOf(now.last().widget) + 1, fresh);
            fresh->show();
        }
        now << ShownSection{fresh, std::move(shown)};
    }
    for (const ShownSection &gone : std::as_const(m_shownSections)) {
        if (std::none_of(now.begin(), now.end(), [&gone](const ShownSection &s) { return s.widget == gone.widget; }))
            KeptPlace::Remaking(gone.widget->parentWidget()).put(gone.widget, nullptr);
    }
    m_shownSections = std::move(now);

    // m_shownWarnings starts without a value, which differs even from an empty list, so the first
    // build sets up the host also when there are no warnings.
    if (m_shownWarnings != state.warnings) {
        m_shownWarnings = state.warnings;
        QWidget *warnings = nullptr;
        if (!state.warnings.isEmpty()) {
            warnings = new QWidget(m_warningsHost);
            auto *warningColumn = column(16);
            warnings->setLayout(warningColumn);
            for (const QString &warning : state.warnings) {
                IpoCard *b = banner(QStringLiteral("exclamationmark.circle"), warning, ThemeColor::caution, warnings);
                b->setObjectName(QStringLiteral("warningBanner"));
                warningColumn->addWidget(b);
            }
        }
        KeptPlace::Remaking(m_warningsHost).fill(warnings);
    }
}

void IpoDossierView::updateHeader()
{
    const auto &ipo = m_app.ipo();
    const IPOStateResponse *state = held();
    const std::optional<IPOOffering> offering = state ? state->offering : std::nullopt;
    // An offering can be held without a dossier. Restart is then hidden, as there is no revision
    // to restart, and the run button reads Start Analysis.
    const bool hasDossier = state && state->dossier;
    m_title->setText(offering ? offering->name : QStringLiteral("IPO research"));
    m_facts->setText(dossierFactsLine(offering));
    m_cin->setVisible(offering && offering->cin);
    m_cin->setText(offering && offering->cin ? QStringLiteral("CIN ") + *offering->cin : QString());

    const bool here = runningHere();
    const bool busy = ipo.ipoMutationBusy;
    setButtonBusy(m_refresh, busy, QStringLiteral("Refresh state"), QStringLiteral("arrow.clockwise"), ThemeColor::ink);
    m_run->setText(hasDossier ? QStringLiteral("Run Analysis") : QStringLiteral("Start Analysis"));
    // Holds the reason why a run cannot start now, or nothing if it can. The one value switches
    // Run on or off, is its tooltip and fills the blocked row, so the three cannot disagree.
    const std::optional<QString> blocked =
        runBlockedText(busy, m_app.research().researchRunSubject, ipo.ipoRunOfferingID, m_offeringID);
    QuietSet::toolTip(m_run, blocked.value_or(QStringLiteral("Gather source evidence and file the next stage")));
    // While this offering runs, Stop stands in for Run, and Refresh and Restart are off; they are
    // also off during a mutation. Stop has no condition of its own because it is hidden whenever
    // it has nothing to stop.
    setControls({{m_refresh, true, !here && !busy},
                 {m_restart, hasDossier, !here && !busy},
                 {m_stop, here, true},
                 {m_run, !here, !blocked}});

    // During a run of this offering the reason is kept off the page: Run is hidden then, and the
    // status row below tells how the run stands.
    m_blockedRow->setVisible(!here && blocked);
    m_blockedText->setText(blocked.value_or(QString()));
    m_statusRow->setVisible(here);
    if (here) {
        const std::optional<QString> cursor = hasDossier ? state->dossier->stageCursor : std::nullopt;
        m_statusText->setText(runStatusText(ipo.ipoRunWaiting, cursor, ipo.ipoRunTurns));
    }
}

void IpoDossierView::setControls(std::initializer_list<ControlState> states)
{
    // What shows or comes on first, so that a control going off with the focus has its partner to hand it to: Run
    // Analysis and Stop take each other's place. Any other keeps the focus in the header until it is back.
    for (const ControlState &c : states) {
        // Two passes are needed because Stop comes before Run in the list. In a single pass at the
        // end of a run, Stop would be hidden while Run was still hidden too, and the focus would
        // have nowhere to go.
        if (c.shown)
            FocusPlace::setVisible(c.button, true);
        if (c.enabled)
            FocusPlace::setEnabled(c.button, true);
    }
    for (const ControlState &c : states) {
        QPushButton *partner = c.button == m_run ? m_stop : c.button == m_stop ? m_run : nullptr;
        if (!c.shown)
            FocusPlace::setVisible(c.button, false, partner);
        if (!c.enabled)
            FocusPlace::setEnabled(c.button, false, partner);
    }
}

void IpoDossierView::updateBanners()
{
    const auto &ipo = m_app.ipo();
    // The run's error first, even an empty one; the state's only when the run has none.
    std::optional<QString> error = ipo.ipoRunError ? ipo.ipoRunError : ipo.ipoError;
    // An empty text counts as no error. As the run's error has been chosen by then, an empty one
    // also keeps the state's error off the banner.
    if (error && error->isEmpty())
        error.reset();
    // The text alone is not enough: at the first call both errors are absent, yet the host may not
    // have been hidden. Visibility is asked relative to m_loaded, because isVisible() would be
    // false whenever the loaded block itself is hidden.
    if (error == m_shownError && m_errorHost->isVisibleTo(m_loaded) == error.has_value())
        return;
    m_shownError = error;
    KeptPlace::Remaking(m_errorHost)
        .fill(error ? banner(QStringLiteral("exclamationmark.triangle.fill"), *error, ThemeColor::down, m_errorHost)
                    : nullptr);
}

void IpoDossierView::updateUnavailable()
{
    const std::optional<QString> &error = m_app.ipo().ipoError;
    // The outer optional tells whether the host has been set up at all, the inner one is the error
    // shown. Thus the first call goes through even without an error, and later calls with the same
    // error do nothing.
    if (m_shownUnavailableError && *m_shownUnavailableError == error)
        return;
    m_shownUnavailableError = error;
    KeptPlace::Remaking(m_unavailableError)
        .fill(error ? banner(QStringLiteral("exclamationmark.triangle.fill"), *error, ThemeColor::down,
                             m_unavailableError)
                    : nullptr);
}

void IpoDossierView::stop()
{
    // The call names no offering and stops whichever run AppState has. That is this page's run,
    // since Stop is shown only while runningHere() holds.
    m_app.stopIPORun();
}

void IpoDossierView::run()
{
    const IPOStateResponse *state = held();
    // The offering ID serves as the name when no offering is held, so the run has a subject in
    // that case too.
    const QString name = state && state->offering ? state->offering->name : m_offeringID;
    detach(m_app.runIPOAnalysis(m_offeringID, name, kTurnLimit));
}

void IpoDossierView::askRestart()
{
    // One confirmation at a time. m_confirm is a QPointer and the box deletes itself on closing,
    // so it turns null by itself and the question can be asked again.
    if (m_confirm)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Restart IPO analysis?"),
                                QStringLiteral("Starts a new dossier revision at stage 1. The prior revision remains "
                                               "stored."),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("restartConfirmation"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(QMessageBox::Cancel);
    QPushButton *restart = box->addButton(QStringLiteral("Restart"), QMessageBox::DestructiveRole);
    restart->setObjectName(QStringLiteral("confirmRestart"));
    // Enter answers Cancel, so a restart takes a deliberate choice of the other button.
    box->setDefaultButton(QMessageBox::Cancel);
    // The box is not waited for; the answer arrives here later. Only the Restart button acts, and
    // Cancel just closes the box.
    connect(box, &QMessageBox::buttonClicked, this, [this, restart](QAbstractButton *clicked) {
        if (clicked == restart)
            detach(m_app.restartIPODossier(m_offeringID));
    });
    m_confirm = box;
    openSheet(box, m_restart);
}

} // namespace quorvanta

#include "moc_IpoDossierView.cpp"
