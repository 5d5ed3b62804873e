/*
 * Builds the input area of the chat: a message field that grows with its text, a meter of the LLM
 * context, a busy banner and a Send button that gives way to Stop during a turn. AppState::changed
 * drives the view: each field of interest leads to one sync method, which recomputes its widgets
 * from the current state and so can be called at any time. Return in the field and the Send button
 * both end in send(), and edits of the draft run syncAction().
 */
#include "pages/chat/ChatComposer.h"

#include "app/kit/ActionButton.h"
#include "app/kit/AppStyle.h"
#include "app/kit/CardStyle.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/KeepClear.h"
#include "app/kit/ThemedWidgets.h"
#include "app/kit/TintedFrame.h"
#include "pages/chat/ChatRules.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// The field grows up to this many lines; a longer draft scrolls inside it.
constexpr int kMaxLines = 4;

QToolButton *iconButton(const QString &name, const QString &symbol, int size, ThemeColor color, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // The style takes the button's frame away, so the focus rule has to draw the ring that shows
    // keyboard focus. The two literals join before arg() runs, so %1 is found in the second one.
    b->setStyleSheet(u"QToolButton { border: none; background: transparent; padding: 0; }"_s
                     u"QToolButton:focus { border: 1px solid %1; border-radius: 4px; }"_s.arg(Themed::css(AppStyle::focusRing())));
    Themed::setSymbol(b, symbol, UiScale::scaled(size), color);
    return b;
}

} // namespace

// ---- DraftField -----------------------------------------------------------------------------------------

DraftField::DraftField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(u"chat.draft"_s);
    setAccessibleName(u"Message"_s);
    setPlaceholderText(ChatRules::placeholder());
    // Set before the first fitHeight(), which measures this font.
    setFont(Theme::body(13));
    setFrameShape(QFrame::NoFrame);
    // Tab leaves the field instead of typing a tab character.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // heightFor() counts lines and one spare pixel, nothing else; a margin here would make the
    // text taller than the field.
    document()->setDocumentMargin(0);
    // The field itself is the one focusable node: the viewport inside it would otherwise count as focused too
    // (through its focus proxy), and a screen reader would announce that unnamed filler instead of "Message".
    // A click on the text still focuses the field, the viewport's nearest ancestor that takes focus.
    viewport()->setFocusProxy(nullptr);
    viewport()->setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(u"QPlainTextEdit { background: transparent; }"_s);
    Themed::setTextColor(this, ThemeColor::ink);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &DraftField::fitHeight);
    // An untouched field sends no textChanged, so its first height is set here.
    fitHeight();
}

// Counts lines as drawn, not paragraphs: two paragraphs wrapped onto 3 and 2 lines make 5, which
// the clamp cuts to 4. A block not laid out yet reports no lines and counts as one.
int DraftField::linesShown() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::clamp(lines, 1, kMaxLines);
}

// Gives 0 as soon as the document holds text, because the placeholder is not drawn then and must
// not hold the field open.
int DraftField::placeholderLines() const
{
    if (placeholderText().isEmpty() || !document()->isEmpty())
        return 0;
    // As the field draws it: word-wrapped at the width of its viewport.
    const int width = std::max(1, viewport()->width() - 2 * int(document()->documentMargin()));
    const QFontMetrics metrics = fontMetrics();
    const int height =
        metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::AlignTop | Qt::TextWordWrap, placeholderText()).height();
    // The measured height need not be an exact multiple of the line spacing, so it is rounded: 33
    // pixels at a spacing of 17 is 1.94, taken as 2 lines.
    return int(std::lround(double(height) / std::max(1, metrics.lineSpacing())));
}

// Tall enough for `lines` lines whole, and no taller. The text's layout gives each line a whole number of pixels,
// its line spacing rounded up, and the text edit shows its scroll bar unless its view is a pixel taller than that.
int DraftField::heightFor(int lines) const
{
    // With a spacing of 16.4, three lines need 17 * 3 + 1 = 52 pixels; rounding up the total of
    // 49.2 instead would give 50 and cut the text.
    return int(std::ceil(QFontMetricsF(font()).lineSpacing())) * lines + 1;
}

QSize DraftField::sizeHint() const
{
    // The larger of text and placeholder wins: an empty field counts as one line, but a
    // placeholder wrapped onto two makes it two lines tall.
    return {200, heightFor(std::max(linesShown(), std::min(placeholderLines(), kMaxLines)))};
}

QSize DraftField::minimumSizeHint() const
{
    return {40, heightFor(1)};
}

void DraftField::fitHeight()
{
    // setFixedHeight() can bring on a resizeEvent, which calls this method again; the second pass
    // finds the height already right and stops.
    const int height = sizeHint().height();
    if (height != this->height())
        setFixedHeight(height);
}

void DraftField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Modifiers other than Shift do not matter here. The field keeps its text: whoever handles
    // submitted() decides whether to clear it.
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        Q_EMIT submitted();
        event->accept();
        return;
    }
    if (enter) {
        // The newline starts a new block, which linesShown() counts; the early return is fine
        // because textChanged already runs fitHeight().
        insertPlainText(u"\n"_s);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // Line counts settle after the layout of the new text.
    fitHeight();
}

void DraftField::resizeEvent(QResizeEvent *event)
{
    // The base class goes first so that the viewport has its new width when the lines are counted.
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the placeholder onto more or fewer lines.
    fitHeight();
}

// ---- ContextMeterBar ------------------------------------------------------------------------------------

ContextMeterBar::ContextMeterBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"chat.meterBar"_s);
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ContextMeterBar::setFill(std::optional<double> fill, int tone)
{
    // Skips the repaint when nothing changed. No fill and a fill of 0 count as different values.
    if (fill == m_fill && tone == m_tone)
        return;
    m_fill = fill;
    m_tone = tone;
    update();
}

double ContextMeterBar::fillWidth() const
{
    return ChatRules::fillWidth(width(), m_fill);
}

void ContextMeterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), height());
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(ThemeColor::sunken));
    p.drawRoundedRect(track, height() / 2.0, height() / 2.0);
    // The tone is a ChatRules::MeterTone passed as an int; a value other than down or warn paints
    // in the accent colour.
    const ThemeColor color = m_tone == int(ChatRules::MeterTone::down)   ? ThemeColor::down
                             : m_tone == int(ChatRules::MeterTone::warn) ? ThemeColor::warn
                                                                         : ThemeColor::accent;
    p.setBrush(Theme::color(color));
    p.drawRoundedRect(QRectF(0, 0, fillWidth(), height()), height() / 2.0, height() / 2.0);
}

// ---- ChatComposer ---------------------------------------------------------------------------------------

ChatComposer::ChatComposer(AppState &app, QWidget *parent)
    : QWidget(parent), m_app(app)
{
    setObjectName(u"chat.composer"_s);
    // Send and Clear History stay in reach while the voice panel floats over the window.
    KeepClear::mark(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, UiScale::scaled(16), 0, UiScale::scaled(16));
    column->setSpacing(10);

    // Busy banner.
    m_banner = new TintedFrame(ThemeColor::warn, 0.08, ThemeColor::warn, 0, UiScale::scaled(6), this);
    m_banner->setObjectName(u"chat.busyBanner"_s);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(10, 10, 10, 10);
    banner->setSpacing(8);
    auto *hourglass = new QLabel(m_banner);
    Themed::setSymbol(hourglass, u"hourglass"_s, UiScale::scaled(14), ThemeColor::warn);
    banner->addWidget(hourglass);
    auto *busyText = Themed::label(ChatRules::busyBannerText(), Theme::ui(11), ThemeColor::inkSecondary, m_banner, true);
    busyText->setObjectName(u"chat.busyText"_s);
    banner->addWidget(busyText, 1);
    auto *dismiss = new QPushButton(u"Dismiss"_s, m_banner);
    dismiss->setObjectName(u"chat.busyDismiss"_s);
    dismiss->setFlat(true);
    dismiss->setFont(Theme::ui(10));
    dismiss->setCursor(Qt::PointingHandCursor);
    Themed::setTextColor(dismiss, ThemeColor::inkMuted);
    banner->addWidget(dismiss);
    // Dismiss hides the banner until the core answers busy again; the next send clears the flag anyway.
    connect(dismiss, &QPushButton::clicked, this, [this] {
        // Hides the banner in this view alone; chatBusy in the app state stays as it is.
        m_bannerDismissed = true;
        syncBusy();
    });
    column->addWidget(m_banner);

    // Meter row.
    auto *meter = new QHBoxLayout;
    meter->setSpacing(6);
    m_bar = new ContextMeterBar(this);
    meter->addWidget(m_bar, 1);
    m_tokens = Themed::label(QString(), Theme::mono(10), ThemeColor::inkMuted, this);
    m_tokens->setObjectName(u"chat.tokenText"_s);
    meter->addWidget(m_tokens);
    m_tag = Themed::label(QString(), Theme::ui(9), ThemeColor::warn, this);
    m_tag->setObjectName(u"chat.meterTag"_s);
    meter->addWidget(m_tag);
    // This spacer has no stretch factor, so a visible bar, with factor 1, takes the free width;
    // while the bar is hidden, the spacer can take it.
    meter->addStretch(0);
    // Its padding and symbol grow with the zoom, as its text does.
    auto *clear = new ActionButton(u"Clear History"_s, u"trash"_s, ActionButton::Look::bordered, this);
    clear->setObjectName(u"chat.clearHistory"_s);
    clear->setTextSize(10);
    clear->setToolTip(u"Delete the durable transcript and start a new session"_s);
    // The composer just passes the request on; it deletes nothing itself.
    connect(clear, &QPushButton::clicked, this, &ChatComposer::clearHistoryRequested);
    meter->addWidget(clear);
    column->addLayout(meter);

    // Input row.
    auto *input = new QHBoxLayout;
    input->setSpacing(12);
    // The field's edge, apart from the page as every text field's is.
    auto *box = new TintedFrame(ThemeColor::surface, 1, ThemeColor::fieldEdge, 1, UiScale::scaled(6), this);
    box->setObjectName(u"chat.fieldBox"_s);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 11, 14, 11);
    boxRow->setSpacing(10);
    m_field = new DraftField(box);
    boxRow->addWidget(m_field, 1);
    box->ringFocusOf(m_field); // the field has no frame of its own: the box around it is its edge
    m_clearDraft = iconButton(u"chat.clearDraft"_s, u"xmark.circle.fill"_s, 14, ThemeColor::inkMuted, box);
    m_clearDraft->setToolTip(u"Clear message"_s);
    m_clearDraft->setAccessibleName(u"Clear message"_s);
    boxRow->addWidget(m_clearDraft, 0, Qt::AlignVCenter);
    // Clearing fires textChanged, so syncAction() then hides this button and names the field as
    // the place for the focus.
    connect(m_clearDraft, &QToolButton::clicked, this, [this] { m_field->clear(); });
    input->addWidget(box, 1);

    m_send = iconButton(u"chat.send"_s, u"arrow.up.circle.fill"_s, 26, ThemeColor::accent, this);
    m_send->setAccessibleName(u"Send"_s);
    m_send->setToolTip(u"Send (Ctrl+Return)"_s);
    // A button's shortcut works across its window, but not while the button is hidden or disabled,
    // so it is off during a turn and for a draft that may not be sent.
    m_send->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(m_send, &QToolButton::clicked, this, &ChatComposer::send);
    input->addWidget(m_send);
    // Stop sits next to Send in the row; syncAction() shows one of the two at a time.
    m_stop = iconButton(u"chat.stop"_s, u"stop.circle.fill"_s, 26, ThemeColor::down, this);
    m_stop->setAccessibleName(u"Stop"_s);
    m_stop->setToolTip(u"Stop this turn"_s);
    connect(m_stop, &QToolButton::clicked, this, [this] { m_app.cancelChat(); });
    input->addWidget(m_stop);
    column->addLayout(input);

    connect(m_field, &DraftField::submitted, this, &ChatComposer::send);
    connect(m_field, &QPlainTextEdit::textChanged, this, &ChatComposer::syncAction);
    // Other fields are ignored. The composer holds a reference to the app state, which must
    // outlive it.
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::chatBusy:
            // A dismissal lasts for one busy spell. It is reset when the flag falls, before
            // syncBusy(), so that the next busy answer shows the banner again.
            if (!m_app.chat().chatBusy)
                m_bannerDismissed = false;
            syncBusy();
            break;
        case AppState::Field::state: syncMeter(); break;
        case AppState::Field::isThinking: syncAction(); break;
        default: break;
        }
    });
    // The signal reports changes, not the present state, so the first look is set by hand. Until
    // then the banner, the meter and both buttons have not been matched to the state.
    syncBusy();
    syncMeter();
    syncAction();
}

void ChatComposer::setDraft(const QString &text)
{
    // Replaces whatever was typed. The resulting textChanged updates the height and the buttons,
    // so nothing more has to be synced here.
    m_field->setPlainText(text);
    // setPlainText() leaves the cursor at the start; typing should go on after the text.
    m_field->moveCursor(QTextCursor::End);
    m_field->setFocus(Qt::OtherFocusReason);
}

void ChatComposer::send()
{
    const QString text = ChatRules::sendableText(m_field->toPlainText());
    // Return in the field comes here without passing the Send button, so its disabled state is no
    // guard. With nothing to send, the draft stays untouched.
    if (text.isEmpty())
        return;
    // The text has been copied out by now; clearing first would leave nothing to send.
    m_field->clear();
    // A QCoro task starts at the call and runs on after its handle is dropped, so send() does not
    // wait for the turn. Later changes reach the composer through AppState::changed.
    QCoro::Task<> task = m_app.sendChat(text);
    Q_UNUSED(task);
}

void ChatComposer::syncBusy()
{
    // Dismissed under the focus, the banner leaves it to the message field.
    FocusPlace::setVisible(m_banner, m_app.chat().chatBusy && !m_bannerDismissed, m_field);
}

void ChatComposer::syncMeter()
{
    const auto &state = m_app.conn().state;
    // Both the state and its context report may be absent; this test is what allows the
    // dereference below.
    const bool shown = state && state->context;
    m_bar->setVisible(shown);
    m_tokens->setVisible(shown);
    if (!shown) {
        // Needs its own line because, with a context, the tag's visibility depends on its text and
        // not on shown.
        m_tag->setVisible(false);
        return;
    }
    const ContextHealth &context = *state->context;
    m_bar->setFill(ChatRules::contextFill(context), int(ChatRules::meterTone(context)));
    // The text sets the estimate against the soft budget, not the hard one.
    m_tokens->setText(ChatRules::tokenText(context.totalEstimate, context.softBudget));
    const QString tag = ChatRules::meterTag(context);
    m_tag->setText(tag);
    // A hidden label also gives up its spacing in the row, where an empty one would leave a gap.
    m_tag->setVisible(!tag.isEmpty());
    // The same label serves both looks, so each branch sets font and colour in full; otherwise the
    // bold style would remain once the hard cap no longer applies.
    if (context.hardCapped) {
        QFont font = Theme::ui(8, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        m_tag->setFont(font);
        Themed::setTextColor(m_tag, ThemeColor::down);
    } else {
        m_tag->setFont(Theme::ui(9));
        Themed::setTextColor(m_tag, ThemeColor::warn);
    }
}

void ChatComposer::syncAction()
{
    const bool thinking = m_app.chat().isThinking;
    const QString draft = m_field->toPlainText();
    // Decides whether Send is enabled, separately from which button is shown. It is applied during
    // a turn too, so Send comes back in the right state.
    const bool allowed = ChatRules::sendAllowed(draft);
    // Send and Stop take each other's place, and the focus with it.
    QWidget *shown = thinking ? static_cast<QWidget *>(m_stop) : m_send;
    QWidget *hidden = thinking ? static_cast<QWidget *>(m_send) : m_stop;
    // The order matters: the replacement must be visible before the other button hides and hands
    // it the focus.
    FocusPlace::setVisible(shown, true);
    FocusPlace::setVisible(hidden, false, shown);
    FocusPlace::setEnabled(m_send, allowed);
    Themed::setSymbol(m_send, u"arrow.up.circle.fill"_s, UiScale::scaled(26), allowed ? ThemeColor::accent : ThemeColor::inkFaint);
    // Depends on the raw draft, so a draft of blanks can still be cleared even if it may not be
    // sent.
    FocusPlace::setVisible(m_clearDraft, !draft.isEmpty(), m_field);
}

} // namespace quorvanta

#include "moc_ChatComposer.cpp"
