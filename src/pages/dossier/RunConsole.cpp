/*
 * Shows where a research run stands and offers the action that fits: stop, start, resume or retry
 * an audit. Each refresh() reads the page's state, derives a phase from it and updates two parts
 * separately, the rail of stages and the status row below, each guarded by its own text key. While
 * a run is working, its row is kept and just its text rewritten; other changes empty the status
 * place and build a new row. Buttons call back into the page and change nothing here themselves,
 * so their effect appears at a later refresh().
 */
#include "pages/dossier/RunConsole.h"

#include "app/kit/Icons.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/QuietSet.h"
#include "app/kit/StageRail.h"
#include "pages/dossier/DossierDetailView.h"
#include "app/kit/Spinner.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"

#include <state/AppState.h>
#include <state/UiScale.h>

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

// The rail starts from neutral inputs because it needs some to be constructed; the refresh() at
// the end replaces them with the page's state. That call must come last, since it uses m_rail and
// needs m_statusPlace to be inside the column.
RunConsole::RunConsole(DossierDetailView &page, QWidget *parent)
    : QWidget(parent), m_page(page), m_statusPlace(new QVBoxLayout)
{
    setObjectName(u"dossier.runConsole"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(16));
    StageRail::Inputs inputs;
    for (const auto &[key, name] : dossierStageLabels())
        inputs.labels.append({key, name});
    inputs.statusFor = StageRail::statusesFrom({});
    inputs.cursor = u"mandate"_s;
    inputs.compact = false;
    m_rail = new StageRail(inputs, this);
    m_rail->setObjectName(u"dossier.stageRail"_s);
    auto *railBox = new QVBoxLayout;
    railBox->setContentsMargins(0, UiScale::scaled(2), 0, UiScale::scaled(2));
    railBox->addWidget(m_rail);
    column->addLayout(railBox);
    m_statusPlace->setContentsMargins(0, 0, 0, 0);
    // Once nested here, m_statusPlace->parentWidget() gives the console. Before this it would give
    // null, and refresh() passes that widget on when it rebuilds the row.
    column->addLayout(m_statusPlace);
    refresh();
}

namespace {

// The pixmap is made for the parent's device pixel ratio, and the label is fixed to the scaled
// size so that the text beside it takes the remaining width.
QLabel *symbolLabel(const QString &symbol, ThemeColor colour, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    const int size = UiScale::scaled(14);
    icon->setPixmap(Icons::pixmap(symbol, size, Theme::color(colour), parent->devicePixelRatioF()));
    icon->setFixedSize(size, size);
    return icon;
}

} // namespace

// Safe to call as often as the page likes: with nothing changed it compares two keys and returns.
// The rail is handled first, so the early returns for the status row below cannot hold back a rail
// update.
void RunConsole::refresh()
{
    const ResearchListResponse *detail = m_page.detail();
    // Without a detail, or with one that has no stages, the list is empty and the phase is worked
    // out from that and the running flag.
    const QList<ResearchStage> stages = detail ? detail->stages.value_or(QList<ResearchStage>()) : QList<ResearchStage>();
    const std::optional<ResearchDossier> dossier = detail ? detail->dossier : std::nullopt;
    const bool running = m_page.running();
    const DossierPhase phase =
        ResearchDossier::phaseSummary(dossier, stages, running, QDateTime::currentDateTimeUtc());
    const auto &state = m_page.pageState();
    const auto &research = m_page.app().research();
    const std::optional<QString> other = m_page.otherRunSubject();
    // True only for a verdict with computed figures; it decides whether a failed run of a closed
    // dossier offers the audit again.
    const bool verdict = detail && detail->verdict && detail->verdict->computed;

    // The rail: every stage's status, the cursor ("synthesis" once closed), the running flag.
    const QHash<QString, QString> statuses = stageStatusByKey(stages);
    const QString cursor = phase.kind == DossierPhase::Kind::Closed ? u"synthesis"_s : phase.stage;
    QStringList railParts{cursor, QString::number(running)};
    // A QHash has no fixed order of iteration, so the same statuses could give different keys. The
    // sorted map makes equal statuses give equal text, and it is also the form handed to the rail.
    QMap<QString, QString> statusMap;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
        statusMap.insert(it.key(), it.value());
    }
    for (auto it = statusMap.cbegin(); it != statusMap.cend(); ++it)
        railParts << it.key() + u'=' + it.value();
    const QString railKey = railParts.join(QChar(0x1f));
    if (railKey != m_railKey) {
        m_railKey = railKey;
        // Starting from the rail's present inputs keeps the labels and the compact setting given
        // in the constructor; just the three changing fields are replaced.
        StageRail::Inputs inputs = m_rail->inputs();
        inputs.statusFor = StageRail::statusesFrom(statusMap);
        inputs.cursor = cursor;
        inputs.running = running;
        m_rail->setInputs(inputs);
    }

    // The row is rebuilt only when what it shows changes.
    QString idle;
    // The key takes the worded label and not the seconds. Idle time grows between refreshes, but
    // the row is made again only when its wording changes.
    if (phase.kind == DossierPhase::Kind::InProgress)
        idle = stoppedRunLabel(phase.idleSeconds, true, phase.stage);
    // Holds what the row shows or depends on, so a new condition used below must be added here
    // too. The "E" before an error keeps an error whose text is "-", or empty, apart from no
    // error.
    const QString key = QStringList{QString::number(int(phase.kind)), phase.stage, idle,
                                    QString::number(research.researchRunTurns),
                                    QString::number(research.researchRunWaiting),
                                    state.resumeError ? u"E"_s + *state.resumeError : u"-"_s,
                                    QString::number(m_page.frozen()), other.value_or(QString()),
                                    QString::number(state.auditing), QString::number(verdict)}
                            .join(QChar(0x1f));
    if (key == m_shownKey)
        return;
    // Stored before the shortcut below, which returns early; otherwise the next refresh() would
    // compare with an outdated key.
    m_shownKey = key;
    // While the run works, its row stays: the status line says the new turn, and Stop, unchanged, is not made again
    // (a screen reader would hear it named anew at every turn).
    if (phase.kind == DossierPhase::Kind::Running && m_runningRow && m_runningText) {
        const QString status = runningStatusText(research.researchRunWaiting, phase.stage, research.researchRunTurns);
        m_runningText->setText(status);
        // The accessible name repeats the visible status, as it did when the row was built, so
        // both have to change together.
        QuietSet::accessibleName(m_runningRow, status);
        return;
    }
    // A QPointer clears itself only when its widget is destroyed. Clearing both here makes sure
    // that a later run builds a new row instead of writing into the one being removed, whenever
    // that deletion happens.
    m_runningRow = nullptr;
    m_runningText = nullptr;
    // The status is made again when what it offers changes: a focus on its button stays there.
    KeptPlace::Remaking remaking(m_statusPlace->parentWidget());
    remaking.empty(m_statusPlace);

    // The new row is added to the place just emptied. A closed dossier without an error adds
    // nothing, which leaves only the rail.
    switch (phase.kind) {
    case DossierPhase::Kind::Running: {
        auto *row = new QWidget(this);
        row->setObjectName(u"dossier.runningRow"_s);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(UiScale::scaled(8));
        h->addWidget(new Spinner(Spinner::Size::small, row));
        auto *text = makeText(runningStatusText(research.researchRunWaiting, phase.stage, research.researchRunTurns),
                              Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, row);
        text->setObjectName(u"dossier.runStatus"_s);
        h->addWidget(text, 1);
        auto *stop = makeButton(u"Stop"_s, QString(), false, row);
        stop->setObjectName(u"dossier.stop"_s);
        stop->setToolTip(u"Finish the current stage, then stop"_s);
        // With the console as context object, the connection ends when the console is destroyed,
        // so the captured pointer is not used after that.
        connect(stop, &QPushButton::clicked, this, [this] { m_page.stopRun(); });
        h->addWidget(stop);
        row->setAccessibleName(text->text());
        m_statusPlace->addWidget(row);
        // Remembered so that the next turn takes the shortcut above, which needs both pointers set
        // and the phase still Running.
        m_runningRow = row;
        m_runningText = text;
        break;
    }
    case DossierPhase::Kind::InProgress:
    case DossierPhase::Kind::NotStarted: {
        // Both phases share one row; this flag picks the wording and whether the button says
        // Resume or Start.
        const bool paused = phase.kind == DossierPhase::Kind::InProgress;
        auto *box = new QWidget(this);
        box->setObjectName(u"dossier.stoppedRow"_s);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(UiScale::scaled(4));
        auto *h = new QHBoxLayout;
        h->setSpacing(UiScale::scaled(8));
        h->addWidget(symbolLabel(u"pause.circle.fill"_s, ThemeColor::warn, box));
        auto *label = makeText(stoppedRunLabel(phase.idleSeconds, paused, phase.stage), Theme::ui(11, QFont::Medium),
                               ThemeColor::warn, box);
        label->setObjectName(u"dossier.runStatus"_s);
        h->addWidget(label, 1);
        auto *start = makeButton(paused ? u"Resume"_s : u"Start"_s, u"play.fill"_s, true, box);
        start->setObjectName(u"dossier.start"_s);
        // Start does nothing while another subject's run is active, so it says so instead.
        start->setEnabled(!m_page.frozen() && !other);
        // Being frozen takes precedence in the tooltip. A run of another subject also disables the
        // button, but is explained by the line below it.
        start->setToolTip(m_page.frozen()
                              ? u"This dossier is frozen — a red-flag event invalidated the verdict"_s
                              : u"Ask the agent to continue this dossier from "_s + stageDisplayName(phase.stage));
        connect(start, &QPushButton::clicked, this, [this] { m_page.startRun(); });
        h->addWidget(start);
        v->addLayout(h);
        if (other) {
            auto *busy = makeText(u"The research run of "_s + *other + u" is active — start this one once it finishes."_s,
                                  Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, box);
            busy->setObjectName(u"dossier.otherRun"_s);
            v->addWidget(busy);
        }
        // A failure to resume sits under the button that can try again, and both it and the busy
        // line may show at once.
        if (state.resumeError) {
            auto *error = makeText(*state.resumeError, Theme::ui(11, QFont::Medium), ThemeColor::danger, box, true, true);
            error->setObjectName(u"dossier.resumeError"_s);
            v->addWidget(error);
        }
        m_statusPlace->addWidget(box);
        break;
    }
    case DossierPhase::Kind::Closed: {
        // An error that is set but empty counts as none here, so a closed dossier does not get a
        // warning icon with no text beside it.
        if (!state.resumeError || state.resumeError->isEmpty())
            break;
        auto *row = new QWidget(this);
        row->setObjectName(u"dossier.runErrorRow"_s);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(UiScale::scaled(8));
        h->addWidget(symbolLabel(u"exclamationmark.triangle.fill"_s, ThemeColor::warn, row));
        auto *error = makeText(*state.resumeError, Theme::ui(11, QFont::Medium), ThemeColor::danger, row, true, true);
        error->setObjectName(u"dossier.resumeError"_s);
        h->addWidget(error, 1);
        // Without computed figures the error stands alone, with no button.
        if (verdict) {
            auto *retry = makeButton(u"Retry audit"_s, QString(), false, row);
            retry->setObjectName(u"dossier.retryAudit"_s);
            // Never two forced audits at once.
            retry->setEnabled(!state.auditing);
            connect(retry, &QPushButton::clicked, this, [this] { m_page.startAudit(); });
            h->addWidget(retry);
        }
        m_statusPlace->addWidget(row);
        break;
    }
    }
}

} // namespace quorvanta

#include "moc_RunConsole.cpp"
