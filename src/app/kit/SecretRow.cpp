/*
 * Shows one key as a row with its state, a menu of actions, an inline editor and a details popover
 * from which the value can be revealed for a short time. The caller's Config says what is drawn:
 * setConfig() replaces it, and sync() pushes it, with the row's own paused, editing and revealed
 * state, into the child widgets. A reveal runs from openDetails() through
 * revealWithAuthentication() to a countdown that drops the value. Saving and removing go out
 * through Config callbacks, and their outcome shows once a new Config arrives. The timer that
 * clears a copied value belongs to the process, not to a row.
 */
#include "app/kit/SecretRow.h"

#include "app/kit/Appearance.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/Icons.h"
#include "app/kit/MenuButtonAccessible.h"
#include "app/kit/Motion.h"
#include "app/kit/QuietSet.h"
#include "app/kit/Spinner.h"
#include "app/kit/StatusDot.h"
#include "app/kit/ThemedWidgets.h"
#include "core/AppEventLog.h"
#include "core/RevealAuthentication.h"
#include "core/SettingsStore.h"
#include "platform/UrlOpener.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QCoro/QCoroFuture>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvanta {

namespace {

// Stands for each way a permitted reveal can end without a value: no reader in the Config, nothing
// or an empty string read, or the key gone in the meantime.
const QString kNoValue = QStringLiteral("The key could not be read back from the keyring.");

int pts(double n)
{
    return UiScale::scaled(n);
}

QHBoxLayout *hbox(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout *vbox(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Unbordered buttons read as links: flat, in the accent colour, with the pointing hand.
QPushButton *smallButton(const QString &text, bool bordered, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(Theme::ui(11, QFont::Medium));
    if (bordered) {
        Themed::setBordered(button);
    } else {
        button->setFlat(true);
        Themed::setTextColor(button, ThemeColor::accent);
        button->setCursor(Qt::PointingHandCursor);
    }
    return button;
}

// The height is one pixel at any interface scale, as it does not go through pts().
QFrame *hairline(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    Themed::fill(line, ThemeColor::hairline);
    return line;
}

// The mini switch: a rounded track with a knob that slides over with the quick animation while motion is
// allowed.
class MiniSwitch final : public QAbstractButton
{
public:
    explicit MiniSwitch(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        m_motion.setStartValue(0.0);
        m_motion.setEndValue(1.0);
        // The animation only moves m_position between 0 (off) and 1 (on); paintEvent() derives
        // both the knob's place and the track's colour from it.
        connect(&m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_position = v.toDouble();
            update();
        });
        connect(this, &QAbstractButton::toggled, this, [this](bool on) {
            Motion::configure(m_motion, Theme::quick(), Motion::motionOK());
            m_motion.stop();
            // Starts from where the knob is now, not from the opposite end. A switch flipped back
            // at 0.4 of its way travels from 0.4 to the new end without a jump.
            m_motion.setStartValue(m_position);
            m_motion.setEndValue(on ? 1.0 : 0.0);
            m_motion.start();
        });
        Appearance::follow(this, [this] { update(); });
    }

    // Moves the knob to the state without animating (a state loaded, not flipped).
    void settle() { m_position = isChecked() ? 1.0 : 0.0; update(); }

    QSize sizeHint() const override { return {pts(26), pts(15)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1.5 wide focus ring drawn on this same outline
        // is less cut by the widget's edge.
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor off = Theme::color(ThemeColor::inkMuted);
        off.setAlphaF(0.45);
        const QColor on = Theme::color(ThemeColor::ok);
        // Linear blend by knob position, so the colour crosses over in step with the slide: 0
        // gives the off colour, 1 the on colour, and 0.5 the middle of each channel.
        const auto mix = [this](double a, double b) { return a + (b - a) * m_position; };
        QColor fill = QColor::fromRgbF(float(mix(off.redF(), on.redF())), float(mix(off.greenF(), on.greenF())),
                                       float(mix(off.blueF(), on.blueF())), float(mix(off.alphaF(), on.alphaF())));
        if (!isEnabled())
            fill.setAlphaF(fill.alphaF() * 0.5f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double knob = track.height() - 3;
        // The knob keeps 1.5 clear of the track at both ends. In a widget of 26 by 15 the track is
        // 25 by 14 and the knob 11 wide, so x runs from 2 (off) to 13 (on), where the knob ends at
        // 24 and the track at 25.5.
        const double x = track.left() + 1.5 + (track.width() - knob - 3) * m_position;
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Theme::color(ThemeColor::accent), 1.5));
            p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        }
    }

private:
    QVariantAnimation m_motion;
    double m_position = 1.0;
};

// The one pending clipboard clear of the process.
struct PendingClear
{
    // The timer is a child of the clipboard; the guarded pointer turns null if it is destroyed,
    // and the next copy then makes a new one.
    QPointer<QTimer> timer;
    // What the last copy put on the clipboard, kept so that the timeout can tell whether it is
    // still there.
    QString value;
};

// Built on first use and shared by all rows, so a copy from one row replaces the pending clear of
// another.
PendingClear &pendingClear()
{
    static PendingClear pending;
    return pending;
}

} // namespace

// ---- Tag ----------------------------------------------------------------------------------------------------

Tag::Tag(const QString &text, ThemeColor tint, QWidget *parent) : QLabel(parent), m_tint(tint)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setTag(text, tint);
    // The font and the palette are set as plain values from the theme, so they have to be set
    // again when the appearance changes.
    Appearance::follow(this, [this] { restyle(); });
}

void Tag::setTag(const QString &text, ThemeColor tint)
{
    setText(text);
    m_tint = tint;
    restyle();
}

void Tag::restyle()
{
    QFont font = Theme::display(8, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setFont(font);
    // The side margins widen the label's size hint, which leaves room for the rounded ends of the
    // background around the text.
    setContentsMargins(pts(4), 1, pts(4), 1);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Theme::color(m_tint));
    setPalette(p);
    update();
}

void Tag::paintEvent(QPaintEvent *event)
{
    {
        // This painter has to end before QLabel::paintEvent() opens its own, since a widget can
        // have only one active painter at a time. The block closes it.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::color(m_tint);
        // The background is the text's own tint at 12 per cent, so one colour sets both.
        fill.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        const double radius = UiScale::scaledF(4);
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    QLabel::paintEvent(event);
}

// ---- the clipboard --------------------------------------------------------------------------------------------

namespace SecretClipboard {

// Puts the value on the clipboard and starts the clear afresh. A second copy before the timeout
// replaces the remembered value and restarts the wait, so the newest value gets its full time and
// only one clear is ever pending.
void copy(const QString &value, std::chrono::milliseconds clearAfter)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *data = new QMimeData;
    data->setText(value);
    // A second format beside the text marks it as secret, for clipboard managers that look for
    // this hint and keep such entries out of their history.
    data->setData(QString::fromLatin1(passwordManagerHint), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    clipboard->setMimeData(data, QClipboard::Clipboard);

    PendingClear &pending = pendingClear();
    if (!pending.timer) {
        // Owned by the clipboard and not by a row, so the clear still comes after the row that
        // copied is gone.
        pending.timer = new QTimer(clipboard);
        pending.timer->setSingleShot(true);
        QObject::connect(pending.timer, &QTimer::timeout, clipboard, [clipboard] {
            PendingClear &p = pendingClear();
            // Clears only what this function put there. If the user has copied something else
            // since, the texts differ and the newer content stays.
            if (clipboard->text(QClipboard::Clipboard) == p.value)
                clipboard->clear(QClipboard::Clipboard);
            // The remembered copy is dropped either way, so the value does not stay in memory here
            // once its time is up.
            p.value.clear();
        });
    }
    pending.value = value;
    pending.timer->start(clearAfter);
}

// True from a copy until its timeout. The timer is single shot and so turns inactive once it has
// fired; before the first copy there is none.
bool clearPending()
{
    const PendingClear &pending = pendingClear();
    return pending.timer && pending.timer->isActive();
}

} // namespace SecretClipboard

// ---- the row --------------------------------------------------------------------------------------------------

SecretRow::Services SecretRow::Services::of(AppState &app)
{
    // These are addresses of objects the AppState owns, so the AppState has to outlive each row
    // made with them.
    return {.authenticator = &app.ownerAuthenticator(),
            .log = &app.eventLog(),
            .defaults = &app.defaults(),
            .opener = &app.urlOpener()};
}

SecretRow::SecretRow(Config config, Services services, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_services(services)
{
    setObjectName(QStringLiteral("secretRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, pts(8), 0, pts(8));
    column->setSpacing(pts(8));

    // The main line.
    m_mainLine = new QWidget(this);
    m_mainLine->setObjectName(QStringLiteral("secretRowMain"));
    auto *line = hbox(m_mainLine, pts(12));
    line->setAlignment(Qt::AlignTop);
    m_dot = new StatusDot(false, false, m_mainLine);
    line->addWidget(m_dot, 0, Qt::AlignTop);

    auto *texts = new QWidget(m_mainLine);
    auto *textColumn = vbox(texts, pts(2));
    auto *titleLine = new QWidget(texts);
    auto *titleRow = hbox(titleLine, pts(8));
    m_title = Themed::label(QString(), Theme::body(13), ThemeColor::ink, titleLine);
    m_title->setObjectName(QStringLiteral("secretRowTitle"));
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    m_badge = new Tag(QString(), ThemeColor::accent, titleLine);
    m_badge->setObjectName(QStringLiteral("secretRowBadge"));
    titleRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_paused = new Tag(QStringLiteral("PAUSED"), ThemeColor::warn, titleLine);
    m_paused->setObjectName(QStringLiteral("secretRowPaused"));
    titleRow->addWidget(m_paused, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    textColumn->addWidget(titleLine);

    m_detail = Themed::label(QString(), Theme::mono(11), ThemeColor::inkSecondary, texts, true); // wraps in a narrow pane
    m_detail->setObjectName(QStringLiteral("secretRowDetail"));
    // Selectable by mouse, so the fingerprint can be copied by hand to compare it.
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textColumn->addWidget(m_detail);
    m_subtitle = Themed::label(QString(), Theme::ui(11), ThemeColor::inkMuted, texts, true);
    m_subtitle->setObjectName(QStringLiteral("secretRowSubtitle"));
    textColumn->addWidget(m_subtitle);

    // The revealed value, with Copy, Hide and the countdown.
    m_revealedLine = new QWidget(texts);
    m_revealedLine->setObjectName(QStringLiteral("secretRowRevealed"));
    auto *revealedRow = hbox(m_revealedLine, pts(8));
    revealedRow->setContentsMargins(0, pts(2), 0, 0);
    m_revealedValue = Themed::label(QString(), Theme::mono(12), ThemeColor::warn, m_revealedLine, true);
    m_revealedValue->setObjectName(QStringLiteral("secretRowRevealedValue"));
    m_revealedValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    revealedRow->addWidget(m_revealedValue, 1, Qt::AlignTop);
    auto *copy = smallButton(QStringLiteral("Copy"), false, m_revealedLine);
    copy->setObjectName(QStringLiteral("secretRowCopy"));
    revealedRow->addWidget(copy, 0, Qt::AlignTop);
    auto *hide = smallButton(QStringLiteral("Hide"), false, m_revealedLine);
    hide->setObjectName(QStringLiteral("secretRowHide"));
    revealedRow->addWidget(hide, 0, Qt::AlignTop);
    m_countdown = Themed::label(QString(), Theme::ui(10), ThemeColor::inkMuted, m_revealedLine);
    m_countdown->setObjectName(QStringLiteral("secretRowCountdown"));
    // Room for "hides in 20s" whatever the digits, so the line does not shift as it counts down.
    m_countdown->setMinimumWidth(m_countdown->fontMetrics().horizontalAdvance(QStringLiteral("hides in 00s")));
    revealedRow->addWidget(m_countdown, 0, Qt::AlignVCenter);
    textColumn->addWidget(m_revealedLine);
    connect(copy, &QPushButton::clicked, this, [this] {
        // A click may arrive when the value has already been dropped, so it is looked up now and
        // not captured when the button is made.
        if (m_revealed)
            copyRevealed(*m_revealed);
    });
    connect(hide, &QPushButton::clicked, this, &SecretRow::hideNow);

    m_note = Themed::label(QString(), Theme::ui(10), ThemeColor::warn, texts, true);
    m_note->setObjectName(QStringLiteral("secretRowNote"));
    textColumn->addWidget(m_note);
    line->addWidget(texts, 1);
    line->addSpacing(pts(8));

    // The controls.
    m_controls = new QWidget(m_mainLine);
    auto *controls = hbox(m_controls, pts(8));
    m_spinner = new Spinner(Spinner::Size::small, m_controls);
    m_spinner->setObjectName(QStringLiteral("secretRowBusy"));
    // Its room stays when it hides, so the texts beside do not wrap anew (and the row change its height) each time
    // the row goes busy and back.
    QSizePolicy spinnerRoom = m_spinner->sizePolicy();
    spinnerRoom.setRetainSizeWhenHidden(true);
    m_spinner->setSizePolicy(spinnerRoom);
    controls->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_info = new QToolButton(m_controls);
    m_info->setObjectName(QStringLiteral("secretRowInfo"));
    m_info->setAutoRaise(true);
    m_info->setToolTip(QStringLiteral("Key details"));
    m_info->setCursor(Qt::PointingHandCursor);
    Themed::setSymbol(m_info, QStringLiteral("info.circle"), pts(15), ThemeColor::accent);
    controls->addWidget(m_info, 0, Qt::AlignVCenter);
    connect(m_info, &QToolButton::clicked, this, &SecretRow::openDetails);
    auto *toggle = new MiniSwitch(m_controls);
    m_switch = toggle;
    // The row listens to clicked() below, which a setChecked() from code does not send; sync() can
    // therefore set the switch without calling setEnabled() again.
    m_switch->setObjectName(QStringLiteral("secretRowSwitch"));
    m_switch->setChecked(true);
    // setChecked() has just started the slide through toggled(), so the knob is put straight to
    // its end.
    toggle->settle();
    controls->addWidget(m_switch, 0, Qt::AlignVCenter);
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { setEnabled(on); });
    m_menuButton = new QToolButton(m_controls);
    m_menuButton->setObjectName(QStringLiteral("secretRowMenu"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // The button already shows an ellipsis, so the style's own menu arrow is taken away along with
    // its width.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    Themed::setSymbol(m_menuButton, QStringLiteral("ellipsis"), pts(15), ThemeColor::inkSecondary);
    m_menu = new QMenu(m_menuButton);
    m_menuButton->setMenu(m_menu);
    MenuButtonAccessible::expose(m_menuButton);
    controls->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    line->addWidget(m_controls, 0, Qt::AlignVCenter);
    column->addWidget(m_mainLine);

    // The key editor.
    m_editor = new QWidget(this);
    m_editor->setObjectName(QStringLiteral("secretRowEditor"));
    auto *editor = hbox(m_editor, pts(8));
    editor->setContentsMargins(pts(20), 0, 0, 0);
    m_field = new QLineEdit(m_editor);
    m_field->setObjectName(QStringLiteral("secretRowField"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setFont(Theme::mono(12));
    m_field->setMaximumWidth(340);
    // Turns input methods off for this field, so a key typed here does not pass through their
    // composition or suggestions.
    m_field->setAttribute(Qt::WA_InputMethodEnabled, false);
    editor->addWidget(m_field, 1);
    m_save = smallButton(QStringLiteral("Save"), true, m_editor);
    m_save->setObjectName(QStringLiteral("secretRowSave"));
    editor->addWidget(m_save);
    m_cancel = smallButton(QStringLiteral("Cancel"), false, m_editor);
    m_cancel->setObjectName(QStringLiteral("secretRowCancel"));
    editor->addWidget(m_cancel);
    editor->addStretch(1);
    column->addWidget(m_editor);
    connect(m_field, &QLineEdit::returnPressed, this, &SecretRow::submitDraft);
    // Each keystroke runs sync(), since whether Save is enabled depends on the draft.
    connect(m_field, &QLineEdit::textChanged, this, [this] { sync(); });
    connect(m_save, &QPushButton::clicked, this, &SecretRow::submitDraft);
    connect(m_cancel, &QPushButton::clicked, this, [this] { setEditing(false); });

    m_hideTimer = new QTimer(this);
    m_hideTimer->setInterval(m_services.tick);
    // One tick takes one off the count. From 2, the first tick shows "hides in 1s"; the second
    // reaches 0, stops the timer and drops the value, and syncRevealed() then hides the line.
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        if (m_hideCountdown > 0)
            --m_hideCountdown;
        if (m_hideCountdown <= 0) {
            m_hideTimer->stop();
            m_revealed.reset();
        }
        syncRevealed();
    });

    if (m_config.accessory) {
        m_accessory = m_config.accessory;
        m_accessory->setParent(m_controls);
        // Index 1 is just after the spinner and before the details button. setConfig() uses the
        // same index for an accessory that comes later.
        controls->insertWidget(1, m_accessory, 0, Qt::AlignVCenter);
    }
    // Has to come before sync(), which draws the paused state from m_enabled. Both run last
    // because sync() touches nearly every child made above.
    loadEnablement();
    sync();
}

SecretRow::~SecretRow()
{
    // As a child, the popover would otherwise be deleted by the QWidget destructor, after the
    // row's own members are gone. Deleting it here lets it go while they still exist.
    if (m_popover)
        delete m_popover.data();
}

// Takes a whole new set of inputs while keeping the row's own state: an open editor, a draft and a
// running countdown survive a refresh as long as a key is stored.
void SecretRow::setConfig(Config config)
{
    QWidget *oldAccessory = m_accessory;
    m_config = std::move(config);
    // The same accessory passed again is left alone, so a plain refresh does not disturb it.
    if (m_config.accessory != oldAccessory) {
        // The new accessory takes the old one's place, and a focus on it.
        m_accessory = m_config.accessory;
        if (m_accessory)
            m_accessory->setParent(m_controls);
        if (oldAccessory && m_accessory) {
            KeptPlace::Remaking(oldAccessory->parentWidget()).put(oldAccessory, m_accessory);
        } else if (oldAccessory) {
            KeptPlace::Remaking(oldAccessory->parentWidget()).put(oldAccessory, nullptr);
        } else if (m_accessory) {
            static_cast<QHBoxLayout *>(m_controls->layout())->insertWidget(1, m_accessory, 0, Qt::AlignVCenter);
            // setParent() hides a widget, so one that joins a row already on screen has to be
            // shown explicitly.
            m_accessory->show();
        }
    }
    // A key that is gone takes its revealed value and its replacement editor with it.
    if (!keyStored()) {
        m_hideTimer->stop();
        m_revealed.reset();
        m_hideCountdown = 0;
        // With no key the editor can still show, through the second half of editorShown(). Without
        // this reset it would stay open after a new key arrives, as if a replacement had been
        // asked for.
        m_editing = false;
    }
    sync();
    syncPopover();
}

// With a key stored, the editor opens only on request. Without one it is always open, provided the
// Config takes a submitted key.
bool SecretRow::editorShown() const
{
    return m_editing || (!keyStored() && m_config.onSubmit);
}

// Strips blanks and line ends of many kinds from both ends, as a pasted key often carries them,
// and leaves the inside alone: a space, "ab c" and a newline give "ab c". For text that is all
// blank, start runs up to end and the result is empty.
QString SecretRow::trimmedKey(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)
               || c == QChar(0x0b) || c == QChar(0x0c) || c == QChar(0x85);
    };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString SecretRow::trimmedSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// Asks less than submitDraft(), as only spaces and tabs count as blank here. A draft that is just
// a line separator passes, and is then stopped by the empty check after trimmedKey().
bool SecretRow::canSave(const QString &draft)
{
    return !trimmedSpacesAndTabs(draft).isEmpty();
}

// Gives, for example, "Title, key stored, paused". A missing key is never called paused, whatever
// the enabled flag says.
QString SecretRow::accessibleStatus(const QString &title, bool keyStored, bool enabled)
{
    QString text = title + QStringLiteral(", ") + (keyStored ? QStringLiteral("key stored") : QStringLiteral("no key"));
    if (keyStored && !enabled)
        text += QStringLiteral(", paused");
    return text;
}

// The address of the page where a key can be had, or nothing unless it parses strictly and has
// both a scheme and a host. A bare path fails for want of a scheme, and a mailto form for want of
// a host. The menu and the popover offer their link only when this gives a result.
std::optional<QUrl> SecretRow::portal(const Config &config)
{
    if (!config.portalURL)
        return std::nullopt;
    const QUrl url(*config.portalURL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Lists the menu's entries in order, with "-" for a separator. A stored key with onSubmit, a valid
// portal and onRemove gives Replace key, Get a key, a separator, Remove key. rebuildMenu() picks
// each action by comparing these texts, so a changed wording has to be changed there too.
QStringList SecretRow::menuItems(const Config &config)
{
    QStringList items;
    const bool stored = config.fingerprint.has_value();
    // onEdit wins over onSubmit: a caller with an editor of its own gets that one, and the inline
    // editor is not offered in the menu.
    if (config.onEdit)
        items << (stored ? QStringLiteral("Update keys\u2026") : QStringLiteral("Connect\u2026"));
    else if (config.onSubmit)
        items << (stored ? QStringLiteral("Replace key\u2026") : QStringLiteral("Add key\u2026"));
    if (portal(config))
        items << QStringLiteral("Get a key");
    if (stored && config.onRemove)
        items << QStringLiteral("-") << QStringLiteral("Remove key");
    return items;
}

void SecretRow::rebuildMenu()
{
    // The items read the row's inputs when chosen: the menu is made again only when its items change, so a
    // refresh leaves an open menu and the item a reader is on in place.
    const QStringList items = menuItems(m_config);
    if (items == m_menuItems)
        return;
    m_menuItems = items;
    // Deletes the old actions, which the menu owns, and their connections with them, so no handler
    // is connected twice.
    m_menu->clear();
    for (const QString &item : items) {
        if (item == u'-') {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(item);
        if (item == QStringLiteral("Update keys\u2026") || item == QStringLiteral("Connect\u2026")) {
            connect(action, &QAction::triggered, this, [this] {
                if (m_config.onEdit)
                    m_config.onEdit();
            });
        } else if (item == QStringLiteral("Replace key\u2026") || item == QStringLiteral("Add key\u2026")) {
            connect(action, &QAction::triggered, this, [this] { setEditing(true); });
        } else if (item == QStringLiteral("Get a key")) {
            connect(action, &QAction::triggered, this, [this] {
                if (const auto url = portal(m_config); url && m_services.opener)
                    m_services.opener->open(*url);
            });
        } else if (item == QStringLiteral("Remove key")) {
            action->setObjectName(QStringLiteral("secretRowRemove"));
            connect(action, &QAction::triggered, this, &SecretRow::removeKey);
        }
    }
}

// Brings each child in line with the Config and the row's state. It can be called at any time and
// as often as needed, and any change to that state has to be followed by it or by one of the
// narrower syncs.
void SecretRow::sync()
{
    const bool stored = keyStored();
    // The dot is lit only for a key that is both stored and not paused.
    const bool inUse = stored && m_enabled;
    m_dot->setState(inUse, false);
    m_title->setText(m_config.title);
    m_badge->setVisible(m_config.badge.has_value());
    if (m_config.badge)
        m_badge->setTag(*m_config.badge, m_config.badgeTint);
    m_paused->setVisible(stored && !m_enabled);

    if (stored) {
        // Relies on keyStored() being true only when a fingerprint is set, as it is dereferenced
        // here.
        m_detail->setText(*m_config.fingerprint + QStringLiteral(" \u00b7 ") + m_config.storage);
        m_detail->setFont(Theme::mono(11));
        Themed::setTextColor(m_detail, ThemeColor::inkSecondary);
    } else {
        m_detail->setText(QStringLiteral("no key \u00b7 ") + m_config.storage);
        m_detail->setFont(Theme::ui(11));
        Themed::setTextColor(m_detail, ThemeColor::inkMuted);
    }
    m_subtitle->setText(m_config.subtitle);
    m_subtitle->setVisible(!m_config.subtitle.isEmpty());
    m_note->setText(m_revealNote.value_or(QString()));
    m_note->setVisible(m_revealNote.has_value());
    syncRevealed();

    m_spinner->setVisible(m_config.busy);
    // A key can be paused only if it is stored and has an id to be paused under; otherwise the
    // switch is hidden.
    const bool hasSwitch = m_config.enablementID.has_value() && stored;
    FocusPlace::setVisible(m_switch, hasSwitch);
    FocusPlace::setEnabled(m_switch, !m_config.busy && !m_config.disabled);
    // After a user's flip the two already agree, so the slide runs on undisturbed. They differ
    // when the state was loaded or set by code; then the blocker keeps toggled() from starting a
    // slide and settle() places the knob at once.
    if (m_switch->isChecked() != m_enabled) {
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(m_enabled);
        static_cast<MiniSwitch *>(m_switch)->settle();
    }
    QuietSet::toolTip(m_switch, m_enabled ? QStringLiteral("Pause this key without deleting it")
                                            : QStringLiteral("Use this key again"));
    QuietSet::accessibleName(m_switch, m_config.title + QStringLiteral(" enabled"));
    QuietSet::accessibleName(m_info, m_config.title + QStringLiteral(" key details"));
    QuietSet::accessibleName(m_menuButton, m_config.title + QStringLiteral(" actions"));
    FocusPlace::setEnabled(m_menuButton, !m_config.busy);
    rebuildMenu();

    // A key saved takes the editor away: its place goes to the row's actions, where the key is replaced.
    FocusPlace::setVisible(m_editor, editorShown(), m_menuButton);
    m_field->setPlaceholderText(stored ? QStringLiteral("Paste a new key to replace") : m_config.addPrompt);
    QuietSet::accessibleName(m_field, m_config.title + QStringLiteral(" API key"));
    FocusPlace::setEnabled(m_field, !m_config.busy && !m_config.disabled);
    FocusPlace::setEnabled(m_save, !m_config.busy && !m_config.disabled && canSave(m_field->text()));
    // Without a key the editor cannot be closed, so there is nothing to cancel back to.
    FocusPlace::setVisible(m_cancel, stored);

    QuietSet::accessibleName(m_mainLine, accessibleStatus(m_config.title, stored, m_enabled));
}

// Updates only the revealed line and the popover, which is all that a countdown tick changes.
void SecretRow::syncRevealed()
{
    // The value hidden takes Copy and Hide with it: their place goes to the key's details, where it was revealed.
    FocusPlace::setVisible(m_revealedLine, m_revealed.has_value(), m_info);
    // With nothing revealed the label is emptied as well as hidden, so the value does not linger
    // in it.
    m_revealedValue->setText(m_revealed.value_or(QString()));
    m_countdown->setText(QStringLiteral("hides in %1s").arg(m_hideCountdown));
    syncPopover();
}

// The setting lists the ids that are paused, not those in use. With "a" and "b" in it, a row with
// id "a" is paused and one with "c" is enabled; an absent setting reads as an empty list, so each
// key starts enabled. A row without an id or a settings store counts as enabled.
void SecretRow::loadEnablement()
{
    if (!m_config.enablementID || !m_services.defaults) {
        m_enabled = true;
    } else {
        const QStringList paused = m_services.defaults->value(QStringLiteral("quorvanta.keys.disabled")).toStringList();
        m_enabled = !paused.contains(*m_config.enablementID);
    }
}

// May be called with nothing revealed, as several callers do. It leaves m_revealNote alone, so the
// reason for a failed reveal stays readable until the next attempt.
void SecretRow::hideNow()
{
    // A pending clipboard clear is not the row's: it runs on after the value leaves the screen.
    m_hideTimer->stop();
    m_revealed.reset();
    m_hideCountdown = 0;
    syncRevealed();
}

// Pauses or resumes the key; the widget's own enabled state is not touched. A revealed value is
// hidden either way. onToggle comes last, when the row is already consistent, and the row itself
// writes nothing to the settings.
void SecretRow::setEnabled(bool enabled)
{
    m_enabled = enabled;
    hideNow();
    sync();
    if (m_config.onToggle)
        m_config.onToggle(enabled);
}

void SecretRow::setEditing(bool editing)
{
    // Has to be set before the field is cleared: clearing a draft sends textChanged, which runs
    // sync(), and that reads m_editing.
    m_editing = editing;
    m_field->clear();
    sync();
    // The field is visible only after sync() has shown the editor, and only if the row itself is
    // on screen.
    if (editing && m_field->isVisible())
        m_field->setFocus();
}

void SecretRow::submitDraft()
{
    // Return in the field comes here directly, past the disabled state of Save, so the same
    // conditions are checked again.
    if (m_config.busy || m_config.disabled)
        return;
    const QString key = trimmedKey(m_field->text());
    if (key.isEmpty())
        return;
    if (m_config.onSubmit)
        m_config.onSubmit(key);
    // The draft is dropped as soon as it is handed over, whatever comes of it. The row goes on
    // showing the old state until setConfig() brings a new fingerprint.
    m_field->clear();
    m_editing = false;
    sync();
}

void SecretRow::removeKey()
{
    // The value leaves the screen before the caller is asked to remove the key. The row still
    // counts the key as stored until a Config without a fingerprint arrives.
    hideNow();
    if (m_config.onRemove)
        m_config.onRemove();
}

// Records the event's name and the row's title, never the key. Without a log it does nothing.
void SecretRow::logEvent(bool error, const QString &event)
{
    if (m_services.log)
        m_services.log->log(error ? AppLogCategory::error : AppLogCategory::key, event, m_config.title);
}

// Asks the owner to authenticate, reads the value, and shows it with a countdown or leaves a note
// saying why not. It suspends at both awaits, during which the row can be deleted or given a new
// Config, so after each one self is checked before any member is used, and the key is looked up
// afresh.
QCoro::Task<> SecretRow::revealWithAuthentication()
{
    QPointer<SecretRow> self(this);
    // Stays set across both awaits, which keeps the Reveal button disabled so that it cannot start
    // a second reveal alongside this one.
    m_authenticating = true;
    m_revealNote.reset();
    sync();

    // Empty means the owner was let through; a text is the reason to show. Without an
    // authenticator the reveal counts as refused, so no value is read without one.
    std::optional<QString> refused;
    if (m_services.authenticator) {
        auto asking = authenticateReveal(*m_services.authenticator,
                                         QStringLiteral("reveal your ") + m_config.title + QStringLiteral(" key"));
        refused = co_await std::move(asking);
    } else {
        refused = QStringLiteral("This computer can't authenticate the reveal. The key is still stored and still works.");
    }
    // The row may have gone while the owner answered: nothing is read back or shown then.
    if (!self)
        co_return;

    if (refused) {
        m_revealNote = *refused;
        logEvent(true, QStringLiteral("keys.reveal.denied"));
    } else {
        std::optional<QString> value;
        // The Config may have changed while the owner was answering, so both the reader and the
        // key are checked now. If either is missing, value stays empty and ends in the note below.
        if (m_config.reveal && keyStored()) {
            auto reading = m_config.reveal();
            value = co_await std::move(reading);
        }
        if (!self)
            co_return;
        // A key removed while the keyring answered is not shown.
        if (!value || value->isEmpty() || !keyStored()) {
            m_revealNote = kNoValue;
        } else {
            // Set before the countdown starts, since that runs syncRevealed(), which shows the
            // line only when there is a value.
            m_revealed = *value;
            logEvent(false, QStringLiteral("keys.reveal"));
            startHideCountdown();
        }
    }
    // Cleared before sync(), which gives the popover's button its usual text back.
    m_authenticating = false;
    sync();
    // Comes last, so that a listener finds the row up to date and nothing here uses it afterwards.
    Q_EMIT revealFinished();
}

// Stops and restarts the timer, so the first tick comes a full interval after the value appears
// and the count begins at revealSeconds each time.
void SecretRow::startHideCountdown()
{
    m_hideTimer->stop();
    m_hideCountdown = revealSeconds;
    m_hideTimer->setInterval(m_services.tick);
    m_hideTimer->start();
    syncRevealed();
}

void SecretRow::copyRevealed(const QString &value)
{
    SecretClipboard::copy(value, m_services.clipboardClearAfter);
    logEvent(false, QStringLiteral("keys.copy"));
}

// Builds the popover afresh from the current Config at each opening. While it is open,
// syncPopover() updates only the fact values and the Reveal button; anything else that changes
// shows at the next opening.
void SecretRow::openDetails()
{
    if (m_popover) {
        m_popover->close();
        // close() on a widget with WA_DeleteOnClose deletes it only later, from the event loop.
        // Deleting it now removes the old labels and button before new ones are made; if it is
        // already gone, the pointer is null and this does nothing.
        delete m_popover.data();
    }
    auto *popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("secretRowDetails"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    Themed::fill(popover, ThemeColor::raised);
    popover->setFixedWidth(320);
    auto *column = new QVBoxLayout(popover);
    const int inset = pts(16);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(pts(12));

    auto *header = new QWidget(popover);
    auto *headerColumn = vbox(header, pts(2));
    headerColumn->addWidget(Themed::label(m_config.title, Theme::display(15), ThemeColor::ink, header));
    auto *fingerprint = Themed::label(m_config.fingerprint.value_or(QStringLiteral("no key stored")), Theme::mono(12),
                                      ThemeColor::inkSecondary, header);
    fingerprint->setObjectName(QStringLiteral("secretRowDetailsFingerprint"));
    fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    headerColumn->addWidget(fingerprint);
    column->addWidget(header);

    // Emptied before the rows are made, so that entry i is always the label of fact i, as
    // syncPopover() expects.
    m_factValues.clear();
    if (!m_config.facts.isEmpty()) {
        auto *facts = new QWidget(popover);
        facts->setObjectName(QStringLiteral("secretRowFacts"));
        auto *factColumn = vbox(facts, pts(4));
        for (const Fact &fact : m_config.facts) {
            auto *row = new QWidget(facts);
            auto *line = hbox(row, pts(8));
            // The fixed width lines up the values of all facts in one column; a long label wraps
            // within it.
            auto *label = Themed::label(fact.label, Theme::ui(10), ThemeColor::inkMuted, row, true);
            label->setFixedWidth(74);
            line->addWidget(label, 0, Qt::AlignTop);
            QLabel *value = Themed::label(fact.value, Theme::ui(11), ThemeColor::ink, row, true);
            m_factValues.append(value);
            line->addWidget(value, 1, Qt::AlignTop);
            factColumn->addWidget(row);
        }
        column->addWidget(facts);
    }

    if (!m_config.capability.isEmpty()) {
        column->addWidget(hairline(popover));
        auto *checks = new QWidget(popover);
        checks->setObjectName(QStringLiteral("secretRowCapability"));
        auto *checkColumn = vbox(checks, pts(2));
        for (const Capability &cap : m_config.capability) {
            auto *row = new QWidget(checks);
            auto *line = hbox(row, pts(4));
            auto *mark = new QLabel(row);
            Themed::setSymbol(mark, cap.available ? QStringLiteral("checkmark") : QStringLiteral("xmark"), pts(12),
                              cap.available ? ThemeColor::ok : ThemeColor::danger);
            line->addWidget(mark, 0, Qt::AlignVCenter);
            line->addWidget(Themed::label(cap.name, Theme::ui(11),
                                          cap.available ? ThemeColor::inkSecondary : ThemeColor::ink, row),
                            1, Qt::AlignVCenter);
            checkColumn->addWidget(row);
        }
        column->addWidget(checks);
    }

    // Offered only when there is a key and a way to read it back.
    if (keyStored() && m_config.reveal) {
        column->addWidget(hairline(popover));
        auto *section = new QWidget(popover);
        auto *sectionColumn = vbox(section, pts(4));
        auto *reveal = smallButton(QStringLiteral("Reveal key"), true, section);
        reveal->setObjectName(QStringLiteral("secretRowReveal"));
        Themed::setSymbol(reveal, QStringLiteral("lock.open"), pts(12), ThemeColor::ink);
        sectionColumn->addWidget(reveal, 0, Qt::AlignLeft);
        sectionColumn->addWidget(Themed::label(
            QStringLiteral("Asks for system authentication or your login password, shows the key for 20 seconds, and "
                           "records that a reveal happened \u2014 never the value."),
            Theme::ui(10), ThemeColor::inkMuted, section, true));
        column->addWidget(section);
        m_revealButton = reveal;
        connect(reveal, &QPushButton::clicked, this, [this] {
            // The coroutine starts at once and keeps itself alive until it ends, so letting the
            // task object go here does not cancel the reveal.
            QCoro::Task<> running = revealWithAuthentication();
            Q_UNUSED(running);
        });
    }

    if (const auto url = portal(m_config)) {
        auto *link = smallButton(QStringLiteral("Get a key \u2197"), false, popover);
        link->setObjectName(QStringLiteral("secretRowPortal"));
        column->addWidget(link, 0, Qt::AlignLeft);
        connect(link, &QPushButton::clicked, this, [this] {
            // Worked out again at the click, as the Config may have changed since the popover
            // opened.
            if (const auto target = portal(m_config); target && m_services.opener)
                m_services.opener->open(*target);
        });
    }

    m_popover = popover;
    // Needs m_popover set first, and comes before the size is taken. A popover opened while a
    // reveal is still waiting then shows the waiting text and a disabled button from the start.
    syncPopover();
    popover->adjustSize();
    // Centres the popover under the details button: with a button 24 wide and a popover 320 wide
    // the offset is 12 - 160 = -148, which puts both middles on one line.
    const QPoint below = m_info->mapToGlobal(QPoint(m_info->width() / 2 - popover->width() / 2, m_info->height()));
    popover->move(below);
    popover->show();
}

void SecretRow::syncPopover()
{
    // An open popover's facts follow the row's (a fact that tells a time turns while it is open).
    if (m_popover && m_factValues.size() == m_config.facts.size()) {
        // The size check above keeps the index valid for both lists. If the number of facts has
        // changed since opening, the rows stay as they are until the popover is opened again.
        for (qsizetype i = 0; i < m_factValues.size(); ++i) {
            if (QLabel *value = m_factValues.at(i); value && value->text() != m_config.facts.at(i).value)
                value->setText(m_config.facts.at(i).value);
        }
    }
    if (!m_revealButton)
        return;
    m_revealButton->setText(m_authenticating ? QStringLiteral("Waiting for system authentication\u2026")
                                             : QStringLiteral("Reveal key"));
    // Disabled while a reveal is running and while a value is on screen. The countdown's end comes
    // through syncRevealed() to here and enables it again.
    FocusPlace::setEnabled(m_revealButton, !m_authenticating && !m_revealed);
}

void SecretRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown by the program and not by the window system, as when a page is turned to. The pause
    // list may have changed meanwhile, so it is read again before the row is drawn.
    if (!event->spontaneous()) {
        loadEnablement();
        sync();
    }
}

void SecretRow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the page drops a revealed value at once, so it is not there on return. Events from
    // the window system, such as minimising, are passed over, and the countdown runs on.
    if (!event->spontaneous())
        hideNow();
}

} // namespace quorvanta

#include "moc_SecretRow.cpp"
