/*
 * Builds a research page with two cards: a calibration report on stored verdicts, and a checklist
 * answered for a subject the user types. The two requests run as coroutines that set a busy flag,
 * redraw, wait for the core's reply, store a result or an error, and redraw again. Drawing is kept
 * apart from fetching: the rebuild methods empty a card's body and make it anew from the stored
 * members, so state has to be updated before they are called. The report is fetched when the page
 * is shown, when a client arrives while it is visible, or on the button; the checklist is fetched
 * only on request.
 */
#include "pages/research/SystemAuditView.h"

#include "app/kit/ActionButton.h"
#include "app/kit/CardFrame.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/FigureTable.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/PageColumn.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/PageShell.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/research/AuditRules.h"
#include "pages/research/ResearchWidgets.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace quorvanta {

namespace {

// Returns the card and hands its inner layout back through column, which the caller passes in as a
// null pointer and then fills.
QWidget *auditCard(QWidget *parent, QVBoxLayout *&column)
{
    return research::card(parent, 8, 16, 12, &column);
}

// Stacks a small upper-case title over its value. The letter spacing is set on a copy of the
// label's font, so the copy has to be given back with setFont to take effect.
QWidget *statCell(const QString &title, const QString &value, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *l = new QVBoxLayout(cell);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    QLabel *t = research::label(title.toUpper(), Theme::ui(9, QFont::Medium), ThemeColor::inkMuted, cell);
    QFont f = t->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    t->setFont(f);
    l->addWidget(t);
    QLabel *v = research::label(value, Theme::body(13), ThemeColor::ink, cell);
    // The object name uses the title as passed, not the upper-cased text on screen: "Kill rate"
    // shows as KILL RATE but is found as "audit.stat.Kill rate". Rewording a title therefore
    // renames the widget too.
    v->setObjectName(QStringLiteral("audit.stat.") + title);
    l->addWidget(v);
    return cell;
}

} // namespace

SystemAuditView::SystemAuditView(AppState &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("research.system"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *shell = new PageShell(QStringLiteral("System audit"), std::nullopt,
                                QStringLiteral("Did the scores hold up, and is the doctrine answered. Reads only — nothing "
                                               "here writes or advises."),
                                int(std::lround(1440 * UiScale::uiScale())), this);
    research::markPageTitle(shell, QStringLiteral("System audit"));
    outer->addWidget(shell);
    // Made without a parent here; it is wrapped in the PageColumn and given to the shell once both
    // cards are in place.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, UiScale::scaled(24), 0, UiScale::scaled(24));
    column->setSpacing(UiScale::scaled(24));

    QVBoxLayout *calibration = nullptr;
    QWidget *calibrationCard = auditCard(content, calibration);
    calibrationCard->setObjectName(QStringLiteral("audit.calibration"));
    auto *calHeader = new QHBoxLayout;
    QLabel *calibrationTitle = research::label(QStringLiteral("Calibration"), Theme::display(15, QFont::DemiBold),
                                               ThemeColor::ink, calibrationCard);
    HeadingRole::mark(calibrationTitle);
    calHeader->addWidget(calibrationTitle);
    calHeader->addStretch(1);
    m_run = new ActionButton(QStringLiteral("Run audit"), QString(), ActionButton::Look::bordered, calibrationCard);
    m_run->setObjectName(QStringLiteral("audit.run"));
    calHeader->addWidget(m_run);
    calibration->addLayout(calHeader);
    // The part that changes sits in a widget of its own under the header. rebuildCalibration
    // empties only this layout and reaches the widget through parentWidget(), so the title and the
    // run button outlive every redraw.
    auto *calBody = new QWidget(calibrationCard);
    m_calibrationBody = new QVBoxLayout(calBody);
    m_calibrationBody->setContentsMargins(0, 0, 0, 0);
    m_calibrationBody->setSpacing(UiScale::scaled(12));
    calibration->addWidget(calBody);
    column->addWidget(calibrationCard);

    QVBoxLayout *checklist = nullptr;
    QWidget *checklistCard = auditCard(content, checklist);
    checklistCard->setObjectName(QStringLiteral("audit.checklist"));
    // The title, the subject field and Answer side by side where the card is wide enough; in a narrow card (the
    // smallest window at a large zoom) they wrap onto rows of their own.
    auto *checkHeaderRow = new QWidget(checklistCard);
    checkHeaderRow->setObjectName(QStringLiteral("audit.checklistHeader"));
    auto *checkHeader = new FlowLayout(checkHeaderRow, UiScale::scaled(12));
    checkHeader->setCentredRows(true);
    QLabel *checklistTitle = research::label(QStringLiteral("Appendix B checklist"), Theme::display(15, QFont::DemiBold),
                                             ThemeColor::ink, checkHeaderRow);
    HeadingRole::mark(checklistTitle);
    checkHeader->addWidget(checklistTitle);
    m_subject = research::lineEdit(QStringLiteral("Subject (e.g. TCS)"), QStringLiteral("Checklist subject"), Theme::body(12),
                                   checkHeaderRow);
    m_subject->setObjectName(QStringLiteral("audit.subject"));
    m_subject->setFixedWidth(UiScale::scaled(180));
    m_answer = new ActionButton(QStringLiteral("Answer"), QString(), ActionButton::Look::bordered, checkHeaderRow);
    m_answer->setObjectName(QStringLiteral("audit.answer"));
    checkHeader->addWidget(m_subject);
    checkHeader->addWidget(m_answer);
    checklist->addWidget(checkHeaderRow);
    // Kept apart from the header for the same reason as in the card above: redrawing the answers
    // must not destroy the subject field and the text typed in it.
    auto *checkBody = new QWidget(checklistCard);
    m_checklistBody = new QVBoxLayout(checkBody);
    m_checklistBody->setContentsMargins(0, 0, 0, 0);
    m_checklistBody->setSpacing(0);
    checklist->addWidget(checkBody);
    column->addWidget(checklistCard);
    column->addStretch(1);
    // As tall as the cards need: the research page scrolls it, its header and the page's own header as one.
    shell->setContent(new PageColumn(content));

    // The task object is dropped when the lambda returns. That does not cancel the work: a QCoro
    // task starts at once and its coroutine carries on after the handle is gone, which is why the
    // coroutines guard against the view's own destruction.
    connect(m_run, &QPushButton::clicked, this, [this] { QCoro::Task<> run = runCalibration(); });
    connect(m_answer, &QPushButton::clicked, this, [this] { QCoro::Task<> load = loadChecklist(); });
    // Return in the subject field answers, as the button does.
    connect(m_subject, &QLineEdit::returnPressed, this, [this] {
        if (m_answer->isEnabled())
            m_answer->click();
    });
    connect(m_subject, &QLineEdit::textChanged, this, &SystemAuditView::syncButtons);
    // Two kinds of change matter here. A connection change only redraws, because coreDown() feeds
    // the text shown when there is no report; a client change also affects the buttons and may
    // start a run. Other fields are ignored.
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::connection) {
            // A core that will not come up ends the report's loading; one that starts again brings it back.
            rebuildCalibration();
            return;
        }
        if (field != AppState::Field::client)
            return;
        syncButtons();
        // A core that comes up (or back) while the page is on screen is asked for the report at once; until then
        // the report shown before it ran keeps loading.
        if (m_app.client() && isVisible() && !m_busyCalibration) {
            QCoro::Task<> run = runCalibration();
        } else {
            // Reached when the client has gone, the page is hidden or a run is already in flight.
            // A hidden page needs no request here since showEvent makes one, and a report already
            // held stays on display.
            rebuildCalibration();
        }
    });
    // The first drawing comes last because these calls use both buttons, the subject field and
    // both body layouts, which must exist by now.
    syncButtons();
    rebuildCalibration();
    rebuildChecklist();
}

void SystemAuditView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The report is fetched each time the page appears (the page is kept between visits), not when the window
    // comes back from being minimised.
    if (event->spontaneous())
        return;
    // Without a client this returns at once and leaves the page as it is; the handler for client
    // changes then asks when one arrives.
    QCoro::Task<> run = runCalibration();
}

// Derives both buttons' state from the client, the busy flags and the subject text. Whatever
// changes one of these has to call this afterwards, as the coroutines do on both sides of their
// wait. A subject of spaces alone counts as empty.
void SystemAuditView::syncButtons()
{
    const bool core = m_app.client().has_value();
    FocusPlace::setEnabled(m_run, core && !m_busyCalibration);
    FocusPlace::setEnabled(m_answer, core && !m_busyChecklist && !m_subject->text().trimmed().isEmpty());
}

// Everything up to the co_await runs inside the caller, so the button is disabled and the card
// redrawn before control returns to it. The outcome is stored and drawn when the reply resumes the
// coroutine.
QCoro::Task<> SystemAuditView::runCalibration()
{
    if (!m_app.client())
        co_return;
    // Turns null if the view is destroyed during the wait. No member may be touched after the
    // co_await until this has been checked.
    QPointer<SystemAuditView> self(this);
    m_busyCalibration = true;
    syncButtons();
    rebuildCalibration();
    // A copy held by the coroutine, so that the request does not depend on the app's client
    // staying the same while it waits.
    const BridgeClient client = *m_app.client();
    std::expected<CalibrationResponse, ControlError> reply;
    // Making the request can fail before anything is sent. That error is converted to the type a
    // failed send gives, so both reach the same handling below.
    auto request = client.makeRequest(ControlOperation::researchCalibration);
    if (request) {
        reply = co_await BridgeClient::send<CalibrationResponse>(*request);
    } else {
        reply = std::unexpected(ControlError(request.error()));
    }
    if (!self)
        co_return;
    // Has to be cleared before the redraw: with no report held, a flag still set would draw a
    // spinner under the error.
    m_busyCalibration = false;
    if (reply) {
        // A reply can arrive and still report a failure. In that case, as with a failed send,
        // m_calibration is left alone, so an earlier report remains visible beneath the new error;
        // only a good reply replaces the report and clears the error.
        if (auto failure = AuditRules::calibrationFailure(*reply)) {
            m_calibrationError = failure;
        } else {
            m_calibration = *reply;
            m_calibrationError.reset();
        }
    } else {
        m_calibrationError = reply.error().message();
    }
    syncButtons();
    rebuildCalibration();
}

QCoro::Task<> SystemAuditView::loadChecklist()
{
    if (!m_app.client())
        co_return;
    // Taken once, before the wait, because the field can be edited meanwhile. The reply is
    // checked, labelled and stored under this text and not under what the field holds by then.
    const QString subject = m_subject->text().trimmed();
    if (subject.isEmpty())
        co_return;
    QPointer<SystemAuditView> self(this);
    // A checklist from an earlier request stays on screen during the wait, still headed by its own
    // subject; the spinner appears only when there is none.
    m_busyChecklist = true;
    syncButtons();
    rebuildChecklist();
    const BridgeClient client = *m_app.client();
    auto reply = co_await client.researchChecklist(subject);
    if (!self)
        co_return;
    m_busyChecklist = false;
    // Gathers both ways to fail, no usable reply and a reply that AuditRules rejects for this
    // subject, so that one branch handles them.
    std::optional<QString> failure;
    if (!reply)
        failure = reply.error().message();
    else
        failure = AuditRules::checklistFailure(*reply, subject);
    if (failure) {
        m_checklistError = QStringLiteral("Checklist for ") + subject + QStringLiteral(" failed: ") + *failure;
        // Another subject's checklist does not stay on screen under this failure.
        if (m_checklistFor != subject) {
            // The comparison is case-sensitive. With a checklist for "TCS" on screen, a failed
            // request for "TCS" keeps it under the error, while a failed one for "tcs" clears it.
            m_checklist.reset();
            m_checklistFor.clear();
        }
    } else {
        // The answers and the subject they belong to are set together, and cleared together above,
        // because the heading is drawn from m_checklistFor.
        m_checklist = *reply;
        m_checklistFor = subject;
        m_checklistError.reset();
    }
    syncButtons();
    rebuildChecklist();
}

// Draws the card from the stored state without asking the core for anything, so it can be called
// at any time after construction. It stops early in two cases, no report and too small a sample;
// otherwise it adds the full report from top to bottom.
void SystemAuditView::rebuildCalibration()
{
    KeptPlace::Remaking remaking(m_calibrationBody->parentWidget());
    remaking.empty(m_calibrationBody);
    QWidget *body = m_calibrationBody->parentWidget();
    // A failure is always said, above any report still held from an earlier run. Without a report, a core that
    // does not run and will not come up by itself is the failure: nothing can be asked until the user starts it
    // again (Run audit asks then, and so does the page on its own while it shows).
    std::optional<QString> failure = m_calibrationError;
    if (!failure && !m_calibration && !m_busyCalibration)
        failure = m_app.coreDown();
    if (failure) {
        // The prefix is added only when an older report follows, to make clear that the figures
        // below are not from the failed run. With no report the failure text stands alone.
        QLabel *error = research::label((m_calibration ? QStringLiteral("The latest run failed: ") : QString()) + *failure,
                                        Theme::ui(12, QFont::Medium), ThemeColor::down, body, true);
        error->setObjectName(QStringLiteral("audit.calibrationError"));
        m_calibrationBody->addWidget(error);
    }
    // Without a report there are three outcomes: a spinner while a run is under way, or while
    // there is neither a client nor a failure; nothing beyond the error when idle after a failure;
    // and the empty notice when a client exists, nothing has failed and no run is in flight.
    if (!m_calibration) {
        // Before the core runs nothing has been asked: the report is loading, not missing.
        if (m_busyCalibration || (!failure && !m_app.client())) {
            m_calibrationBody->addWidget(research::spinner(body));
        } else if (!failure) {
            auto *empty = new EmptySurface(QStringLiteral("No audit yet"),
                                           QStringLiteral("Press Run audit to score the stored verdicts against what happened next."),
                                           QStringLiteral("gauge.with.dots.needle.67percent"), body);
            empty->setObjectName(QStringLiteral("audit.empty"));
            empty->setMinimumHeight(120);
            m_calibrationBody->addWidget(empty);
        }
        return;
    }
    // Refers into the stored optional. This is sound because nothing below assigns m_calibration
    // and the function never suspends.
    const CalibrationResponse &c = *m_calibration;
    // An insufficient sample replaces the whole report: the text sets the sample against the
    // minimum, the optional detail follows, and none of the tables or notes below are drawn.
    if (AuditRules::isInsufficient(c)) {
        QLabel *text = research::label(AuditRules::insufficientText(c.sample, c.minSample), Theme::ui(12, QFont::Medium),
                                       ThemeColor::caution, body, true);
        text->setObjectName(QStringLiteral("audit.insufficient"));
        m_calibrationBody->addWidget(text);
        if (c.detail)
            m_calibrationBody->addWidget(research::label(*c.detail, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, body, true));
        return;
    }
    // Band table: the band, then its count, mean, median, worst and best return, in columns at the trailing end
    // (each at least 52 points wide), or under the band where the card is narrow for them.
    FigureTable::Look look;
    look.columnSpacing = UiScale::scaled(8);
    look.innerSpacing = UiScale::scaled(2);
    look.lineMargins = QMargins(0, 6, 0, 6);
    look.leastFigureWidth = UiScale::scaled(52);
    look.figuresAtEnd = true;
    look.figureAlignment = Qt::AlignRight | Qt::AlignVCenter;
    auto *table = new FigureTable(look, body);
    table->setObjectName(QStringLiteral("audit.bands"));
    table->setAccessibleName(QStringLiteral("Returns by conviction band"));
    const auto figure = [](const QString &text, ThemeColor color) -> QWidget * {
        return research::label(text, Theme::mono(11, QFont::Medium), color, nullptr);
    };
    const QList<const char *> titleTexts{"n", "Mean", "Median", "Worst", "Best"};
    // Makes fresh labels on every call, since a widget can sit in only one place: the header needs
    // one set and each band's line needs another.
    const auto titles = [&] {
        QList<QWidget *> out;
        for (const char *title : titleTexts)
            out << figure(QString::fromLatin1(title), ThemeColor::inkMuted);
        return out;
    };
    table->setHeader(research::label(QStringLiteral("Conviction band"), Theme::ui(9, QFont::Medium), ThemeColor::inkMuted, nullptr),
                     titles());
    // An empty strip, added as a rule, that sets the header 2 pixels apart from the first band.
    auto *gap = new QWidget;
    gap->setFixedHeight(2);
    table->addRule(gap);
    for (const AuditRules::BandRow &band : AuditRules::bandRows(c.byBand)) {
        auto *row = new QWidget(table);
        row->setObjectName(QStringLiteral("audit.band"));
        // The rows share one object name, so this property is what tells them apart.
        row->setProperty("band", band.label);
        // The figures must follow the order of titleTexts: the count, then mean and median, then
        // worst and best, five in all. A column added to one has to be added to the other. Mean
        // and median are coloured by sign, while the two extremes stay muted.
        QList<QWidget *> figures{figure(QString::number(band.summary.n), ThemeColor::ink)};
        for (double v : {band.summary.meanReturnPct, band.summary.medianReturnPct})
            figures << figure(AuditRules::signedPct(v), AuditRules::nonNegative(v) ? ThemeColor::up : ThemeColor::down);
        for (double v : {band.summary.worstPct, band.summary.bestPct})
            figures << figure(AuditRules::signedPct(v), ThemeColor::inkMuted);
        table->addLine(row, research::label(band.label, Theme::mono(11, QFont::DemiBold), ThemeColor::ink, nullptr), figures,
                       titles());
        table->addRule(research::divider());
    }
    m_calibrationBody->addWidget(table);
    if (c.byMarginOfSafety) {
        m_calibrationBody->addWidget(research::divider(body));
        auto *mos = new QHBoxLayout;
        mos->setSpacing(UiScale::scaled(24));
        // Both sides are drawn whenever the block is present. A side without a summary shows a
        // dash, so the other keeps its place.
        for (const auto &[heading, summary] : {std::pair{QStringLiteral("Margin of safety MET"), c.byMarginOfSafety->met},
                                               std::pair{QStringLiteral("NOT met"), c.byMarginOfSafety->notMet}}) {
            auto *col = new QVBoxLayout;
            col->setSpacing(4);
            col->addWidget(research::label(heading, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, body));
            // Each line wraps in a narrow card rather than widening the page.
            col->addWidget(summary ? research::label(AuditRules::mosLine(*summary), Theme::ui(12, QFont::Medium), ThemeColor::ink, body, true)
                                   : research::label(QStringLiteral("—"), Theme::ui(12, QFont::Medium), ThemeColor::inkMuted, body));
            mos->addLayout(col, 1);
        }
        // The two columns and this empty stretch each have a factor of 1, so where there is room
        // each column gets about a third of the width.
        mos->addStretch(1);
        m_calibrationBody->addLayout(mos);
    }
    if (c.separationNote) {
        // Only a figure that is present and below zero counts as down. For example -1.5 gives the
        // falling arrow and the down colour, while 0 or a missing figure gives the rising arrow
        // and the up colour.
        const bool down = c.topBandSeparationPct && *c.topBandSeparationPct < 0;
        QLabel *note = research::label((down ? QStringLiteral("↘ ") : QStringLiteral("↗ ")) + *c.separationNote,
                                       Theme::ui(12, QFont::Medium), down ? ThemeColor::down : ThemeColor::up, body, true);
        note->setObjectName(QStringLiteral("audit.separation"));
        m_calibrationBody->addWidget(note);
    }
    // This block and the benchmark note after it depend on nothing drawn above; each is left out
    // when the reply lacks it.
    if (c.screenHealth) {
        m_calibrationBody->addWidget(research::divider(body));
        auto *stats = new QHBoxLayout;
        stats->setSpacing(UiScale::scaled(16));
        stats->addWidget(statCell(QStringLiteral("Screens"), QString::number(c.screenHealth->n), body));
        stats->addWidget(statCell(QStringLiteral("Kills"), QString::number(c.screenHealth->kills), body));
        stats->addWidget(statCell(QStringLiteral("Kill rate"), AuditRules::killRate(c.screenHealth->killRatePct), body));
        stats->addStretch(1);
        m_calibrationBody->addLayout(stats);
        if (c.screenHealth->finding)
            m_calibrationBody->addWidget(research::label(*c.screenHealth->finding, Theme::ui(11, QFont::Medium), ThemeColor::caution, body, true));
    }
    if (c.benchmarkNote)
        m_calibrationBody->addWidget(research::label(*c.benchmarkNote, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, body, true));
}

// Draws from m_checklist, m_checklistFor, m_checklistError and the busy flag. The error goes first
// and may stand above a checklist kept from an earlier answer for the same subject. With no
// checklist, no error and no request the body stays empty.
void SystemAuditView::rebuildChecklist()
{
    KeptPlace::Remaking remaking(m_checklistBody->parentWidget());
    remaking.empty(m_checklistBody);
    QWidget *body = m_checklistBody->parentWidget();
    if (m_checklistError) {
        QLabel *error = research::label(*m_checklistError, Theme::ui(12, QFont::Medium), ThemeColor::down, body, true);
        error->setObjectName(QStringLiteral("audit.checklistError"));
        m_checklistBody->addWidget(error);
    }
    if (!m_checklist) {
        if (m_busyChecklist)
            m_checklistBody->addWidget(research::spinner(body));
        return;
    }
    const ChecklistResponse &c = *m_checklist;
    // Names the subject the answers were fetched for, since the field above may already hold
    // another.
    QLabel *subject = research::label(QStringLiteral("Checklist for ") + m_checklistFor, Theme::ui(11, QFont::Medium),
                                      ThemeColor::inkSecondary, body);
    subject->setObjectName(QStringLiteral("audit.checklistSubject"));
    m_checklistBody->addWidget(subject);
    auto *summary = new QHBoxLayout;
    summary->setSpacing(UiScale::scaled(16));
    // The count is set against the questions that apply, and the full total gets its own cell: 12
    // answered, 40 applicable and 45 in total read as "12/40" and "45".
    summary->addWidget(statCell(QStringLiteral("Answered"),
                                QString::number(c.answered) + QStringLiteral("/") + QString::number(c.applicableTotal), body));
    summary->addWidget(statCell(QStringLiteral("Total questions"), QString::number(c.total), body));
    summary->addStretch(1);
    m_checklistBody->addLayout(summary);
    for (const ChecklistResponse::Item &item : c.items) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("audit.item"));
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(0, 4, 0, 4);
        r->setSpacing(UiScale::scaled(8));
        // Not applicable is tested first and wins over answered, so an item with both flags set
        // shows the muted ⊖ and not the tick.
        const QString icon = item.notApplicable ? QStringLiteral("⊖") : (item.answered ? QStringLiteral("✓") : QStringLiteral("✕"));
        const ThemeColor iconColor = item.notApplicable ? ThemeColor::inkMuted : (item.answered ? ThemeColor::up : ThemeColor::down);
        QLabel *status = research::label(icon, Theme::ui(10, QFont::Medium), iconColor, row);
        // The mark and the number have fixed widths so that the questions line up from row to row.
        // Where scaling leaves the numbers as written, a question starts at 14 + 8 + 26 + 8 = 56.
        status->setFixedWidth(UiScale::scaled(14));
        status->setAlignment(Qt::AlignCenter);
        r->addWidget(status, 0, Qt::AlignTop);
        QLabel *number = research::label(QStringLiteral("#") + QString::number(item.n), Theme::mono(10, QFont::Medium),
                                         ThemeColor::inkMuted, row);
        number->setFixedWidth(UiScale::scaled(26));
        r->addWidget(number, 0, Qt::AlignTop);
        QLabel *question = research::label(item.question, Theme::ui(11, QFont::Medium),
                                           item.answered ? ThemeColor::ink : ThemeColor::inkSecondary, row, true);
        if (item.notApplicable) {
            QFont f = question->font();
            f.setStrikeOut(true);
            question->setFont(f);
        }
        r->addWidget(question, 1);
        // An item gets at most one tag at its end: its phase if it applies, is unanswered and has
        // one, or N/A if it does not apply. An answered item that applies gets none.
        if (!item.answered && !item.notApplicable && item.unansweredPhase)
            r->addWidget(research::label(*item.unansweredPhase, Theme::ui(9, QFont::Bold), ThemeColor::caution, row), 0, Qt::AlignTop);
        if (item.notApplicable)
            r->addWidget(research::label(QStringLiteral("N/A"), Theme::ui(9, QFont::Bold), ThemeColor::inkMuted, row), 0, Qt::AlignTop);
        // The row is a plain container of separate labels, so it is given the number and the
        // question as one accessible name.
        row->setAccessibleName(QStringLiteral("#") + QString::number(item.n) + QStringLiteral(" ") + item.question);
        m_checklistBody->addWidget(row);
        m_checklistBody->addWidget(research::divider(body));
    }
    if (c.note)
        m_checklistBody->addWidget(research::label(*c.note, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, body, true));
}

} // namespace quorvanta

#include "moc_SystemAuditView.cpp"
