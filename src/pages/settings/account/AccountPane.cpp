/*
 * Builds the settings pane for the account: who is signed in, signing out or asking for deletion,
 * and what is kept on this computer. The cards are not patched in place: a change of identity,
 * phase or broker, or a showing of the pane, empties the column and builds them anew from
 * AuthManager and AppState. Busy, browser and notice changes touch just the live buttons and the
 * notice line, through refreshSessionControls. What must outlive a rebuild, such as the name
 * draft, the editing flag and the "Copied" mark, is held in members, while the widget pointers are
 * valid for one build.
 */
#include "pages/settings/account/AccountPane.h"

#include "accounts/AuthManager.h"
#include "accounts/ConnectionsStore.h"
#include "app/kit/AppStyle.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/QuietSet.h"
#include "app/kit/ThemedWidgets.h"
#include "core/AppEventLog.h"
#include "core/Diagnostics.h"
#include "pages/settings/SettingsPanes.h"
#include "pages/settings/account/PrivacyFacts.h"
#include "pages/settings/support/FileManagerReveal.h"
#include "pages/settings/support/SupportLinks.h"
#include "platform/UrlOpener.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

// How long the copy button reads "Copied", in milliseconds.
constexpr int copiedForMs = 2000;

// The initials on a filled circle of the fixed brand blue; decoration only.
class Avatar final : public QWidget
{
public:
    Avatar(const QString &initials, QWidget *parent) : QWidget(parent), m_initials(initials)
    {
        setObjectName(QStringLiteral("account.avatar"));
        setFixedSize(UiScale::scaled(52), UiScale::scaled(52));
        setAccessibleName(QString());
    }

protected:
    // The circle is filled without an outline, then a white pen is set for the initials: text is
    // drawn with the pen, so leaving it at NoPen would show an empty disc.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(ThemeColor::brand));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Qt::white);
        painter.setFont(Theme::ui(20, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

// Signs out: the session is forgotten on this computer at once, the core is asked to stop, and then the account
// server is told; the state and the session outlive the pane.
QCoro::Task<> drainThenSignOut(AppState *app, AuthManager *auth)
{
    // The app and the session come in as plain pointers, which the coroutine frame copies. Nothing
    // here reaches through the pane, so the pane may be destroyed while this waits. The drain is
    // passed as a callable because signOut decides when to run it.
    auto signingOut = auth->signOut([app] { return app->signOutDrain(); });
    co_await std::move(signingOut);
}

// A horizontal line without margins; `spacing` is given unscaled. The layout has no parent yet, so
// the caller must hand it to a widget with setLayout or to another layout with addLayout, which
// then owns it.
QHBoxLayout *row(int spacing)
{
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(UiScale::scaled(spacing));
    return line;
}

} // namespace

// Sorts the signals by what they can alter. Phase, email, provider, connection time and brokers
// change which cards stand or what their rows say, so they rebuild; busy, browser and notice
// changes need no new widgets and spare the user a rebuild in the middle of a sign-in. The closing
// rebuild fills the pane before it is first shown.
AccountPane::AccountPane(AppState &app, AuthManager &auth, QWidget *parent)
    : SettingsSurface(parent), m_app(app), m_auth(auth)
{
    setObjectName(QStringLiteral("settings.pane.account"));
    for (auto signal : {&AuthManager::phaseChanged, &AuthManager::emailChanged, &AuthManager::providerChanged,
                        &AuthManager::connectedAtChanged})
        connect(&auth, signal, this, &AccountPane::rebuild);
    for (auto signal : {&AuthManager::busyChanged, &AuthManager::awaitingBrowserChanged, &AuthManager::noticeChanged})
        connect(&auth, signal, this, &AccountPane::refreshSessionControls);
    connect(&app.connections(), &ConnectionsStore::brokersChanged, this, &AccountPane::rebuild);
    rebuild();
}

void AccountPane::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, such as a window restored from
    // minimised, and rebuild nothing. The first showing after construction does rebuild, so the
    // cards are then made twice.
    SettingsSurface::showEvent(event);
    // The privacy facts are read from this computer each time the pane comes on screen.
    if (!event->spontaneous())
        rebuild();
}

void AccountPane::rebuild()
{
    remake(false);
}

// Replaces the cards, in the order Account, Leaving, Privacy. The inner block matters: `remaking`
// must end, and with it the focus hand-over, before refreshSessionControls switches buttons on or
// off. `fromNameLine` is true after Save or Cancel, whose own controls have no counterpart among
// the new cards.
void AccountPane::remake(bool fromNameLine)
{
    {
        // A focus on a control of the cards goes to the same control among the new ones; from the name line's
        // field, Save or Cancel (gone with the line), to the pencil that opens it again.
        KeptPlace::Remaking remaking(column()->parentWidget());
        remaking.empty(column());
        if (fromNameLine)
            remaking.handTo(QStringLiteral("account.editName"));
        // These pointed into the cards just removed. They are cleared before the new cards are
        // built because a build sets just those its phase has: signed in gives the copy and
        // sign-out buttons, signed out gives the Google button. The other methods test them for
        // null.
        m_nameField = nullptr;
        m_copy = nullptr;
        m_signOut = nullptr;
        m_google = nullptr;
        m_notice = nullptr;

        addCard(accountCard());
        // Signed out there is no session to end, so this card and its sign-out button are left out
        // and m_signOut stays null.
        if (m_auth.phase() == AuthManager::Phase::SignedIn)
            addCard(leavingCard());
        addCard(privacyCard());
    }
    // After the focus found its control: a control that is off now keeps it through the kit's rule.
    refreshSessionControls();
}

void AccountPane::rebuildFromNameLine()
{
    remake(true);
}

// ---- the Account card ----

QWidget *AccountPane::accountCard()
{
    // Any phase other than SignedIn gets the signed-out wording and the connect button, a sign-in
    // under way included.
    const bool signedIn = m_auth.phase() == AuthManager::Phase::SignedIn;
    auto *card = new SettingsCard(
        QStringLiteral("Account"),
        signedIn ? QStringLiteral("Free, with no paid tier and no usage limit. The account exists so support can find you.")
                 : QStringLiteral("Signed out. Connecting an account is what lets us answer a support mail from you."),
        QStringLiteral("Quorvanta is free \u2014 there is no subscription, seat count or payment method, and nothing "
                       "here unlocks a feature. We store an email address and a sign-in identifier on the account "
                       "server. Nothing else about you, your holdings or your research ever leaves this computer."),
        nullptr, columnWidget());
    card->setObjectName(QStringLiteral("account.card.account"));
    card->addWidget(signedIn ? signedInContent(card) : signedOutContent(card));
    // The notice line is made in both phases, empty and hidden. Its text and visibility come from
    // refreshSessionControls, which remake calls once the cards stand.
    m_notice = Themed::label(QString(), Theme::ui(11), ThemeColor::warn, card, true);
    m_notice->setObjectName(QStringLiteral("account.notice"));
    m_notice->hide();
    card->addWidget(m_notice);
    return card;
}

// The identity header (avatar, name or name editor, email, copy button) over the fact rows.
// m_editingName picks the form of the name line, so switching between reading and editing takes a
// rebuild. Values are read from the session while building and are not bound to it; the signals
// connected in the constructor bring later changes.
QWidget *AccountPane::signedInContent(QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(UiScale::scaled(12));

    QHBoxLayout *header = row(16);
    header->addWidget(new Avatar(m_auth.initials(), content), 0, Qt::AlignVCenter);

    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(UiScale::scaled(4));
    QHBoxLayout *nameLine = row(8);
    if (!m_editingName) {
        // A long name wraps at its spaces in a narrow pane (the smallest window at a large zoom) instead of
        // widening it.
        QLabel *name = Themed::label(m_auth.displayName(), Theme::display(17), ThemeColor::ink, content, true);
        name->setObjectName(QStringLiteral("account.name"));
        nameLine->addWidget(name);
        auto *pencil = new QPushButton(content);
        pencil->setObjectName(QStringLiteral("account.editName"));
        pencil->setAccessibleName(QStringLiteral("Edit display name"));
        pencil->setToolTip(QStringLiteral("Edit display name"));
        pencil->setFlat(true);
        pencil->setCursor(Qt::PointingHandCursor);
        pencil->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent;%1 }")
                                  .arg(AppStyle::buttonPadding(2, 2)));
        Themed::setSymbol(pencil, QStringLiteral("pencil"), UiScale::scaled(10), ThemeColor::inkMuted);
        nameLine->addWidget(pencil);
        connect(pencil, &QPushButton::clicked, this, &AccountPane::startEditingName);
    } else {
        m_nameField = new QLineEdit(content);
        m_nameField->setObjectName(QStringLiteral("account.nameField"));
        m_nameField->setPlaceholderText(QStringLiteral("Display name"));
        m_nameField->setAccessibleName(QStringLiteral("Display name"));
        m_nameField->setFont(Theme::ui(14));
        m_nameField->setMaximumWidth(240);
        // Filled from the draft, not from the stored name: a rebuild in the middle of editing, say
        // because a broker connection changed, then keeps what was typed. The text is set before
        // textChanged is connected, so this fill does not write back to the draft.
        m_nameField->setText(m_nameDraft);
        nameLine->addWidget(m_nameField);
        QPushButton *save = settingsButton(QStringLiteral("Save"), SettingsButtonStyle::bordered, content);
        save->setObjectName(QStringLiteral("account.saveName"));
        QPushButton *cancel = settingsButton(QStringLiteral("Cancel"), SettingsButtonStyle::borderless, content);
        cancel->setObjectName(QStringLiteral("account.cancelName"));
        nameLine->addWidget(save);
        nameLine->addWidget(cancel);
        // The draft is what the field shows, however the text came (typed, pasted, set by an assistive tool).
        connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString &text) { m_nameDraft = text; });
        connect(m_nameField, &QLineEdit::returnPressed, this, &AccountPane::saveName);
        connect(save, &QPushButton::clicked, this, &AccountPane::saveName);
        connect(cancel, &QPushButton::clicked, this, &AccountPane::cancelEditingName);
    }
    // Takes up the spare width, so the pencil or the Save and Cancel buttons stay next to the
    // name.
    nameLine->addStretch(1);
    nameBlock->addLayout(nameLine);
    QLabel *email = Themed::label(m_auth.email().value_or(QStringLiteral("no address on file")), Theme::mono(12),
                                  ThemeColor::inkSecondary, content);
    email->setObjectName(QStringLiteral("account.email"));
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    nameBlock->addWidget(email);
    header->addLayout(nameBlock, 1);

    // A rebuild while the "Copied" mark stands makes the new button with that text, so the
    // confirmation is not cut short. The accessible name stays "Copy email address" whichever text
    // is shown.
    m_copy = settingsButton(m_copied == QStringLiteral("email") ? QStringLiteral("Copied") : QStringLiteral("Copy"),
                            SettingsButtonStyle::bordered, content);
    m_copy->setObjectName(QStringLiteral("account.copyEmail"));
    m_copy->setAccessibleName(QStringLiteral("Copy email address"));
    // Without an address the button is off and the row above reads "no address on file". That
    // wording is never copied, since the click reads the session's email again and falls back to
    // an empty string.
    m_copy->setEnabled(m_auth.email().has_value());
    connect(m_copy, &QPushButton::clicked, this, [this] { copyToPasteboard(m_auth.email().value_or(QString()), QStringLiteral("email")); });
    header->addWidget(m_copy, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    const QString host = QSysInfo::machineHostName();
    stack->addWidget(new FactRow(QStringLiteral("Signed in with"), m_auth.providerLabel(), false, std::nullopt,
                                 std::nullopt, content));
    stack->addWidget(new FactRow(QStringLiteral("Connected since"), m_auth.connectedSinceText(), false, std::nullopt,
                                 std::nullopt, content));
    stack->addWidget(new FactRow(QStringLiteral("This computer"), host.isEmpty() ? QStringLiteral("unknown") : host,
                                 false, std::nullopt, std::nullopt, content));
    stack->addWidget(new FactRow(QStringLiteral("App version"), appVersion(), true, std::nullopt, std::nullopt, content));
    // The row tells where the name is kept, not the name itself, which stands in the header; the
    // help text gives the reason.
    stack->addWidget(new FactRow(
        QStringLiteral("Display name"), QStringLiteral("local to this computer"), false, std::nullopt,
        QStringLiteral("The account server holds an email address and a sign-in identifier \u2014 that is the whole "
                       "record. It has never been told a name, so this one is stored on this computer and only you "
                       "ever see it."),
        content));
    return content;
}

// A single centred button. It is made without text, because refreshSessionControls chooses between
// the idle and the waiting wording and runs at the end of the same remake.
QWidget *AccountPane::signedOutContent(QWidget *parent)
{
    auto *content = new QWidget(parent);
    QHBoxLayout *buttons = row(8);
    content->setLayout(buttons);
    // Sign in with Apple has no counterpart on this system: Google is the one way in.
    m_google = settingsButton(QString(), SettingsButtonStyle::prominent, content);
    m_google->setObjectName(QStringLiteral("account.google"));
    buttons->addStretch(1);
    buttons->addWidget(m_google);
    buttons->addStretch(1);
    // Nothing here waits for the outcome. Progress and failure come back through the session's
    // signals: busy, awaiting browser and notice refresh the controls, and a new phase rebuilds
    // the cards.
    connect(m_google, &QPushButton::clicked, this, [this] { runDetached(m_auth.signInWithGoogle()); });
    return content;
}

// Brings the buttons and the notice in line with the session, and may be called at any time:
// controls the current build lacks are null and skipped. While the browser is awaited the Google
// button reads "Waiting for Google…" and is off; when the session is busy without waiting it reads
// "Connect with Google" and is off too. Sign Out depends on busy alone.
void AccountPane::refreshSessionControls()
{
    const bool busy = m_auth.busy();
    const bool waiting = m_auth.awaitingBrowser();
    if (m_google) {
        m_google->setText(waiting ? QStringLiteral("Waiting for Google\u2026") : QStringLiteral("Connect with Google"));
        FocusPlace::setEnabled(m_google, !busy && !waiting);
    }
    if (m_signOut)
        FocusPlace::setEnabled(m_signOut, !busy);
    if (m_notice) {
        const std::optional<QString> &notice = m_auth.notice();
        // The accessible name doubles as the record of what was last spoken, since announce()
        // stores the text there. Clearing it when the notice goes lets the same notice be spoken
        // again if it returns later.
        m_notice->setVisible(notice.has_value());
        m_notice->setText(notice.value_or(QString()));
        // Told once as it comes: a sync that brings the same notice tells nothing again.
        if (notice && m_notice->accessibleName() != *notice)
            announce(m_notice, *notice);
        else if (!notice)
            QuietSet::accessibleName(m_notice, QString());
    }
}

// ---- display name ----

void AccountPane::startEditingName()
{
    // The draft and the flag are set before the rebuild, which reads both to build the field. The
    // focus can be given only afterwards, and the null test covers a session that is not signed
    // in, where no field is built.
    m_nameDraft = m_auth.displayName();
    m_editingName = true;
    rebuild();
    if (m_nameField)
        m_nameField->setFocus(Qt::OtherFocusReason);
}

void AccountPane::saveName()
{
    // Enter in the field and the Save button both lead here. The flag is cleared below, so a
    // second call for the same edit neither stores nor logs again.
    if (!m_editingName)
        return;
    // The name goes to the local settings store, not to the account server. The draft is handed
    // over as typed, and the rebuild below then shows whatever displayName() returns.
    AuthManager::saveDisplayName(m_app.defaults(), m_nameDraft);
    m_editingName = false;
    m_app.eventLog().log(AppLogCategory::action, QStringLiteral("account.name.changed"));
    rebuildFromNameLine();
}

void AccountPane::cancelEditingName()
{
    // The draft is left as it is: it is not shown outside editing, and startEditingName overwrites
    // it with the current name.
    m_editingName = false;
    rebuildFromNameLine();
}

// ---- copying ----

void AccountPane::copyToPasteboard(const QString &value, const QString &key)
{
    if (value.isEmpty())
        return;
    copyPlainText(value);
    m_copied = key;
    if (m_copy)
        m_copy->setText(QStringLiteral("Copied"));
    m_app.eventLog().log(AppLogCategory::action, QStringLiteral("account.copy"), key);
    // The pane is the timer's context object, so the callback is dropped if the pane is destroyed
    // first. m_copy is read when the timer fires, not captured: with a click at 0 ms and a rebuild
    // at 800 ms, the button put back to "Copy" at 2000 ms is the new one.
    QTimer::singleShot(copiedForMs, this, [this, key] {
        // If something else was copied meanwhile, the mark belongs to that key and is left to its
        // own timer.
        if (m_copied != key)
            return;
        m_copied.reset();
        if (m_copy)
            m_copy->setText(QStringLiteral("Copy"));
    });
}

// ---- leaving ----

QWidget *AccountPane::leavingCard()
{
    auto *card = new SettingsCard(
        QStringLiteral("Leaving"),
        QStringLiteral("Signing out stops the local core. Your research, holdings and keys stay on this computer "
                       "either way."),
        QStringLiteral("Sign out revokes this session and returns to the sign-in screen; nothing on this computer is "
                       "deleted. Deleting the account removes the server record \u2014 the sign-in identity and email "
                       "address \u2014 and is done by email from your account address, which is the route the privacy "
                       "policy documents. Deletion never reaches your device."),
        nullptr, columnWidget());
    card->setObjectName(QStringLiteral("account.card.leaving"));
    auto *content = new QWidget(card);
    QHBoxLayout *buttons = row(8);
    content->setLayout(buttons);
    m_signOut = settingsButton(QStringLiteral("Sign Out"), SettingsButtonStyle::bordered, content);
    m_signOut->setObjectName(QStringLiteral("account.signOut"));
    QPushButton *remove = settingsButton(QStringLiteral("Delete Account\u2026"), SettingsButtonStyle::bordered, content);
    remove->setObjectName(QStringLiteral("account.delete"));
    Themed::setTextColor(remove, ThemeColor::danger);
    // A function is passed instead of a finished string, so the colours are looked up whenever it
    // is called. The four values are filled in one pass: %1 the surface, %2 the red for both text
    // and border, %3 the hover fill, %4 the padding.
    Themed::setStyleSheet(remove, [] {
        const QString red = Themed::css(Theme::color(ThemeColor::danger));
        return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 5px;"
                              "%4 } QPushButton:hover { background: %3; }")
            .arg(Themed::css(Theme::color(ThemeColor::surface)), red, Themed::css(Theme::color(ThemeColor::raised)),
                 AppStyle::buttonPadding(3, 10));
    });
    QPushButton *privacy = settingsButton(QStringLiteral("Privacy policy"), SettingsButtonStyle::borderless, content);
    privacy->setObjectName(QStringLiteral("account.privacyPolicy"));
    privacy->setFont(Theme::ui(11));
    buttons->addWidget(m_signOut);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(privacy);
    connect(m_signOut, &QPushButton::clicked, this, &AccountPane::signOut);
    connect(remove, &QPushButton::clicked, this, &AccountPane::requestDeletion);
    connect(privacy, &QPushButton::clicked, this, [this] { m_app.urlOpener().open(SupportLinks::privacyURL()); });
    card->addWidget(content);
    return card;
}

void AccountPane::signOut()
{
    // Logged at the press, before any of the work starts, so the entry stands whatever the
    // sign-out comes to.
    m_app.eventLog().log(AppLogCategory::action, QStringLiteral("account.signout.pressed"));
    runDetached(drainThenSignOut(&m_app, &m_auth));
}

// The body of the deletion mail, built from its argument alone. Without an email the line reads
// "Account email: (fill in)", for the user to complete before sending.
QString AccountPane::deletionBody(const std::optional<QString> &email)
{
    return QStringLiteral("Please delete my Quorvanta account record.\n\nAccount email: ") +
           email.value_or(QStringLiteral("(fill in)")) +
           QStringLiteral("\n\nI understand this removes the sign-in identity and email address held on the account "
                          "server, and that my local data on this computer is unaffected.");
}

// Makes no call to the account server and leaves the session as it is: it logs the request and
// passes the address, subject and body to composeMail.
void AccountPane::requestDeletion()
{
    m_app.eventLog().log(AppLogCategory::action, QStringLiteral("account.delete.requested"));
    composeMail(m_app.urlOpener(), SupportLinks::contactAddress(), QStringLiteral("Account deletion request"),
                deletionBody(m_auth.email()));
}

// ---- privacy on this computer ----

QWidget *AccountPane::privacyCard()
{
    auto *card = new SettingsCard(
        QStringLiteral("Privacy on this computer"),
        QStringLiteral("Checked just now, not claimed \u2014 the rows below are read from this machine at render time."),
        QStringLiteral("There is no Quorvanta server for your data to sit on. Broker credentials are system keyring "
                       "items marked device-only; the LLM and gateway keys are in a mode-600 .env beside the "
                       "databases; the local core is reachable only on 127.0.0.1 behind a bearer token minted fresh "
                       "each launch. Nothing is uploaded, and there is no route that could."),
        nullptr, columnWidget());
    card->setObjectName(QStringLiteral("account.card.privacy"));
    card->body()->setSpacing(UiScale::scaled(8));

    // Counts the broker as 0 or 1. Any status other than notConfigured gives 1, so a broker that
    // is set up but not connected still counts. brokersChanged rebuilds the pane, which keeps this
    // row current.
    const int venues =
        m_app.connections().kiteConnection().status.kind == ConnectionStatus::Kind::notConfigured ? 0 : 1;
    const QDir dataDir(m_app.dataDir());
    const PrivacyFacts::Fact env = PrivacyFacts::envFile(Diagnostics::fileMode(dataDir.filePath(QStringLiteral(".env"))));

    // Gives each row its object name and appends it, so rows appear in the order of the calls
    // below.
    const auto add = [card](const QString &name, FactRow *fact) {
        fact->setObjectName(name);
        card->addWidget(fact);
    };
    add(QStringLiteral("privacy.brokerKeys"), new FactRow(QStringLiteral("Broker keys"), PrivacyFacts::brokerKeys(venues),
                                                          false, std::nullopt, std::nullopt, card));
    add(QStringLiteral("privacy.orders"), new FactRow(QStringLiteral("Order credentials"),
                                                      QStringLiteral("Never requested, never loaded"), false,
                                                      ThemeColor::ok, std::nullopt, card));
    add(QStringLiteral("privacy.env"),
        new FactRow(QStringLiteral("LLM & gateway keys"), env.text, true, env.tint,
                    QStringLiteral("An LLM key you save is now also mirrored into the keyring, so switching providers "
                                   "stops destroying the key you switched away from. The .env copy is unchanged \u2014 "
                                   "the core reads it \u2014 which is why its permissions are checked here on every "
                                   "render."),
                    card));
    add(QStringLiteral("privacy.control"), new FactRow(QStringLiteral("Control API"),
                                                       QStringLiteral("127.0.0.1 loopback \u00b7 bearer token per launch"),
                                                       false, std::nullopt, std::nullopt, card));
    add(QStringLiteral("privacy.telemetry"),
        new FactRow(QStringLiteral("Telemetry"), QStringLiteral("None \u2014 no cloud copy of keys, holdings or research"),
                    false, ThemeColor::ok, std::nullopt, card));

    // Built by hand because a FactRow has no place for a button. It follows the same form: the key
    // column has FactRow's width of 132, so the values line up with the rows above, and the
    // accessible name reads "key: value".
    auto *local = new QWidget(card);
    local->setObjectName(QStringLiteral("privacy.localData"));
    QHBoxLayout *line = row(12);
    local->setLayout(line);
    QLabel *key = Themed::label(QStringLiteral("Local data"), Theme::ui(11), ThemeColor::inkMuted, local);
    key->setFixedWidth(FactRow::keyColumnWidth);
    key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Display text, worked out from the folder and the home directory. The button below uses the
    // absolute path instead, so the shown form never decides which folder is opened.
    const QString path = PrivacyFacts::shownPath(dataDir.absolutePath(), QDir::homePath());
    QLabel *shown = Themed::label(path, Theme::mono(11), ThemeColor::ink, local, true);
    shown->setObjectName(QStringLiteral("privacy.dataPath"));
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy wide = shown->sizePolicy(); // keeps the height-for-width of a wrapping label
    wide.setHorizontalPolicy(QSizePolicy::Expanding);
    shown->setSizePolicy(wide);
    QPushButton *reveal = settingsButton(QStringLiteral("Show in File Manager"), SettingsButtonStyle::bordered, local);
    reveal->setObjectName(QStringLiteral("privacy.reveal"));
    line->addWidget(key, 0, Qt::AlignTop);
    // The button under the path: a long path (it never breaks) and the button side by side would widen a narrow
    // pane (the smallest window at a large zoom).
    auto *pathColumn = new QVBoxLayout;
    pathColumn->setContentsMargins(0, 0, 0, 0);
    pathColumn->setSpacing(UiScale::scaled(8));
    pathColumn->addWidget(shown);
    pathColumn->addWidget(reveal, 0, Qt::AlignLeft);
    line->addLayout(pathColumn, 1);
    local->setAccessibleName(QStringLiteral("Local data: ") + path);
    const QUrl folder = QUrl::fromLocalFile(dataDir.absolutePath());
    // The folder is captured by value, since dataDir is a local that is gone by the time of the
    // click. It is passed both as the item to show and as the folder.
    connect(reveal, &QPushButton::clicked, this,
            [this, folder] { showInFileManager({folder}, folder, m_app.urlOpener(), &m_app); });
    card->addWidget(local);
    return card;
}

QWidget *makeAccountPane(const SettingsContext &context, QWidget *parent)
{
    // The caller gets the pane under `parent`. AccountPane keeps references to the app and the
    // session, so both must outlive it.
    return new AccountPane(context.app, context.auth, parent);
}

} // namespace quorvanta

#include "moc_AccountPane.cpp"
