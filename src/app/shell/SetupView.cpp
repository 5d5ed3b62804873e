/*
 * Builds the first-run form that connects a model provider and hands the choice to a launch
 * callable. The constructor lays out the whole form once; afterwards nothing is rebuilt, and the
 * sync methods show, hide and refill the same widgets. The chosen provider id, the model and the
 * reveal flag are the state: a handler changes one of them, then syncProvider redraws from all
 * three and ends in syncLaunch, which decides whether the launch button is enabled. Errors, save
 * failures and sign-in progress arrive through AppState::changed, and each has its own sync
 * method. Launching sends the current id and model, plus the key for a provider that takes one.
 */
#include "app/shell/SetupView.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/AppStyle.h"
#include "app/kit/CardFrame.h"
#include "app/kit/CodexSignInControl.h"
#include "app/kit/Icons.h"
#include "app/kit/QuietSet.h"
#include "app/kit/ThemedWidgets.h"
#include "app/shell/ShellWidgets.h"
#include "platform/UrlOpener.h"
#include "state/AppState.h"
#include "state/ProviderOption.h"
#include "state/UiScale.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvanta {

using namespace shell;
using namespace Themed;

namespace {

// One of two subtitles; syncProvider picks between them by whether the provider has a key hint.
const QString kKeySubtitle = QStringLiteral(
    "Bring your own key. It is written to a local .env on this computer (mode 600) and never leaves it.");
const QString kSignInSubtitle = QStringLiteral("Sign in with the ChatGPT subscription you already pay for. Tokens "
                                               "stay on this computer (mode 600) and never leave it.");

} // namespace

// Order matters towards the end: the initial provider and model are set and drawn first, the
// signals are connected next, and the two state messages are synced last. The view keeps a
// reference to app, so app must outlive it.
SetupView::SetupView(AppState &app, UrlOpener *opener, Launch launch, QWidget *parent)
    : QWidget(parent), m_app(app), m_opener(opener), m_launchCall(std::move(launch))
{
    setObjectName(QStringLiteral("setupView"));
    // An empty callable falls back to AppState::completeSetup, so launch() can call m_launchCall
    // without testing it.
    if (!m_launchCall)
        m_launchCall = [&app](QString provider, QString model, std::optional<QString> key) {
            return app.completeSetup(std::move(provider), std::move(model), std::move(key));
        };
    const auto s = [](double n) { return UiScale::scaled(n); };
    fillWindow(this, ThemeColor::canvas);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("setupScroll"));
    // Lets the page follow the viewport's width, so scrolling starts only when the form's minimum
    // size no longer fits.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // a frame, not a stop of the Tab chain
    outer->addWidget(scroll);

    auto *page = new QWidget;
    fillWindow(page, ThemeColor::canvas);
    auto *center = new QHBoxLayout(page);
    center->setContentsMargins(s(32), s(32), s(32), s(32));
    auto *column = new QWidget(page);
    column->setMaximumWidth(680);
    center->addStretch(1);
    // The stretches share the width 1:10:1 until the column reaches its maximum. With 600 px
    // inside the margins the column gets about 500; with 1200 its share would be 1000, so it stops
    // at 680 and the spacers take about 260 each.
    center->addWidget(column, 10);
    center->addStretch(1);
    scroll->setWidget(page);

    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(s(24));

    auto *brand = new QVBoxLayout;
    brand->setSpacing(s(4));
    auto *brandRow = new QHBoxLayout;
    auto *mark = new QLabel(column);
    // The symbol is 1.4 times the title's layout size, rounded down: a size of 21 gives 29.4,
    // hence 29.
    const int markSize = int(Theme::layoutPoints(Theme::display(20)) * 1.4);
    setSymbol(mark, QStringLiteral("chart.line.uptrend.xyaxis.circle.fill"), markSize, ThemeColor::ink);
    brandRow->addWidget(mark);
    brandRow->addWidget(label(QStringLiteral("Quorvanta"), Theme::display(20, QFont::Bold), ThemeColor::ink, column));
    brandRow->addStretch(1);
    brand->addLayout(brandRow);
    brand->addWidget(label(QStringLiteral("Research markets with evidence, indicators, scenarios, and risk. AI output "
                                          "is research-only."),
                           Theme::body(13), ThemeColor::inkSecondary, column, true));
    col->addLayout(brand);

    auto *card = new CardFrame(CardStyle{qreal(s(8)), ThemeColor::surface, ThemeColor::hairline, qreal(s(20))}, column);
    card->setObjectName(QStringLiteral("setupCard"));
    auto *body = new QWidget(card);
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(s(12));
    stack->addWidget(label(QStringLiteral("Connect a model"), Theme::display(20, QFont::Bold), ThemeColor::ink, body));
    m_subtitle = label(kKeySubtitle, Theme::ui(11), ThemeColor::inkSecondary, body, true);
    m_subtitle->setObjectName(QStringLiteral("setupSubtitle"));
    stack->addWidget(m_subtitle);
    // Why setup is asked for (again): its completion cannot be stored.
    const SymbolText notSaved =
        symbolText(QStringLiteral("exclamationmark.triangle.fill"), Theme::ui(11), ThemeColor::warn, body);
    // The row and its text are kept apart because syncSaving writes the text but shows or hides
    // the whole row, symbol included.
    m_notSavedRow = notSaved.row;
    m_notSavedRow->setObjectName(QStringLiteral("setupNotSavedRow"));
    m_notSaved = notSaved.text;
    m_notSaved->setObjectName(QStringLiteral("setupNotSaved"));
    m_notSaved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_notSavedRow);

    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    m_provider = new QComboBox(body);
    m_provider->setObjectName(QStringLiteral("setupProvider"));
    // The name is what the user sees, the id is the item's data. Selection goes through the data
    // in both directions, findData below and itemData in the change handler, so names can change
    // freely.
    for (const ProviderOption &option : ProviderOption::catalog())
        m_provider->addItem(option.name, option.id);
    // A picker is named by its title, not by the value it shows.
    const auto titled = [body, form](const QString &title, QWidget *field) {
        QLabel *caption = label(title, Theme::ui(12), ThemeColor::ink, body);
        caption->setBuddy(field);
        field->setAccessibleName(title);
        form->addRow(caption, field);
    };
    titled(QStringLiteral("Provider"), m_provider);
    m_modelPicker = new QComboBox(body);
    m_modelPicker->setObjectName(QStringLiteral("setupModel"));
    titled(QStringLiteral("Model"), m_modelPicker);
    stack->addLayout(form);

    // The key row and its link.
    m_keyRow = new QWidget(body);
    auto *keyCol = new QVBoxLayout(m_keyRow);
    keyCol->setContentsMargins(0, 0, 0, 0);
    keyCol->setSpacing(s(12));
    auto *keyLine = new QHBoxLayout;
    m_key = new QLineEdit(m_keyRow);
    m_key->setObjectName(QStringLiteral("setupKey"));
    m_key->setEchoMode(QLineEdit::Password);
    m_key->setAccessibleName(QStringLiteral("API key"));
    keyLine->addWidget(m_key, 1);
    m_reveal = new QToolButton(m_keyRow);
    m_reveal->setObjectName(QStringLiteral("setupRevealKey"));
    keyLine->addWidget(m_reveal);
    keyCol->addLayout(keyLine);
    m_keyLink = new QPushButton(m_keyRow);
    m_keyLink->setObjectName(QStringLiteral("setupKeyLink"));
    m_keyLink->setFlat(true);
    m_keyLink->setFont(Theme::ui(12));
    m_keyLink->setCursor(Qt::PointingHandCursor);
    Themed::setStyleSheet(m_keyLink, [] {
        return AppStyle::focusRingSheet()
               + QStringLiteral(" QPushButton { text-align: left; color: %1;%2 }")
                     .arg(css(ThemeColor::action), AppStyle::buttonPadding(0, 2));
    });
    keyCol->addWidget(m_keyLink, 0, Qt::AlignLeft);
    stack->addWidget(m_keyRow);

    // The ChatGPT sign-in of the core, for the provider that signs in.
    m_codex = new CodexSignInControl(m_app, m_opener, body);
    m_codex->setObjectName(QStringLiteral("setupCodexSignIn"));
    stack->addWidget(m_codex);

    stack->addWidget(label(QStringLiteral("Broker venues and the Telegram gateway are optional and live in Settings "
                                          "\u2014 set them up whenever you like."),
                           Theme::ui(11), ThemeColor::inkSecondary, body, true));
    auto *launchRow = new QHBoxLayout;
    launchRow->addStretch(1);
    m_launchButton = new QPushButton(QStringLiteral("Launch Quorvanta"), body);
    m_launchButton->setObjectName(QStringLiteral("setupLaunch"));
    // In a QDialog, Qt makes push buttons auto-default, and Enter in a field could then press this
    // one.
    m_launchButton->setAutoDefault(false);
    AppStyle::ringFilledButton(m_launchButton, [] { return 6; });
    Themed::setStyleSheet(m_launchButton, [] {
        // The arguments fill the places by number, not by position in the text: %4, the padding,
        // stands before %3, the disabled background.
        return AppStyle::focusRingSheet(/*onFill=*/true)
               + QStringLiteral(" QPushButton { background: %1; color: %2; border-radius: 6px;%4 "
                                "font-weight: 600; } QPushButton:disabled { background: %3; }")
                     .arg(css(ThemeColor::accentFill), css(ThemeColor::onBrand), css(ThemeColor::inkMuted),
                          AppStyle::buttonPadding(4, 12));
    });
    launchRow->addWidget(m_launchButton);
    stack->addLayout(launchRow);
    card->setContent(body);
    card->layout()->setAlignment(Qt::Alignment()); // the body takes the card's full width
    col->addWidget(card);

    const SymbolText error =
        symbolText(QStringLiteral("exclamationmark.triangle.fill"), Theme::ui(11), ThemeColor::danger, column);
    m_errorRow = error.row;
    m_errorRow->setObjectName(QStringLiteral("setupErrorRow"));
    m_error = error.text;
    m_error->setObjectName(QStringLiteral("setupError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_errorRow);
    // Takes the spare height, so the card and the error row stay at the top of a tall window.
    col->addStretch(1);

    const ProviderOption initial = ProviderOption::fallback();
    // Both members must be set before syncProvider, which looks up the provider by the id and
    // selects the model in the picker.
    m_providerID = initial.id;
    m_model = initial.defaultModel;
    m_provider->setCurrentIndex(m_provider->findData(m_providerID));
    syncProvider();

    connect(m_provider, &QComboBox::currentIndexChanged, this,
            [this](int index) { setProvider(m_provider->itemData(index).toString()); });
    connect(m_modelPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected, and its item text is empty; the test keeps the
        // last chosen model in that case.
        if (index >= 0)
            m_model = m_modelPicker->itemText(index);
    });
    connect(m_key, &QLineEdit::textChanged, this, &SetupView::syncLaunch);
    connect(m_reveal, &QToolButton::clicked, this, [this] {
        // Only the flag changes here. syncProvider applies it to the echo mode, the symbol and the
        // accessible name together, and selects the current model again after refilling the
        // picker.
        m_revealKey = !m_revealKey;
        syncProvider();
    });
    connect(m_keyLink, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so the link follows the provider chosen at that moment.
        const QUrl url(ProviderOption::lookup(m_providerID).keyURL, QUrl::StrictMode);
        if (m_opener && url.isValid() && !m_opener->open(url)) {
            // Said where the state's errors show, with the link to copy; the next state error replaces it.
            m_error->setText(QStringLiteral("No browser could be opened. The key page is at ") + url.toString());
            m_errorRow->setVisible(true);
        }
    });
    connect(m_launchButton, &QPushButton::clicked, this, &SetupView::launch);
    // The signal covers the whole state, so only the three fields this screen shows or depends on
    // are picked out.
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        if (field == F::lastError)
            syncError();
        else if (field == F::settingsWriteFailure)
            syncSaving();
        else if (field == F::codexSignedIn)
            syncLaunch();
    });
    // The signal reports later changes only; an error or save failure already present when the
    // view is built is shown by these calls.
    syncError();
    syncSaving();
}

void SetupView::setProvider(const QString &id)
{
    // Choosing the current provider again must not reset the model or clear a key already typed.
    if (id == m_providerID)
        return;
    // The id goes first: clearing a typed key emits textChanged, which runs syncLaunch at once,
    // and that must already judge the new provider.
    m_providerID = id;
    m_model = ProviderOption::lookup(id).defaultModel;
    // A key belongs to the provider it was typed for; it is never sent with another one.
    m_key->clear();
    syncProvider();
}

// Redraws all that depends on the provider from the stored state. It leaves the id, the model and
// the typed key alone, so it can be called again at any time.
void SetupView::syncProvider()
{
    const ProviderOption provider = ProviderOption::lookup(m_providerID);
    // An empty key hint is what marks a provider that signs in instead of taking a key. syncLaunch
    // and launch make the same test, so the three must change together.
    const bool signIn = provider.keyHint.isEmpty();
    m_subtitle->setText(signIn ? kSignInSubtitle : kKeySubtitle);

    // Refilling the picker would otherwise overwrite m_model. With models A, B, C and B chosen,
    // adding the items to the emptied picker selects A and signals it, and the lookup below would
    // then find A instead of B.
    const QSignalBlocker block(m_modelPicker);
    m_modelPicker->clear();
    m_modelPicker->addItems(provider.models);
    m_modelPicker->setCurrentIndex(std::max(0, int(provider.models.indexOf(m_model))));

    m_keyRow->setVisible(!signIn);
    m_key->setPlaceholderText(provider.keyHint);
    QuietSet::accessibleDescription(m_key, provider.keyHint);
    m_key->setEchoMode(m_revealKey ? QLineEdit::Normal : QLineEdit::Password);
    setSymbol(m_reveal, m_revealKey ? QStringLiteral("eye.slash") : QStringLiteral("eye"), ThemeColor::inkSecondary);
    QuietSet::accessibleName(m_reveal, m_revealKey ? QStringLiteral("Hide API key") : QStringLiteral("Show API key"));
    const QUrl keyURL(provider.keyURL, QUrl::StrictMode);
    m_keyLink->setText(QStringLiteral("Get a %1 key").arg(provider.name));
    // A URL without a scheme can still be valid, such as a relative path, but a browser cannot
    // open it, so the link is hidden for it too.
    m_keyLink->setVisible(keyURL.isValid() && !keyURL.scheme().isEmpty());

    m_codex->setVisible(signIn);
    // The condition for launching differs between the two kinds of provider, so it is judged again
    // after each switch.
    syncLaunch();
}

QWidget *SetupView::firstControl() const
{
    // Asks whether the row would show if this view did, so the answer is right even before the
    // window is on screen. With the key row hidden, the keyboard starts at the provider picker.
    return m_keyRow->isVisibleTo(this) ? static_cast<QWidget *>(m_key) : static_cast<QWidget *>(m_provider);
}

void SetupView::syncLaunch()
{
    const ProviderOption provider = ProviderOption::lookup(m_providerID);
    // A provider that signs in needs the sign-in finished; the others need a key with at least one
    // character that is not white space, so three spaces leave the button disabled.
    const bool enabled = provider.keyHint.isEmpty() ? m_app.codex().codexSignedIn : !m_key->text().trimmed().isEmpty();
    m_launchButton->setEnabled(enabled);
}

void SetupView::syncError()
{
    const auto &error = m_app.conn().lastError;
    m_error->setText(error.value_or(QString()));
    // A missing error and an empty one both hide the row, so the symbol never stands there without
    // text.
    m_errorRow->setVisible(error.has_value() && !error->isEmpty());
}

void SetupView::syncSaving()
{
    const auto &failure = m_app.shell().settingsWriteFailure;
    if (failure) {
        // The text is written only while there is a failure; once it is gone the row is hidden and
        // the old text is left in it.
        m_notSaved->setText(QStringLiteral("Setup shows at every launch while settings cannot be saved in %1: %2.")
                                .arg(failure->folder, failure->reason));
    }
    FocusPlace::setVisible(m_notSavedRow, failure.has_value());
}

void SetupView::launch()
{
    const ProviderOption provider = ProviderOption::lookup(m_providerID);
    std::optional<QString> key;
    // Without a key hint the key stays nullopt, which tells the callable that no key was asked
    // for, as distinct from an empty string.
    if (!provider.keyHint.isEmpty())
        key = m_key->text();
    // The state finishes the work whether or not this screen is still there.
    QCoro::Task<bool> done = m_launchCall(provider.id, m_model, key);
    // A QCoro task runs on when its handle is destroyed, so letting this one go does not cancel
    // the setup; its bool result is not read here.
    Q_UNUSED(done);
}

} // namespace quorvanta

#include "moc_SetupView.cpp"
