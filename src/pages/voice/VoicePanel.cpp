/*
 * Shows a running voice session: its state, both captions, data points, a pending action to
 * confirm, notices and receipts. The constructor builds nearly all widgets once, with a fixed
 * number of data and receipt rows, and sync() then copies the controller's values into them on
 * each change signal, hiding what has no content. Only the argument rows of the confirmation card
 * are made anew, when a different card appears. Clicks go the other way, to the controller or the
 * app state, and the panel shows their result when the next change arrives. The controller can go
 * before the panel, so its pointer is tested before use.
 */
#include "pages/voice/VoicePanel.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/QuietSet.h"
#include "app/kit/ThemedWidgets.h"
#include "app/kit/TintedFrame.h"
#include "pages/voice/VoicePanelRules.h"
#include "state/AppState.h"
#include "state/UiScale.h"
#include "voice/VoiceSessionController.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quorvanta {

using namespace Themed;
namespace Rules = VoicePanelRules;

// The 8 × 8 dot before the state label: red while the session listens, a faded grey otherwise.
class VoiceIndicator final : public QWidget
{
public:
    explicit VoiceIndicator(QWidget *parent) : QWidget(parent) { setFixedSize(8, 8); }

    void setActive(bool active)
    {
        // The dot starts idle, so a first call with false changes nothing in the flag; the empty
        // name lets that call through, and the accessible name gets set.
        if (m_active == active && !accessibleName().isEmpty())
            return;
        m_active = active;
        QuietSet::accessibleName(this, active ? QStringLiteral("Microphone active") : QStringLiteral("Microphone idle"));
        update();
    }
    bool active() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setOpacity(m_active ? 1.0 : 0.5);
        p.setBrush(Theme::color(m_active ? ThemeColor::down : ThemeColor::inkMuted));
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool m_active = false;
};

namespace {

int radius(double r)
{
    // Rounds to the nearest whole pixel, halves away from zero: a scaled radius of 7.5 becomes 8.
    return int(std::lround(UiScale::scaledF(r)));
}

void setTextIfChanged(QLabel *label, const QString &text)
{
    // sync() runs on every controller change, so unchanged labels are left alone to spare a new
    // layout and repaint.
    if (label->text() != text)
        label->setText(text);
}

QToolButton *headerButton(const QString &symbol, const QString &name, const QString &accessible, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::ui(11));
    // The symbol takes the size of the header's Medium 11 text.
    setSymbol(button, symbol, int(std::lround(UiScale::scaledF(11))), ThemeColor::inkSecondary);
    // The button shows only a symbol, so the same words serve screen readers and the tooltip.
    button->setAccessibleName(accessible);
    button->setToolTip(accessible);
    return button;
}

} // namespace

// ---- VoiceCaption -------------------------------------------------------------------------------------------

VoiceCaption::VoiceCaption(int maxLines, QWidget *parent) : QWidget(parent), m_maxLines(maxLines)
{
    // A read-only text edit stands in for a label here because it can scroll long text and let the
    // user select it. The frame around it is painted by this widget, with these margins between
    // the two.
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(8, 8, 8, 8);
    m_edit = new QTextEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setAcceptRichText(false);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A click gives the caption the focus, for selecting and copying, while Tab passes it by.
    m_edit->setFocusPolicy(Qt::ClickFocus);
    // Without a margin the document's height is that of its lines alone, which fitHeight()
    // compares with a cap counted in lines.
    m_edit->document()->setDocumentMargin(0);
    m_edit->viewport()->setAutoFillBackground(false);
    QPalette clear = m_edit->palette();
    // The editor must stay transparent, or it would cover the rounded background drawn in
    // paintEvent().
    clear.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(clear);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box->addWidget(m_edit);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString VoiceCaption::text() const
{
    return m_edit->toPlainText();
}

void VoiceCaption::setText(const QString &text)
{
    // Setting the text again would reset the selection and the scroll position, so a change
    // elsewhere in the session must not get past this line.
    if (m_edit->toPlainText() == text)
        return;
    m_edit->setPlainText(text);
    fitHeight();
}

void VoiceCaption::fitHeight()
{
    // An editor without a width is measured at the width it will have in the panel: the panel's
    // width less its two side margins of 14 and the caption's two of 8. A 300 wide panel would
    // leave 256. These numbers must follow the margins set in the two constructors.
    const int width = m_edit->width() > 0 ? m_edit->width() : VoicePanel::zoomedSize().width() - 2 * 14 - 2 * 8;
    QTextDocument *document = m_edit->document();
    document->setTextWidth(width);
    // Rounded up, so that a fraction of a pixel doesn't cut the last line.
    const int wanted = int(std::ceil(document->size().height()));
    const int cap = m_maxLines * QFontMetrics(m_edit->font()).lineSpacing();
    // The caption grows with its text up to the cap and scrolls beyond it. With a line spacing of
    // 15 and two lines the cap is 30: one line takes 15, three lines would want 45 and get 30. The
    // height never falls below 1.
    m_edit->setFixedHeight(std::max(1, std::min(wanted, cap)));
}

void VoiceCaption::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width wraps the text differently, so the height is worked out again. It depends on the
    // editor's full width, not on the viewport, so a scroll bar that appears doesn't change the
    // result.
    fitHeight();
}

void VoiceCaption::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(CardStyle::shape(QRectF(rect()), radius(6)), Theme::color(ThemeColor::raised));
}

// ---- VoicePanel ---------------------------------------------------------------------------------------------

QSize VoicePanel::zoomedSize()
{
    // Below 100 % the panel keeps its 100 % size, like the sheets.
    return QSize(UiScale::scaled(unzoomedSize.width()), UiScale::scaled(unzoomedSize.height())).expandedTo(unzoomedSize);
}

QSize VoicePanel::sizeHint() const
{
    return zoomedSize();
}

VoicePanel::VoicePanel(AppState &app, VoiceSessionController &controller, QWidget *parent)
    : QWidget(parent), m_app(app), m_controller(&controller)
{
    setObjectName(QStringLiteral("voice.panel"));
    setAccessibleName(QStringLiteral("Voice mode panel"));
    // The panel can shrink to its 100 % size but not grow past the zoomed one. zoomedSize() is
    // never smaller than the minimum, so the two limits can't cross.
    setMinimumSize(unzoomedSize);
    setMaximumSize(zoomedSize());
    resize(zoomedSize());

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 64));
    setGraphicsEffect(shadow);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(10);
    // The header stays outside the scroll area, so Stop and Close remain in reach however far the
    // rest is scrolled.
    outer->addWidget(buildHeader());

    // The rest scrolls inside the fixed frame when it holds more than fits; nothing is squeezed.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("voice.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so long texts wrap instead of running out at the side,
    // where there is no scroll bar.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *body = new QWidget(m_scroll);
    body->setObjectName(QStringLiteral("voice.body"));
    // The panel's own surface shows through the scrolling part.
    for (QWidget *clear : {static_cast<QWidget *>(m_scroll), m_scroll->viewport(), body}) {
        clear->setAutoFillBackground(false);
        QPalette see = clear->palette();
        see.setColor(QPalette::Window, Qt::transparent);
        see.setColor(QPalette::Base, Qt::transparent);
        clear->setPalette(see);
    }
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The user's words get at most two visible lines and the answer four; longer text scrolls
    // within its caption.
    m_userCaption = new VoiceCaption(2, body);
    m_userCaption->setObjectName(QStringLiteral("voice.userCaption"));
    m_userCaption->editor()->setFont(Theme::body(12));
    m_userCaption->editor()->setAccessibleName(QStringLiteral("What you said"));
    setTextColor(m_userCaption->editor(), ThemeColor::inkSecondary);
    column->addWidget(m_userCaption);

    m_agentCaption = new VoiceCaption(4, body);
    m_agentCaption->setObjectName(QStringLiteral("voice.agentCaption"));
    m_agentCaption->editor()->setFont(Theme::body(12));
    m_agentCaption->editor()->setAccessibleName(QStringLiteral("Answer"));
    setTextColor(m_agentCaption->editor(), ThemeColor::ink);
    column->addWidget(m_agentCaption);

    column->addWidget(buildDataBlock(body));
    column->addWidget(buildCard(body));

    // The text of this notice is fixed; sync() only shows or hides it.
    m_timeout = label(Rules::timeoutNotice(), Theme::ui(11), ThemeColor::inkSecondary, body, true);
    m_timeout->setObjectName(QStringLiteral("voice.timeout"));
    column->addWidget(m_timeout);

    m_error = label(QString(), Theme::ui(11), ThemeColor::down, body, true);
    m_error->setObjectName(QStringLiteral("voice.error"));
    // Selectable, so the user can copy the message.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_error);

    column->addWidget(buildReceipts(body));
    // Takes up the spare height, so short content stays at the top instead of being spread out.
    column->addStretch(1);
    // QScrollArea turns the body's automatic background fill on again here. The transparent Window
    // colour set above is what keeps the panel's surface visible behind it.
    m_scroll->setWidget(body);
    outer->addWidget(m_scroll, 1);

    connect(&controller, &VoiceSessionController::changed, this, &VoicePanel::sync);
    Appearance::follow(this, [this] { update(); }, QStringLiteral("voice.panel"));
    // Has to come last: sync() uses the widgets built above without testing them, and it fills the
    // panel before the first change signal.
    sync();
}

void VoicePanel::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Focus given to the panel itself moves on to Stop, or to Close when Stop can't be used.
    // Visibility is asked relative to the panel, so the choice also works before the window is
    // shown. If neither qualifies, the panel keeps the focus and Escape still reaches it.
    for (QToolButton *first : {m_stop, m_close}) {
        if (first && first->isEnabled() && first->isVisibleTo(this)) {
            // Drawn with its focus ring at once, as after Tab: the keyboard has moved into the panel.
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
            first->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void VoicePanel::keyPressEvent(QKeyEvent *event)
{
    // Key presses that a child widget leaves unhandled travel up to here, so Escape also closes
    // the panel while a button inside has the focus. Escape with a modifier is passed on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        [[maybe_unused]] auto closing = m_app.closeVoicePanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget *VoicePanel::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_indicator = new VoiceIndicator(header);
    m_indicator->setObjectName(QStringLiteral("voice.indicator"));
    row->addWidget(m_indicator, 0, Qt::AlignVCenter);
    m_stateLabel = label(QString(), Theme::ui(11), ThemeColor::inkSecondary, header);
    m_stateLabel->setObjectName(QStringLiteral("voice.state"));
    row->addWidget(m_stateLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_stop = headerButton(QStringLiteral("stop.fill"), QStringLiteral("voice.stop"), QStringLiteral("Stop voice"), header);
    connect(m_stop, &QToolButton::clicked, this, [this] {
        // The pointer is tested at the click, not when the connection is made, because the session
        // may have ended in between.
        if (QPointer<VoiceSessionController> controller = m_controller) {
            [[maybe_unused]] auto stopping = controller->stopTurn();
        }
    });
    row->addWidget(m_stop, 0, Qt::AlignVCenter);

    m_close = headerButton(QStringLiteral("xmark"), QStringLiteral("voice.close"), QStringLiteral("Close voice mode"),
                           header);
    AppState *app = &m_app;
    // Captures the app state and not the panel, so the handler needs nothing from the panel once
    // closing has begun.
    connect(m_close, &QToolButton::clicked, this, [app] { [[maybe_unused]] auto closing = app->closeVoicePanel(); });
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    return header;
}

QWidget *VoicePanel::buildDataBlock(QWidget *body)
{
    auto *block = new TintedFrame(ThemeColor::raised, 1.0, ThemeColor::hairline, 0.0, radius(6), body);
    block->setObjectName(QStringLiteral("voice.dataPoints"));
    m_dataBlock = block;
    auto *rows = new QVBoxLayout(block);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(4);
    // The rows are made once and reused; sync() fills as many as there are data points and hides
    // the others.
    for (int i = 0; i < Rules::shownDataPoints; ++i) {
        auto *row = new QWidget(block);
        row->setObjectName(QStringLiteral("voice.dataPoint.%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *reading = new ElidedLabel(row);
        reading->setObjectName(QStringLiteral("voice.dataPoint.reading"));
        reading->setElideMode(Qt::ElideRight);
        reading->setFont(Theme::ui(11));
        setTextColor(reading, ThemeColor::ink);
        // The reading gets the stretch and is elided when space is short, while freshness and
        // source keep their natural width.
        line->addWidget(reading, 1);
        auto *tag = label(QString(), Theme::ui(10), ThemeColor::caution, row);
        tag->setObjectName(QStringLiteral("voice.dataPoint.freshness"));
        line->addWidget(tag);
        auto *source = label(QString(), Theme::ui(10), ThemeColor::inkMuted, row);
        source->setObjectName(QStringLiteral("voice.dataPoint.source"));
        line->addWidget(source);
        rows->addWidget(row);
        m_dataRows.append({row, reading, tag, source});
    }
    return block;
}

QWidget *VoicePanel::buildCard(QWidget *body)
{
    auto *card = new TintedFrame(ThemeColor::raised, 1.0, ThemeColor::hairline, 0.0, radius(6), body);
    card->setObjectName(QStringLiteral("voice.card"));
    card->setAccessibleName(QStringLiteral("Action confirmation"));
    m_card = card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    m_cardTitle = label(QString(), Theme::ui(12, QFont::Bold), ThemeColor::ink, card);
    m_cardTitle->setObjectName(QStringLiteral("voice.card.title"));
    column->addWidget(m_cardTitle);
    m_cardConsequences = label(QString(), Theme::ui(11), ThemeColor::inkSecondary, card, true);
    m_cardConsequences->setObjectName(QStringLiteral("voice.card.consequences"));
    column->addWidget(m_cardConsequences);
    // Empty until a card arrives. addLayout() below places it under the card's layout, which is
    // how syncCard() finds the card as its parent widget.
    m_cardArguments = new QVBoxLayout;
    m_cardArguments->setContentsMargins(0, 0, 0, 0);
    m_cardArguments->setSpacing(6);
    column->addLayout(m_cardArguments);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_confirm = new QPushButton(QStringLiteral("Confirm"), card);
    m_confirm->setObjectName(QStringLiteral("voice.card.confirm"));
    m_confirm->setFont(Theme::ui(11));
    setBordered(m_confirm, true);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (QPointer<VoiceSessionController> controller = m_controller) {
            [[maybe_unused]] auto confirming = controller->confirmPending();
        }
    });
    buttons->addWidget(m_confirm);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), card);
    m_cancel->setObjectName(QStringLiteral("voice.card.cancel"));
    m_cancel->setFont(Theme::ui(11));
    setBordered(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Unlike stopping and confirming, cancelling leaves no result to hold, so a plain test of
        // the pointer is enough.
        if (m_controller)
            m_controller->cancelPending();
    });
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

QWidget *VoicePanel::buildReceipts(QWidget *body)
{
    auto *list = new QWidget(body);
    list->setObjectName(QStringLiteral("voice.receipts"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(3);
    for (int i = 0; i < Rules::shownReceipts; ++i) {
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("voice.receipt.%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(5);
        auto *mark = new QLabel(row);
        mark->setObjectName(QStringLiteral("voice.receipt.mark"));
        line->addWidget(mark, 0, Qt::AlignVCenter);
        auto *text = new ElidedLabel(row);
        text->setObjectName(QStringLiteral("voice.receipt.text"));
        text->setElideMode(Qt::ElideRight);
        text->setFont(Theme::ui(10));
        setTextColor(text, ThemeColor::inkSecondary);
        line->addWidget(text, 1);
        rows->addWidget(row);
        // The last two values remember which symbol and colour the mark shows, so sync() can tell
        // when it has to be drawn anew; -1 means no colour has been set yet.
        m_receiptRows.append({row, mark, text, QString(), -1});
    }
    m_receipts = list;
    return list;
}

void VoicePanel::sync()
{
    VoiceSessionController *controller = m_controller;
    if (!controller)
        return; // the session was dropped (sign-out); the root removes the panel next

    const VoicePanelState state = controller->state();
    m_indicator->setActive(Rules::microphoneActive(state));
    setTextIfChanged(m_stateLabel, Rules::stateLabel(state));

    m_userCaption->setText(controller->userCaption());
    // A hidden widget takes no room in the column, so an empty caption leaves no gap.
    m_userCaption->setVisible(!controller->userCaption().isEmpty());
    m_agentCaption->setText(controller->agentCaption());
    m_agentCaption->setVisible(!controller->agentCaption().isEmpty());

    const QList<VoiceDataPoint> &points = controller->dataPoints();
    m_dataBlock->setVisible(!points.isEmpty());
    for (int i = 0; i < m_dataRows.size(); ++i) {
        const DataRow &row = m_dataRows.at(i);
        // Rows are matched to points by index. With three rows and two points, the third row is
        // hidden and keeps its old text, which is overwritten before it shows again. With five
        // points, the last two are not shown.
        row.row->setVisible(i < points.size());
        if (i >= points.size())
            continue;
        const VoiceDataPoint &point = points.at(i);
        setTextIfChanged(row.reading, Rules::dataPointReading(point));
        setTextIfChanged(row.tag, Rules::freshnessTag(point.freshness));
        setTextColor(row.tag, Rules::freshnessColor(point.freshness));
        const std::optional<QString> source = Rules::dataPointSource(point);
        // The source is optional: without one its label is hidden, and the reading gets the space.
        row.source->setVisible(source.has_value());
        setTextIfChanged(row.source, source.value_or(QString()));
    }

    syncCard();

    m_timeout->setVisible(controller->timedOut());
    const std::optional<QString> error = controller->errorMessage();
    m_error->setVisible(error.has_value());
    setTextIfChanged(m_error, error.value_or(QString()));

    const QList<ActionReceipt> &receipts = controller->receipts();
    m_receipts->setVisible(!receipts.isEmpty());
    for (int i = 0; i < m_receiptRows.size(); ++i) {
        // A reference, not a copy, because the symbol and colour just drawn are stored back into
        // the row.
        ReceiptRow &row = m_receiptRows[i];
        row.row->setVisible(i < receipts.size());
        if (i >= receipts.size())
            continue;
        const ActionReceipt &receipt = receipts.at(i);
        const Rules::ReceiptMark mark = Rules::receiptMark(receipt.status);
        if (row.symbol != mark.symbol || row.color != int(mark.color)) {
            row.symbol = mark.symbol;
            row.color = int(mark.color);
            setSymbol(row.mark, mark.symbol, UiScale::scaled(9), mark.color);
        }
        setTextIfChanged(row.text, receipt.summary);
        // The mark tells the outcome by symbol and colour alone; the row's accessible name puts it
        // into words before the summary.
        QuietSet::accessibleName(row.row, mark.word + QStringLiteral(": ") + receipt.summary);
        QuietSet::accessibleName(row.mark, mark.word);
    }
}

void VoicePanel::syncCard()
{
    // Called from sync() after its null test; the controller is used here without another one.
    const std::optional<VoiceConfirmationCard> &card = m_controller->router().pendingConfirmation();
    m_card->setVisible(card.has_value());
    if (!card) {
        // Forgetting the id makes the next card count as new, even if it carries the same id as
        // the last one.
        m_cardShown.clear();
        return;
    }
    setTextIfChanged(m_cardTitle, Rules::cardTitle(card->actionID));
    setTextIfChanged(m_cardConsequences, card->consequences);
    // Title and consequences are refreshed on each pass, but the argument rows are built once per
    // id. A card with other arguments therefore needs a new id to show them.
    if (m_cardShown == card->id)
        return;
    // A new card: its argument rows, by name, and the card scrolled into view.
    m_cardShown = card->id;
    // The zero timer waits until control is back in the event loop, as the card's new rows are
    // added only below and have no place yet. Tied to the panel, the call is dropped if the panel
    // is destroyed first; the card may also have been answered by then, hence the visibility test.
    QTimer::singleShot(0, this, [this] {
        if (m_card->isVisible())
            m_scroll->ensureWidgetVisible(m_card, 0, 0);
    });
    // Lives to the end of the function, so it spans both the removal of the old rows and the
    // adding of the new ones.
    KeptPlace::Remaking remaking(m_cardArguments->parentWidget());
    remaking.empty(m_cardArguments);
    for (const auto &[name, value] : Rules::argumentRows(card->arguments)) {
        QLabel *row = label(name + QStringLiteral(": ") + value, Theme::ui(10), ThemeColor::inkSecondary, m_card);
        row->setObjectName(QStringLiteral("voice.card.argument"));
        m_cardArguments->addWidget(row);
    }
}

void VoicePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const CardStyle style{qreal(radius(10)), ThemeColor::surface, ThemeColor::hairline, 0};
    // Moved in by half a pixel, so a one-pixel outline runs through pixel centres: drawn at 0.5 it
    // fills the first pixel exactly instead of blurring over two.
    style.paint(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace quorvanta

#include "moc_VoicePanel.cpp"
