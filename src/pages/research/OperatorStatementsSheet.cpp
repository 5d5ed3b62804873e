/*
 * Takes statement figures as CSV text through a preview and then a write, both sent by the same
 * request path. run() checks the label and builds the request, send() awaits the reply and stores
 * it, and sync() derives the button states and the visible card from what is stored. The preview
 * reply is kept together with the text it was made from, and Write is enabled only while that pair
 * still matches the editor. Any change to the stored replies or the busy flag therefore has to be
 * followed by sync().
 */
#include "pages/research/OperatorStatementsSheet.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "pages/research/StatementsRules.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quorvanta {

OperatorStatementsSheet::OperatorStatementsSheet(AppState &app, QString subject, QWidget *parent)
    : OperatorSheet(parent, QStringLiteral("sheet.statements"), QStringLiteral("Supply statements — ") + subject,
                    QStringLiteral("Type figures from a filing you are entitled to read. They land in the same table the "
                                   "forensic screens and period comparison read from, marked provider=operator — visibly "
                                   "not a vendor filing, and never overwritten by one without your say-so."))
    , m_app(app)
    , m_subject(std::move(subject))
{
    // The widget that carries the scrolling column, used as parent so that the inputs scroll with
    // it.
    QWidget *body = sections()->parentWidget();
    auto *format = new QVBoxLayout;
    format->setSpacing(UiScale::scaled(4));
    format->addWidget(research::label(
        QStringLiteral("One row per period. Headers accept the annual report's own words — \"Trade Receivables\" works as "
                       "well as totalReceivables. Period accepts 2024-03-31, Mar 2024, or FY24."),
        Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, body, true));
    QLabel *sample = research::label(QStringLiteral("period,statement,totalRevenue,netIncome\n2024-03-31,income,900000,80000\n"
                                                    "FY23,income,810000,68000"),
                                     Theme::mono(11, QFont::Medium), ThemeColor::inkSecondary, body);
    sample->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sample->setMargin(UiScale::scaled(8));
    sample->setAutoFillBackground(true);
    research::setColor(sample, ThemeColor::sunken, QPalette::Window);
    format->addWidget(sample);
    sections()->addLayout(format);

    QLabel *csvCaption = research::label(QStringLiteral("Statements (CSV)"), Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, body);
    m_csv = research::textEditor(QStringLiteral("Statements CSV text"), Theme::mono(12, QFont::Medium), 150, body);
    m_csv->setObjectName(QStringLiteral("statements.csv"));
    csvCaption->setBuddy(m_csv);
    sections()->addWidget(csvCaption);
    sections()->addWidget(m_csv);
    QLabel *labelCaption = research::label(QStringLiteral("Source label (required)"), Theme::ui(11, QFont::Medium),
                                           ThemeColor::inkSecondary, body);
    m_label = research::lineEdit(QStringLiteral("e.g. FY24 annual report, standalone P&L, page 112"), QStringLiteral("Source label"),
                                 Theme::body(13), body);
    m_label->setObjectName(QStringLiteral("statements.label"));
    labelCaption->setBuddy(m_label);
    QLabel *exchangeCaption = research::label(QStringLiteral("Exchange (optional)"), Theme::ui(11, QFont::Medium),
                                              ThemeColor::inkSecondary, body);
    m_exchange = research::lineEdit(QStringLiteral("BSE"), QStringLiteral("Exchange"), Theme::body(13), body);
    m_exchange->setObjectName(QStringLiteral("statements.exchange"));
    m_exchange->setFixedWidth(UiScale::scaled(120));
    exchangeCaption->setBuddy(m_exchange);
    sections()->addWidget(labelCaption);
    sections()->addWidget(m_label);
    sections()->addWidget(exchangeCaption);
    sections()->addWidget(m_exchange);

    // One box serves the sheet for its whole life. It stays outside the card's layout until
    // fillCard() has conflicts to show, and its tick survives each rebuild of the card.
    m_overwrite = new QCheckBox(QStringLiteral("Overwrite the stored figures with mine"), resultCard());
    m_overwrite->setObjectName(QStringLiteral("statements.overwrite"));
    m_overwrite->setFont(Theme::ui(11, QFont::Medium));

    m_preview = research::button(QStringLiteral("Preview"), this, false, false);
    m_preview->setObjectName(QStringLiteral("statements.preview"));
    m_write = research::button(QStringLiteral("Write"), this, true, false);
    m_write->setObjectName(QStringLiteral("statements.write"));
    m_write->setToolTip(QStringLiteral("Preview the current text first — the write button reads the parse you have seen, "
                                       "not one you have not."));
    finish({m_preview, m_write});
    connect(m_csv, &QPlainTextEdit::textChanged, this, &OperatorStatementsSheet::sync);
    connect(m_preview, &QPushButton::clicked, this, [this] { run(true); });
    connect(m_write, &QPushButton::clicked, this, [this] { run(false); });
    // Sets the starting state: with an empty editor both buttons are disabled, and since the card
    // is none already, nothing is rebuilt.
    sync();
}

bool OperatorStatementsSheet::previewIsCurrent() const
{
    return StatementsRules::previewIsCurrent(m_previewResult, m_previewedText, m_csv->toPlainText());
}

// Tests m_card, the card last drawn, and not just the stored preview. Once an edit has made sync()
// switch to another card, a box that is still ticked no longer counts.
bool OperatorStatementsSheet::conflictsShown() const
{
    return m_card == Card::preview && m_previewResult && !m_previewResult->conflicts.isEmpty();
}

// Preview and Write differ only in dryRun. A missing label stops the call before the busy state is
// entered, so nothing needs undoing on that path.
void OperatorStatementsSheet::run(bool dryRun)
{
    if (m_busy)
        return;
    showError(std::nullopt);
    const QString label = m_label->text().trimmed();
    if (label.isEmpty()) {
        showError(QString::fromUtf8(StatementsRules::labelRequired));
        return;
    }
    StatementsIngestRequest request;
    // Sent untrimmed, because send() stores this same string as the previewed text and it is later
    // compared with the editor's full content.
    request.csv = m_csv->toPlainText();
    request.symbol = m_subject;
    request.exchange = m_exchange->text().trimmed();
    request.source_label = label;
    request.currency = QStringLiteral("INR");
    // Overwriting is asked for only while the conflicts and their checkbox are on screen.
    request.overwrite = m_overwrite->isChecked() && conflictsShown();
    request.dry_run = dryRun;
    setBusy(true);
    // Run after setBusy(), as sync() reads m_busy to disable both buttons for the length of the
    // request.
    sync();
    // The local handle is destroyed when this function returns, but a QCoro coroutine starts at
    // once and runs on to its end without it.
    QCoro::Task<> task = send(request);
}

// The request is taken by value so that it lives in the coroutine's own frame; the caller's copy
// is gone by the time the reply arrives.
QCoro::Task<> OperatorStatementsSheet::send(StatementsIngestRequest request)
{
    // The sheet may be deleted while the reply is pending. After the co_await no member may be
    // touched until this pointer has been checked.
    QPointer<OperatorStatementsSheet> self(this);
    auto reply = co_await m_app.ingestStatements(request);
    if (!self)
        co_return;
    // A failed call changes neither stored reply, so the earlier card stays and a current preview
    // can be written again. A preview that comes back with ok false is stored all the same: its
    // errors appear in the card, while sync() keeps Write disabled.
    if (!reply) {
        showError(reply.error().message());
    } else if (request.dry_run) {
        m_previewResult = *reply;
        // Taken from the request and not from the editor, which stays editable during the wait.
        // Text typed in the meantime then makes this preview stale instead of passing as
        // previewed.
        m_previewedText = request.csv;
        m_written.reset();
        if (!reply->ok)
            showError(StatementsRules::errorText(*reply));
    } else if (reply->ok) {
        m_written = *reply;
        // Dropping the preview uses it up, so even unchanged text must be previewed again before
        // another write.
        m_previewResult.reset();
    } else {
        showError(StatementsRules::errorText(*reply));
    }
    // Forces a rebuild when the kind of card stays the same, as with a second preview replacing
    // the first. The busy flag must fall before sync(), or both buttons would stay disabled.
    m_resultsChanged = true;
    setBusy(false);
    sync();
}

// Runs on every edit and around each request. A write result outranks a preview and stays up while
// the text is edited, until the next preview reply clears it. The card is rebuilt only when its
// kind or its data changed, so typing within one state costs no rebuild.
void OperatorStatementsSheet::sync()
{
    FocusPlace::setEnabled(m_preview, !m_busy && !m_csv->toPlainText().trimmed().isEmpty());
    // The order of the tests matters: m_previewResult is read only once previewIsCurrent() has
    // held.
    FocusPlace::setEnabled(m_write, !m_busy && previewIsCurrent() && m_previewResult->ok);
    const Card card = m_written ? Card::write : (previewIsCurrent() ? Card::preview : Card::none);
    if (card != m_card || m_resultsChanged) {
        m_card = card;
        m_resultsChanged = false;
        rebuildCard();
    }
}

void OperatorStatementsSheet::rebuildCard()
{
    {
        // The overwrite box outlives the card's contents: a focus on it goes back to it where it stands among the
        // new ones.
        KeptPlace::Remaking remaking(resultLayout()->parentWidget());
        // The box is moved to the sheet itself before the card is refilled, so it is out of sight
        // on every card that does not put it back.
        remaking.empty(resultLayout(), {m_overwrite});
        m_overwrite->hide();
        m_overwrite->setParent(this);
        fillCard();
    }
    resultCard()->setVisible(m_card != Card::none);
}

// Reads the stored replies without checking them, relying on sync() having chosen m_card from
// those same values. Call it only through rebuildCard(), which empties the layout first; otherwise
// lines would pile up.
void OperatorStatementsSheet::fillCard()
{
    if (m_card == Card::none)
        return;
    if (m_card == Card::write) {
        const StatementsIngestResult &r = *m_written;
        resultLine(QStringLiteral("✓ ") + StatementsRules::wroteLine(r.written, r.skippedConflicts), Theme::ui(11, QFont::Medium),
                   ThemeColor::up)
            ->setObjectName(QStringLiteral("statements.wrote"));
        if (r.screens) {
            if (!r.screens->computing.isEmpty()) {
                resultLine(QStringLiteral("Screens computing now"), Theme::ui(10, QFont::Medium), ThemeColor::inkSecondary);
                resultLine(r.screens->computing.join(QStringLiteral(" · ")), Theme::mono(11, QFont::Medium), ThemeColor::ink);
            }
            if (!r.screens->stillMissing.isEmpty()) {
                resultLine(QStringLiteral("Still waiting — add these columns next"), Theme::ui(10, QFont::Medium),
                           ThemeColor::inkSecondary);
                for (const QString &line : StatementsRules::stillMissingLines(r.screens->stillMissing))
                    resultLine(line, Theme::mono(11, QFont::Medium), ThemeColor::inkSecondary);
            }
        }
        return;
    }
    const StatementsIngestResult &r = *m_previewResult;
    resultLine(QStringLiteral("Preview — nothing has been written yet"), Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary)
        ->setObjectName(QStringLiteral("statements.previewTitle"));
    for (const QString &error : r.errors)
        resultLine(error, Theme::ui(11, QFont::Medium), ThemeColor::down);
    if (!r.periods.isEmpty()) {
        resultLine(QStringLiteral("Periods resolved — check these before writing"), Theme::ui(10, QFont::Medium),
                   ThemeColor::inkSecondary);
        for (const StatementPeriod &period : r.periods)
            resultLine(StatementsRules::periodLine(period), Theme::mono(11, QFont::Medium), ThemeColor::ink);
    }
    if (!r.statements.isEmpty())
        resultLine(QStringLiteral("Statements: ") + r.statements.join(QStringLiteral(", ")), Theme::ui(10, QFont::Medium),
                   ThemeColor::inkMuted);
    if (!r.unmapped.isEmpty())
        resultLine(StatementsRules::unmappedLine(r.unmapped), Theme::ui(10, QFont::Medium), ThemeColor::caution);
    for (const QString &warning : r.warnings)
        resultLine(warning, Theme::ui(10, QFont::Medium), ThemeColor::caution);
    if (!r.conflicts.isEmpty()) {
        resultLine(StatementsRules::conflictsHeading(r.conflicts.size()), Theme::ui(11, QFont::Medium), ThemeColor::caution);
        for (const StatementConflict &conflict : r.conflicts)
            resultLine(StatementsRules::conflictLine(conflict), Theme::mono(11, QFont::Medium), ThemeColor::ink);
        // Changing a widget's parent hides it in Qt, hence the explicit show() once it is in the
        // layout.
        m_overwrite->setParent(resultCard());
        resultLayout()->addWidget(m_overwrite);
        m_overwrite->show();
        resultLine(QStringLiteral("Check your source first. An overwrite is recorded as a restatement, which stage 4 reads "
                                  "as \"the company restated its accounts\" — a transcription slip here invents a "
                                  "governance red flag. Left off, these rows are skipped and everything else still writes."),
                   Theme::ui(10, QFont::Medium), ThemeColor::inkMuted);
    }
}

} // namespace quorvanta

#include "moc_OperatorStatementsSheet.cpp"
