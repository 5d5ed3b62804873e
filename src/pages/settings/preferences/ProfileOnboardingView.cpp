/*
 * Builds a scrollable form of cards and keeps the answers in one struct, m_answers, which is the
 * source for what the widgets show. A click on an option row or an edit in a text field writes
 * into m_answers; sync() then carries the struct back to the rows, fields and footer, and also
 * runs when the stored profile changes. Rows reach their answer through a member pointer held in
 * m_questions, so one click handler serves the single-choice and the multiple-choice questions.
 * Saving and deleting run as static coroutines that hold guarded pointers, since the view or the
 * app state may be gone when the result arrives.
 */
#include "pages/settings/preferences/ProfileOnboardingView.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/ActionButton.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/preferences/OptionRow.h"
#include "pages/settings/preferences/RoundedPanel.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// A line in the card's stroke colour.
QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    Themed::fill(line, ThemeColor::hairline);
    return line;
}

QLabel *secondaryCaption(const QString &text, QWidget *parent)
{
    return Themed::label(text, Theme::body(11), ThemeColor::inkSecondary, parent, true);
}

// Text at the card's inner edge; the rows between reach 8 points further out for their highlight.
QVBoxLayout *inset(QVBoxLayout *card)
{
    // At a scale of 1 this adds 8 to the card's own side margin of 8, so text starts 16 from the
    // card's edge while the rows start at 8.
    auto *box = new QVBoxLayout;
    const int side = UiScale::scaled(8);
    box->setContentsMargins(side, 0, side, 0);
    box->setSpacing(UiScale::scaled(8));
    card->addLayout(box);
    return box;
}

// The state's last error when it holds a text, else `fallback`.
QString failureText(const AppState &app, const QString &fallback)
{
    // An error that is set but empty counts as no error, so the user is not shown a blank message.
    const std::optional<QString> &error = app.conn().lastError;
    return error && !error->isEmpty() ? *error : fallback;
}

} // namespace

// Creates the widgets from top to bottom, since the order of the calls is the order of the cards
// on the page. The stored profile is not read into the answers here; that waits for showEvent().
ProfileOnboardingView::ProfileOnboardingView(AppState &app, bool editing, QWidget *parent)
    : QWidget(parent), m_app(app), m_editing(editing)
{
    setObjectName(u"profileQuestionnaire"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"profileScroll"_s);
    // The page follows the width of the viewport, which lets long labels wrap; with the horizontal
    // bar switched off, anything wider would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the answers, which scroll into view
    outer->addWidget(scroll);

    // Has no parent at first because setWidget() below hands it to the scroll area, which then
    // owns it. Its layout must be in place before that call, or Qt does not show the page.
    auto *page = new QWidget;
    Themed::fill(page, ThemeColor::canvas);
    keepTabsInReadingOrder(page);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *columnWidget = new QWidget(page);
    // Limits the column including its margins: at a scale of 1 that is 640 + 2 * 32 = 704, which
    // leaves 640 for the cards. The margin is scaled by itself and then doubled, to match the
    // rounding of the two margins set below.
    columnWidget->setMaximumWidth(UiScale::scaled(640) + 2 * UiScale::scaled(32));
    // The column has the only non-zero stretch, so it takes the width first. Once it reaches its
    // maximum, the rest goes to the two spacers in equal parts and centres it.
    centring->addStretch(0);
    centring->addWidget(columnWidget, 1);
    centring->addStretch(0);
    auto *column = new QVBoxLayout(columnWidget);
    const int margin = UiScale::scaled(32);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(UiScale::scaled(24));
    scroll->setWidget(page);

    column->addWidget(buildHeader());

    using namespace ProfileOptions;
    // Makes a card with one single-choice question. The null in the third place of addQuestion()
    // is what marks it as single choice; toggles below passes its field there instead and leaves
    // the second place null.
    const auto choice = [this, column](const QString &title, const QString &help, QString ProfileAnswers::*field,
                                       const QList<Option> &table) {
        QVBoxLayout *card = addCard(column);
        addHeading(card, title, help);
        return addQuestion(card, field, nullptr, table);
    };
    const auto toggles = [this, column](const QString &title, const QString &help, QSet<QString> ProfileAnswers::*field,
                                        const QList<Option> &table) {
        QVBoxLayout *card = addCard(column);
        addHeading(card, title, help);
        return addQuestion(card, nullptr, field, table);
    };

    choice(u"Research horizon"_s, u"Adjusts the default timeframe in research dossiers and scenario analysis."_s,
           &ProfileAnswers::horizon, horizon());
    toggles(u"Goals"_s, u"Helps prioritise which research angles to surface first."_s, &ProfileAnswers::goals, goals());
    toggles(u"Preferred markets"_s, u"Pre-selects markets in news gathering and watchlist suggestions."_s,
            &ProfileAnswers::markets, markets());
    choice(u"Experience level"_s,
           u"Tunes terminology density \u2014 fewer definitions for experienced operators, more context for newcomers."_s,
           &ProfileAnswers::experience, experience());
    toggles(u"Research interests"_s, u"Emphasises matching stages in the nine-stage dossier framework."_s,
            &ProfileAnswers::interests, interests());
    choice(u"Update frequency"_s, u"Sets the default cadence for news digests and research refreshes."_s,
           &ProfileAnswers::updateFrequency, frequency());

    {
        QVBoxLayout *card = addCard(column);
        addHeading(card, u"Risk comfort"_s,
                   u"Informs how research frames volatility and drawdown scenarios. This is NOT a suitability "
                   u"assessment or investment advice."_s);
        addQuestion(card, &ProfileAnswers::riskComfort, nullptr, risk());
        // Asked for only while the answer lowers the stored risk comfort.
        m_riskBlock = new QWidget(card->parentWidget());
        m_riskBlock->setObjectName(u"riskPhraseBlock"_s);
        auto *block = new QVBoxLayout(m_riskBlock);
        block->setContentsMargins(UiScale::scaled(8), UiScale::scaled(4), UiScale::scaled(8), 0);
        block->setSpacing(UiScale::scaled(6));
        QLabel *ask = secondaryCaption(u"This lowers your saved risk comfort. Type \""_s + QString::fromUtf16(ProfileRules::confirmationPhrase)
                                  + u"\" to confirm."_s,
                              m_riskBlock);
        // The typed text goes into m_answers as it stands and is judged in save(), by
        // ProfileRules::refusal(), so a wrong phrase does not disable the Save button.
        m_riskPhrase = new QLineEdit(m_riskBlock);
        m_riskPhrase->setObjectName(u"riskPhraseField"_s);
        m_riskPhrase->setFont(Theme::mono(12));
        m_riskPhrase->setPlaceholderText(QString::fromUtf16(ProfileRules::confirmationPhrase));
        m_riskPhrase->setAccessibleName(ask->text());
        ask->setBuddy(m_riskPhrase);
        connect(m_riskPhrase, &QLineEdit::textChanged, this, [this](const QString &text) { m_answers.riskPhrase = text; });
        block->addWidget(ask);
        block->addWidget(m_riskPhrase);
        card->addWidget(m_riskBlock);
    }

    buildCurrencyCard(column);
    choice(u"Standing benchmark"_s,
           u"The opponent. Every pick has to beat this after costs and taxes, or the money belongs in it instead "
           u"\u2014 and relative strength is meaningless without one."_s,
           &ProfileAnswers::benchmark, benchmark());
    {
        QVBoxLayout *card = addCard(column);
        addHeading(card, u"Core, satellite, cash"_s,
                   u"Where a new position is allowed to come from. Picked as a whole so the three always add to 100 "
                   u"\u2014 three separate boxes is how a book ends up at 130% invested."_s);
        // The index and the card are kept because ensureKeptRow() may add one more row to this
        // question later. That row lands below the presets only as long as nothing else follows
        // them in the card.
        m_mixQuestion = addQuestion(card, &ProfileAnswers::mix, nullptr, mix());
        m_mixRows = card;
    }
    buildCapsCard(column);
    choice(u"Tax regime"_s,
           u"Turns holding periods and booked losses into real numbers. Rates are inputs here, never constants "
           u"\u2014 they change with nearly every budget."_s,
           &ProfileAnswers::taxRegime, tax());
    toggles(u"Too-hard pile"_s,
            u"What you refuse to research at all, agreed before a good story about one of them shows up. The "
            u"fast-kill screen reads this."_s,
            &ProfileAnswers::tooHard, tooHard());
    buildConsentCard(column);
    column->addWidget(buildFooter());
    column->addStretch(1);

    // The view is the context object, so the connection ends with it. A changed profile does not
    // reload the answers, which leaves unsaved edits alone; only what depends on the stored
    // profile is brought up to date.
    connect(&app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::profileBusy)
            syncFooter();
        else if (field == AppState::Field::financialProfile)
            sync(); // the stored risk comfort decides whether the phrase is asked for
    });
    // Has to come after the last card and the footer, because sync() uses the text fields, the
    // consent box, the risk block and the Save button without testing them for null.
    sync();
}

QWidget *ProfileOnboardingView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *box = new QVBoxLayout(header);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(UiScale::scaled(4));
    auto *line = new QHBoxLayout;
    line->setSpacing(UiScale::scaled(8));
    auto *symbol = new QLabel(header);
    Themed::setSymbol(symbol, u"slider.horizontal.3"_s, UiScale::scaled(24), ThemeColor::ink);
    m_title = Themed::label(m_editing ? u"Research Profile"_s : u"Tailor your research"_s, Theme::display(24, QFont::Bold),
                            ThemeColor::ink, header, true);
    m_title->setObjectName(u"profileTitle"_s);
    m_title->setAccessibleName(m_title->text());
    line->addWidget(symbol, 0, Qt::AlignVCenter);
    line->addWidget(m_title, 1);
    box->addLayout(line);
    QLabel *subtitle = Themed::label(
        m_editing ? u"Edit or delete your research profile. Changes apply to future research sessions."_s
                  : u"A few optional questions so Quorvanta can emphasise the right research depth, markets, and "
                    u"terminology. Skip any or all \u2014 you can set this later in Settings."_s,
        Theme::body(13), ThemeColor::inkSecondary, header, true);
    subtitle->setObjectName(u"profileSubtitle"_s);
    box->addWidget(subtitle);
    return header;
}

// Returns the card's layout, not the panel. Callers get the panel through parentWidget() when they
// need a parent for their widgets. The side margin is smaller than the top one by the 8 points
// that inset() adds back for text: 16 - 8 = 8 at a scale of 1.
QVBoxLayout *ProfileOnboardingView::addCard(QVBoxLayout *column)
{
    auto *card = new RoundedPanel(10, this);
    auto *box = new QVBoxLayout(card);
    const int pad = UiScale::scaled(16);
    const int side = pad - UiScale::scaled(8);
    box->setContentsMargins(side, pad, side, pad);
    box->setSpacing(UiScale::scaled(8));
    column->addWidget(card);
    return box;
}

// The title is marked as a heading and given as accessible name, so that a screen reader can tell
// the cards apart.
void ProfileOnboardingView::addHeading(QVBoxLayout *card, const QString &title, const QString &help)
{
    QVBoxLayout *text = inset(card);
    QLabel *heading = Themed::label(title, Theme::display(15), ThemeColor::ink, card->parentWidget(), true);
    heading->setAccessibleName(title);
    HeadingRole::mark(heading);
    text->addWidget(heading);
    text->addWidget(Themed::label(help, Theme::body(11, QFont::Medium), ThemeColor::inkMuted, card->parentWidget(), true));
}

// Exactly one of `single` and `multiple` must be set: addRow(), tapped() and sync() test `single`
// and otherwise use `multiple` without a check.
int ProfileOnboardingView::addQuestion(QVBoxLayout *card, QString ProfileAnswers::*single,
                                       QSet<QString> ProfileAnswers::*multiple, const QList<ProfileOptions::Option> &table)
{
    // The question has to be in the list before its rows are made, since addRow() looks it up by
    // index. An index is used instead of a pointer because the list may move its elements as it
    // grows; questions are never removed, so the index stays right.
    m_questions.append(Question{single, multiple, {}});
    const int index = int(m_questions.size()) - 1;
    for (const ProfileOptions::Option &option : table)
        addRow(card, index, option);
    return index;
}

OptionRow *ProfileOnboardingView::addRow(QVBoxLayout *card, int question, const ProfileOptions::Option &option)
{
    const OptionRow::Kind kind = m_questions[question].single ? OptionRow::Kind::single : OptionRow::Kind::multiple;
    auto *row = new OptionRow(kind, option.value, option.label, option.description, card->parentWidget());
    // The value is copied into the handler, as the option may be a local of the caller, as in
    // ensureKeptRow(), and be gone when the click comes.
    connect(row, &QAbstractButton::clicked, this, [this, question, value = option.value] { tapped(question, value); });
    card->addWidget(row);
    m_questions[question].rows.append(row);
    // One map serves the rows of all questions, so a value must be unique across the tables, not
    // just within its own. A repeated value would replace the earlier row in this lookup, though
    // both would still be listed under their questions.
    m_rows.insert(option.value, row);
    return row;
}

// Both fields write their raw text into m_answers on each change, with no trimming or splitting at
// the commas here. The placeholders are hints and not answers: clearing the currency field stores
// an empty text, not INR.
void ProfileOnboardingView::buildCurrencyCard(QVBoxLayout *column)
{
    QVBoxLayout *card = addCard(column);
    addHeading(card, u"Currency & exclusions"_s,
               u"home_currency is what amounts are shown in and what the planning maths assumes. Exclusions name "
               u"companies or sectors research must refuse to cover."_s);
    QVBoxLayout *fields = inset(card);
    QWidget *host = card->parentWidget();
    QLabel *currencyCaption = secondaryCaption(u"Home currency"_s, host);
    m_currency = new QLineEdit(host);
    m_currency->setObjectName(u"homeCurrencyField"_s);
    m_currency->setPlaceholderText(u"INR"_s);
    m_currency->setFont(Theme::mono(12));
    m_currency->setAccessibleName(u"Home currency"_s);
    currencyCaption->setBuddy(m_currency);
    connect(m_currency, &QLineEdit::textChanged, this, [this](const QString &text) { m_answers.homeCurrency = text; });

    QLabel *exclusionsCaption = secondaryCaption(u"Exclusions (comma-separated)"_s, host);
    m_exclusions = new QLineEdit(host);
    m_exclusions->setObjectName(u"exclusionsField"_s);
    m_exclusions->setPlaceholderText(u"e.g. tobacco, defence"_s);
    QFont regular = Theme::mono(12);
    regular.setWeight(QFont::Normal);
    m_exclusions->setFont(regular);
    m_exclusions->setAccessibleName(u"Excluded companies or sectors, comma separated"_s);
    exclusionsCaption->setBuddy(m_exclusions);
    connect(m_exclusions, &QLineEdit::textChanged, this, [this](const QString &text) { m_answers.exclusionsText = text; });

    fields->addWidget(currencyCaption);
    fields->addWidget(m_currency);
    fields->addWidget(exclusionsCaption);
    fields->addWidget(m_exclusions);
}

// Puts two questions in one card. Each addQuestion() call registers its own question, so a choice
// in one leaves the other as it is.
void ProfileOnboardingView::buildCapsCard(QVBoxLayout *column)
{
    QVBoxLayout *card = addCard(column);
    card->setSpacing(UiScale::scaled(8));
    addHeading(card, u"Most in one company"_s, u"Decided now, while no particular company is in front of you."_s);
    addQuestion(card, &ProfileAnswers::nameCap, nullptr, ProfileOptions::nameCap());
    card->addSpacing(UiScale::scaled(8));
    // The line goes into an inset so that it starts at the same edge as the headings and not at
    // the wider edge of the rows.
    QVBoxLayout *rule = inset(card);
    rule->addWidget(divider(card->parentWidget()));
    card->addSpacing(UiScale::scaled(8));
    addHeading(card, u"Most in one sector"_s, u"Five banks bought on five separate good arguments is still one bet."_s);
    addQuestion(card, &ProfileAnswers::sectorCap, nullptr, ProfileOptions::sectorCap());
}

void ProfileOnboardingView::buildConsentCard(QVBoxLayout *column)
{
    QVBoxLayout *card = addCard(column);
    QVBoxLayout *box = inset(card);
    box->setSpacing(UiScale::scaled(2));
    QWidget *host = card->parentWidget();
    // The box's words are a wrapping label beside it, so at a large zoom they take a second line instead of
    // widening the sheet past its edge. A click on them ticks the box, as on a box's own text.
    const QString consent = u"I consent to Quorvanta storing these answers locally"_s;
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(UiScale::scaled(6));
    m_consent = new QCheckBox(host);
    m_consent->setObjectName(u"consentBox"_s);
    m_consentText = Themed::label(consent, Theme::body(13), ThemeColor::ink, host, true);
    m_consentText->setObjectName(u"consentText"_s);
    // A label has no click signal, so eventFilter() watches it for mouse releases.
    m_consentText->installEventFilter(this);
    line->addWidget(m_consent, 0, Qt::AlignTop);
    line->addWidget(m_consentText, 1);
    const QString detail = u"Stored only on this computer in the Quorvanta database. Never transmitted. You can review, "
                           u"edit, or delete your profile at any time in Settings."_s;
    // The box itself has no text, so without this name a screen reader would have nothing to read
    // for it.
    m_consent->setAccessibleName(consent);
    m_consent->setAccessibleDescription(detail);
    // Listens to toggled and not clicked, so that a change made by sync() through setChecked()
    // updates the footer as well. The handler needs m_save, which buildFooter() makes later;
    // nothing may tick the box before then.
    connect(m_consent, &QCheckBox::toggled, this, [this](bool on) {
        m_answers.consent = on;
        syncFooter();
    });
    QLabel *note = Themed::label(detail, Theme::body(11, QFont::Medium), ThemeColor::inkSecondary, host, true);
    // Indents the note by the width of the tick box plus the same gap of 6 as in the line above,
    // so it starts about where the consent words do.
    note->setContentsMargins(m_consent->style()->pixelMetric(QStyle::PM_IndicatorWidth) + UiScale::scaled(6), 0, 0, 0);
    box->addLayout(line);
    box->addWidget(note);
}

bool ProfileOnboardingView::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast because only a mouse event may be read as QMouseEvent.
    // The enabled test keeps the words from ticking a box that is switched off.
    if (watched == m_consentText && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_consent->isEnabled()) {
        // click() goes the same way as a click on the box: it emits toggled, which stores the
        // consent and refreshes the footer. Returning true ends the handling of the release here.
        m_consent->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Which buttons exist depends on the mode: Delete and Done when editing, Skip otherwise, Save in
// both. The pointers of the others stay null, so code that uses them has to check.
QWidget *ProfileOnboardingView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *box = new QVBoxLayout(footer);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(UiScale::scaled(8));
    m_note = Themed::label(QString(), Theme::body(12, QFont::Medium), ThemeColor::inkSecondary, footer, true);
    m_note->setObjectName(u"profileStatusNote"_s);
    m_note->hide();
    box->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(UiScale::scaled(8));
    if (m_editing) {
        m_delete = new ActionButton(u"Delete Profile"_s, u"trash"_s, ActionButton::Look::bordered, footer);
        m_delete->setObjectName(u"deleteProfileButton"_s);
        connect(m_delete, &QPushButton::clicked, this, &ProfileOnboardingView::remove);
        buttons->addWidget(m_delete);
        buttons->addStretch(1);
        m_done = new ActionButton(u"Done"_s, QString(), ActionButton::Look::bordered, footer);
        m_done->setObjectName(u"doneButton"_s);
        connect(m_done, &QPushButton::clicked, this, &ProfileOnboardingView::dismiss);
        buttons->addWidget(m_done);
    } else {
        m_skip = new ActionButton(u"Skip"_s, QString(), ActionButton::Look::bordered, footer);
        m_skip->setObjectName(u"skipButton"_s);
        connect(m_skip, &QPushButton::clicked, this, &ProfileOnboardingView::dismiss);
        buttons->addWidget(m_skip);
        buttons->addStretch(1);
    }
    m_save = new ActionButton(m_editing ? u"Save Changes"_s : u"Save Profile"_s, QString(), ActionButton::Look::prominent,
                              footer);
    m_save->setObjectName(u"saveProfileButton"_s);
    // Inside a dialog this makes Enter in one of the text fields press Save.
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &ProfileOnboardingView::save);
    buttons->addWidget(m_save);
    box->addLayout(buttons);
    return footer;
}

// Changes the answer and leaves the drawing to sync(). A tap on the chosen row of a single-choice
// question clears the answer, so a question can go back to unanswered: with "daily" stored,
// tapping Daily gives an empty text, while tapping Weekly gives "weekly".
void ProfileOnboardingView::tapped(int question, const QString &value)
{
    Question &q = m_questions[question];
    if (q.single) {
        QString &answer = m_answers.*(q.single);
        answer = answer == value ? QString() : value;
    } else {
        QSet<QString> &answer = m_answers.*(q.multiple);
        // remove() returns false when the value was not in the set, so this one test both removes
        // a chosen value and finds out that a new one must be added.
        if (!answer.remove(value))
            answer.insert(value);
    }
    sync();
}

// Adds a row for a saved split when the answers carry one. The second test makes repeated calls
// harmless, as sync() comes through here each time.
void ProfileOnboardingView::ensureKeptRow()
{
    if (m_answers.keptAllocation.isEmpty() || m_rows.contains(ProfileAnswers::keptMix))
        return;
    ProfileOptions::Option kept{ProfileAnswers::keptMix, u"Keep the saved split"_s,
                                ProfileRules::describeAllocation(m_answers.keptAllocation)};
    addRow(m_mixRows, m_mixQuestion, kept);
}

// Brings the widgets in line with m_answers. It is safe to call repeatedly, and the change
// handlers it sets off write back the same values and do not call it again.
void ProfileOnboardingView::sync()
{
    // Must run before the loop, so that a row added now gets its chosen state in the same pass.
    ensureKeptRow();
    for (const Question &q : std::as_const(m_questions)) {
        for (OptionRow *row : q.rows) {
            const bool chosen = q.single ? m_answers.*(q.single) == row->value() : (m_answers.*(q.multiple)).contains(row->value());
            row->setChosen(chosen);
        }
    }
    // Text is set only when it differs, because setText() moves the cursor to the end and drops
    // the undo history even for equal text; this matters when the app state changes while the user
    // is typing.
    if (m_currency->text() != m_answers.homeCurrency)
        m_currency->setText(m_answers.homeCurrency);
    if (m_exclusions->text() != m_answers.exclusionsText)
        m_exclusions->setText(m_answers.exclusionsText);
    if (m_consent->isChecked() != m_answers.consent)
        m_consent->setChecked(m_answers.consent);
    // Depends on both the chosen and the stored risk comfort, so it is worked out again after each
    // tap and each change of the stored profile.
    m_riskBlock->setVisible(ProfileRules::lowersRisk(m_answers, m_app.providers().financialProfile));
    syncFooter();
}

// Save needs consent and no running operation; Delete needs only the latter, so a profile can be
// deleted with the consent box unticked. Skip and Done are left alone, which lets the user close
// the sheet while a save is still running.
void ProfileOnboardingView::syncFooter()
{
    const bool busy = m_app.providers().profileBusy;
    FocusPlace::setEnabled(m_save, m_answers.consent && !busy);
    if (m_delete)
        FocusPlace::setEnabled(m_delete, !busy);
}

// Does nothing in the first-time mode or when no profile is stored, so the answers stay as they
// are.
void ProfileOnboardingView::loadStoredProfile()
{
    if (!m_editing || !m_app.providers().financialProfile)
        return;
    m_answers = ProfileRules::loaded(*m_app.providers().financialProfile, m_answers);
    sync();
}

void ProfileOnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Loading again then could overwrite what the user has entered, and would move the
    // focus.
    if (event->spontaneous())
        return;
    loadStoredProfile();
    // Starts the keyboard at the first answer. The tests cover an empty question list and a
    // question without rows, where first() must not be called.
    if (OptionRow *first = m_questions.isEmpty() || m_questions.first().rows.isEmpty() ? nullptr : m_questions.first().rows.first())
        first->setFocus(Qt::OtherFocusReason);
}

// Static, so a coroutine can post an outcome after the view is gone. A null note is accepted
// because the guarded pointer passed in may have been cleared; an empty text hides the note.
void ProfileOnboardingView::announceOn(QLabel *note, const QString &text)
{
    if (!note)
        return;
    note->setText(text);
    note->setVisible(!text.isEmpty());
    // The qualified name is needed: inside the class, plain announce would find the member
    // function of that name, not the free function.
    quorvanta::announce(note, text);
}

// Also used with an empty text to clear an old message, so listeners of announced() must expect
// empty texts.
void ProfileOnboardingView::announce(const QString &text)
{
    announceOn(m_note, text);
    Q_EMIT announced(text);
}

// The signal goes out first and window() is read after it, so a slot must not delete the view
// directly. The dialog ends with reject() after a successful save too; its result code therefore
// does not tell whether anything was saved. Outside a dialog only the signal is sent.
void ProfileOnboardingView::dismiss()
{
    Q_EMIT dismissRequested();
    if (auto *sheet = qobject_cast<QDialog *>(window()))
        sheet->reject();
}

void ProfileOnboardingView::save()
{
    // save() is public and can be called without the button, so the button's state is checked here
    // as well; it stands for consent given and no operation running.
    if (!m_save->isEnabled())
        return;
    const std::optional<FinancialProfile> &stored = m_app.providers().financialProfile;
    if (const std::optional<QString> refused = ProfileRules::refusal(m_answers, stored)) {
        announce(*refused);
        return;
    }
    announce(QString());
    // The profile is built now and passed by value, so later edits do not reach a save under way.
    // Dropping the returned task does not cancel it: a QCoro task starts at once and runs on to
    // its end by itself.
    auto task = saveTask(QPointer<ProfileOnboardingView>(this), QPointer<AppState>(&m_app), m_outcomeNote,
                         ProfileRules::built(m_answers, stored));
    Q_UNUSED(task);
}

void ProfileOnboardingView::remove()
{
    // The button exists only when editing; without it there is no state to check and the call goes
    // ahead.
    if (m_delete && !m_delete->isEnabled())
        return;
    announce(QString());
    auto task = deleteTask(QPointer<ProfileOnboardingView>(this), QPointer<AppState>(&m_app), m_outcomeNote);
    Q_UNUSED(task);
}

// Static, with guarded pointers in place of `this`, so that destroying the view during the wait
// leaves no dangling pointer in the coroutine.
QCoro::Task<> ProfileOnboardingView::saveTask(QPointer<ProfileOnboardingView> self, QPointer<AppState> app,
                                              QPointer<QLabel> outcome, FinancialProfile profile)
{
    if (!app)
        co_return;
    auto saving = app->saveProfile(std::move(profile));
    const bool saved = co_await std::move(saving);
    // The wait may have outlived the app state, the view and the note, so each pointer is tested
    // again from here on.
    if (!app)
        co_return;
    if (saved) {
        const QString text = u"Research profile saved."_s;
        // Posted on the presenter's note first, since the sheet with its own note is about to
        // close.
        announceOn(outcome, text);
        if (self) {
            self->announce(text);
            self->dismiss();
        }
        co_return;
    }
    const QString text = failureText(*app, u"Could not save research profile."_s);
    if (self)
        self->announce(text); // the sheet stays open with every answer
    else
        announceOn(outcome, text);
}

// Takes the same precautions as saveTask(), but closes the sheet on failure too. That is why the
// text goes to the presenter's note in both cases and not just on success.
QCoro::Task<> ProfileOnboardingView::deleteTask(QPointer<ProfileOnboardingView> self, QPointer<AppState> app,
                                                QPointer<QLabel> outcome)
{
    if (!app)
        co_return;
    auto deleting = app->deleteProfile();
    const bool deleted = co_await std::move(deleting);
    if (!app)
        co_return;
    const QString text = deleted ? u"Research profile deleted."_s
                                 : failureText(*app, u"Could not delete research profile."_s);
    announceOn(outcome, text);
    if (self) {
        self->announce(text);
        self->dismiss();
    }
}

} // namespace quorvanta

#include "moc_ProfileOnboardingView.cpp"
