/*
 * Runs the window-modal dialog where the user types broker credentials, picks a scope, and gets
 * the day's token through a browser login or a pasted request token. Typed texts, the names of
 * stored fields, the scope and the busy flags live in members; input handlers change them and call
 * refresh(), which rewrites the widgets from them. Saving, logging in and reading the keyring are
 * coroutines started without waiting, and the sheet may be destroyed while they are suspended, so
 * they check a QPointer before using its members again. The first showing loads the stored state.
 */
#include "pages/settings/keys/VenueCredentialSheet.h"

#include "app/kit/AppStyle.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SheetSize.h"
#include "app/kit/TickClock.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/keys/KeysRules.h"

#include "accounts/ConnectionsStore.h"
#include "accounts/KeyringThread.h"
#include "accounts/KiteLogin.h"
#include "app/kit/ThemedWidgets.h"
#include "core/KeychainVault.h"
#include "platform/UrlOpener.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvanta {

using namespace keys;

namespace {

const QString kExplanation = QStringLiteral(
    "Zerodha flushes access tokens at 6 AM IST, so this is a once-a-day step. One click opens Kite, catches the "
    "redirect, stores today's token, and re-syncs your holdings \u2014 the API secret stays in the keyring and never "
    "reaches the core. After the first connect, the same button sits on the Portfolio screen \u2014 the daily login "
    "never needs this sheet again.");
const QString kStatusLine = QStringLiteral("Today's token is active \u2014 stored and synced. Nothing else to press.");
// The length is fixed at twelve bullets, so the placeholder says that a value is stored but
// nothing about how long it is.
const QString kStoredPlaceholder = QString(12, QChar(0x2022));
const QString kStoredNote = QStringLiteral("Saved on this computer. Leave blank to keep it, or type a new value to replace it.");
const QString kNotStoredNote = QStringLiteral("Not saved yet.");

// Takes the font by value, so the caller's font keeps its spacing. Absolute spacing is in pixels
// added between letters, not a percentage.
QFont tracked(QFont font, double spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QLabel *fieldCaption(const QString &text, QWidget *parent)
{
    return Themed::label(text, tracked(Theme::display(9, QFont::Medium), 0.4), ThemeColor::inkMuted, parent);
}

// Installs the layout on the host, which then owns it. Only the spacing follows the interface
// zoom; margins are zero so that nested sections line up at the same left edge.
QVBoxLayout *section(QWidget *host, int spacing)
{
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(spacing));
    return column;
}

} // namespace

// The widgets come first and refresh() last, because refresh() uses the rows, labels and buttons
// without checking that they exist. The keyring is not read here but at the first showing.
VenueCredentialSheet::VenueCredentialSheet(AppState &app, Venue venue, QWidget *parent)
    : QDialog(parent), m_app(app), m_venue(venue)
{
    setObjectName(QStringLiteral("keys.credentialSheet"));
    setWindowTitle(QStringLiteral("Connect ") + displayName(venue));
    setWindowModality(Qt::WindowModal);
    Themed::fillWindow(this, ThemeColor::canvas);

    // 560 wide at 100 %, wider with the interface zoom as far as the screen allows; the content scrolls when
    // the screen is too short for all of it, while the button row stays in view below it.
    setFixedWidth(SheetSize::zoomedWidth(this, 560));
    const int pad = UiScale::scaled(24);
    auto *outer = new QVBoxLayout(this);
    // The sides and the top have no margin, so the scroll area reaches the sheet's edges and its
    // scroll bar sits there; the content, the error line and the button row each bring their own
    // padding. fitHeight() also counts on the content having the sheet's full width.
    outer->setContentsMargins(0, 0, 0, pad);
    outer->setSpacing(UiScale::scaled(20));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("keys.sheet.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so wrapped labels break to fit and no horizontal bar
    // is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    Themed::fill(m_scroll, ThemeColor::canvas);
    Themed::fill(m_scroll->viewport(), ThemeColor::canvas);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("keys.sheet.content"));
    Themed::fill(content, ThemeColor::canvas);
    keepTabsInReadingOrder(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(pad, pad, pad, 0);
    column->setSpacing(UiScale::scaled(20));

    auto *header = new QWidget(content);
    QVBoxLayout *headerColumn = section(header, 2);
    QLabel *title = Themed::label(QStringLiteral("Connect ") + displayName(venue), Theme::display(15, QFont::DemiBold),
                                  ThemeColor::ink, header, true);
    title->setObjectName(QStringLiteral("keys.sheet.title"));
    HeadingRole::mark(title);
    headerColumn->addWidget(title);
    QLabel *subtitle = Themed::label(QStringLiteral("Equity \u00B7 stored in the system keyring on this device"),
                                     Theme::display(11, QFont::Medium), ThemeColor::inkSecondary, header, true);
    subtitle->setObjectName(QStringLiteral("keys.sheet.subtitle"));
    headerColumn->addWidget(subtitle);
    column->addWidget(header);

    auto *fields = new QWidget(content);
    QVBoxLayout *fieldColumn = section(fields, 12);
    // Rows are built in the order of credentialFields() and appended to m_fields in that order;
    // the first one gets the focus when the sheet opens.
    for (const CredentialField &field : credentialFields(venue))
        fieldColumn->addWidget(buildField(field, fields));
    column->addWidget(fields);

    column->addWidget(buildDailyLogin(content));
    column->addWidget(buildScope(content));

    auto *link = new QPushButton(QStringLiteral("Where do I get these?"), content);
    link->setObjectName(QStringLiteral("keys.sheet.consoleLink"));
    link->setFlat(true);
    // Push buttons in a QDialog are auto-default, so without this the Enter key could open the
    // browser when the user meant something else.
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(Theme::display(11, QFont::Medium));
    Themed::setTextColor(link, ThemeColor::accent);
    // A ring in the link's colour marks the keyboard focus; its room is kept while unfocused.
    Themed::setStyleSheet(link, [] {
        // Both arguments are filled in by one arg() call, so %1 is the colour and %2 the padding
        // even though %2 stands first in the text.
        return QStringLiteral("QPushButton { border: 1px solid transparent; border-radius: 3px;%2"
                              " text-align: left; } QPushButton:focus { border-color: %1; }")
            .arg(Themed::css(Theme::color(ThemeColor::accent)), AppStyle::buttonPadding(0, 2));
    });
    connect(link, &QPushButton::clicked, this,
            [this] { (void)m_app.urlOpener().open(developerConsoleURL(m_venue)); });
    column->addWidget(link, 0, Qt::AlignLeft);
    column->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    // Why the last "Save to keyring" stored nothing, told here where it was asked, over the buttons so it stays in
    // view; the fields' notes still say which value is not saved.
    m_saveError = Themed::label(QString(), Theme::display(11, QFont::Medium), ThemeColor::down, this, true);
    m_saveError->setObjectName(QStringLiteral("keys.sheet.saveError"));
    m_saveError->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_saveError->setContentsMargins(pad, 0, pad, 0);
    m_saveError->hide();
    outer->addWidget(m_saveError);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(pad, 0, pad, 0);
    QPushButton *cancel = settingsButton(QStringLiteral("Cancel"), SettingsButtonStyle::bordered, this);
    cancel->setObjectName(QStringLiteral("keys.sheet.cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_save = settingsButton(QStringLiteral("Save to keyring"), SettingsButtonStyle::prominent, this);
    m_save->setObjectName(QStringLiteral("keys.sheet.save"));
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(saveToKeyring()); });
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    // Only these two fields of the state change what the sheet shows; reacting to every field
    // would redo the whole refresh and the height for nothing.
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::kiteLoginBusy || field == AppState::Field::kiteLoginError)
            refresh();
    });
    // The status line depends on when the broker was last verified, which can change while the
    // sheet is open.
    connect(&m_app.connections(), &ConnectionsStore::brokersChanged, this, &VenueCredentialSheet::refresh);
    refresh();
}

// Creates one credential row and records its widgets in m_fields. The badge's visibility,
// placeholder, eye symbol and note are left for refresh(), so they are decided in one place. A
// field that is not secret has no eye and no note, and refresh() touches those two only for secret
// rows.
QWidget *VenueCredentialSheet::buildField(const CredentialField &field, QWidget *parent)
{
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("keys.sheet.field.") + field.key);
    QVBoxLayout *rows = section(host, 4);

    FieldRow row;
    row.key = field.key;
    row.secret = field.isSecret;
    row.hint = field.hint;

    auto *labelLine = new QHBoxLayout;
    labelLine->setSpacing(UiScale::scaled(6));
    QLabel *label = Themed::label(field.label, Theme::display(11, QFont::DemiBold), ThemeColor::inkSecondary, host);
    labelLine->addWidget(label);
    if (field.isSecret) {
        auto *lock = new QLabel(host);
        Themed::setSymbol(lock, QStringLiteral("lock.shield"), UiScale::scaled(8), ThemeColor::inkMuted);
        labelLine->addWidget(lock);
    }
    row.badge = Themed::label(QStringLiteral("STORED"), tracked(Theme::display(8, QFont::Bold), 0.3), ThemeColor::up,
                              host);
    row.badge->setObjectName(QStringLiteral("keys.sheet.stored.") + field.key);
    const int inset = UiScale::scaled(4);
    row.badge->setContentsMargins(inset, 1, inset, 1);
    Themed::setStyleSheet(row.badge, [inset] {
        QColor fill = Theme::color(ThemeColor::up);
        fill.setAlphaF(0.12);
        return QStringLiteral("QLabel { background: %1; border-radius: %2px; }").arg(Themed::css(fill)).arg(inset);
    });
    labelLine->addWidget(row.badge);
    labelLine->addStretch(1);
    rows->addLayout(labelLine);

    auto *inputLine = new QHBoxLayout;
    inputLine->setSpacing(UiScale::scaled(6));
    row.input = new QLineEdit(host);
    row.input->setObjectName(QStringLiteral("keys.sheet.input.") + field.key);
    row.input->setFont(Theme::mono(13, QFont::Medium));
    row.input->setAccessibleName(field.label);
    label->setBuddy(row.input);
    // The handlers hold a copy of the key because field is only a reference and row is a local,
    // and both may be gone when a signal arrives.
    const QString key = field.key;
    // What the input shows is what is saved, however the text came: typed, pasted, or set by an assistive tool.
    connect(row.input, &QLineEdit::textChanged, this, [this, key](const QString &text) {
        if (m_values.value(key) == text)
            return; // the sheet's own refresh putting back what it holds
        // Stored before refresh() runs, so refresh() finds the input and m_values equal and does
        // not set the text again, which would move the cursor while the user types.
        m_values.insert(key, text);
        refresh();
    });
    inputLine->addWidget(row.input, 1);
    if (field.isSecret) {
        row.eye = new QToolButton(host);
        row.eye->setObjectName(QStringLiteral("keys.sheet.eye.") + field.key);
        row.eye->setAutoRaise(true);
        row.eye->setCursor(Qt::PointingHandCursor);
        // Revealing is kept per field and only for this sheet's lifetime; refresh() turns it into
        // the echo mode, the symbol and the accessible name.
        connect(row.eye, &QToolButton::clicked, this, [this, key] {
            if (m_reveal.contains(key))
                m_reveal.remove(key);
            else
                m_reveal.insert(key);
            refresh();
        });
        inputLine->addWidget(row.eye);
    }
    rows->addLayout(inputLine);

    if (field.isSecret) {
        row.note = Themed::label(QString(), Theme::display(10, QFont::Medium), ThemeColor::inkMuted, host, true);
        row.note->setObjectName(QStringLiteral("keys.sheet.note.") + field.key);
        rows->addWidget(row.note);
    }
    m_fields.append(row);
    return host;
}

// Builds the login button, the redirect address to register, the status and error lines, and the
// folded section for pasting a request token. Both ways of logging in share one busy state, so
// starting either disables both buttons.
QWidget *VenueCredentialSheet::buildDailyLogin(QWidget *parent)
{
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("keys.sheet.dailyLogin"));
    QVBoxLayout *rows = section(host, 8);
    rows->addWidget(fieldCaption(QStringLiteral("DAILY LOGIN"), host));
    rows->addWidget(Themed::label(kExplanation, Theme::display(11, QFont::Medium), ThemeColor::inkSecondary, host, true));

    m_login = settingsButton(QStringLiteral("Log in with Kite"), SettingsButtonStyle::prominent, host);
    m_login->setObjectName(QStringLiteral("keys.sheet.login"));
    connect(m_login, &QPushButton::clicked, this, [this] { runDetached(logIn()); });
    rows->addWidget(m_login, 0, Qt::AlignLeft);

    rows->addWidget(Themed::label(QStringLiteral("Register this exact Redirect URL at ")
                                      + developerConsoleHost(m_venue) + QStringLiteral("/apps:"),
                                  Theme::display(10, QFont::Medium), ThemeColor::inkMuted, host, true));
    QLabel *redirect = Themed::label(KiteLogin::redirectURL(), Theme::mono(11, QFont::Medium),
                                     ThemeColor::inkSecondary, host);
    redirect->setObjectName(QStringLiteral("keys.sheet.redirect"));
    // Selectable by mouse and keyboard because the address has to be copied exactly.
    redirect->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rows->addWidget(redirect);

    m_status = Themed::label(kStatusLine, Theme::display(11, QFont::Medium), ThemeColor::up, host, true);
    m_status->setObjectName(QStringLiteral("keys.sheet.status"));
    rows->addWidget(m_status);
    // Today's token expires at 06:00 IST: the line that says it is active goes then, with the sheet open.
    m_ticks = new TickClock(m_app.clock(), this);
    // The first function names the next moment at which the display changes by time alone, or none
    // when the line is hidden or the token is already stale. With a token obtained at 09:00 IST
    // that is 06:00 IST the next day, and the refresh then hides the line.
    m_ticks->follow(this, [this](const QDateTime &now) -> std::optional<QDateTime> {
        // isHidden() tells whether refresh() hid this label. isVisible() would also be false while
        // the sheet itself is not on screen, and the clock would then have nothing to wait for.
        if (m_status->isHidden() || !KiteLogin::isTokenFresh(m_app.kiteTokenIssuedAt(), now))
            return std::nullopt;
        return KiteLogin::nextExpiry(now);
    }, [this] { refresh(); });
    m_error = Themed::label(QString(), Theme::display(11, QFont::Medium), ThemeColor::down, host, true);
    m_error->setObjectName(QStringLiteral("keys.sheet.error"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rows->addWidget(m_error);

    m_manualToggle = new QToolButton(host);
    m_manualToggle->setObjectName(QStringLiteral("keys.sheet.manualToggle"));
    m_manualToggle->setText(QStringLiteral("Paste the request_token manually instead"));
    m_manualToggle->setCheckable(true);
    m_manualToggle->setChecked(false);
    m_manualToggle->setAutoRaise(true);
    m_manualToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_manualToggle->setArrowType(Qt::RightArrow);
    m_manualToggle->setFont(Theme::display(11, QFont::Medium));
    Themed::setTextColor(m_manualToggle, ThemeColor::inkSecondary);
    rows->addWidget(m_manualToggle, 0, Qt::AlignLeft);

    m_manual = new QWidget(host);
    m_manual->setObjectName(QStringLiteral("keys.sheet.manual"));
    QVBoxLayout *manual = section(m_manual, 8);
    manual->addWidget(Themed::label(
        QStringLiteral("Log in, then copy the request_token= value out of the browser address bar. It expires within "
                       "minutes."),
        Theme::display(10, QFont::Medium), ThemeColor::inkMuted, m_manual, true));
    auto *tokenLine = new QHBoxLayout;
    tokenLine->setSpacing(UiScale::scaled(8));
    m_token = new QLineEdit(m_manual);
    m_token->setObjectName(QStringLiteral("keys.sheet.requestToken"));
    m_token->setPlaceholderText(QStringLiteral("request_token"));
    m_token->setAccessibleName(QStringLiteral("request_token"));
    m_token->setFont(Theme::mono(13, QFont::Medium));
    // Same pattern as the credential inputs: the member is the truth, and a text equal to it needs
    // no refresh. The token is kept apart from m_values, so saving credentials does not include
    // it.
    connect(m_token, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_requestToken == text)
            return;
        m_requestToken = text;
        refresh();
    });
    tokenLine->addWidget(m_token, 1);
    m_exchange = settingsButton(QStringLiteral("Exchange"), SettingsButtonStyle::bordered, m_manual);
    m_exchange->setObjectName(QStringLiteral("keys.sheet.exchange"));
    connect(m_exchange, &QPushButton::clicked, this, [this] { runDetached(exchange()); });
    tokenLine->addWidget(m_exchange);
    manual->addLayout(tokenLine);
    m_manual->hide();
    rows->addWidget(m_manual);
    // The height is fitted last, once the section's visibility has changed, so that the sheet
    // grows for the opened section and shrinks when it folds.
    connect(m_manualToggle, &QToolButton::toggled, this, [this](bool open) {
        m_manualToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_manual->setVisible(open);
        if (open)
            m_token->setFocus();
        fitHeight();
    });
    return host;
}

// The segments are separate checkable buttons without a button group; refresh() makes exactly the
// one matching m_scope checked.
QWidget *VenueCredentialSheet::buildScope(QWidget *parent)
{
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("keys.sheet.scope"));
    QVBoxLayout *rows = section(host, 8);
    rows->addWidget(fieldCaption(QStringLiteral("SCOPE"), host));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (ConnectionScope scope : allConnectionScopes()) {
        QPushButton *segment = settingsButton(quorvanta::caption(scope), SettingsButtonStyle::bordered, host);
        // refresh() finds the chosen segment by this name, so the prefix and the raw value must be
        // put together the same way in both places.
        segment->setObjectName(QStringLiteral("keys.sheet.scope.") + rawValue(scope));
        segment->setCheckable(true);
        segment->setAccessibleName(QStringLiteral("Connection scope"));
        segment->setAccessibleDescription(quorvanta::caption(scope));
        // A click on the segment already chosen would uncheck it, as checkable buttons toggle;
        // refresh() checks it again. The choice is only remembered here and goes to the store with
        // the next save.
        connect(segment, &QPushButton::clicked, this, [this, scope] {
            m_scope = scope;
            refresh();
        });
        m_scopeSegments.append(segment);
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    rows->addLayout(segments);
    rows->addWidget(Themed::label(description(ConnectionScope::readOnly), Theme::display(11, QFont::Medium),
                                  ThemeColor::inkSecondary, host, true));
    return host;
}

void VenueCredentialSheet::showEvent(QShowEvent *event)
{
    // Loaded when the sheet is presented, not again when its window is restored or shown once more: what was
    // typed and the login error stay until Cancel or closing drops the sheet.
    const bool presenting = !m_loaded;
    // m_loaded is set before load() runs, so a further show event cannot start a second load.
    if (presenting) {
        m_loaded = true;
        load();
    }
    QDialog::showEvent(event);
    // The focus is asked for after the base class has handled the event, and only on the first
    // showing, so that restoring the window leaves the cursor where the user had it.
    if (presenting && !m_fields.isEmpty())
        m_fields.first().input->setFocus();
}

// Sets the sheet to the stored state: the connection's scope, no typed values, and no error left
// from an earlier login. Values are cleared before the read starts, because the read fills only
// fields where nothing has been typed.
void VenueCredentialSheet::load()
{
    ConnectionsStore &store = m_app.connections();
    m_scope = store.kiteConnection().scope;
    m_values.clear();
    m_app.clearKiteLoginError();
    // The coroutine starts running at once. With cached answers it finishes before the next line;
    // otherwise it returns here at its wait and the sheet shows as busy until the keyring answers.
    runDetached(readStored(true));
    refresh();
}

// Fetches which fields are stored and, when asked, the values that may be shown. After a login it
// runs without values, so the inputs keep what they hold and only the stored marks are renewed.
QCoro::Task<> VenueCredentialSheet::readStored(bool withValues)
{
    QPointer<VenueCredentialSheet> self(this);
    // The shared pointer keeps the vault alive during the read on the keyring thread, even if the
    // sheet goes away meanwhile.
    std::shared_ptr<KeychainVault> vault = m_app.sharedVault();
    auto read = [](const KeychainVault &asked) {
        return std::pair(asked.kiteShareableValues(), asked.storedKiteFields());
    };
    std::pair<QMap<QString, QString>, QSet<QString>> answer;
    // A cached answer is taken directly on this thread, which avoids a brief busy state and a
    // wait.
    if (vault->cachedKiteFields()) {
        answer = read(*vault); // every field's answer is in the cache
    } else {
        // A count rather than a flag: if two reads overlap, the first to finish must not end the
        // busy state of the other.
        ++m_reading;
        refresh();
        auto reading = m_app.keyringThread().read(vault, read);
        answer = co_await std::move(reading);
        // m_reading belongs to the sheet, so with the sheet gone there is nothing to count down.
        if (!self)
            co_return;
        --m_reading;
    }
    if (withValues) {
        for (const CredentialField &field : credentialFields(m_venue)) {
            const auto typed = m_values.constFind(field.key);
            const bool typedSomething = typed != m_values.constEnd() && !blankIgnoringSpaces(*typed);
            // Secrets are not put into the inputs; they show only as stored. A value typed while
            // the read was under way also wins over the stored one, so a slow keyring cannot
            // overwrite the user's text.
            if (!field.isSecret && !typedSomething && answer.first.contains(field.key))
                m_values.insert(field.key, answer.first.value(field.key));
        }
    }
    m_stored = answer.second;
    refresh();
}

// A credential counts when it is typed or already stored, so a new secret can be used together
// with a stored key. A typed value of white space alone does not count, but a stored one behind it
// still does.
bool VenueCredentialSheet::hasCredential(const QString &fieldKey) const
{
    const auto typed = m_values.constFind(fieldKey);
    if (typed != m_values.constEnd() && !blankIgnoringAllWhiteSpace(*typed))
        return true;
    return m_stored.contains(fieldKey);
}

// Stores what has been typed before a login starts. Unlike saveToKeyring(), it leaves the sheet
// open and reports no failure in the save error line.
QCoro::Task<> VenueCredentialSheet::persistTypedValues()
{
    QMap<QString, QString> typed;
    // Blank inputs are left out, so a field the user did not fill in is not handed over as an
    // empty value.
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        if (!blankIgnoringSpaces(it.value()))
            typed.insert(it.key(), it.value());
    }
    // With nothing typed the stored credentials are used as they are, and the sheet does not enter
    // the saving state.
    if (typed.isEmpty()) {
        refresh();
        co_return;
    }
    QPointer<VenueCredentialSheet> self(this);
    m_saving = true;
    refresh();
    // The result is dropped here and the login goes on either way; it then works with whatever the
    // keyring holds.
    auto saving = m_app.connections().saveKiteCredentials(typed, m_scope);
    (void)co_await std::move(saving);
    if (!self)
        co_return;
    m_saving = false;
    refresh();
}

// Stores the inputs and closes the sheet only on success. On a refusal it stays open with the
// typed values intact, so the user can correct them and try again.
QCoro::Task<> VenueCredentialSheet::saveToKeyring()
{
    // A second click while a keyring operation runs does nothing, so two saves cannot overlap.
    if (keyringBusy())
        co_return;
    // The keyring is given each value trimmed: values that trim to nothing (line breaks) would store nothing, and the
    // sheet then stays open and says so rather than close as if it had saved.
    if (std::all_of(m_values.cbegin(), m_values.cend(), blankIgnoringAllWhiteSpace)) {
        // This branch also covers a map with no entries at all, since all_of is true for an empty
        // range.
        m_saveError->setText(QStringLiteral("Nothing was saved: the fields are blank."));
        m_saveError->show();
        announce(m_saveError, m_saveError->text());
        refresh();
        co_return;
    }
    QPointer<VenueCredentialSheet> self(this);
    // Taken before the wait, because the application state is still needed afterwards when the
    // sheet, and m_app with it, may be gone.
    AppState &app = m_app;
    m_saving = true;
    // A message from an earlier attempt goes away before the new one starts, so it cannot be taken
    // for the new result.
    m_saveError->hide();
    refresh();
    auto saving = app.connections().saveKiteCredentials(m_values, m_scope);
    const bool saved = co_await std::move(saving);
    // This comes before the check on the sheet on purpose: closing the dialog during the save must
    // not skip the follow-up for keys that were stored.
    if (saved)
        runDetached(app.saveKiteCredentials()); // the keys are stored, whatever became of the sheet
    if (!self)
        co_return; // a refusal stays in the store's last error, under the broker row
    m_saving = false;
    if (!saved) {
        // Told here, and taken out of the store so that the pane behind the sheet does not tell it again.
        ConnectionsStore &store = app.connections();
        m_saveError->setText(store.lastError().value_or(QStringLiteral("Could not save Zerodha Kite keys.")));
        store.setLastError(std::nullopt);
        m_saveError->show();
        announce(m_saveError, m_saveError->text());
        refresh();
        co_return;
    }
    accept();
}

// Stores the typed credentials, runs the browser login and then renews the stored marks. The order
// matters: beginKiteLogin() is given no credentials, so what was typed has to be in the keyring
// first.
QCoro::Task<> VenueCredentialSheet::logIn()
{
    // Shared with exchange(), so a login and a manual exchange started from this sheet cannot run
    // at the same time.
    if (m_loggingIn)
        co_return;
    QPointer<VenueCredentialSheet> self(this);
    AppState &app = m_app;
    m_loggingIn = true;
    auto persisting = persistTypedValues();
    co_await std::move(persisting);
    auto login = app.beginKiteLogin(); // whatever became of the sheet meanwhile
    co_await std::move(login);
    if (!self)
        co_return;
    // Cleared before the read, whose refresh() then shows the buttons in their normal state again.
    m_loggingIn = false;
    auto reading = readStored(false);
    co_await std::move(reading);
}

QCoro::Task<> VenueCredentialSheet::exchange()
{
    if (m_loggingIn)
        co_return;
    QPointer<VenueCredentialSheet> self(this);
    AppState &app = m_app;
    // Copied before the first wait: the user can edit the input meanwhile, and the member is gone
    // if the sheet is destroyed.
    const QString requestToken = m_requestToken;
    m_loggingIn = true;
    auto persisting = persistTypedValues();
    co_await std::move(persisting);
    auto exchanging = app.submitKiteRequestToken(requestToken);
    co_await std::move(exchanging);
    if (!self)
        co_return;
    m_loggingIn = false;
    // After a failure the token stays in the input, so the user can see and correct it.
    if (!app.portfolio().kiteLoginError) {
        // The member is emptied before the input, so the input's change handler finds both equal
        // and returns without a refresh.
        m_requestToken.clear();
        m_token->clear();
    }
    auto reading = readStored(false);
    co_await std::move(reading);
}

// Writes the widgets from the members and the state, and is called after every change to them. It
// must stay free of loops: it sets an input's text only when it differs, and the change handlers
// return when the text is what they already hold.
void VenueCredentialSheet::refresh()
{
    for (FieldRow &row : m_fields) {
        const bool stored = m_stored.contains(row.key);
        row.badge->setVisible(stored);
        const QString text = m_values.value(row.key);
        if (row.input->text() != text)
            row.input->setText(text);
        if (row.secret) {
            const bool shown = m_reveal.contains(row.key);
            row.input->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
            // The hint about the expected value gives way to the bullets once something is stored,
            // as the input itself stays empty for a stored secret.
            row.input->setPlaceholderText(stored ? kStoredPlaceholder : row.hint);
            Themed::setSymbol(row.eye, shown ? QStringLiteral("eye.slash") : QStringLiteral("eye"), UiScale::scaled(13),
                              ThemeColor::inkSecondary);
            QuietSet::accessibleName(row.eye, (shown ? QStringLiteral("Hide ") : QStringLiteral("Show "))
                                                  + row.input->accessibleName());
            row.note->setText(stored ? kStoredNote : kNotStoredNote);
            Themed::setTextColor(row.note, stored ? ThemeColor::inkMuted : ThemeColor::down);
        } else {
            row.input->setPlaceholderText(row.hint);
        }
    }

    const auto &portfolio = m_app.portfolio();
    // Two sources are joined: m_loggingIn covers this sheet's own steps, including saving before
    // the login begins, and the state's flag covers a login started elsewhere.
    const bool busy = portfolio.kiteLoginBusy || m_loggingIn;
    const bool waiting = keyringBusy();
    m_login->setText(busy ? QStringLiteral("Waiting for Kite\u2026") : QStringLiteral("Log in with Kite"));
    // Both credentials are needed, typed or stored. A stored api_key with a typed api_secret is
    // enough; either one alone is not.
    FocusPlace::setEnabled(m_login, !busy && !waiting && hasCredential(QStringLiteral("api_key"))
                           && hasCredential(QStringLiteral("api_secret")));
    m_exchange->setText(busy ? QStringLiteral("Exchanging\u2026") : QStringLiteral("Exchange"));
    FocusPlace::setEnabled(m_exchange, !busy && !waiting && !blankIgnoringSpaces(m_requestToken));

    const bool errorShown = portfolio.kiteLoginError.has_value();
    m_error->setText(portfolio.kiteLoginError.value_or(QString()));
    m_error->setVisible(errorShown);
    // A standing login error hides the status line, so the two never show together.
    m_status->setVisible(showsTokenActive(errorShown, m_app.kiteTokenIssuedAt(),
                                          m_app.connections().kiteConnection().status, m_app.clockNow()));
    // Must follow the change to m_status, because the clock's function looks at whether that label
    // is hidden to decide when to wake next.
    if (m_ticks)
        m_ticks->reaim();

    for (QPushButton *segment : std::as_const(m_scopeSegments))
        segment->setChecked(segment->objectName() == QStringLiteral("keys.sheet.scope.") + rawValue(m_scope));

    // One field that is not blank is enough to enable Save, so a single credential can be replaced
    // while the others stay as stored.
    bool anyTyped = false;
    for (const QString &value : std::as_const(m_values))
        anyTyped = anyTyped || !blankIgnoringSpaces(value);
    FocusPlace::setEnabled(m_save, anyTyped && !waiting);
    if (waiting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // Last, because notes, errors and the status line may have appeared, vanished or wrapped
    // differently above.
    fitHeight();
}

void VenueCredentialSheet::fitHeight()
{
    // As tall as the content at the sheet's width (wrapped texts take the lines they need), up to the screen's
    // height; the rest scrolls.
    QWidget *content = m_scroll ? m_scroll->widget() : nullptr;
    if (!content || !layout())
        return;
    // Both layouts are brought up to date first; otherwise the sizes below could still be those
    // from before a label was shown or hidden.
    content->layout()->activate();
    layout()->activate();
    const int contentHeight = content->layout()->totalHeightForWidth(width());
    // What the sheet needs besides the scroll area: the save error, the buttons, the spacing and
    // the bottom margin. If the outer layout asks for 340 and the scroll area for 240 of that, 100
    // remain, and content 600 tall gives a sheet of 700 before the cap.
    const int chrome = layout()->totalSizeHint().height() - m_scroll->sizeHint().height();
    const int height = SheetSize::cappedHeight(this, contentHeight + chrome);
    // The minimum never exceeds the height chosen: at 100 % a sheet 700 tall may be shrunk to 240,
    // with the rest scrolling, while one only 200 tall keeps 200 as its minimum.
    setMinimumHeight(std::min(height, UiScale::scaled(240)));
    if (this->height() != height)
        resize(width(), height);
}

} // namespace quorvanta

#include "moc_VenueCredentialSheet.cpp"
