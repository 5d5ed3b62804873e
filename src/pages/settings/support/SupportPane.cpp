/*
 * Builds the support page as a column of cards and runs the diagnostic flow behind it. A click on
 * the build button starts a coroutine that makes the report, keeps it in m_report and opens a
 * review sheet on it; the sheet's signals lead back here to copy the text or to save it. Saving
 * goes through a file dialog to finishSave, which writes the file, closes the sheet, reveals the
 * file and may open a mail draft. Apart from that, refreshBuildFacts keeps the build card in step
 * with the app state and the update controller.
 */
#include "pages/settings/support/SupportPane.h"

#include "app/kit/AppUpdateController.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/SheetDialog.h"
#include "app/kit/ThemedWidgets.h"
#include "core/AppEventLog.h"
#include "pages/settings/SettingsPanes.h"
#include "pages/settings/support/DiagnosticReport.h"
#include "pages/settings/support/DiagnosticReviewSheet.h"
#include "pages/settings/support/FileManagerReveal.h"
#include "pages/settings/support/SupportLinks.h"
#include "pages/settings/support/SupportRules.h"
#include "state/AppState.h"
#include "platform/UrlOpener.h"
#include "state/UiScale.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

constexpr int copiedForMs = 2000;

// spacing is the value at 100 % zoom; it is scaled here, so callers pass plain numbers such as 8
// or 12.
QVBoxLayout *cardColumn(SettingsCard *card, int spacing)
{
    card->body()->setSpacing(UiScale::scaled(spacing));
    return card->body();
}

} // namespace

// The cards are built before the signals are connected and the facts refreshed, because
// refreshBuildFacts writes to rows and buttons that buildCard creates.
SupportPane::SupportPane(AppState &app, AuthManager &auth, QWidget *parent)
    : SettingsSurface(parent), m_app(app), m_auth(auth)
{
    setObjectName(QStringLiteral("settings.pane.support"));
    addCard(contactCard());
    addCard(diagnosticsCard());
    addCard(buildCard());
    addCard(billingCard());

    // Only these fields feed the build card, so other state changes cost no refresh.
    connect(&app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::connection || field == AppState::Field::state ||
            field == AppState::Field::lastError)
            refreshBuildFacts();
    });
    // Whether an update check is possible comes from the update controller and not from AppState,
    // so it needs its own signal.
    connect(&AppUpdateController::shared(), &AppUpdateController::canCheckForUpdatesChanged, this,
            &SupportPane::refreshBuildFacts);
    // Fills the rows once now; the signals above report only later changes.
    refreshBuildFacts();
}

// ---- card 1: contact ----

QWidget *SupportPane::contactRow(const QString &address, const QString &description, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("support.contact"));
    row->setAccessibleName(address + QStringLiteral(", ") + description);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(UiScale::scaled(10));
    auto *icon = new QLabel(row);
    Themed::setSymbol(icon, QStringLiteral("envelope"), UiScale::scaled(14), ThemeColor::inkSecondary);
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(UiScale::scaled(2));
    QLabel *shownAddress = Themed::label(address, Theme::mono(12, QFont::DemiBold), ThemeColor::ink, row);
    shownAddress->setObjectName(QStringLiteral("support.contact.address"));
    shownAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(shownAddress);
    texts->addWidget(Themed::label(description, Theme::ui(11), ThemeColor::inkFaint, row, true));
    line->addLayout(texts, 1);
    QPushButton *copy = settingsButton(QStringLiteral("Copy"), SettingsButtonStyle::borderless, row);
    copy->setObjectName(QStringLiteral("support.contact.copy"));
    // Both contact rows show the same captions, so the address in the accessible name tells their
    // buttons apart.
    copy->setAccessibleName(QStringLiteral("Copy ") + address);
    QPushButton *write = settingsButton(QStringLiteral("Write\u2026"), SettingsButtonStyle::bordered, row);
    write->setObjectName(QStringLiteral("support.contact.write"));
    write->setAccessibleName(QStringLiteral("Write to ") + address);
    line->addWidget(copy, 0, Qt::AlignVCenter);
    line->addWidget(write, 0, Qt::AlignVCenter);
    // The address is captured by value, since the parameter is a reference that ends with the
    // caller's temporary.
    connect(copy, &QPushButton::clicked, this, [this, address] { copyToPasteboard(address); });
    connect(write, &QPushButton::clicked, this, [this, address] { writeMail(address); });
    return row;
}

QWidget *SupportPane::contactCard()
{
    auto *card = new SettingsCard(
        QStringLiteral("Contact"),
        QStringLiteral("Two addresses, both read by a person. Bug reports go faster with a diagnostic file attached."));
    card->setObjectName(QStringLiteral("support.card.contact"));
    QVBoxLayout *column = cardColumn(card, 8);
    column->addWidget(contactRow(SupportLinks::contactAddress(),
                                 QStringLiteral("General questions, account deletion, privacy requests"), card));
    column->addWidget(contactRow(SupportLinks::bugReportAddress(),
                                 QStringLiteral("Something broke \u2014 attach the diagnostic file below"), card));

    auto *links = new QHBoxLayout;
    links->setSpacing(UiScale::scaled(16));
    const std::pair<QString, QUrl> legal[] = {
        {SupportLinks::siteDomain(), SupportLinks::siteURL()},
        {QStringLiteral("Privacy"), SupportLinks::privacyURL()},
        {QStringLiteral("Terms"), SupportLinks::termsURL()},
        {QStringLiteral("Risk disclosure"), SupportLinks::riskURL()},
    };
    for (const auto &[label, url] : legal) {
        QPushButton *link = settingsButton(label, SettingsButtonStyle::borderless, card);
        link->setObjectName(QStringLiteral("support.link"));
        link->setFont(Theme::ui(11));
        link->setToolTip(url.toString());
        // url is copied into the slot because the legal array is gone once this function returns.
        connect(link, &QPushButton::clicked, this, [this, url] { m_app.urlOpener().open(url); });
        links->addWidget(link);
    }
    links->addStretch(1);
    column->addLayout(links);
    return card;
}

// ---- card 2: diagnostics ----

QWidget *SupportPane::diagnosticsCard()
{
    auto *card = new SettingsCard(
        QStringLiteral("Share app diagnostics"),
        QStringLiteral("Builds a file describing how the app behaved \u2014 and shows you every line of it before you "
                       "send it."),
        QStringLiteral("The file carries app events (which pane you opened, which button you pressed, what failed), a "
                       "system and configuration summary, a filtered slice of the core log, and any crash traceback. "
                       "It deliberately excludes the core's tool log, which is where the name of every researched "
                       "company and every fetched URL lives. Keys are reported as present or absent, never by value."));
    card->setObjectName(QStringLiteral("support.card.diagnostics"));
    QVBoxLayout *column = cardColumn(card, 12);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(UiScale::scaled(8));
    QPushButton *build =
        settingsButton(QStringLiteral("Build diagnostic file\u2026"), SettingsButtonStyle::prominent, card);
    build->setObjectName(QStringLiteral("support.build"));
    // Kept because buildDiagnostics disables it during a build and reads that state as its lock.
    m_build = build;
    m_revealLast = settingsButton(QStringLiteral("Reveal last file"), SettingsButtonStyle::bordered, card);
    m_revealLast->setObjectName(QStringLiteral("support.revealLast"));
    // Hidden until finishSave has written a file and set m_savedURL.
    m_revealLast->hide();
    buttons->addWidget(build);
    buttons->addWidget(m_revealLast);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The slot cannot wait for the coroutine, so the task is started and left to finish by itself.
    connect(build, &QPushButton::clicked, this, [this] { runDetached(buildDiagnostics()); });
    // Reveals the file of the last successful save. If the file manager fails, its folder opens
    // instead: for /tmp/a/report.txt that is /tmp/a. The app, not the pane, is the context, so the
    // fallback still works after the pane is gone.
    connect(m_revealLast, &QPushButton::clicked, this, [this] {
        if (m_savedURL)
            showInFileManager({*m_savedURL}, QUrl::fromLocalFile(QFileInfo(m_savedURL->toLocalFile()).absolutePath()),
                              m_app.urlOpener(), &m_app);
    });

    auto *never = new QHBoxLayout;
    never->setSpacing(UiScale::scaled(6));
    auto *eye = new QLabel(card);
    Themed::setSymbol(eye, QStringLiteral("eye.slash"), UiScale::scaled(12), ThemeColor::inkSecondary);
    never->addWidget(eye, 0, Qt::AlignTop);
    never->addWidget(Themed::label(QStringLiteral("Never included: the companies you researched, your questions, the "
                                                  "model's answers, or any API key."),
                                   Theme::ui(11), ThemeColor::inkSecondary, card, true),
                     1);
    column->addLayout(never);

    m_noteLabel = Themed::label(QString(), Theme::ui(11), ThemeColor::ink, card, true);
    m_noteLabel->setObjectName(QStringLiteral("support.note"));
    m_noteLabel->hide();
    column->addWidget(m_noteLabel);
    return card;
}

// Builds one report and opens it for review. The disabled button serves as the lock against a
// second build. The pane may be destroyed while the report is awaited, so no member is touched
// after the wait until self has been checked. An earlier report, its note and its sheet are
// replaced together, which keeps the text on screen the same as the text that is copied or saved.
QCoro::Task<> SupportPane::buildDiagnostics()
{
    if (!m_build->isEnabled())
        co_return; // one report at a time
    QPointer<SupportPane> self(this);
    m_app.eventLog().log(AppLogCategory::action, QStringLiteral("support.diagnostics.build"));
    FocusPlace::setEnabled(m_build, false);
    auto building = DiagnosticReport::build(m_app, m_auth);
    Diagnostics::Report report = co_await std::move(building);
    if (!self)
        co_return;
    FocusPlace::setEnabled(m_build, true);
    m_report = std::move(report);
    // The note and the Copied caption belong to the previous report.
    setNote(std::nullopt);
    setCopied(false);

    // A sheet still open shows the old report. It vanishes at once, while its deletion waits for
    // the event loop.
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->deleteLater();
    }
    auto *sheet = new DiagnosticReviewSheet(*m_report, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    // Reads m_report at the moment of the click; with no report the empty string makes
    // copyToPasteboard do nothing.
    connect(sheet, &DiagnosticReviewSheet::copyRequested, this,
            [this] { copyToPasteboard(m_report ? m_report->text : QString()); });
    connect(sheet, &DiagnosticReviewSheet::saveRequested, this, &SupportPane::saveDiagnostics);
    // The pane may go while its sheet is open: the sheet goes with it.
    connect(this, &QObject::destroyed, sheet, &QObject::deleteLater);
    openSheet(sheet, m_build);
}

// Opens a save dialog for the current report and returns at once; the chosen path reaches
// finishSave through fileSelected, with thenMail carried along in the slot. Cancelling emits no
// fileSelected, so the report and its sheet stay as they were.
void SupportPane::saveDiagnostics(bool thenMail)
{
    if (!m_report)
        return;
    if (m_saveDialog)
        return; // one save panel at a time
    // Over the sheet when there is one, so the dialog is modal to it. The cast gives both arms of
    // the choice one type.
    QWidget *owner = m_sheet ? static_cast<QWidget *>(m_sheet) : window();
    auto *dialog = new QFileDialog(owner, QStringLiteral("Save the diagnostic file, then attach it to your mail."));
    dialog->setObjectName(QStringLiteral("support.saveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Plain text (*.txt)"));
    // A name typed without a suffix gets one: report becomes report.txt.
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir(desktop).exists())
        dialog->setDirectory(desktop);
    dialog->selectFile(SupportRules::suggestedFileName(m_report->ref));
    m_saveDialog = dialog;
    connect(dialog, &QFileDialog::fileSelected, this, [this, thenMail](const QString &path) {
        if (!path.isEmpty())
            finishSave(path, thenMail);
    });
    dialog->open();
}

// Writes the report and then tells the user how it went. A failed write ends early with the reason
// in the note and the log; the sheet is not closed, so another try is possible, and m_savedURL
// still names the last file that was saved. After a success the sheet closes, the file is shown in
// the file manager and, if asked, a mail draft opens.
void SupportPane::finishSave(const QString &path, bool thenMail)
{
    if (!m_report)
        return;
    const auto saved = DiagnosticReport::save(path, m_report->text);
    if (!saved) {
        setNote(SupportRules::saveFailedNote(saved.error()));
        m_app.eventLog().log(AppLogCategory::error, QStringLiteral("support.diagnostics.save.failed"), saved.error());
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    m_savedURL = url;
    m_revealLast->show();
    if (m_sheet)
        m_sheet->accept();
    m_app.eventLog().log(AppLogCategory::action, QStringLiteral("support.diagnostics.saved"), m_report->ref);
    const QFileInfo file(path);
    showInFileManager({url}, QUrl::fromLocalFile(file.absolutePath()), m_app.urlOpener(), &m_app);

    // Just the file name, without its folder, goes into the note and the mail.
    const QString name = file.fileName();
    setNote(SupportRules::savedNote(name, thenMail));
    // The draft is only text, so the file has to be attached by hand; the file manager was asked
    // above to show it.
    if (thenMail)
        composeMail(m_app.urlOpener(), SupportLinks::bugReportAddress(),
                    SupportRules::bugReportSubject(m_report->ref, appVersion()),
                    SupportRules::bugReportBody(m_report->ref, name));
}

// Shared by the contact rows and the review sheet. Empty text is ignored, leaving the clipboard as
// it was.
void SupportPane::copyToPasteboard(const QString &text)
{
    if (text.isEmpty())
        return;
    copyPlainText(text);
    setCopied(true);
    // With the pane as context, the timer's slot is dropped if the pane is destroyed first.
    QTimer::singleShot(copiedForMs, this, [this] { setCopied(false); });
}

void SupportPane::setCopied(bool copied)
{
    m_copied = copied;
    if (m_sheet)
        m_sheet->setCopied(copied);
}

// Shows a note, or hides and empties the label for nullopt. The label has its new text before the
// note is announced.
void SupportPane::setNote(std::optional<QString> note)
{
    m_note = std::move(note);
    m_noteLabel->setVisible(m_note.has_value());
    m_noteLabel->setText(m_note.value_or(QString()));
    if (m_note)
        announce(m_noteLabel, *m_note);
}

void SupportPane::writeMail(const QString &address)
{
    m_app.eventLog().log(AppLogCategory::action, QStringLiteral("support.mail"), address);
    composeMail(m_app.urlOpener(), address, SupportRules::contactSubject(appVersion()), QString());
}

// ---- card 3: about this build ----

QWidget *SupportPane::buildCard()
{
    auto *card = new SettingsCard(QStringLiteral("About this build"));
    card->setObjectName(QStringLiteral("support.card.build"));
    QVBoxLayout *column = cardColumn(card, 8);
    column->addWidget(new FactRow(QStringLiteral("App"), appVersion(), true, std::nullopt, std::nullopt, card));
    // Created without a value: refreshBuildFacts fills this row and the ones below, while the app
    // version above is set once.
    m_localCore = new FactRow(QStringLiteral("Local core"), QString(), true, std::nullopt, std::nullopt, card);
    m_localCore->setObjectName(QStringLiteral("support.fact.localCore"));
    m_mode = new FactRow(QStringLiteral("Mode"), QString(), false, std::nullopt, std::nullopt, card);
    m_mode->setObjectName(QStringLiteral("support.fact.mode"));
    m_caps = new FactRow(QStringLiteral("Caps locked"), QString(), false, std::nullopt, std::nullopt, card);
    m_caps->setObjectName(QStringLiteral("support.fact.caps"));
    m_updateFeed = new FactRow(QStringLiteral("Update feed"), QString(), false, std::nullopt, std::nullopt, card);
    m_updateFeed->setObjectName(QStringLiteral("support.fact.updateFeed"));
    m_coreStatus = new FactRow(QStringLiteral("Core status"), QString(), false, std::nullopt, std::nullopt, card);
    m_coreStatus->setObjectName(QStringLiteral("support.fact.coreStatus"));
    for (FactRow *row : {m_localCore, m_mode, m_caps, m_updateFeed, m_coreStatus})
        column->addWidget(row);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(UiScale::scaled(8));
    m_checkUpdates = settingsButton(QStringLiteral("Check for Updates\u2026"), SettingsButtonStyle::bordered, card);
    m_checkUpdates->setObjectName(QStringLiteral("support.checkUpdates"));
    QPushButton *rerun = settingsButton(QStringLiteral("Re-run Setup"), SettingsButtonStyle::bordered, card);
    rerun->setObjectName(QStringLiteral("support.rerunSetup"));
    m_restart = settingsButton(QStringLiteral("Restart Core"), SettingsButtonStyle::bordered, card);
    m_restart->setObjectName(QStringLiteral("support.restartCore"));
    buttons->addWidget(m_checkUpdates);
    buttons->addWidget(rerun);
    buttons->addStretch(1);
    buttons->addWidget(m_restart);
    column->addLayout(buttons);
    connect(rerun, &QPushButton::clicked, this, &SupportPane::rerunSetup);
    connect(m_restart, &QPushButton::clicked, this, &SupportPane::restartCore);
    return card;
}

// Recomputes every changing row from the current state through SupportRules, so it can be called
// as often as needed once buildCard has run.
void SupportPane::refreshBuildFacts()
{
    const auto &state = m_app.conn().state;
    m_localCore->setValue(SupportRules::localCore(state));
    m_mode->setValue(SupportRules::mode(state));
    m_caps->setValue(SupportRules::capsLocked(state));
    // Read once, so the feed row and the update button below agree.
    const bool canCheck = AppUpdateController::shared().canCheckForUpdates();
    const SupportRules::Fact feed = SupportRules::updateFeed(canCheck);
    m_updateFeed->setValue(feed.text, feed.tint);
    const SupportRules::Fact status = SupportRules::coreStatus(m_app.conn().connection, m_app.conn().lastError, state);
    m_coreStatus->setValue(status.text, status.tint);
    FocusPlace::setEnabled(m_checkUpdates, canCheck);
    // Restart is offered by connection state and is hidden, not greyed out, when it does not
    // apply.
    m_restart->setVisible(SupportRules::offersRestart(m_app.conn().connection));
}

void SupportPane::rerunSetup()
{
    m_app.eventLog().log(AppLogCategory::action, QStringLiteral("setup.rerun"));
    m_app.setNeedsSetup(true);
}

// Starts the restart without waiting for it; the build card follows the connection through
// AppState::changed.
void SupportPane::restartCore()
{
    runDetached(m_app.restartCore());
}

// ---- card 4: who bills you ----

QWidget *SupportPane::billingCard()
{
    auto *card = new SettingsCard(
        QStringLiteral("Who bills you"),
        QStringLiteral("Quorvanta charges nothing. These are the third parties whose keys you supply."),
        QStringLiteral("There is no subscription, seat count or payment method in this product, and it cannot see "
                       "your provider invoices. This card names who sends you a bill, not what you owe."));
    card->setObjectName(QStringLiteral("support.card.billing"));
    QVBoxLayout *column = cardColumn(card, 8);
    const std::pair<const char *, const char *> rows[] = {
        {"Research model", "your LLM provider \u2014 chat and dossiers"},
        {"Fundamentals", "IndianAPI / Genka \u2014 P/E, statements, history"},
        {"News APIs", "Marketaux / Alpha Vantage / Currents \u2014 optional"},
        {"Brokers", "your exchange \u2014 commissions on trades you place yourself"},
    };
    for (const auto &[key, value] : rows)
        column->addWidget(new FactRow(QString::fromUtf8(key), QString::fromUtf8(value), false, std::nullopt,
                                      std::nullopt, card));
    return card;
}

// The pane keeps references to the app and the account manager from context, so both must outlive
// it.
QWidget *makeSupportPane(const SettingsContext &context, QWidget *parent)
{
    return new SupportPane(context.app, context.auth, parent);
}

} // namespace quorvanta

#include "moc_SupportPane.cpp"
