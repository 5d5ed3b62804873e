/*
 * Keeps a collapsed row, an answer form and a receipt inside one card and shows the box that
 * state() derives from m_success and m_expanded. Handlers change the members first and then call
 * syncState, which carries them into the widgets. Submit and Skip meet in send, a coroutine
 * guarded by m_busy that hands the body to AppState, then either records an error or fills the
 * receipt and awaits onChanged. The card can be destroyed during either wait, so send checks a
 * QPointer before it touches members again. File picks travel through fileChoiceSettled and
 * removeFile into m_picked, which submitAnswer reads.
 */
#include "pages/research/ResearchInputCard.h"

#include "app/kit/BesideOrUnder.h"
#include "app/kit/CardFrame.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/QuietSet.h"
#include "app/kit/ValidatedFilePicker.h"
#include "pages/research/InputCardRules.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QHBoxLayout>

#include "app/kit/BesideOrUnder.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace quorvanta {

namespace {
// Gives the widget a vertical layout without margins, with the spacing scaled by UiScale. The
// widget owns the layout, so callers use the returned pointer only to add to it.
QVBoxLayout *vbox(QWidget *w, int spacing)
{
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(UiScale::scaled(spacing));
    return l;
}
} // namespace

// Builds all three boxes up front; later changes only show, hide or fill them, which is why text
// typed into the form survives Cancel. The sync calls at the end dereference nearly every widget
// member, so a new widget they touch must be created above them.
ResearchInputCard::ResearchInputCard(AppState &app, const ResearchInput &input, OnChanged onChanged, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_input(input)
    , m_onChanged(std::move(onChanged))
    , m_asOfDefault(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("inputs.card"));
    // Set here and not again in setInput: the sheet keys its cards by request id, so a card keeps
    // the same id for life.
    setProperty("inputId", input.id);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    QWidget *card = research::card(this, 8, 16, 12, &column);
    outer->addWidget(card);

    // Header.
    auto *header = new QWidget(card);
    auto *h = vbox(header, 4);
    m_subject = research::label(QString(), Theme::display(10, QFont::DemiBold), ThemeColor::inkMuted, header);
    m_prompt = research::label(QString(), Theme::body(13), ThemeColor::ink, header, true);
    m_prompt->setObjectName(QStringLiteral("inputs.card.prompt"));
    // The field's name, its kind and what it accepts stand in a row where they fit, else one under another: the
    // field's name never breaks, and at a large zoom the row would otherwise widen the sheet.
    auto *meta = new BesideOrUnder(UiScale::scaled(8), header);
    m_field = research::label(QString(), Theme::mono(11, QFont::Medium), ThemeColor::inkSecondary, header);
    m_field->setContentsMargins(UiScale::scaled(8), 2, UiScale::scaled(8), 2);
    m_field->setAutoFillBackground(true);
    m_field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    research::setColor(m_field, ThemeColor::hairline, QPalette::Window);
    m_kind = research::label(QString(), Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, header);
    m_kind->setObjectName(QStringLiteral("inputs.card.kind"));
    m_accepts = research::label(QString(), Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, header, true);
    meta->addPart(m_field);
    meta->addPart(m_kind);
    meta->addPart(m_accepts);
    meta->addStretch();
    h->addWidget(m_subject);
    h->addWidget(m_prompt);
    h->addWidget(meta);
    column->addWidget(header);

    // Collapsed row. A failed skip from here shows its message in the row.
    m_collapsed = new QWidget(card);
    auto *c = vbox(m_collapsed, 6);
    auto *cRow = new QHBoxLayout;
    cRow->setSpacing(UiScale::scaled(8));
    QPushButton *answer = research::button(QStringLiteral("Answer"), m_collapsed);
    m_answer = answer;
    answer->setObjectName(QStringLiteral("inputs.card.answer"));
    m_collapsedSkip = research::button(QStringLiteral("Skip"), m_collapsed);
    m_collapsedSkip->setObjectName(QStringLiteral("inputs.card.skip"));
    cRow->addWidget(answer);
    cRow->addWidget(m_collapsedSkip);
    cRow->addStretch(1);
    c->addLayout(cRow);
    m_collapsedError = research::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::down, m_collapsed, true);
    m_collapsedError->setObjectName(QStringLiteral("inputs.card.collapsedError"));
    c->addWidget(m_collapsedError);
    column->addWidget(m_collapsed);

    // Answer form.
    m_form = new QWidget(card);
    auto *f = vbox(m_form, 8);
    m_valueBox = new QWidget(m_form);
    auto *v = vbox(m_valueBox, 4);
    QLabel *valueLabel = research::label(QStringLiteral("Value"), Theme::display(11, QFont::DemiBold), ThemeColor::inkSecondary, m_valueBox);
    m_value = research::lineEdit(QStringLiteral("0.00"), QStringLiteral("Value"), Theme::mono(13, QFont::Medium), m_valueBox);
    m_value->setObjectName(QStringLiteral("inputs.card.value"));
    valueLabel->setBuddy(m_value);
    v->addWidget(valueLabel);
    v->addWidget(m_value);
    f->addWidget(m_valueBox);

    m_documentBox = new QWidget(m_form);
    auto *d = vbox(m_documentBox, 6);
    auto *modeRow = new QHBoxLayout;
    // The group is exclusive and its ids carry meaning: 1 is paste and 0 is file. syncState and
    // submitAnswer both test checkedId() == 1, so the ids and those tests must change together.
    m_mode = new QButtonGroup(m_documentBox);
    auto *paste = new QRadioButton(QStringLiteral("Paste text"), m_documentBox);
    paste->setObjectName(QStringLiteral("inputs.card.pasteMode"));
    auto *choose = new QRadioButton(QStringLiteral("Choose file"), m_documentBox);
    choose->setObjectName(QStringLiteral("inputs.card.fileMode"));
    paste->setAccessibleDescription(QStringLiteral("Source"));
    choose->setAccessibleDescription(QStringLiteral("Source"));
    m_mode->addButton(paste, 1);
    m_mode->addButton(choose, 0);
    // Paste is the starting mode. setChecked does not emit idClicked, so the boxes first follow
    // this choice through the syncState call at the end of the constructor.
    paste->setChecked(true);
    modeRow->addWidget(paste);
    modeRow->addWidget(choose);
    modeRow->addStretch(1);
    d->addLayout(modeRow);
    m_pasteBox = new QWidget(m_documentBox);
    auto *p = vbox(m_pasteBox, 4);
    m_paste = research::textEditor(QStringLiteral("Pasted document text"), Theme::mono(12, QFont::Medium), 110, m_pasteBox);
    m_paste->setObjectName(QStringLiteral("inputs.card.paste"));
    p->addWidget(m_paste);
    p->addWidget(research::label(QStringLiteral("Paste the relevant excerpt — figures, tables as text, or the page's content."),
                                 Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, m_pasteBox, true));
    d->addWidget(m_pasteBox);
    // The chosen file: its name, size and Remove, or the choose button and what it takes. The kit picker does the
    // choosing, reading and checking out of sight; the card keeps the pick and shows any refusal as its error.
    m_picker = new ValidatedFilePicker(QStringLiteral("Choose file…"), m_documentBox);
    m_picker->setObjectName(QStringLiteral("inputs.card.picker"));
    m_picker->hide();
    m_fileRow = new QWidget(m_documentBox);
    auto *fileRow = new QHBoxLayout(m_fileRow);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->setSpacing(UiScale::scaled(8));
    m_fileName = research::label(QString(), Theme::mono(12, QFont::Medium), ThemeColor::ink, m_fileRow);
    m_fileName->setObjectName(QStringLiteral("inputs.card.fileName"));
    m_fileSize = research::label(QString(), Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, m_fileRow);
    m_fileSize->setObjectName(QStringLiteral("inputs.card.fileSize"));
    m_removeFile = research::button(QStringLiteral("Remove"), m_fileRow);
    m_removeFile->setObjectName(QStringLiteral("inputs.card.removeFile"));
    m_chooseFile = research::button(QStringLiteral("Choose file…"), m_fileRow);
    m_chooseFile->setObjectName(QStringLiteral("inputs.card.chooseFile"));
    m_fileHint = research::label(QStringLiteral("PDF, CSV, or plain text — CSV beats PDF for a price series."),
                                 Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, m_fileRow, true);
    fileRow->addWidget(m_fileName);
    fileRow->addWidget(m_fileSize);
    fileRow->addWidget(m_removeFile);
    fileRow->addWidget(m_chooseFile);
    fileRow->addWidget(m_fileHint, 1);
    fileRow->addStretch(0);
    d->addWidget(m_fileRow);
    connect(m_chooseFile, &QPushButton::clicked, m_picker, &ValidatedFilePicker::openImporter);
    connect(m_removeFile, &QPushButton::clicked, this, &ResearchInputCard::removeFile);
    connect(m_picker, &ValidatedFilePicker::choiceSettled, this, &ResearchInputCard::fileChoiceSettled);
    // Starts the row without a file: Choose and the hint show, Remove does not. This touches the
    // file row alone, so it may run before the rest of the form exists, which syncState could not.
    syncFileRow();
    f->addWidget(m_documentBox);

    QLabel *sourceCaption = research::label(QStringLiteral("Source label (required)"), Theme::display(11, QFont::DemiBold),
                                            ThemeColor::inkSecondary, m_form);
    m_sourceLabel = research::lineEdit(QStringLiteral("e.g. Q2 FY26 investor presentation, page 14"),
                                       QStringLiteral("Source label"), Theme::body(13), m_form);
    m_sourceLabel->setObjectName(QStringLiteral("inputs.card.sourceLabel"));
    sourceCaption->setBuddy(m_sourceLabel);
    f->addWidget(sourceCaption);
    f->addWidget(m_sourceLabel);
    auto *asOfRow = new QHBoxLayout;
    QLabel *asOfCaption = research::label(QStringLiteral("As of (required)"), Theme::body(13), ThemeColor::ink, m_form);
    // Starts at the moment the card was made, not the moment the form is opened, and stays as the
    // user leaves it across collapse and expand.
    m_asOf = research::dateTimeEdit(m_asOfDefault, m_form);
    m_asOf->setObjectName(QStringLiteral("inputs.card.asOf"));
    m_asOf->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_asOf->setCalendarPopup(true);
    m_asOf->setAccessibleName(QStringLiteral("As of date and time"));
    asOfCaption->setBuddy(m_asOf);
    asOfRow->addWidget(asOfCaption);
    asOfRow->addWidget(m_asOf);
    asOfRow->addStretch(1);
    f->addLayout(asOfRow);
    f->addWidget(research::label(QStringLiteral("A value without a timestamp is never accepted. Timestamps you enter are "
                                                "read as-of, not as live quotes."),
                                 Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, m_form, true));
    m_error = research::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::down, m_form, true);
    m_error->setObjectName(QStringLiteral("inputs.card.error"));
    f->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    m_submit = research::button(QString(), m_form, true);
    m_submit->setObjectName(QStringLiteral("inputs.card.submit"));
    m_formSkip = research::button(QStringLiteral("Skip"), m_form);
    m_formSkip->setObjectName(QStringLiteral("inputs.card.formSkip"));
    m_cancel = research::button(QStringLiteral("Cancel"), m_form);
    m_cancel->setObjectName(QStringLiteral("inputs.card.cancel"));
    buttons->addWidget(m_submit);
    buttons->addWidget(m_formSkip);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    f->addLayout(buttons);
    column->addWidget(m_form);

    m_receipt = new QWidget(card);
    m_receipt->setObjectName(QStringLiteral("inputs.card.receipt"));
    // The layout is left empty and its pointer is not kept; send fetches it back from m_receipt
    // and casts it to QVBoxLayout, so it has to remain one.
    vbox(m_receipt, 4);
    column->addWidget(m_receipt);

    connect(answer, &QPushButton::clicked, this, &ResearchInputCard::expand);
    // An edit takes the refused mark off the field at once, without waiting for the next submit.
    // The message itself stays until the error is reset.
    connect(m_value, &QLineEdit::textChanged, m_value, [this] { research::setInvalid(m_value, false); });
    connect(m_sourceLabel, &QLineEdit::textChanged, m_sourceLabel, [this] { research::setInvalid(m_sourceLabel, false); });
    connect(m_collapsedSkip, &QPushButton::clicked, this, &ResearchInputCard::skip);
    connect(m_formSkip, &QPushButton::clicked, this, &ResearchInputCard::skip);
    connect(m_cancel, &QPushButton::clicked, this, &ResearchInputCard::collapse);
    connect(m_submit, &QPushButton::clicked, this, &ResearchInputCard::submitAnswer);
    // idClicked fires for the user's clicks, not for changes made in code, so code that switches
    // the mode must call syncState itself.
    connect(m_mode, &QButtonGroup::idClicked, this, [this] { syncState(); });
    syncHeader();
    syncState();
}

// Takes a reloaded version of the same request. An unchanged one returns early; a changed one
// refreshes the texts and the kind of answer asked for, while the user's entries, picked file,
// error and expanded state stay as they are.
void ResearchInputCard::setInput(const ResearchInput &input)
{
    if (input == m_input)
        return;
    m_input = input;
    syncHeader();
    syncState();
}

// An accepted answer wins over m_expanded, and nothing here resets m_success, so a card that has
// reached its receipt does not go back to the form.
ResearchInputCard::State ResearchInputCard::state() const
{
    if (m_success)
        return State::receipt;
    return m_expanded ? State::form : State::collapsed;
}

// Writes what comes from the request alone: texts, their visibility and the accessible names.
// Anything that depends on the card's progress belongs in syncState.
void ResearchInputCard::syncHeader()
{
    m_subject->setText(m_input.subject);
    m_subject->setVisible(!m_input.subject.isEmpty());
    m_prompt->setText(m_input.prompt);
    m_field->setText(m_input.field);
    m_kind->setText(InputCardRules::kindText(m_input.kind));
    const auto accepts = InputCardRules::acceptsText(m_input.accepts);
    m_accepts->setText(accepts.value_or(QString()));
    m_accepts->setVisible(accepts.has_value());
    // Caps the accepts text at two lines plus 2 pixels of slack: a line spacing of 15 gives 15 * 2
    // + 2 = 32.
    if (accepts)
        m_accepts->setMaximumHeight(QFontMetrics(m_accepts->font()).lineSpacing() * 2 + 2);
    // Each card's buttons say which request they act on (a sheet holds several cards).
    const QString what = m_input.subject.isEmpty() ? m_input.field : m_input.subject + QLatin1Char(' ') + m_input.field;
    // With subject "ABC" and field "revenue" this reads "Answer ABC revenue"; with an empty
    // subject it reads "Answer revenue", without a stray space.
    QuietSet::accessibleName(m_answer, QStringLiteral("Answer ") + what);
    QuietSet::accessibleName(m_collapsedSkip, QStringLiteral("Skip ") + what);
    QuietSet::accessibleName(m_formSkip, QStringLiteral("Skip ") + what);
}

// Derives visibility, enabled state and messages from the members in one pass. It holds no state
// of its own, so it can be called after any change, and a handler that changes m_busy, m_expanded,
// m_success or m_errorMessage has to reach it for the change to show.
void ResearchInputCard::syncState()
{
    const State s = state();
    const bool isValue = m_input.kind == QLatin1String("value");
    // The box coming in shows first; a focus in a box going out goes to the first control of the one coming in.
    QWidget *shown = s == State::collapsed ? m_collapsed : s == State::form ? m_form : m_receipt;
    // The receipt has no control to take the focus, hence the null heir in that state.
    QWidget *heir = s == State::collapsed ? static_cast<QWidget *>(m_answer) : s == State::form ? m_formSkip : nullptr;
    // The order matters: the incoming box is made visible before the others are hidden, so that
    // its heir can already take the focus.
    shown->setVisible(true);
    for (QWidget *box : {m_collapsed, m_form, m_receipt}) {
        if (box != shown)
            FocusPlace::setVisible(box, false, heir);
    }
    // Any kind other than "value" is answered as a document. The paste and file boxes lie inside
    // the document box, so their own visibility has no effect while a value is asked for.
    m_valueBox->setVisible(isValue);
    m_documentBox->setVisible(!isValue);
    const bool pasteMode = m_mode->checkedId() == 1;
    m_pasteBox->setVisible(pasteMode);
    m_fileRow->setVisible(!pasteMode);
    m_submit->setText(isValue ? QStringLiteral("Submit value") : QStringLiteral("Submit document"));
    QuietSet::accessibleName(m_submit, m_submit->text() + QStringLiteral(" for ")
                                           + (m_input.subject.isEmpty() ? m_input.field : m_input.subject + QLatin1Char(' ') + m_input.field));
    // Buttons that send or leave the form are off while a reply or the following reload is
    // awaited. Turning them back on therefore needs m_busy cleared before this runs.
    FocusPlace::setEnabled(m_submit, !m_busy);
    FocusPlace::setEnabled(m_formSkip, !m_busy);
    FocusPlace::setEnabled(m_cancel, !m_busy);
    FocusPlace::setEnabled(m_collapsedSkip, !m_busy);
    m_error->setText(m_errorMessage.value_or(QString()));
    QuietSet::accessibleName(m_error, m_errorMessage.value_or(QString()));
    m_error->setVisible(m_errorMessage.has_value());
    // Both boxes get the same message, and the one showing displays it. That is how a skip that
    // fails from the collapsed row is reported there, and how an error follows the user from the
    // form on Cancel.
    m_collapsedError->setText(m_errorMessage.value_or(QString()));
    m_collapsedError->setVisible(m_errorMessage.has_value());
}

// Mirrors m_picked into the file row. It is separate from syncState, so each change to m_picked
// needs its own call here.
void ResearchInputCard::syncFileRow()
{
    const bool has = m_picked.has_value();
    m_fileName->setText(has ? m_picked->filename : QString());
    m_fileSize->setText(has ? InputCardRules::sizeLabel(m_picked->bytes) : QString());
    m_fileName->setVisible(has);
    m_fileSize->setVisible(has);
    // Choose and Remove take each other's place, and the focus with it.
    if (has)
        QuietSet::accessibleName(m_removeFile, QStringLiteral("Remove ") + m_picked->filename);
    // The incoming button is shown first so that the outgoing one has a visible heir for its
    // focus; the two calls after it then settle both buttons whichever way the change went.
    FocusPlace::setVisible(has ? m_removeFile : m_chooseFile, true);
    FocusPlace::setVisible(m_removeFile, has, m_chooseFile);
    FocusPlace::setVisible(m_chooseFile, !has, m_removeFile);
    m_fileHint->setVisible(!has);
}

void ResearchInputCard::fileChoiceSettled()
{
    // A refusal or failure names its reason and keeps the file picked before; an accepted file replaces it.
    if (const auto &refusal = m_picker->errorText()) {
        setError(*refusal);
        return;
    }
    // When the picker settles with neither an error nor a file, the earlier pick stays in place.
    if (m_picker->picked())
        m_picked = m_picker->picked();
    setError(std::nullopt);
    syncFileRow();
}

// Drops the pick from both the card and the picker, leaving the error and the other entries alone.
void ResearchInputCard::removeFile()
{
    m_picked.reset();
    // The picker has to forget the file too: fileChoiceSettled copies whatever it holds, so a
    // later choice that brings no new file could put the removed one back.
    m_picker->setPicked(std::nullopt);
    syncFileRow();
    m_chooseFile->setFocus();
}

// Stores the message, or clears it when given nullopt, and refreshes the whole card. Callers set
// m_busy first, since the same refresh enables the buttons.
void ResearchInputCard::setError(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    syncState();
}

// Opens the form with any earlier message cleared. The focus is set after syncState because the
// value field is hidden until then; a document request leaves the focus to the box exchange, which
// hands it to the form's Skip.
void ResearchInputCard::expand()
{
    m_errorMessage.reset();
    m_expanded = true;
    syncState();
    if (m_input.kind == QLatin1String("value"))
        m_value->setFocus();
}

// Only hides the form: entries, picked file and message are all kept for the next expand.
void ResearchInputCard::collapse()
{
    m_expanded = false;
    syncState();
}

// Gathers every field whatever the kind and leaves it to buildSubmit to check them and choose what
// goes into the body. A refusal there ends the attempt before anything is sent, with the form open
// and its entries intact.
void ResearchInputCard::submitAnswer()
{
    setError(std::nullopt);
    InputCardRules::Answer answer;
    answer.kind = m_input.kind;
    answer.valueText = m_value->text();
    answer.pasteMode = m_mode->checkedId() == 1;
    answer.pastedText = m_paste->toPlainText();
    answer.picked = m_picked;
    answer.sourceLabel = m_sourceLabel->text();
    answer.asOf = m_asOf->dateTime();
    // The system time zone is passed alongside the entered as-of time, which the editor shows as
    // local date and time.
    auto body = InputCardRules::buildSubmit(m_input.id, answer, QTimeZone::systemTimeZone());
    // Marks from an earlier attempt go before this result is known, so that at most one field is
    // marked afterwards.
    research::setInvalid(m_value, false);
    research::setInvalid(m_sourceLabel, false);
    if (!body) {
        // The field the check refused is marked.
        const bool labelRefused = m_sourceLabel->text().trimmed().isEmpty();
        // An empty or blank source label is marked ahead of the value. With a label such as "page
        // 14" and a refused value, the value field is marked; with a label and a refused document,
        // the second argument is false and the message alone gives the reason.
        research::setInvalid(labelRefused ? m_sourceLabel : m_value, labelRefused || answer.kind == QLatin1String("value"));
        setError(body.error());
        return;
    }
    // The coroutine starts running at once and goes on after this handle is destroyed, so the
    // handler need not wait for it.
    QCoro::Task<> task = send(*body);
}

// Needs no entries, so it works from the collapsed row as well as from the form, and skips the
// local checks of submitAnswer.
void ResearchInputCard::skip()
{
    setError(std::nullopt);
    QCoro::Task<> task = send(InputCardRules::skipBody(m_input.id));
}

// Sends an answer or a skip and follows it to its end. The body is taken by value because the
// caller's copy is gone once the first wait suspends. A call made while another is under way
// returns without effect.
QCoro::Task<> ResearchInputCard::send(ResearchInputSubmit body)
{
    if (m_busy)
        co_return;
    QPointer<ResearchInputCard> self(this);
    m_busy = true;
    syncState();
    auto reply = co_await m_app.submitResearchInput(body);
    // The card may have been destroyed during the wait, so nothing of it may be read before this
    // check.
    if (!self)
        co_return;
    // Two ways to fail: no usable reply came back, or the reply came with ok false. Both clear
    // m_busy before setError, whose refresh then enables the buttons for another try.
    if (!reply) {
        m_busy = false;
        setError(reply.error().message());
        co_return;
    }
    if (!reply->ok) {
        m_busy = false;
        setError(ResearchInputResolution::errorMessage(reply->errorCode, reply->detail));
        co_return;
    }
    // From here state() gives receipt. The visible change waits for the syncState below, once the
    // receipt's labels are in place.
    m_success = *reply;
    m_expanded = false;
    // The receipt.
    auto *layout = static_cast<QVBoxLayout *>(m_receipt->layout());
    const InputCardRules::Receipt receipt = InputCardRules::receiptFor(*reply);
    QLabel *headline = research::label(QStringLiteral("✓ ") + receipt.headline, Theme::display(11, QFont::DemiBold),
                                       ThemeColor::up, m_receipt, true);
    headline->setObjectName(QStringLiteral("inputs.card.receiptHeadline"));
    layout->addWidget(headline);
    if (receipt.stale)
        layout->addWidget(research::label(*receipt.stale, Theme::ui(11, QFont::Medium), ThemeColor::caution, m_receipt, true));
    if (receipt.provenance) {
        QLabel *l = research::label(*receipt.provenance, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, m_receipt, true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
    }
    if (receipt.note)
        layout->addWidget(research::label(*receipt.note, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, m_receipt, true));
    syncState();
    if (m_onChanged) {
        // The copy lives in the coroutine's frame. The reload it starts may remove this very card
        // and m_onChanged with it, while the callback is still running.
        OnChanged onChanged = m_onChanged;
        co_await onChanged();
    }
    if (!self)
        co_return;
    // Busy lasts through the reload as well as the send, so the card's actions stay off until the
    // list has been refreshed.
    m_busy = false;
    syncState();
}

} // namespace quorvanta

#include "moc_ResearchInputCard.cpp"
