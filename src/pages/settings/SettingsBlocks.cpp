/*
 * Builds the pieces of a settings pane: a surface that stacks cards in one capped column, cards
 * with a heading, note and body, rows of key and value, info buttons with a popover, and status
 * tiles that open a pane. Content enters through SettingsSurface::addCard() and
 * SettingsCard::addWidget(), while later changes go through setValue() and setStatus(), which
 * compare with the kept value first. Sizes that follow the zoom go through UiScale, and the
 * widgets that paint themselves repaint on Appearance::changed. Each surface also gets a keeper
 * that rebuilds its Tab order after layout changes.
 */
#include "pages/settings/SettingsBlocks.h"

#include "app/kit/AppStyle.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/Appearance.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/QuietSet.h"
#include "app/kit/RowHover.h"
#include "app/kit/PageColumn.h"
#include "app/kit/ThemedWidgets.h"
#include "app/kit/ToneDot.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvanta {

namespace {

QFont tracked(QFont font, double tracking)
{
    // Absolute spacing is a fixed distance that does not grow with the font, so it is scaled here
    // to keep pace with the zoom.
    font.setLetterSpacing(QFont::AbsoluteSpacing, UiScale::scaledF(tracking));
    return font;
}

// Lets a wrapping label take the width it is offered, keeping its height-for-width.
void growWide(QLabel *label)
{
    // The label's own policy is copied and changed in one place; a policy built anew would lose
    // its height-for-width flag.
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    label->setSizePolicy(policy);
}

// The distance from the top of a line in `font` to its baseline.
int ascentOf(const QFont &font)
{
    return QFontMetrics(font).ascent();
}

} // namespace

QString settingsPaneTitle(SettingsPane pane)
{
    // There is no default branch, so a compiler that checks enum switches can point out a pane
    // without a title. A value outside the enum gets an empty string.
    switch (pane) {
    case SettingsPane::account: return QStringLiteral("Account");
    case SettingsPane::models: return QStringLiteral("Models");
    case SettingsPane::keys: return QStringLiteral("Keys");
    case SettingsPane::connections: return QStringLiteral("Connections");
    case SettingsPane::preferences: return QStringLiteral("Preferences");
    case SettingsPane::support: return QStringLiteral("Support");
    }
    return {};
}

// The name and description are set even when no assistive technology is listening, so one that
// connects later can read them. The three events go out only while one is active, and also when
// the text equals the last one, so a repeated message is signalled again. A null note is ignored.
void announce(QWidget *note, const QString &text)
{
    if (!note)
        return;
    note->setAccessibleName(text);
    note->setAccessibleDescription(text);
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent named(note, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent described(note, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    QAccessibleEvent alert(note, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QPushButton *settingsButton(const QString &text, SettingsButtonStyle style, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // In a dialog, Qt makes push buttons auto-default, and Enter could then press whichever of
    // them has the focus; that is turned off here.
    button->setAutoDefault(false);
    button->setFont(Theme::ui(12));
    button->setCursor(Qt::PointingHandCursor);
    switch (style) {
    case SettingsButtonStyle::bordered: Themed::setBordered(button, false); break;
    case SettingsButtonStyle::prominent: Themed::setBordered(button, true); break;
    case SettingsButtonStyle::borderless:
        // The accent colour fills both places marked %1, the text and the focus ring, so the two
        // stay the same.
        Themed::setStyleSheet(button, [] {
            // The ring's room is kept while unfocused, so that focus does not squeeze the text.
            return QStringLiteral("QPushButton { background: transparent; border: 1px solid transparent;"
                                  " border-radius: 5px; color: %1;%3 }"
                                  "QPushButton:focus { border-color: %1; }"
                                  "QPushButton:disabled { color: %2; }")
                .arg(Themed::css(Theme::color(ThemeColor::accent)), Themed::css(Theme::color(ThemeColor::inkFaint)),
                     AppStyle::buttonPadding(2, 5));
        });
        break;
    }
    return button;
}

namespace {

// Reorders the Tab chain of the controls under its root whenever the root's layout has settled anew.
class TabOrderKeeper final : public QObject
{
public:
    // The keeper is a child of the root it watches, so it is deleted with it and m_root stays
    // valid for as long as events arrive.
    explicit TabOrderKeeper(QWidget *root) : QObject(root), m_root(root) { root->installEventFilter(this); }

    // The reordering waits for the next turn of the event loop, when the positions it sorts by are
    // those of the new layout. m_pending folds a burst of events into one pass, and the timer is
    // bound to this object, so it does not fire after the keeper is gone. Returning false lets the
    // root handle the event as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_root && !m_pending
            && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show
                || event->type() == QEvent::ChildAdded)) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                reorder();
            });
        }
        return false;
    }

private:
    void reorder()
    {
        struct Stop
        {
            QWidget *widget;
            QRect place;
        };
        QList<Stop> stops;
        const QList<QWidget *> widgets = m_root->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            // Left out are widgets in a window of their own, such as an open popover, hidden ones,
            // those Tab does not reach and those that hand their focus to a proxy. A disabled
            // control stays in, so it has its place once it is enabled.
            if (widget->window() != m_root->window() || !widget->isVisibleTo(m_root)
                || !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy())
                continue;
            // Positions are taken in the root's coordinates, because controls in different cards
            // have different parents and their own positions could not be compared.
            stops.append({widget, QRect(widget->mapTo(m_root, QPoint()), widget->size())});
        }
        if (stops.size() < 2)
            return;
        // Rows: a stop whose middle lies within the first stop of the row joins it; rows top to bottom, each
        // read from the left.
        std::stable_sort(stops.begin(), stops.end(), [](const Stop &a, const Stop &b) { return a.place.top() < b.place.top(); });
        QList<Stop> ordered;
        // For example, a lead stop 20 high at top 10 ends at 29. A stop of the same height at top
        // 14 has its middle at 23 and joins the row; one at top 24 has it at 33 and starts the
        // next. The comparison is always with the lead, so a staircase of controls cannot stretch
        // a row downwards. The loop relies on the sort by top edge above.
        for (qsizetype i = 0; i < stops.size();) {
            const QRect lead = stops[i].place;
            qsizetype end = i + 1;
            while (end < stops.size() && stops[end].place.center().y() <= lead.bottom())
                ++end;
            QList<Stop> row = stops.mid(i, end - i);
            std::stable_sort(row.begin(), row.end(), [](const Stop &a, const Stop &b) { return a.place.left() < b.place.left(); });
            ordered += row;
            i = end;
        }
        // The pairs are linked from front to back, since each call places the second widget right
        // after the first; in another order, a later call could pull apart a pair already linked.
        for (qsizetype i = 1; i < ordered.size(); ++i)
            QWidget::setTabOrder(ordered[i - 1].widget, ordered[i].widget);
    }

    QWidget *m_root;
    bool m_pending = false;
};

} // namespace

void keepTabsInReadingOrder(QWidget *root)
{
    // No pointer is kept, because the keeper belongs to the root. Call this once per root: a
    // second call would add a second keeper doing the same work.
    new TabOrderKeeper(root);
}

void copyPlainText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// The widget has no size and takes neither focus nor mouse. It serves as the accessible object
// that say() puts its messages on, so they need no visible label.
Announcer::Announcer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.announcer"));
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Announcer::say(const QString &text)
{
    m_last = text;
    announce(this, text);
}

int settingsColumnCap()
{
    return UiScale::scaled(880);
}

// ---- SettingsSurface ----

SettingsSurface::SettingsSurface(QWidget *parent) : OverlayScrollArea(parent)
{
    Themed::fill(this, ThemeColor::canvas);
    // The viewport is a widget of its own lying over the scroll area, so it needs the fill as
    // well.
    Themed::fill(viewport(), ThemeColor::canvas);

    m_columnWidget = new QWidget;
    m_column = new QVBoxLayout(m_columnWidget);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(UiScale::scaled(16));
    // No alignment of its own: an aligned layout gets at most its size hint's height, and a card whose text or
    // row wraps in a narrow pane needs more. The stretch under the column keeps it at the top.

    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(holder);
    const int edge = UiScale::scaled(20);
    outer->setContentsMargins(0, edge, 0, edge);
    outer->setSpacing(0);
    outer->addWidget(new PageColumn(m_columnWidget, settingsColumnCap(), holder));
    outer->addStretch(1);
    // setWidget() takes ownership of the holder and installs the scroll area as its event filter,
    // which is what brings the holder's layout requests to eventFilter() below. It also switches
    // on the holder's background filling, so the canvas colour is set after it.
    setWidget(holder);
    Themed::fill(holder, ThemeColor::canvas);
    keepTabsInReadingOrder(holder);
}

// Switches between a surface that scrolls its column and one that is as tall as its column and
// leaves scrolling to whatever holds it. The bar goes back to the top, as an offset left from
// scrolling would hide the first cards. updateGeometry() makes the outer layout ask for the size
// again, since the three size methods below answer differently in each mode.
void SettingsSurface::setScrollsItself(bool scrolls)
{
    if (scrolls == m_scrolls)
        return;
    m_scrolls = scrolls;
    verticalScrollBar()->setValue(0);
    updateGeometry();
}

QSize SettingsSurface::sizeHint() const
{
    if (m_scrolls || !widget())
        return OverlayScrollArea::sizeHint();
    // Only the height comes from the column; the width hint stays that of a scroll area.
    return QSize(OverlayScrollArea::sizeHint().width(), widget()->sizeHint().height());
}

bool SettingsSurface::hasHeightForWidth() const
{
    return !m_scrolls && widget();
}

int SettingsSurface::heightForWidth(int width) const
{
    if (m_scrolls || !widget())
        return OverlayScrollArea::heightForWidth(width);
    // No frame and no bar take room: the column is as wide as the surface.
    const int height = widget()->heightForWidth(width);
    // A negative height means the holder has no height-for-width, and its size hint is used
    // instead. The minimum is a floor in both cases: 300 for the width with a minimum of 340 gives
    // 340, while -1 with a hint of 420 gives 420.
    return std::max(height >= 0 ? height : widget()->sizeHint().height(), widget()->minimumSizeHint().height());
}

bool SettingsSurface::eventFilter(QObject *watched, QEvent *event)
{
    // The column's layout asks for a new one (a card came, a text wrapped onto another line): a surface as tall
    // as its column takes the new height from the layout it stands in.
    if (!m_scrolls && watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return OverlayScrollArea::eventFilter(watched, event);
}

void SettingsSurface::addCard(QWidget *card)
{
    m_column->addWidget(card);
}

// ---- SettingsCard ----

CardStyle SettingsCard::cardStyle()
{
    return CardStyle{qreal(UiScale::scaled(8)), ThemeColor::surface, ThemeColor::hairline, qreal(UiScale::scaled(16))};
}

SettingsCard::SettingsCard(const QString &title, std::optional<QString> note, std::optional<QString> info,
                           QWidget *trailing, QWidget *parent)
    : CardFrame(cardStyle(), parent), m_title(title), m_trailing(trailing)
{
    // The cast is unchecked and relies on CardFrame having set a vertical box layout before this
    // body runs. If the base class changes its layout, this line has to change with it.
    auto *stack = static_cast<QVBoxLayout *>(layout());
    stack->setSpacing(UiScale::scaled(12));
    stack->setAlignment(Qt::AlignTop);

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(UiScale::scaled(8));
    // The label starts empty because HeadingRole::setTitle() below gives it its text, asking for
    // capitals; m_title keeps the title as it was passed.
    m_titleLabel = Themed::label(QString(), tracked(Theme::ui(10), 0.6), ThemeColor::inkMuted, this);
    m_titleLabel->setObjectName(QStringLiteral("settingsCard.title"));
    HeadingRole::setTitle(m_titleLabel, title, HeadingRole::Shown::capitals);
    HeadingRole::mark(m_titleLabel);
    heading->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    if (info) {
        m_info = new InfoButton(title, *info, this);
        heading->addWidget(m_info, 0, Qt::AlignVCenter);
    }
    heading->addSpacing(UiScale::scaled(8));
    heading->addStretch(1);
    // The trailing widget may be null. Otherwise the card becomes its parent and so its owner, and
    // the stretch before it pushes it to the right edge.
    if (trailing) {
        trailing->setParent(this);
        heading->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    stack->addLayout(heading);

    if (note) {
        m_noteLabel = Themed::label(*note, Theme::ui(11), ThemeColor::inkSecondary, this, true);
        m_noteLabel->setObjectName(QStringLiteral("settingsCard.note"));
        // An empty note still keeps its line.
        m_noteLabel->setMinimumHeight(QFontMetrics(m_noteLabel->font()).height());
        stack->addWidget(m_noteLabel);
    }

    // The body is a layout of its own below the heading and note, so whatever addWidget() appends
    // later stays beneath them in the order of the calls.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(UiScale::scaled(12));
    stack->addLayout(m_body);
}

void SettingsCard::addWidget(QWidget *widget)
{
    m_body->addWidget(widget);
}

// ---- InfoButton ----

InfoPopover::InfoPopover(const QString &body, QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("infoPopover"));
    // The popover deletes itself when it is closed, so a new one is made for each showing and no
    // pointer to it may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground, false);
    const int pad = UiScale::scaled(16);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(pad, pad, pad, pad);
    m_text = Themed::label(body, Theme::ui(11), ThemeColor::ink, this, true);
    m_text->setObjectName(QStringLiteral("infoPopover.text"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text);
    // With the width fixed, adjustSize() in showPopover() only has the height left to settle from
    // the text.
    setFixedWidth(320);
    // paintEvent() reads the theme's colours itself, so a change of appearance needs a repaint to
    // show.
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

// A popup can go away by a click outside, by Escape or from code. Each of these hides it, so
// signalling from here covers them all, and the button's shown state follows.
void InfoPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void InfoPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The inset of half a pixel puts the middle of a 1-px border on pixel centres, which keeps the
    // line sharp and inside the widget.
    CardStyle{qreal(UiScale::scaled(8)), ThemeColor::raised, ThemeColor::hairlineStrong, 0}
        .paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

InfoButton::InfoButton(const QString &title, const QString &body, QWidget *parent)
    : QToolButton(parent), m_title(title), m_body(body)
{
    setObjectName(QStringLiteral("infoButton"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(body);
    // The button shows only a symbol, so without this name a screen reader would have no words for
    // it.
    setAccessibleName(QStringLiteral("About ") + title);
    setFocusPolicy(Qt::StrongFocus);
    Themed::setSymbol(this, QStringLiteral("info.circle"), UiScale::scaled(11), ThemeColor::accent);
    // A ring in the accent colour marks the keyboard focus; its room is kept while unfocused. The button is a square
    // of 16 points at 100 % round its 11-point symbol, both grown with the zoom: the padding is what the style
    // leaves of that square beyond the symbol, the 1-px ring and the 3 px a styled tool button adds of its own.
    Themed::setStyleSheet(this, [] {
        // At 100 % the sum is 16 - 11 - 2 - 3 = 0, so there is no padding. At 200 % it is 32 - 22
        // - 2 - 3 = 5, halved to 2 by integer division. The lower bound keeps a small zoom from
        // giving a negative padding.
        const int padding = std::max(0, (UiScale::scaled(16) - UiScale::scaled(11) - 2 - 3) / 2);
        return QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 3px; padding: %2px;"
                              " background: transparent; } QToolButton:focus { border-color: %1; }")
            .arg(Themed::css(Theme::color(ThemeColor::accent)))
            .arg(padding);
    });
    connect(this, &QToolButton::clicked, this, &InfoButton::showPopover);
}

void InfoButton::showPopover()
{
    // While one popover exists, a further click opens no second one.
    if (m_popover)
        return;
    auto *popover = new InfoPopover(m_body, this);
    m_popover = popover;
    connect(popover, &InfoPopover::closed, this, [this] { setShown(false); });
    // The size has to be settled before the move, because centring uses the popover's width. A
    // button 16 wide whose left edge is at 400 on the screen has its middle at 408, and a popover
    // 320 wide then starts at 248.
    popover->adjustSize();
    // The arrow's place: under the button, centred on it.
    const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
    popover->move(below.x() - popover->width() / 2, below.y() + 2);
    popover->show();
    setShown(true);
}

// Only a real change is signalled, so a repeated call is silent. The new state is stored before
// the signal, so a slot that asks the button sees it.
void InfoButton::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged(shown);
}

// ---- FactRow ----

FactRow::FactRow(const QString &key, const QString &value, bool mono, std::optional<ThemeColor> tint,
                 std::optional<QString> info, QWidget *parent)
    : QWidget(parent), m_key(key), m_value(value), m_mono(mono), m_tint(tint)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiScale::scaled(12));

    const QFont keyFont = Theme::ui(11);
    const QFont valueFont = mono ? Theme::mono(11) : Theme::body(12);
    m_keyLabel = Themed::label(key, keyFont, ThemeColor::inkMuted, this, true);
    m_keyLabel->setObjectName(QStringLiteral("factRow.key"));
    // A word does not wrap: at a large zoom the column widens to the key's longest word rather than cut it.
    int longestWord = 0;
    const QFontMetrics keyMetrics(keyFont);
    for (const QString &word : key.split(u' ', Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, keyMetrics.horizontalAdvance(word) + 1);
    // The column has keyColumnWidth as its least width. A longest word measuring 150 px counts as
    // 151, and the column takes the larger of the two, so rows with ordinary keys still line up
    // with one another.
    m_keyLabel->setFixedWidth(std::max(keyColumnWidth, longestWord));
    m_keyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_valueLabel = Themed::label(value, valueFont, tint.value_or(ThemeColor::ink), this, true);
    m_valueLabel->setObjectName(QStringLiteral("factRow.value"));
    m_valueLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    growWide(m_valueLabel);

    // Both columns line up on the first baseline.
    const int keyAscent = ascentOf(keyFont);
    const int valueAscent = ascentOf(valueFont);
    // The font with the smaller ascent is pushed down by the difference: a key ascent of 11 beside
    // a value ascent of 13 gives the key a top margin of 2 and the value none.
    m_keyLabel->setContentsMargins(0, std::max(0, valueAscent - keyAscent), 0, 0);
    m_valueLabel->setContentsMargins(0, std::max(0, keyAscent - valueAscent), 0, 0);

    row->addWidget(m_keyLabel, 0, Qt::AlignTop);
    row->addWidget(m_valueLabel, 1, Qt::AlignTop);
    if (info) {
        m_info = new InfoButton(key, *info, this);
        row->addWidget(m_info, 0, Qt::AlignTop);
    }
    setAccessibleName(key + QStringLiteral(": ") + value);
}

// Text and tint are compared separately, so a change of one does not touch the other. The tint
// passed replaces the old one even when it is empty: a call without a tint puts the value back to
// the ink colour.
void FactRow::setValue(const QString &value, std::optional<ThemeColor> tint)
{
    if (m_value != value) {
        m_value = value;
        m_valueLabel->setText(value);
        QuietSet::accessibleName(this, m_key + QStringLiteral(": ") + value);
    }
    if (m_tint != tint) {
        m_tint = tint;
        applyTint();
    }
}

void FactRow::applyTint()
{
    Themed::setTextColor(m_valueLabel, m_tint.value_or(ThemeColor::ink));
}

// ---- CardRule ----

CardRule::CardRule(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cardRule"));
    // The height is not scaled, so the rule stays a hairline at any zoom.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Themed::fill(this, ThemeColor::hairline);
}

// ---- StatusTile ----

StatusTile::StatusTile(const QString &label, const QString &value, ThemeColor tone, SettingsPane pane, AppState &app,
                       QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_value(value), m_tone(tone), m_pane(pane), m_app(app)
{
    setObjectName(QStringLiteral("statusTile.") + SettingsPanes::rawValue(pane));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(UiScale::scaled(12), UiScale::scaled(8), UiScale::scaled(12), UiScale::scaled(8));
    row->setSpacing(UiScale::scaled(8));
    m_dot = new ToneDot(7, tone, this);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    // The capitals are only for display; m_label keeps the original spelling for the accessible
    // name.
    m_labelLabel = Themed::label(label.toUpper(), tracked(Theme::ui(9), 0.5), ThemeColor::inkMuted, this);
    m_labelLabel->setObjectName(QStringLiteral("statusTile.label"));
    m_valueLabel = new ElidedLabel(this);
    m_valueLabel->setObjectName(QStringLiteral("statusTile.value"));
    m_valueLabel->setElideMode(Qt::ElideRight);
    m_valueLabel->setFont(Theme::ui(12));
    m_valueLabel->setText(value);
    Themed::setTextColor(m_valueLabel, ThemeColor::ink);
    // The tile asks the width of its whole value (the settings page sets the tiles under one another where four
    // such tiles do not fit side by side), and gives way down to an ellipsis.
    for (QLabel *l : {m_labelLabel, static_cast<QLabel *>(m_valueLabel)}) {
        // The labels lie over the button and let the mouse through, so a click on the text presses
        // the tile.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);

    // The hover follows the pointer with the shared row animation; the tile paints its own rounded fill.
    m_hover = new RowHover(this);
    setAutoFillBackground(false);
    connect(m_hover, &RowHover::progressChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] { m_app.setSettingsPane(m_pane); });
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    refreshAccessibility();
}

QString StatusTile::accessibleLabel(const QString &label, const QString &value, SettingsPane pane)
{
    // For the label "Keys", the value "2 stored" and the keys pane this gives "Keys: 2 stored.
    // Open Keys."
    return label + QStringLiteral(": ") + value + QStringLiteral(". Open ") + settingsPaneTitle(pane) + QLatin1Char('.');
}

void StatusTile::setStatus(const QString &value, ThemeColor tone)
{
    // Views can call this on each refresh: with the same value and tone, nothing is set or
    // repainted.
    if (value == m_value && tone == m_tone)
        return;
    m_value = value;
    m_tone = tone;
    m_valueLabel->setText(value);
    m_dot->setColor(tone);
    refreshAccessibility();
}

void StatusTile::refreshAccessibility()
{
    QuietSet::accessibleName(this, accessibleLabel(m_label, m_value, m_pane));
    // The label may be cut to an ellipsis, so the tooltip carries the whole value.
    QuietSet::toolTip(this, m_value);
}

QSize StatusTile::sizeHint() const
{
    return layout()->sizeHint();
}

QSize StatusTile::minimumSizeHint() const
{
    // This is the smaller size the layout can shrink to, with the value elided, where sizeHint()
    // asks for room for the whole of it.
    return layout()->minimumSize();
}

bool StatusTile::hovering() const
{
    return m_hover->hovering();
}

double StatusTile::hoverProgress() const
{
    return m_hover->progress();
}

void StatusTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = UiScale::scaled(8);
    const QPainterPath shape = CardStyle::shape(box, radius);
    const QColor card = Theme::color(ThemeColor::surface);
    const QColor hover = Theme::color(ThemeColor::raised);
    // The progress is clamped so that each blended channel stays between the card's and the hover
    // colour's. With red at 0.10 on the card and 0.20 on hover, a progress of 0.5 gives 0.15.
    const double t = std::clamp(m_hover->progress(), 0.0, 1.0);
    const QColor fill = QColor::fromRgbF(float(card.redF() + (hover.redF() - card.redF()) * t),
                                         float(card.greenF() + (hover.greenF() - card.greenF()) * t),
                                         float(card.blueF() + (hover.blueF() - card.blueF()) * t),
                                         float(card.alphaF() + (hover.alphaF() - card.alphaF()) * t));
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(Theme::color(ThemeColor::hairline), 1));
    // The focus ring is drawn last, over the hairline. Its 2-px pen runs 1 px further in than the
    // box, so it covers 0.5 to 2.5 px from the edge and is not cut off; the radius shrinks by the
    // same 1 px to keep the corners parallel.
    if (hasFocus()) {
        QPen ring(Theme::color(ThemeColor::accent), 2);
        painter.strokePath(CardStyle::shape(box.adjusted(1, 1, -1, -1), radius - 1), ring);
    }
}

} // namespace quorvanta

#include "moc_SettingsBlocks.cpp"
