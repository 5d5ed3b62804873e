/*
 * Builds the Preferences settings pane and keeps its zoom row and research-profile card in step
 * with AppState. The widgets hold no copy of the zoom or the profile: a click calls into the
 * state, and the state's changed signal leads back to ZoomControl::sync,
 * ProfileSummaryCard::rebuild or PreferencesForm::syncSaving, which read the current values again.
 * The constructors run the same methods once, because the signal reports only later changes. The
 * percentage, the zoom buttons' switches and the summary lines come from PreferencesRules. The
 * profile is edited in a separate sheet, and the card keeps at most one open.
 */
#include "pages/settings/preferences/PreferencesForm.h"

#include "app/kit/HeadingRole.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/ActionButton.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/QuietSet.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/SettingsPanes.h"
#include "pages/settings/preferences/PreferencesRules.h"
#include "pages/settings/preferences/ProfileOnboardingView.h"
#include "pages/settings/preferences/ProfileSheet.h"
#include "pages/settings/preferences/RoundedPanel.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the Display section's first footer text and by syncSaving, which may append a sentence
// that brings its own leading space; keep the full stop and add no space at the end.
const QString kZoomKeys = u"Ctrl++ larger, Ctrl+\u2212 smaller, Ctrl+0 back to 100%."_s;

// A section of the grouped form: its header, its rows on a rounded panel, and its footer. Gives the panel's
// layout; the footer's label goes to `footerLabel` where it is asked for, and `afterFooter` under it.
QVBoxLayout *addSection(QVBoxLayout *column, const QString &header, const QString &footer, QWidget *parent,
                        QLabel **footerLabel = nullptr, QWidget *afterFooter = nullptr)
{
    // The section is a layout of its own, so its header, panel and footer sit closer together (6)
    // than the sections of the column do (12).
    auto *section = new QVBoxLayout;
    section->setSpacing(UiScale::scaled(6));
    column->addLayout(section);
    QLabel *title = Themed::label(header, Theme::ui(12, QFont::Medium), ThemeColor::inkSecondary, parent);
    title->setAccessibleName(header);
    HeadingRole::mark(title);
    title->setContentsMargins(UiScale::scaled(12), 0, 0, 0);
    section->addWidget(title);
    // The rows live in the panel's own layout, which is what the caller gets back; a widget added
    // to it is placed inside the panel, between the header and the footer.
    auto *panel = new RoundedPanel(8, parent);
    auto *rows = new QVBoxLayout(panel);
    const int pad = UiScale::scaled(12);
    rows->setContentsMargins(pad, pad, pad, pad);
    rows->setSpacing(UiScale::scaled(8));
    section->addWidget(panel);
    QLabel *note = Themed::label(footer, Theme::body(11), ThemeColor::inkSecondary, parent, true);
    note->setContentsMargins(UiScale::scaled(12), 0, UiScale::scaled(12), 0);
    section->addWidget(note);
    // The caller needs this pointer only if it changes the footer later, as syncSaving does; the
    // Research profile section leaves it out.
    if (footerLabel)
        *footerLabel = note;
    if (afterFooter)
        section->addWidget(afterFooter);
    return rows;
}

// The button shows a symbol and no text, so `name` has to serve as both its accessible name and
// its tooltip.
QPushButton *iconButton(const QString &symbol, const QString &name, const QString &objectName, QWidget *parent)
{
    auto *button = new ActionButton(QString(), symbol, ActionButton::Look::bordered, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

} // namespace

// ---- zoom row ----------------------------------------------------------------------------------------------------

ZoomControl::ZoomControl(AppState &app, QWidget *parent)
    : QWidget(parent), m_app(app), m_out(iconButton(u"minus"_s, u"Zoom out"_s, u"zoomOutButton"_s, this)),
      m_in(iconButton(u"plus"_s, u"Zoom in"_s, u"zoomInButton"_s, this)),
      m_reset(new ActionButton(u"Reset"_s, QString(), ActionButton::Look::bordered, this)), m_percent(new QLabel(this))
{
    setObjectName(u"zoomControl"_s);
    m_reset->setObjectName(u"zoomResetButton"_s);
    m_percent->setObjectName(u"zoomPercent"_s);
    m_percent->setTextFormat(Qt::PlainText);
    QFont digits = Theme::mono(13);
    digits.setStyleHint(QFont::Monospace);
    m_percent->setFont(digits);
    m_percent->setAlignment(Qt::AlignCenter);
    // Room is reserved for the number, so that going from "80%" to "110%" does not push the
    // buttons beside it about while the text fits.
    m_percent->setMinimumWidth(UiScale::scaled(48));
    Themed::setTextColor(m_percent, ThemeColor::ink);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiScale::scaled(8));
    QLabel *label = Themed::label(u"Interface zoom"_s, Theme::body(13), ThemeColor::ink, this);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_out, 0, Qt::AlignVCenter);
    row->addWidget(m_percent, 0, Qt::AlignVCenter);
    row->addWidget(m_in, 0, Qt::AlignVCenter);
    row->addWidget(m_reset, 0, Qt::AlignVCenter);

    // The clicks touch no widget here. The new zoom arrives through AppState::changed below, so a
    // change made elsewhere, such as by a keyboard shortcut, takes the same path as one made with
    // these buttons.
    connect(m_out, &QPushButton::clicked, this, [this] { m_app.zoomOut(); });
    connect(m_in, &QPushButton::clicked, this, [this] { m_app.zoomIn(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { m_app.setUiZoom(1.0); });
    // With `this` as the context object, the connection ends when the row is destroyed, so the
    // lambda cannot run on a deleted widget.
    connect(&app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::uiZoom)
            sync();
    });
    // Needs the label and all three buttons in place, and gives them their first text and enabled
    // state.
    sync();
}

// Reads the zoom afresh from the state, so it can be called at any time and as often as wanted;
// the text and the three switches come from the same reading and so agree with each other.
void ZoomControl::sync()
{
    const double zoom = m_app.shell().uiZoom;
    const QString percent = PreferencesRules::zoomPercent(zoom);
    m_percent->setText(percent);
    QuietSet::accessibleName(m_percent, u"Zoom "_s + percent);
    const PreferencesRules::ZoomButtons enabled = PreferencesRules::zoomButtons(zoom);
    // A click can lead back here through the changed signal and disable the very button that was
    // pressed while it has the focus. Qt moves the focus off a widget that gets disabled, so go
    // through FocusPlace here rather than calling QWidget::setEnabled directly.
    FocusPlace::setEnabled(m_out, enabled.zoomOut);
    FocusPlace::setEnabled(m_in, enabled.zoomIn);
    FocusPlace::setEnabled(m_reset, enabled.reset);
}

// ---- research-profile card ---------------------------------------------------------------------------------------

ProfileSummaryCard::ProfileSummaryCard(AppState &app, QWidget *parent)
    : QWidget(parent), m_app(app), m_layout(new QVBoxLayout(this)), m_outcome(nullptr)
{
    setObjectName(u"profileCard"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(UiScale::scaled(8));
    // The note belongs to the card and not to m_body, so what it says outlives a rebuild. It has
    // to exist before the first rebuild, which inserts the body at index 0, above it.
    m_outcome = Themed::label(QString(), Theme::body(11, QFont::Medium), ThemeColor::inkSecondary, this, true);
    m_outcome->setObjectName(u"profileOutcomeNote"_s);
    m_outcome->hide();
    m_layout->addWidget(m_outcome);
    // These are the three things rebuild decides by: the profile itself, whether there is a
    // client, and whether the core is down. A new condition in rebuild needs its field added here,
    // or the card will show an outdated state.
    connect(&app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::financialProfile || field == AppState::Field::client
            || field == AppState::Field::connection)
            rebuild();
    });
    rebuild();
}

// Makes the whole body anew and then swaps it for the old one. The branches are tried in order:
// core down, still loading, nothing to show, summary. The first two apply only while there is no
// profile, so a profile that has been read stays on show even when the core goes down later.
void ProfileSummaryCard::rebuild()
{
    QWidget *old = m_body;
    m_body = new QWidget(this);
    auto *box = new QVBoxLayout(m_body);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(UiScale::scaled(8));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(UiScale::scaled(8));
    const std::optional<FinancialProfile> &profile = m_app.providers().financialProfile;
    // coreDown is not even asked once there is a profile; the error text therefore cannot replace
    // a summary.
    const std::optional<QString> coreDown = profile ? std::nullopt : m_app.coreDown();
    if (coreDown) {
        // No core runs and none comes by itself: the profile cannot be read until the user starts it again (the
        // page reads it then, and so does Retry).
        QLabel *error = Themed::label(*coreDown, Theme::body(13), ThemeColor::down, m_body, true);
        error->setObjectName(u"profileErrorText"_s);
        box->addWidget(error);
        auto *retry = new ActionButton(u"Retry"_s, QString(), ActionButton::Look::bordered, m_body);
        retry->setObjectName(u"profileRetryButton"_s);
        // The click does not wait for the load. The coroutine runs on after its task handle goes
        // out of scope, and the card learns of a new profile through AppState::changed like any
        // other change.
        connect(retry, &QPushButton::clicked, this, [this] {
            QCoro::Task<> load = m_app.loadProfile();
            Q_UNUSED(load);
        });
        buttons->addWidget(retry);
    } else if (!profile && !m_app.client()) {
        // Before the core runs the profile has not been read: it is loading, not unset.
        QLabel *loading = Themed::label(u"Loading\u2026"_s, Theme::body(13), ThemeColor::inkSecondary, m_body);
        loading->setObjectName(u"profileLoadingText"_s);
        box->addWidget(loading);
    } else if (!PreferencesRules::showsSummary(profile)) {
        // Reached in two cases: there is a client but no profile, or there is a stored profile
        // without a single answer.
        QLabel *empty = Themed::label(u"No research profile set."_s, Theme::body(13), ThemeColor::inkSecondary, m_body);
        empty->setObjectName(u"profileEmptyText"_s);
        box->addWidget(empty);
        auto *setUp = new ActionButton(u"Set Up Profile"_s, QString(), ActionButton::Look::bordered, m_body);
        setUp->setObjectName(u"setUpProfileButton"_s);
        // The button passes itself as the opener, to get the focus back when the sheet closes.
        // Capturing the raw pointer works because the lambda runs only when that button emits
        // clicked.
        connect(setUp, &QPushButton::clicked, this, [this, setUp] { openRetake(setUp); });
        buttons->addWidget(setUp);
    } else {
        // Dereferencing is allowed here because showsSummary is false for a missing profile.
        for (const PreferencesRules::SummaryLine &line : PreferencesRules::summaryLines(*profile)) {
            auto *row = new QWidget(m_body);
            // The row's object name carries its label, as in "profileLine.Horizon", while the
            // value label is named "value" in every row; look a value up through its row.
            row->setObjectName(u"profileLine."_s + line.label);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(UiScale::scaled(12));
            QLabel *label = Themed::label(line.label, Theme::body(13), ThemeColor::inkSecondary, row);
            QLabel *value = Themed::label(line.value, Theme::body(13), ThemeColor::ink, row, true);
            value->setObjectName(u"value"_s);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(label, 0, Qt::AlignVCenter);
            h->addStretch(1);
            h->addWidget(value, 1, Qt::AlignVCenter);
            // Label and value are two separate widgets; the row's name joins them into one phrase,
            // such as "Consent: granted".
            row->setAccessibleName(line.label + u": "_s + line.value);
            box->addWidget(row);
        }
        auto *edit = new ActionButton(u"Edit Profile"_s, QString(), ActionButton::Look::bordered, m_body);
        edit->setObjectName(u"editProfileButton"_s);
        connect(edit, &QPushButton::clicked, this, [this, edit] { openEditor(edit); });
        auto *retake = new ActionButton(u"Retake Quiz"_s, QString(), ActionButton::Look::bordered, m_body);
        retake->setObjectName(u"retakeQuizButton"_s);
        connect(retake, &QPushButton::clicked, this, [this, retake] { openRetake(retake); });
        buttons->addWidget(edit);
        buttons->addWidget(retake);
    }
    // Keeps the buttons at the left; in the loading state the row holds nothing but this stretch.
    buttons->addStretch(1);
    box->addLayout(buttons);
    // A focus in the card stays on the same control among the new contents, or with the card until it comes
    // back (Retry, the profile loading, Retry).
    if (old)
        KeptPlace::Remaking(this).put(old, m_body);
    else
        m_layout->insertWidget(0, m_body);
}

void ProfileSummaryCard::openEditor(QWidget *opener)
{
    open(true, opener);
}

void ProfileSummaryCard::openRetake(QWidget *opener)
{
    open(false, opener);
}

// Both public entry points end here; `editing` is true for the editor and false for a retake.
void ProfileSummaryCard::open(bool editing, QWidget *opener)
{
    // m_sheet is a QPointer and turns null by itself when the dialog is deleted, so no close
    // handler has to reset it. Until then a second press does nothing.
    if (m_sheet)
        return;
    // The same label is handed to the new sheet, so the outcome of the previous one is cleared
    // first.
    ProfileOnboardingView::announceOn(m_outcome, QString());
    m_sheet = openProfileSheet(m_app, editing, this, m_outcome, opener);
}

// ---- the form ----------------------------------------------------------------------------------------------------

PreferencesForm::PreferencesForm(AppState &app, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"preferencesForm"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // In the settings column, as every other pane, scrolling without moving sideways.
    auto *surface = new SettingsSurface(this);
    outer->addWidget(surface);
    QWidget *content = surface->columnWidget();
    QVBoxLayout *column = surface->column();
    column->setSpacing(UiScale::scaled(12));

    // The zoom is remembered while the settings can be saved; when they cannot, the footer says so instead.
    m_notSaved = Themed::label(QString(), Theme::body(11), ThemeColor::warn, content, true);
    m_notSaved->setObjectName(u"zoomNotSaved"_s);
    m_notSaved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notSaved->setContentsMargins(UiScale::scaled(12), 0, UiScale::scaled(12), 0);
    // m_notSaved must be made before this call, which places it under the footer, and the call
    // fills m_zoomNote. syncSaving uses both labels, so it may run only after this line.
    QVBoxLayout *display = addSection(column, u"Display"_s, kZoomKeys, content, &m_zoomNote, m_notSaved);
    m_zoom = new ZoomControl(app, content);
    display->addWidget(m_zoom);
    connect(&app, &AppState::changed, this, [this, &app](AppState::Field field) {
        if (field == AppState::Field::settingsWriteFailure)
            syncSaving(app);
    });
    syncSaving(app);
    column->addSpacing(UiScale::scaled(12));
    QVBoxLayout *research = addSection(
        column, u"Research profile"_s,
        u"Tailors research emphasis and terminology. Never a suitability call, never used to trade."_s, content);
    m_profile = new ProfileSummaryCard(app, content);
    research->addWidget(m_profile);
    // Takes up the spare height, so the sections stay at the top of a tall pane.
    column->addStretch(1);
}

// Without a failure the footer gives the keys and adds that the zoom is remembered. With one, that
// promise is dropped and the failure's message appears below. Both labels are set on each call, so
// the pane also recovers when the failure goes away.
void PreferencesForm::syncSaving(const AppState &app)
{
    const auto &failure = app.shell().settingsWriteFailure;
    m_zoomNote->setText(failure ? kZoomKeys : kZoomKeys + u" Remembered on this computer."_s);
    m_notSaved->setText(failure ? failure->message() : QString());
    QuietSet::accessibleName(m_notSaved, m_notSaved->text());
    m_notSaved->setVisible(failure.has_value());
}

// The new form belongs to `parent` by Qt's ownership; with a null parent the caller has to delete
// it.
QWidget *makePreferencesForm(const SettingsContext &context, QWidget *parent)
{
    return new PreferencesForm(context.app, parent);
}

} // namespace quorvanta

#include "moc_PreferencesForm.cpp"
