/*
 * Takes CSV text from a picked file or the editor, sends it to the core through AppState and
 * reports the outcome in the sheet. A picked file is decoded in fileChosen, and its text then
 * takes precedence over the editor's. The file text, the refusal flag and the app's connection and
 * busy state together decide in refreshEnabled whether Import can be pressed. runImport is a
 * coroutine that may outlive the sheet, so after its wait it goes through guarded pointers.
 */
#include "pages/settings/connections/CsvImportSheet.h"

#include <state/AppState.h>

#include "app/kit/AppStyle.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SheetDialog.h"
#include "app/kit/SheetSize.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/connections/ConnectionsRules.h"
#include "pages/settings/connections/ConnectionsWidgets.h"

#include <app/kit/ActionButton.h>
#include <app/kit/TextTone.h>
#include <app/kit/ThemedWidgets.h>
#include <app/kit/TintedFrame.h>
#include <app/kit/ValidatedFilePicker.h>
#include <state/UiScale.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

constexpr int kSheetWidth = 460;
constexpr int kPreviewLines = 6;

// Sections are counted from 0 and the end is inclusive, so a count of 6 takes sections 0 to 5. A
// shorter text comes back whole. The count must be at least 1: 0 would give the end index -1,
// which QString::section reads as the last section.
QString firstLines(const QString &text, int count)
{
    return text.section(u'\n', 0, count - 1);
}

} // namespace

CsvImportSheet::CsvImportSheet(AppState &app, QWidget *parent)
    : QDialog(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("csvImportSheet"));
    setWindowTitle(QStringLiteral("Import holdings (CSV)"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(SheetSize::zoomedWidth(this, kSheetWidth));
    auto *column = new QVBoxLayout(this);
    const int pad = UiScale::scaled(20);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(UiScale::scaled(12));

    auto *title = paneLabel(QStringLiteral("Import holdings (CSV)"), 15, ThemeColor::ink, this);
    title->setFont(Theme::display(15, QFont::Bold));
    HeadingRole::mark(title);
    column->addWidget(title);
    column->addWidget(paneLabel(QStringLiteral("Header: symbol, exchange, qty, avg_cost, currency. Replaces the manual "
                                               "holdings."),
                                11, ThemeColor::inkSecondary, this, true));

    m_picker = new ValidatedFilePicker(QStringLiteral("Choose CSV file\u2026"), this);
    m_picker->setObjectName(QStringLiteral("csvPicker"));
    // Its choose button is where the keyboard lands; drawn as the sheet's other buttons, with their focus ring.
    if (auto *choose = m_picker->findChild<QPushButton *>(QStringLiteral("chooseButton"))) {
        // With the button as focus proxy, the setFocus call on the picker in present lands on the
        // button itself.
        m_picker->setFocusProxy(choose);
        Themed::setBordered(choose, false);
    }
    connect(m_picker, &ValidatedFilePicker::pickedChanged, this, &CsvImportSheet::fileChosen);
    connect(m_picker, &ValidatedFilePicker::choiceSettled, this, [this] {
        // A new choice the picker itself refused replaces this sheet's own refusal of an earlier one.
        if (m_picker->errorText()) {
            m_fileError->hide();
            m_fileRefused = false;
            refreshEnabled();
        }
    });
    column->addWidget(m_picker);

    m_fileError = paneLabel(QString(), 11, ThemeColor::danger, this, true);
    m_fileError->setObjectName(QStringLiteral("csvFileError"));
    m_fileError->hide();
    column->addWidget(m_fileError);

    m_previewBox = new TintedFrame(ThemeColor::sunken, 1.0, ThemeColor::sunken, 0.0, UiScale::scaled(6), this);
    m_previewBox->setObjectName(QStringLiteral("csvPreview"));
    auto *previewColumn = new QVBoxLayout(m_previewBox);
    previewColumn->setContentsMargins(UiScale::scaled(8), UiScale::scaled(8), UiScale::scaled(8), UiScale::scaled(8));
    previewColumn->setSpacing(UiScale::scaled(4));
    auto *previewTitle = paneLabel(QStringLiteral("PREVIEW"), 9, ThemeColor::inkMuted, m_previewBox);
    QFont tracked = previewTitle->font();
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    previewTitle->setFont(tracked);
    previewColumn->addWidget(previewTitle);
    m_preview = Themed::label(QString(), Theme::mono(11), ThemeColor::inkSecondary, m_previewBox);
    m_preview->setObjectName(QStringLiteral("csvPreviewText"));
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    previewColumn->addWidget(m_preview);
    m_previewBox->hide();
    column->addWidget(m_previewBox);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("csvEditor"));
    m_editor->setAccessibleName(QStringLiteral("CSV text"));
    m_editor->setFont(Theme::mono(12));
    m_editor->setMinimumHeight(UiScale::scaled(160));
    // Tab leaves the editor instead of typing a tab character, so the keyboard can reach the
    // buttons below.
    m_editor->setTabChangesFocus(true);
    // Border and padding add up to 7px in both states, so the text does not shift when focus
    // arrives: 1 + 6 without focus, and with a ring 2px wide, 2 + 5. The max keeps the padding
    // from going negative for a ring wider than 7. The two later arg calls fill the lowest markers
    // left, %5 and then %6.
    Themed::setStyleSheet(m_editor, [] {
        // The field's edge stands apart from the sheet; the focus ring takes its place while it has the focus.
        return QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                              " padding: 6px; }"
                              " QPlainTextEdit:focus { border: %5px solid %4; padding: %6px; }")
            .arg(Themed::css(Theme::color(ThemeColor::surface)), Themed::css(Theme::color(ThemeColor::ink)),
                 Themed::css(Theme::color(ThemeColor::fieldEdge)), Themed::css(AppStyle::focusRing()))
            .arg(AppStyle::focusRingWidth())
            .arg(std::max(0, 7 - AppStyle::focusRingWidth()));
    });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // Editing the text after a refused file is the user choosing the text instead.
        m_fileRefused = false;
        refreshEnabled();
    });
    column->addWidget(m_editor);

    m_messageLabel = paneLabel(QString(), 11, ThemeColor::danger, this, true);
    m_messageLabel->setObjectName(QStringLiteral("csvMessage"));
    m_messageLabel->hide();
    column->addWidget(m_messageLabel);

    auto *buttons = new QHBoxLayout;
    m_cancel = new ActionButton(QStringLiteral("Cancel"), QString(), ActionButton::Look::bordered, this);
    m_cancel->setObjectName(QStringLiteral("csvCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_import = new ActionButton(QStringLiteral("Import"), QString(), ActionButton::Look::prominent, this);
    m_import->setObjectName(QStringLiteral("csvImport"));
    m_import->setAutoDefault(false);
    // The task object is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without anyone holding it.
    connect(m_import, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = runImport(); });
    buttons->addWidget(m_import);
    column->addLayout(buttons);

    Themed::fill(this, ThemeColor::canvas);
    // These are the app fields that refreshEnabled reads; a new condition there needs its field
    // added here, or the button goes stale.
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::portfolioBusy || field == AppState::Field::connection
            || field == AppState::Field::client)
            refreshEnabled();
    });
    refreshEnabled();
}

void CsvImportSheet::present(QWidget *opener)
{
    setMessage(std::nullopt);
    openSheet(this, opener);
    m_picker->setFocus();
}

// A decoded file wins even when the editor holds text as well. The editor counts only while
// m_fileText is empty, that is before a choice, after a cleared one or after a refusal.
QString CsvImportSheet::importText() const
{
    return m_fileText.value_or(m_editor->toPlainText());
}

// Runs whenever the picker's file changes, including to none. The old file text is dropped first,
// so that neither a refusal nor a cleared choice can leave the previous file to be sent.
void CsvImportSheet::fileChosen()
{
    const std::optional<PickedUpload> &file = m_picker->picked();
    m_fileText.reset();
    std::optional<QString> preview;
    if (file) {
        const ConnectionsRules::FileText decoded = ConnectionsRules::fileText(*file);
        if (decoded.refusal) {
            // A file that is not text as a whole is refused outright: the typed text is never sent in its place.
            m_fileError->setText(*decoded.refusal);
            QuietSet::accessibleName(m_fileError, *decoded.refusal);
            m_fileError->show();
            m_fileRefused = true;
            // Should the picker report this clearing through pickedChanged, this method runs again
            // with no file: that pass hides the preview and leaves the refusal text and flag as
            // they are.
            m_picker->setPicked(std::nullopt);
            refreshEnabled();
            return;
        }
        m_fileError->hide();
        m_fileRefused = false;
        m_fileText = decoded.text;
        // The preview may be missing for a file that was accepted, as when byte 400 is the first
        // half of a two-byte character. The box then stays hidden, while the whole text in
        // m_fileText can still be imported.
        preview = ConnectionsRules::previewText(*file);
    }
    m_preview->setText(preview ? firstLines(*preview, kPreviewLines) : QString());
    m_previewBox->setVisible(preview.has_value());
    refreshEnabled();
}

// Without a message the label is hidden and m_message emptied; messageChanged goes out in both
// cases. The partial flag matters only for a text that reads as a success, since a failure is
// shown in the danger colour regardless.
void CsvImportSheet::setMessage(const std::optional<QString> &message, bool partial)
{
    m_message = message;
    if (message) {
        // An import that skipped rows is no success: the warning colour, not the success one.
        const bool success = ConnectionsRules::isSuccessMessage(*message);
        setTextTone(m_messageLabel, !success ? ThemeColor::danger : partial ? ThemeColor::warn : ThemeColor::ok);
        m_messageLabel->setText(*message);
        m_messageLabel->setVisible(true);
        // Assistive technology reads the changed name and description: the outcome is announced.
        announce(m_messageLabel, *message);
    }
    m_messageLabel->setVisible(message.has_value());
    Q_EMIT messageChanged();
}

// Has to run after each change to the file text, the refusal flag, the editor or the app state it
// reads, because nothing here is recomputed by itself. The tooltip explains only the missing core,
// not an empty text or a busy portfolio.
void CsvImportSheet::refreshEnabled()
{
    const bool coreUp = m_app.conn().connection == AppState::Conn::connected && m_app.client().has_value();
    // After a refused file, Import waits until the user picks again or edits the text, so a press never sends
    // the typed text in place of the file the user meant.
    FocusPlace::setEnabled(m_import, coreUp && !m_fileRefused && !m_app.portfolio().portfolioBusy
                           && ConnectionsRules::hasContent(importText()));
    QuietSet::toolTip(m_import, coreUp ? QString() : QStringLiteral("Start the core to import holdings."));
}

// The text is copied and its rows counted before the wait, so edits made meanwhile change neither
// what is sent nor what is logged.
QCoro::Task<> CsvImportSheet::runImport()
{
    const QString text = importText();
    const int rows = ConnectionsRules::rowCount(text);
    // The outcome of an earlier import never stands for this one.
    setMessage(std::nullopt);
    QPointer<CsvImportSheet> self(this);
    QPointer<AppState> app(&m_app);
    // Read before the wait, since the client may come or go while the import runs and the outcome
    // text must tell how it started.
    const bool hadCore = m_app.client().has_value();
    // The error this import leaves, caught as it is set: the state poll may clear the banner again before the
    // import's portfolio reload ends.
    auto error = std::make_shared<std::optional<QString>>();
    // Lives in the coroutine's frame as the connection's context object, so the connection ends
    // with this import. The handler skips a cleared error, which means the last error actually set
    // is the one kept.
    QObject watch;
    QObject::connect(&m_app, &AppState::changed, &watch, [error, app](AppState::Field field) {
        if (field == AppState::Field::lastError && app && app->conn().lastError)
            *error = app->conn().lastError;
    });
    auto importing = m_app.importHoldingsCSV(text, QStringLiteral("manual"));
    const bool imported = co_await std::move(importing);
    // With the app gone there is no state to read and no log to write to, so the import ends
    // silently.
    if (!app)
        co_return;
    QString outcome;
    if (imported)
        outcome = app->portfolio().portfolioSyncMessage.value_or(QStringLiteral("Imported."));
    else if (!hadCore)
        outcome = QStringLiteral("The core is not running, so nothing was imported.");
    else
        outcome = error->value_or(QStringLiteral("Import failed."));
    // Logged for failed imports too, and even when the sheet is gone. The header line counts as a
    // row: a header and three holdings log "4 rows".
    app->eventLog().log(AppLogCategory::action, QStringLiteral("portfolio.csv.import"),
                        QString::number(rows) + QStringLiteral(" rows"));
    if (self)
        setMessage(outcome, imported && app->portfolio().portfolioSyncPartial);
}

} // namespace quorvanta

#include "moc_CsvImportSheet.cpp"
