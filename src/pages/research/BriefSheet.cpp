/*
 * Asks for an edge sentence and at least three falsifiers before a research run, and files them
 * through AppState. The constructor builds the fixed widgets once and then starts loading
 * suggestions; only the rows inside m_falsifiers are made again later. Ticks and written texts
 * live in m_picked and m_written, not in the widgets, so a change updates those and calls
 * rebuildFalsifiers, which ends in syncFooter. Both footer buttons go through sendBrief, where
 * m_filing keeps a second filing from starting while one is under way. The two coroutines check
 * that the sheet still exists after their wait before they touch a member.
 */
#include "pages/research/BriefSheet.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/KeptPlace.h"

#include "app/kit/CardFrame.h"
#include "app/kit/CardStyle.h"
#include "app/kit/QuietSet.h"
#include "app/kit/RowHover.h"
#include "pages/research/BriefRules.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

// A candidate's row: the raised fill in a rounded rectangle behind it while the pointer is over it, easing in
// and out, reaching 8 points beyond the text on both sides.
class CandidateRow final : public QWidget
{
public:
    explicit CandidateRow(QWidget *parent) : QWidget(parent), m_hover(new RowHover(this))
    {
        setObjectName(QStringLiteral("brief.candidateRow"));
        setAutoFillBackground(false); // painted below, with round corners
        auto *layout = new QHBoxLayout(this);
        // The fill covers the whole widget, so these side margins are what carries it 8 points
        // past the content.
        layout->setContentsMargins(8, 3, 8, 3);
        connect(m_hover, &RowHover::progressChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // With the pointer away and the easing finished there is nothing to draw, and the card
        // behind shows through.
        if (m_hover->progress() <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(CardStyle::shape(QRectF(rect()), 6), RowHover::fill(m_hover->progress()));
    }

private:
    RowHover *m_hover;
};

} // namespace


namespace {
// Gives both cards of the sheet the same measures; the layout for a card's content comes back
// through `column`.
QWidget *briefCard(QWidget *parent, QVBoxLayout **column)
{
    return research::card(parent, 10, 16, 8, column);
}
} // namespace

BriefSheet::BriefSheet(AppState &app, QString subject, QWidget *parent)
    : research::Sheet(parent, QSize(580, 620), QStringLiteral("sheet.brief"))
    , m_app(app)
    , m_subject(std::move(subject))
{
    setWindowTitle(QStringLiteral("Decision brief"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const int m = UiScale::scaled(20);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(m, m, m, m);
    header->setSpacing(UiScale::scaled(4));
    QLabel *title = research::label(QStringLiteral("Before researching ") + m_subject, Theme::display(20, QFont::Bold),
                                    ThemeColor::ink, this);
    title->setObjectName(QStringLiteral("brief.title"));
    header->addWidget(title);
    header->addWidget(research::label(QStringLiteral("Two answers, written now, while you can still be talked out of "
                                                     "this. Nine workers run after it."),
                                      Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, this, true));
    layout->addLayout(header);
    layout->addWidget(research::divider(this));

    auto *scroll = research::scrollArea(this);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(m, m, m, m);
    bodyLayout->setSpacing(UiScale::scaled(16));

    QVBoxLayout *edgeLayout = nullptr;
    QWidget *edgeCard = briefCard(body, &edgeLayout);
    QLabel *edgeTitle = research::label(QStringLiteral("What do you know that the price does not?"),
                                        Theme::display(15, QFont::DemiBold), ThemeColor::ink, edgeCard);
    HeadingRole::mark(edgeTitle);
    edgeLayout->addWidget(edgeTitle);
    edgeLayout->addWidget(research::label(QStringLiteral("One sentence, your words. If you cannot finish it, that is the "
                                                         "answer — buy the index instead."),
                                          Theme::ui(11, QFont::Medium), ThemeColor::inkMuted, edgeCard, true));
    m_edge = research::textEditor(QStringLiteral("Edge sentence"), Theme::body(13), 0, edgeCard);
    m_edge->setObjectName(QStringLiteral("brief.edge"));
    m_edge->setPlaceholderText(QStringLiteral("The market is pricing … as if … but …"));
    const int line = QFontMetrics(m_edge->font()).lineSpacing();
    // Room for three to six lines of text: with a line spacing of 18 and a scaled 12, the editor
    // stays between 66 and 120 high.
    m_edge->setMinimumHeight(line * 3 + UiScale::scaled(12));
    m_edge->setMaximumHeight(line * 6 + UiScale::scaled(12));
    edgeLayout->addWidget(m_edge);
    bodyLayout->addWidget(edgeCard);

    QVBoxLayout *fLayout = nullptr;
    QWidget *falsifierCard = briefCard(body, &fLayout);
    auto *titleRow = new QHBoxLayout;
    QLabel *falsifierTitle = research::label(QStringLiteral("What would prove you wrong?"),
                                             Theme::display(15, QFont::DemiBold), ThemeColor::ink, falsifierCard);
    HeadingRole::mark(falsifierTitle);
    titleRow->addWidget(falsifierTitle);
    titleRow->addStretch(1);
    m_counter = research::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::inkMuted, falsifierCard);
    m_counter->setObjectName(QStringLiteral("brief.counter"));
    titleRow->addWidget(m_counter);
    fLayout->addLayout(titleRow);
    fLayout->addWidget(research::label(QStringLiteral("Pick at least three. These become the tripwires the dossier is "
                                                      "checked against later, so vague ones cost you then."),
                                       Theme::ui(11, QFont::Medium), ThemeColor::inkMuted, falsifierCard, true));
    // Holds just the rows that rebuildFalsifiers remakes. The draft field and its button lie
    // outside it, so a half-typed draft outlives a rebuild.
    m_falsifiers = new QWidget(falsifierCard);
    m_falsifierLayout = new QVBoxLayout(m_falsifiers);
    m_falsifierLayout->setContentsMargins(0, 0, 0, 0);
    m_falsifierLayout->setSpacing(UiScale::scaled(6));
    fLayout->addWidget(m_falsifiers);
    auto *draftRow = new QHBoxLayout;
    m_draft = research::lineEdit(QStringLiteral("Write your own…"), QStringLiteral("Write your own falsifier"),
                                 Theme::body(13), falsifierCard);
    m_draft->setObjectName(QStringLiteral("brief.draft"));
    m_add = research::button(QStringLiteral("Add"), falsifierCard);
    m_add->setObjectName(QStringLiteral("brief.add"));
    draftRow->addWidget(m_draft, 1);
    draftRow->addWidget(m_add);
    fLayout->addLayout(draftRow);
    bodyLayout->addWidget(falsifierCard);
    bodyLayout->addStretch(1);
    scroll->setWidget(body);
    // Must follow setWidget, which turns the widget's background filling on.
    scroll->widget()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    layout->addWidget(research::divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(m, UiScale::scaled(12), m, UiScale::scaled(12));
    m_skip = research::button(QStringLiteral("Skip — record the gap"), this);
    m_skip->setObjectName(QStringLiteral("brief.skip"));
    m_skip->setToolTip(QStringLiteral("Files the brief as incomplete and lets the run proceed. The gap stands as "
                                      "recorded on the dossier."));
    // Sits in the footer beside the buttons and wraps. The height limit below stops a long message
    // at two lines, so it can't push the footer up over the body; with a line spacing of 14 that
    // is 30.
    m_error = research::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::down, this, true);
    m_error->setObjectName(QStringLiteral("brief.error"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 2 + 2);
    m_file = research::button(QStringLiteral("File brief"), this, true);
    m_file->setObjectName(QStringLiteral("brief.file"));
    footer->addWidget(m_skip);
    footer->addStretch(1);
    footer->addWidget(m_error, 2);
    footer->addWidget(m_file);
    layout->addLayout(footer);

    // Return in the draft field adds it; nowhere else in the sheet does Return file the brief.
    keepReturn(body);
    connect(m_draft, &QLineEdit::returnPressed, this, &BriefSheet::addDraft);
    // Added under the focus, the falsifier leaves it to the emptied field for the next one.
    connect(m_draft, &QLineEdit::textChanged, this,
            [this] { FocusPlace::setEnabled(m_add, !m_draft->text().trimmed().isEmpty(), m_draft); });
    // The button and Return in the field share addDraft, which itself refuses a blank or repeated
    // draft, so neither path depends on the button's enabled state.
    connect(m_add, &QPushButton::clicked, this, &BriefSheet::addDraft);
    // Filing depends on the edge sentence as well as the falsifiers, so typing refreshes the
    // footer without rebuilding any row.
    connect(m_edge, &QPlainTextEdit::textChanged, this, &BriefSheet::syncFooter);
    connect(m_skip, &QPushButton::clicked, this, [this] { sendBrief(true); });
    connect(m_file, &QPushButton::clicked, this, [this] { sendBrief(false); });
    // The field starts empty and has sent no textChanged yet, so the handler above has not set
    // this state.
    m_add->setEnabled(false);
    // Runs after every footer widget exists, because it ends in syncFooter, which uses the
    // counter, both buttons and the error label.
    rebuildFalsifiers();
    m_edge->setFocus();
    // The coroutine runs on after this local task is gone, so nothing here waits for the
    // suggestions, and the sheet can be used or closed meanwhile.
    QCoro::Task<> load = loadCandidates();
}

QStringList BriefSheet::chosenFalsifiers() const
{
    // The candidates give the order, since m_picked has none. Until they have loaded, this list is
    // empty and only written texts count.
    QStringList order;
    for (const FalsifierCandidate &c : m_candidates)
        order.append(c.text);
    return BriefRules::chosenFalsifiers(order, m_picked, m_written);
}

bool BriefSheet::canFile() const
{
    return BriefRules::canFile(m_edge->toPlainText(), chosenFalsifiers());
}

void BriefSheet::togglePick(const QString &text)
{
    // Flips the stored pick instead of reading the box, so it must run exactly once for each
    // change of a box.
    if (m_picked.contains(text))
        m_picked.remove(text);
    else
        m_picked.insert(text);
    rebuildFalsifiers();
}

void BriefSheet::addDraft()
{
    const auto text = BriefRules::draftToAdd(m_draft->text(), m_written);
    // A blank or already written draft stays in the field as typed; only an accepted one is
    // cleared.
    if (!text)
        return;
    m_written.append(*text);
    // Clearing sends textChanged, which disables the Add button again.
    m_draft->clear();
    rebuildFalsifiers();
}

void BriefSheet::removeWritten(const QString &text)
{
    // addDraft lets no repeat into the list, so this takes out one entry. The same text ticked as
    // a candidate stays chosen.
    m_written.removeAll(text);
    rebuildFalsifiers();
}

void BriefSheet::sendBrief(bool overrideBrief)
{
    // The disabled buttons already hold off a second click; this check keeps the rule for any
    // other caller.
    if (m_filing)
        return;
    m_filing = true;
    m_ownError.reset();
    // Needs m_filing set and the old error dropped first: it then disables both buttons and hides
    // the message while the request runs.
    syncFooter();
    QCoro::Task<> task = file(overrideBrief);
}

QCoro::Task<> BriefSheet::file(bool overrideBrief)
{
    // The sheet and the state can each be destroyed during the wait, so both are watched. The
    // subject, edge and falsifiers are copied into locals, which live in the coroutine and do not
    // depend on the sheet's members afterwards.
    QPointer<BriefSheet> self(this);
    QPointer<AppState> app(&m_app);
    const QString subject = m_subject;
    const QString edge = m_edge->toPlainText().trimmed();
    // Taken for a skipped brief too, so whatever was already written or ticked is passed along
    // with the override flag.
    const QStringList falsifiers = chosenFalsifiers();
    const std::optional<bool> result = co_await m_app.fileBrief(subject, edge, falsifiers, overrideBrief);
    if (!self)
        co_return;
    // Released before the result is looked at, so after a failure the syncFooter below enables the
    // buttons for another try.
    m_filing = false;
    // Tests whether there is a result, not the bool inside it; an empty optional is the failure.
    if (result) {
        accept();
        co_return;
    }
    // The operation has just put its own failure into the state's last error: that is this sheet's error.
    m_ownError = app ? app->conn().lastError.value_or(QStringLiteral("The brief could not be filed."))
                     : QStringLiteral("The brief could not be filed.");
    syncFooter();
}

QCoro::Task<> BriefSheet::loadCandidates()
{
    QPointer<BriefSheet> self(this);
    const QList<FalsifierCandidate> candidates = co_await m_app.suggestFalsifiers(m_subject);
    if (!self)
        co_return;
    // Texts written during the load are safe in m_written, so the rebuild shows them again below
    // the new candidates.
    m_candidates = candidates;
    // Cleared even when the answer is empty; the rebuild then replaces the spinner with the line
    // saying there are no suggestions.
    m_loading = false;
    rebuildFalsifiers();
}

void BriefSheet::rebuildFalsifiers()
{
    // Every row is thrown out and made again from m_loading, m_candidates, m_picked and m_written.
    // State kept only in a row's widget would be lost here.
    KeptPlace::Remaking remaking(m_falsifierLayout->parentWidget());
    remaking.empty(m_falsifierLayout);
    if (m_loading) {
        auto *row = new QWidget(m_falsifiers);
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 0);
        r->addWidget(research::spinner(row));
        r->addWidget(research::label(QStringLiteral("Reading ") + m_subject + QStringLiteral("'s numbers…"),
                                     Theme::ui(11), ThemeColor::inkSecondary, row));
        r->addStretch(1);
        m_falsifierLayout->addWidget(row);
    } else if (m_candidates.isEmpty()) {
        m_falsifierLayout->addWidget(research::label(
            QStringLiteral("No suggestions for ") + m_subject
                + QStringLiteral(" — its filings did not support a computed screen. Write your own below."),
            Theme::ui(11), ThemeColor::inkSecondary, m_falsifiers, true));
    }
    for (const FalsifierCandidate &candidate : m_candidates) {
        auto *row = new CandidateRow(m_falsifiers);
        // The box carries the name; its text is a wrapping label beside it, so a long falsifier wraps within the
        // sheet instead of widening it past its edge. A click on the text ticks the box, as on a box's own text.
        auto *box = new QCheckBox(row);
        box->setAccessibleName(candidate.text);
        auto *caption = research::label(candidate.text, Theme::body(13), ThemeColor::ink, row, true);
        caption->setObjectName(QStringLiteral("brief.candidateText"));
        caption->installEventFilter(this);
        // Ties the caption to its box: eventFilter reads this property to find which box a click
        // on the text belongs to.
        caption->setProperty("quorvantaToggles", QVariant::fromValue<QObject *>(box));
        row->layout()->addWidget(box);
        row->layout()->addWidget(caption);
        // Index 1 is the caption, added after the box, so it takes the spare width. The casts hold
        // because CandidateRow installs a QHBoxLayout; the top alignment keeps the box level with
        // the first line of a wrapped text.
        static_cast<QHBoxLayout *>(row->layout())->setStretch(1, 1);
        static_cast<QHBoxLayout *>(row->layout())->setAlignment(box, Qt::AlignTop);
        box->setObjectName(QStringLiteral("brief.candidate"));
        box->setFont(Theme::body(13));
        // Set before toggled is connected. The other way round, restoring a tick would itself call
        // togglePick, which would remove the pick and rebuild again.
        box->setChecked(m_picked.contains(candidate.text));
        const QString text = candidate.text;
        connect(box, &QCheckBox::toggled, this, [this, text](bool) {
            // The rebuild in togglePick discards this very box, so it waits for the event loop
            // until the box has finished sending its signal. With the sheet as context, the call
            // is dropped if the sheet goes first.
            QTimer::singleShot(0, this, [this, text] { togglePick(text); });
        });
        m_falsifierLayout->addWidget(row);
        // A candidate with no failing value gets no warning line, the same as one known to pass.
        if (candidate.failing.value_or(false))
            m_falsifierLayout->addWidget(research::label(QStringLiteral("already failing the screen"),
                                                         Theme::ui(11, QFont::Medium), ThemeColor::down, m_falsifiers));
    }
    for (const QString &text : m_written) {
        auto *row = new QWidget(m_falsifiers);
        row->setObjectName(QStringLiteral("brief.written"));
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 0);
        r->addWidget(research::label(QStringLiteral("☑ ") + text, Theme::body(13), ThemeColor::ink, row, true), 1);
        QPushButton *remove = research::button(QStringLiteral("✕"), row);
        research::setPlain(remove);
        remove->setAccessibleName(QStringLiteral("Remove falsifier"));
        // Put off for the same reason as a tick: removeWritten discards the row holding the button
        // that is still sending clicked.
        connect(remove, &QPushButton::clicked, this,
                [this, text] { QTimer::singleShot(0, this, [this, text] { removeWritten(text); }); });
        r->addWidget(remove);
        m_falsifierLayout->addWidget(row);
    }
    // Rows just made join the end of the tab chain, behind the footer, so the order is set anew
    // after each rebuild.
    research::tabInLayoutOrder(this);
    syncFooter();
}

bool BriefSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Null for a watched object without the property, which then falls through to the base
        // class.
        if (auto *box = qobject_cast<QCheckBox *>(watched->property("quorvantaToggles").value<QObject *>())) {
            // Goes through click, so the box sends toggled and the pick follows the same path as a
            // click on the box itself. Returning true ends the event here.
            box->click();
            return true;
        }
    }
    return research::Sheet::eventFilter(watched, event);
}

void BriefSheet::syncFooter()
{
    const qsizetype chosen = chosenFalsifiers().size();
    m_counter->setText(BriefRules::counterText(chosen));
    QuietSet::accessibleName(m_counter, QString::number(chosen) + QStringLiteral(" of 3 falsifiers chosen"));
    // The colour changes at the same count canFile asks for: two chosen stay muted, three or more
    // take the accent. The edge sentence has no part in it.
    research::setColor(m_counter, chosen >= 3 ? ThemeColor::accent : ThemeColor::inkMuted);
    // Skipping needs no edge or falsifiers, so only a running request disables it, while filing
    // also needs canFile.
    FocusPlace::setEnabled(m_skip, !m_filing);
    FocusPlace::setEnabled(m_file, canFile() && !m_filing);
    // A failure stays visible while the user edits, until sendBrief resets it for the next try.
    const bool showError = m_ownError && !m_filing;
    m_error->setText(showError ? *m_ownError : QString());
    m_error->setVisible(showError);
}

} // namespace quorvanta

#include "moc_BriefSheet.cpp"
