/*
 * Sizes, paints and takes clicks for the rows of the chat transcript. For a turn, the list's size
 * request goes through the row height to a table of heights kept per column width and turn id,
 * where a height is either exact, from laid-out text, or an estimate from character counts.
 * Painting lays the text out, replaces an estimate with the exact height and, if that differs,
 * asks the list for one new layout. The height formulas and the drawing code repeat the same
 * paddings, so a change to one needs the matching change to the other. Hit tests reuse the
 * rectangles the buttons are painted in.
 */
#include "pages/chat/ChatRowDelegate.h"

#include "app/kit/CardStyle.h"
#include "app/kit/Icons.h"
#include "app/kit/IndiaTime.h"
#include "app/kit/PlainTextBlock.h"
#include "app/kit/Theme.h"
#include "pages/chat/ChatRules.h"
#include "platform/Clock.h"
#include "state/UiScale.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;
using Kind = ChatTranscriptModel::Kind;

namespace {

// Fixed lengths of the rows (points, not scaled).
constexpr double kRowSpacing = 14;
constexpr double kUserMargin = 40;   // the spacer in front of a user bubble, after an assistant one
constexpr double kAvatarGap = 8;
constexpr double kBubblePadX = 14;
constexpr double kBubblePadY = 10;
constexpr double kCaptionGap = 4;
constexpr double kTypingMax = 420;
constexpr double kLoadOlderHeight = 24;

QFont bubbleFont() { return Theme::body(13); }
QFont captionFont() { return Theme::mono(10); }
QFont systemFont() { return Theme::ui(12); }
QFont retryFont() { return Theme::ui(11); }
QFont concernFont() { return Theme::ui(11); }

double captionHeight() { return std::ceil(QFontMetricsF(captionFont()).height()); }

double radius() { return UiScale::scaled(6); }

// The assistant's avatar is a circle around a letter of the text face, so it grows with the zoom as the letter does.
double avatarSize() { return UiScale::scaled(26); }
double captionInset() { return avatarSize() + kAvatarGap; }
// The symbols of system and error rows grow with the zoom as their text does.
double iconSize() { return UiScale::scaled(14); }

ChatTurn::Role turnRole(const QModelIndex &index)
{
    return ChatTurn::Role(index.data(ChatTranscriptModel::TurnRoleRole).toInt());
}

// The shape is drawn half a unit inside the rectangle, so a stroke one unit wide stays within it
// instead of spilling over the edge. Without a stroke the fill keeps the same inset, and filled
// and outlined bubbles line up.
void drawShape(QPainter &p, const QRectF &rect, const QColor &fill, const std::optional<QColor> &stroke)
{
    const QPainterPath path = CardStyle::shape(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius());
    p.fillPath(path, fill);
    if (stroke) {
        p.setPen(QPen(*stroke, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

// The symbol is made as a square from the shorter side, rounded to whole units, and with the pixel
// ratio of the device being painted on, so it stays sharp on a dense screen.
void drawSymbol(QPainter &p, const QString &symbol, const QRectF &rect, const QColor &color)
{
    const int size = int(std::lround(std::min(rect.width(), rect.height())));
    p.drawPixmap(rect.topLeft(), Icons::pixmap(symbol, size, color, p.device() ? p.device()->devicePixelRatioF() : 1.0));
}

// Multiplies the alpha the colour already has rather than replacing it, so a theme colour that is
// partly transparent becomes fainter still.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

void drawAvatar(QPainter &p, const QPointF &at)
{
    const QRectF circle(at, QSizeF(avatarSize(), avatarSize()));
    p.setPen(QPen(Theme::color(ThemeColor::hairline), 1));
    p.setBrush(Theme::color(ThemeColor::surface));
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(Theme::ui(12, QFont::Bold));
    p.setPen(Theme::color(ThemeColor::inkSecondary));
    p.drawText(circle, Qt::AlignCenter, u"A"_s);
}

// Widths of the text inside each kind of bubble, for a column `width` wide.
double userTextWidth(double width) { return std::max(40.0, width - kUserMargin - 2 * kBubblePadX); }
// With a column of 800 and an avatar of 26, the caption inset is 34 and the text gets 800 - 34 -
// 40 - 28 = 698. The floor of 40 keeps the wrapping width positive in a very narrow view.
double assistantTextWidth(double width) { return std::max(40.0, width - captionInset() - kUserMargin - 2 * kBubblePadX); }
// The 24 is the padding of 12 on both sides and the 8 is the gap after the symbol; the last 30 is
// extra room kept free at the right.
double systemTextWidth(double width) { return std::max(40.0, width - 24 - iconSize() - 8 - 30); }
double errorTextWidth(double width) { return std::max(40.0, width - 24 - iconSize() - 8); }
double typingBubbleWidth(double width) { return std::min(kTypingMax, std::max(60.0, width - captionInset() - kUserMargin)); }
// The 24 is the bubble's padding on both sides, 10 the warning symbol and 6 the gap after it. The
// painting code starts the text at the same 12 + 10 + 6.
double concernTextWidth(double width) { return std::max(40.0, typingBubbleWidth(width) - 24 - 10 - 6); }

double retryWidth() { return QFontMetricsF(retryFont()).horizontalAdvance(u"Retry"_s) + 24; }
// The small Retry button: 22 points, or more when a large zoom makes its title taller.
double retryHeight() { return std::max(22.0, std::ceil(QFontMetricsF(retryFont()).height()) + 6); }

} // namespace

ChatRowDelegate::ChatRowDelegate(QAbstractItemView *view, const Clock &clock)
    : QStyledItemDelegate(view), m_view(view), m_clock(clock)
{
    // A family's name names another face once the application's fonts change: every kept measure is measured again.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, &ChatRowDelegate::clearCache);
}

// Returns the column's left edge and its width. With the scaled values at 900 and 24, a view 1200
// wide gives an outer width of 900, a left edge of 150 + 24 = 174 and a width of 852; a view 600
// wide gives 24 and 552. The width never drops below 80, even if the view is narrower than that.
QPair<double, double> ChatRowDelegate::column(int viewWidth)
{
    const double cap = UiScale::scaled(900);
    const double side = UiScale::scaled(24);
    const double outer = std::min<double>(viewWidth, cap);
    const double x = (viewWidth - outer) / 2.0 + side;
    return {x, std::max(80.0, outer - 2 * side)};
}

int ChatRowDelegate::viewWidth() const
{
    // The viewport, not the view, is measured, so the width taken by a visible vertical scroll bar
    // is already left out.
    return m_view->viewport()->width();
}

QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int width = viewWidth();
    return {width, rowHeight(index, width)};
}

int ChatRowDelegate::rowHeight(const QModelIndex &index, int viewWidth) const
{
    // The gap below a row belongs to the row's own height: 14 between rows, or a scaled 20 under
    // the last one. It is worked out on each call because a row stops being the last when another
    // follows it.
    const auto *model = index.model();
    const int rows = model->rowCount();
    const bool last = index.row() == rows - 1;
    const double after = last ? UiScale::scaled(20) : kRowSpacing;
    const double width = column(viewWidth).second;
    const Kind kind = Kind(index.data(ChatTranscriptModel::KindRole).toInt());

    // This row also serves as the list's top margin, so with nothing to show it still takes the
    // scaled 20. With a button or a spinner it adds 24 for the control and 14 below it, 58 in all
    // when the scaled margin is 20.
    if (kind == Kind::loadOlder) {
        const auto state = ChatTranscriptModel::LoadOlder(index.data(ChatTranscriptModel::LoadOlderRole).toInt());
        const double top = UiScale::scaled(20);
        return int(std::ceil(state == ChatTranscriptModel::LoadOlder::none ? top : top + kLoadOlderHeight + kRowSpacing));
    }
    if (kind == Kind::typing) {
        const QString concern = index.data(ChatTranscriptModel::ConcernTextRole).toString();
        const bool hasConcern = !concern.isEmpty();
        // The 6 is the height of the dots, and the 24 added below is the bubble's padding of 12
        // above and below. A concern adds a gap of 8 and its wrapped text, at least as tall as its
        // symbol of 10. Nothing here goes into the height table, so the row follows its words at
        // once.
        double inner = 6;
        if (hasConcern)
            inner += 8 + std::max(10.0, PlainTextBlock::measure(concern, concernFont(), concernTextWidth(width)).height());
        return int(std::ceil(std::max(avatarSize(), inner + 24) + after));
    }

    const QUuid id = index.data(ChatTranscriptModel::IdRole).toUuid();
    // The newest rows are what the list shows first: measure them; older ones are estimated until drawn.
    const bool wantExact = rows - index.row() <= exactTail();
    QHash<QUuid, Height> &heights = heightsAt(int(width));
    auto it = heights.find(id);
    // Work is needed when the turn has no height at this width, or has an estimate and now stands
    // close enough to the end to need the real one. An exact height is kept when newer turns push
    // the row out of that tail.
    if (it == heights.end() || (wantExact && !it->exact)) {
        const Height height = wantExact
                                  ? Height{contentHeight(index, width, textBox(index, width).size.height()), true}
                                  : Height{contentHeight(index, width, estimateTextHeight(index, width)), false};
        // Turns that left the model (a cleared history) are not kept for ever: a table grown well past the
        // model starts again.
        if (it == heights.end() && heights.size() > 2 * qsizetype(rows) + 64)
            heights.clear();
        // The iterator must be taken anew from the insert, because clearing the table above makes
        // the old one invalid.
        it = heights.insert(id, height);
    }
    // The kept height leaves out the gap below, so it stays right when the row stops being the
    // last one.
    return it->content + int(std::ceil(after));
}

int ChatRowDelegate::exactTail() const
{
    // The smallest a row of a turn can be: one line of text in a bubble or a system row, with its caption.
    const FontMeasures &fonts = fontMeasures();
    // The result is an upper bound on how many turns fit in the window, so the rows visible at the
    // bottom are measured before they are shown. With a line of 16, a symbol of 14 and a caption
    // of 12, the smallest row is min(36, 34) + 4 + 12 + 14 = 64; a window 800 tall then gives 13
    // rows, plus the margin.
    const double line = std::min(fonts.bubbleLine, fonts.systemLine);
    const double smallest = std::min(line + 2 * kBubblePadY, std::max(iconSize(), line) + 18) + kCaptionGap
                            + fonts.caption + kRowSpacing;
    // The list is never taller than its window.
    return int(std::ceil(m_view->window()->height() / smallest)) + kExactMargin;
}

// Keeps a short list of tables, the most recently used width first. A hit moves to the front and a
// new width pushes out the last table once the list is full, so going back to a recent width finds
// its heights again. The reference points into that list: do not hold it across another call to
// this method.
QHash<QUuid, ChatRowDelegate::Height> &ChatRowDelegate::heightsAt(int columnWidth) const
{
    for (qsizetype i = 0; i < m_sizes.size(); ++i) {
        if (m_sizes[i].width == columnWidth) {
            if (i > 0)
                m_sizes.move(i, 0);
            return m_sizes.first().heights;
        }
    }
    if (m_sizes.size() >= kKeptWidths)
        m_sizes.removeLast();
    m_sizes.prepend(WidthHeights{columnWidth, {}});
    return m_sizes.first().heights;
}

// A plain lookup that neither creates a table nor changes their order, unlike heightsAt. It
// returns null for an unknown width or turn, and the pointer is good only until the tables change.
const ChatRowDelegate::Height *ChatRowDelegate::keptHeight(const QModelIndex &index, int columnWidth) const
{
    for (const WidthHeights &kept : m_sizes) {
        if (kept.width == columnWidth) {
            const auto it = kept.heights.constFind(index.data(ChatTranscriptModel::IdRole).toUuid());
            return it == kept.heights.constEnd() ? nullptr : &*it;
        }
    }
    return nullptr;
}

// Adds up the entries of all kept widths, so a turn known at two widths counts twice.
qsizetype ChatRowDelegate::keptHeights() const
{
    qsizetype count = 0;
    for (const WidthHeights &kept : m_sizes)
        count += kept.heights.size();
    return count;
}

// An estimate answers false here, the same as no height at all.
bool ChatRowDelegate::measured(const QModelIndex &index, int viewWidth) const
{
    const Height *kept = keptHeight(index, int(column(viewWidth).second));
    return kept && kept->exact;
}

namespace {

QFont textFont(ChatTurn::Role role)
{
    return role == ChatTurn::Role::system ? systemFont() : bubbleFont();
}

double textWidth(ChatTurn::Role role, double width)
{
    switch (role) {
    case ChatTurn::Role::user: return userTextWidth(width);
    case ChatTurn::Role::assistant: return assistantTextWidth(width);
    case ChatTurn::Role::system: return systemTextWidth(width);
    case ChatTurn::Role::error: return errorTextWidth(width);
    }
    return width;
}

// The mean advance of a character of running text in `font`, from a sample of prose and figures.
double meanAdvance(const QFontMetricsF &metrics)
{
    const QString sample = u"Banking is 24% of equities; HDFCBANK and ICICIBANK lead. The quick brown fox jumps over "
                           "the lazy dog, then 1,234.56 more (about 7.8%) by 09:59."_s;
    return metrics.horizontalAdvance(sample) / double(sample.size());
}

} // namespace

// Wraps the turn's text once per id and whole column width, and keeps the result for sizing,
// painting and placing the Retry button. The key holds no text, font or zoom, so a kept box is
// right only while those stay the same. Copies share one layout through its shared pointer, so a
// caller can go on drawing a box that the cache has since dropped.
ChatRowDelegate::TextBox ChatRowDelegate::textBox(const QModelIndex &index, double columnWidth) const
{
    const Key key{index.data(ChatTranscriptModel::IdRole).toUuid(), int(columnWidth)};
    if (const TextBox *kept = m_layouts.object(key))
        return *kept;
    const ChatTurn::Role role = turnRole(index);
    const QFont font = textFont(role);
    const double width = textWidth(role, columnWidth);
    QString text = index.data(ChatTranscriptModel::TextRole).toString();
    TextBox box;
    if (text.isEmpty()) {
        // An empty text has no layout but still takes one line of height, so its bubble does not
        // collapse; the painting code checks for the missing layout.
        box.size = {0, QFontMetricsF(font).height()};
    } else {
        // A text layout does not break at a newline character, but it does at a line separator.
        // One character replaces one, so the length stays the same.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        box.layout = std::make_shared<QTextLayout>(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        box.layout->setTextOption(option);
        box.layout->setCacheEnabled(true);
        double y = 0;
        double widest = 0;
        box.layout->beginLayout();
        for (QTextLine line = box.layout->createLine(); line.isValid(); line = box.layout->createLine()) {
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
            // The natural width of the longest line, not the width offered, becomes the box's
            // width, which lets a bubble fit closely around a short message.
            widest = std::max(widest, line.naturalTextWidth());
        }
        box.layout->endLayout();
        box.size = {widest, y};
    }
    // The cost is the text's length: a few long answers or many short turns.
    m_layouts.insert(key, new TextBox(box), int(std::clamp<qsizetype>(text.size() / 512, 1, 16)));
    // The local box is returned rather than the cached one, since the cache owns what it is given
    // and may delete it during the insert. A text of 5000 characters costs 9, one under 1024 costs
    // 1, and from 8192 on the cost stays at 16.
    return box;
}

// Guesses the height without laying out any text, which keeps a long history cheap to size. Each
// paragraph is counted by itself, and the painting of the row later puts the exact height in
// place.
double ChatRowDelegate::estimateTextHeight(const QModelIndex &index, double columnWidth) const
{
    const ChatTurn::Role role = turnRole(index);
    const FontMeasures &fonts = fontMeasures();
    const bool system = role == ChatTurn::Role::system;
    const QString text = index.data(ChatTranscriptModel::TextRole).toString();
    // Characters per line, a little short of the full width since lines break between words.
    const double perLine =
        std::max(1.0, 0.92 * textWidth(role, columnWidth) / (system ? fonts.systemAdvance : fonts.bubbleAdvance));
    qsizetype lines = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        const qsizetype length = (end < 0 ? text.size() : end) - from;
        // With a text width of 698 and a mean advance of 7, a line holds about 91.7 characters, so
        // a paragraph of 200 takes 3 lines. An empty paragraph counts as one, which also gives an
        // empty text the single line that textBox gives it.
        lines += std::max<qsizetype>(1, qsizetype(std::ceil(double(length) / perLine)));
        if (end < 0)
            break;
        from = end + 1;
    }
    return double(lines) * (system ? fonts.systemLine : fonts.bubbleLine);
}

const ChatRowDelegate::FontMeasures &ChatRowDelegate::fontMeasures() const
{
    // The measures are taken again only when the zoom differs from the one they were taken at.
    // Comparing the doubles exactly is enough, as the stored value is a plain copy.
    const double zoom = UiScale::uiScale();
    if (m_fonts.zoom != zoom) {
        const QFontMetricsF bubble(bubbleFont());
        const QFontMetricsF system(systemFont());
        m_fonts = FontMeasures{zoom, bubble.height(), meanAdvance(bubble), system.height(), meanAdvance(system),
                               captionHeight()};
    }
    return m_fonts;
}

// Turns a text height, measured or estimated, into the height of the turn with its caption but
// without the gap below. A user text 32 tall with a caption of 12 gives 32 + 20 + 4 + 12 = 68. An
// error with the same text, a symbol of 14 and a button of 22 gives 12 + 60 + 12 + 4 + 12 = 100.
// Each case must agree with the one of the same role in paint.
int ChatRowDelegate::contentHeight(const QModelIndex &index, double, double textH) const
{
    double content = 0;
    switch (turnRole(index)) {
    case ChatTurn::Role::user: content = textH + 2 * kBubblePadY; break;
    case ChatTurn::Role::assistant: content = std::max(avatarSize(), textH + 2 * kBubblePadY); break;
    case ChatTurn::Role::system: content = std::max(iconSize(), textH) + 18; break;
    case ChatTurn::Role::error: content = 12 + std::max(iconSize() + 4, textH + 6 + retryHeight()) + 12; break;
    }
    return int(std::ceil(content + kCaptionGap + fontMeasures().caption));
}

// Called for each turn painted, and returns at once when its height is already exact. The new
// height is stored even while a layout is pending, so that one layout picks up all rows corrected
// in the meantime.
void ChatRowDelegate::measuredOnPaint(const QModelIndex &index, int viewWidth) const
{
    const double width = column(viewWidth).second;
    QHash<QUuid, Height> &heights = heightsAt(int(width));
    const QUuid id = index.data(ChatTranscriptModel::IdRole).toUuid();
    const auto it = heights.constFind(id);
    if (it != heights.constEnd() && it->exact)
        return;
    const int exact = contentHeight(index, width, textBox(index, width).size.height());
    // An estimate that turns out right is only marked exact; the list already has that height and
    // needs no new layout.
    const bool changed = it == heights.constEnd() || it->content != exact;
    heights.insert(id, Height{exact, true});
    if (!changed || m_relayoutPending)
        return;
    m_relayoutPending = true;
    // After this paint: the list takes the measured heights. A list resting at its newest turn stays there;
    // otherwise the row at the top of the view keeps its place, so nothing the user reads moves.
    QTimer::singleShot(0, m_view, [this, view = m_view] {
        // The flag is lowered before the layout runs, so rows that this layout brings into view
        // can ask for another one when they are painted.
        m_relayoutPending = false;
        QScrollBar *bar = view->verticalScrollBar();
        // A list whose rows all fit has 0 as both value and maximum; the second test keeps that
        // from counting as resting at the bottom.
        const bool atBottom = bar->value() == bar->maximum() && bar->value() > 0;
        const QPersistentModelIndex anchor = view->indexAt(QPoint(1, 1));
        // The row's place before the layout is compared with its place after it. If its top was at
        // -30 and the rows above grow by 40, it lands at 10; the bar then moves by 10 + 30 = 40
        // and the top is at -30 again.
        const int offset = anchor.isValid() ? view->visualRect(anchor).top() : 0;
        view->doItemsLayout();
        if (atBottom)
            view->scrollToBottom();
        else if (anchor.isValid())
            bar->setValue(bar->value() + view->visualRect(anchor).top() - offset);
    });
}

// Used both to paint the button and to test a click, so the two cannot drift apart. It starts
// where the error text starts, after the padding of 12, the symbol and the gap of 8, and lies 6
// below the text's last line.
QRectF ChatRowDelegate::retryRect(const QRect &rowRect, const QModelIndex &index) const
{
    const auto [x, width] = column(rowRect.width());
    const double textH = textBox(index, width).size.height();
    return {rowRect.left() + x + 12 + iconSize() + 8, rowRect.top() + 12 + textH + 6, retryWidth(), retryHeight()};
}

QRectF ChatRowDelegate::loadOlderRect(const QRect &rowRect) const
{
    // The title is measured in the same font and words that paint uses, with 12 added on each
    // side. The button is centred in the whole row, not in the text column.
    const double w = QFontMetricsF(Theme::ui(11)).horizontalAdvance(u"Load older messages"_s) + 24;
    return {rowRect.left() + (rowRect.width() - w) / 2.0, rowRect.top() + double(UiScale::scaled(20)), w,
            kLoadOlderHeight};
}

// The load-older and typing rows are drawn completely in their own branches and return early, so
// each of those must restore the painter itself. Turns continue below, where the role decides the
// shape and the caption follows under it.
void ChatRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const auto [colX, width] = column(row.width());
    const double x0 = row.left() + colX;
    const double y0 = row.top();
    const Kind kind = Kind(index.data(ChatTranscriptModel::KindRole).toInt());
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);

    if (kind == Kind::loadOlder) {
        const auto state = ChatTranscriptModel::LoadOlder(index.data(ChatTranscriptModel::LoadOlderRole).toInt());
        if (state == ChatTranscriptModel::LoadOlder::button) {
            const QRectF button = loadOlderRect(row);
            drawShape(p, button, Theme::color(ThemeColor::surface),
                      Theme::color(focused ? ThemeColor::accent : ThemeColor::hairlineStrong));
            p.setFont(Theme::ui(11));
            p.setPen(Theme::color(ThemeColor::ink));
            p.drawText(button, Qt::AlignCenter, u"Load older messages"_s);
        } else if (state == ChatTranscriptModel::LoadOlder::spinner) {
            // A small indeterminate arc; the view repaints this row while it shows.
            const double size = 16;
            const QRectF arc(row.left() + (row.width() - size) / 2.0, y0 + UiScale::scaled(20) + 4, size, size);
            // The angle comes from the time of day, so no animation state is kept: 250 ms into a
            // second gives 90 degrees. Qt counts arcs in sixteenths of a degree and
            // counter-clockwise, hence the factor 16 and the minus sign that makes it turn
            // clockwise.
            const int start = int((QTime::currentTime().msecsSinceStartOfDay() % 1000) * 360 / 1000);
            p.setPen(QPen(Theme::color(ThemeColor::inkMuted), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(arc.adjusted(1, 1, -1, -1), -start * 16, 270 * 16);
        }
        p.restore();
        return;
    }

    const QColor captionColor = Theme::color(ThemeColor::inkMuted);
    auto drawCaption = [&](double top, bool trailing, const QDateTime &createdAt) {
        const QString caption = IndiaTime::istClockAndAge(createdAt, m_clock.now());
        p.setFont(captionFont());
        p.setPen(captionColor);
        // The height the row's size was worked out with.
        const double height = fontMeasures().caption;
        // A user's caption ends 4 short of the column's right edge, under the bubble. The others
        // start at the caption inset, in line with the assistant's bubble.
        const QRectF box = trailing ? QRectF(x0, top, width - 4, height)
                                    : QRectF(x0 + captionInset(), top, width - captionInset(), height);
        p.drawText(box, (trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, caption);
    };

    if (kind == Kind::typing) {
        drawAvatar(p, {x0, y0});
        const QString concernText = index.data(ChatTranscriptModel::ConcernTextRole).toString();
        const bool hasConcern = !concernText.isEmpty();
        // Without a concern the bubble just holds the dots: two gaps of 5, three dots of 6 and 24
        // of padding make 52. The step of 11 in the loop below is one dot and one gap.
        const double bubbleW = hasConcern ? typingBubbleWidth(width) : 5 * 2 + 6 * 3 + 24;
        double inner = 6;
        double concernH = 0;
        if (hasConcern) {
            // The same font, width and minimum as in rowHeight; if they differed, the bubble would
            // not fit the row reserved for it.
            concernH = std::max(10.0, PlainTextBlock::measure(concernText, concernFont(), concernTextWidth(width)).height());
            inner += 8 + concernH;
        }
        const QRectF bubble(x0 + captionInset(), y0, bubbleW, inner + 24);
        drawShape(p, bubble, Theme::color(ThemeColor::surface), Theme::color(ThemeColor::hairline));
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            p.setBrush(withAlpha(Theme::color(ThemeColor::inkMuted), 0.6 + 0.15 * i));
            p.drawEllipse(QRectF(bubble.left() + 12 + i * 11, bubble.top() + 12, 6, 6));
        }
        if (hasConcern) {
            // The line fades in and out.
            p.setOpacity(p.opacity() * index.data(ChatTranscriptModel::ConcernOpacityRole).toDouble());
            // The text starts below the top padding, the dots and the gap of 8. The opacity is set
            // after the avatar, bubble and dots are drawn, so just the warning fades, and the
            // restore at the end undoes it.
            const double top = bubble.top() + 12 + 6 + 8;
            drawSymbol(p, u"exclamationmark.triangle.fill"_s, QRectF(bubble.left() + 12, top + 1, 10, 10),
                       Theme::color(ThemeColor::warn));
            PlainTextBlock::draw(p, {bubble.left() + 12 + 10 + 6, top}, concernText, concernFont(),
                                 concernTextWidth(width), Theme::color(ThemeColor::inkSecondary));
        }
        p.restore();
        return;
    }

    // This comes first, so the layout it may need is ready for the drawing below. The row is drawn
    // at its exact size at once, even if its rectangle still has the estimated height until the
    // next layout.
    measuredOnPaint(index, row.width());
    const TextBox box = textBox(index, width);
    const QSizeF size = box.size;
    const auto drawText = [&](const QPointF &at, const QColor &color) {
        if (!box.layout)
            return;
        p.save();
        p.setPen(color);
        box.layout->draw(&p, at);
        p.restore();
    };
    const QDateTime createdAt = index.data(ChatTranscriptModel::CreatedAtRole).toDateTime();
    switch (turnRole(index)) {
    case ChatTurn::Role::user: {
        // The width is rounded up so the longest line is not squeezed by a fraction. In a column
        // of 852, a text 100.2 wide gives a bubble of 101 + 28 = 129 that starts 723 from the
        // column's left edge.
        const double bubbleW = std::ceil(size.width()) + 2 * kBubblePadX;
        const QRectF bubble(x0 + width - bubbleW, y0, bubbleW, size.height() + 2 * kBubblePadY);
        drawShape(p, bubble, Theme::color(ThemeColor::brand), std::nullopt);
        drawText(bubble.topLeft() + QPointF(kBubblePadX, kBubblePadY), Theme::color(ThemeColor::onBrand));
        if (focused)
            drawShape(p, bubble.adjusted(-2, -2, 2, 2), Qt::transparent, Theme::color(ThemeColor::accent));
        drawCaption(bubble.bottom() + kCaptionGap, true, createdAt);
        break;
    }
    case ChatTurn::Role::assistant: {
        drawAvatar(p, {x0, y0});
        const QRectF bubble(x0 + captionInset(), y0, std::ceil(size.width()) + 2 * kBubblePadX,
                            size.height() + 2 * kBubblePadY);
        drawShape(p, bubble, Theme::color(ThemeColor::surface),
                  Theme::color(focused ? ThemeColor::accent : ThemeColor::hairline));
        drawText(bubble.topLeft() + QPointF(kBubblePadX, kBubblePadY), Theme::color(ThemeColor::ink));
        // A one-line bubble can be shorter than the avatar at its side, so the caption goes below
        // whichever reaches lower, as contentHeight reckons it.
        drawCaption(std::max(bubble.bottom(), y0 + avatarSize()) + kCaptionGap, false, createdAt);
        break;
    }
    case ChatTurn::Role::system: {
        const double textH = size.height();
        const double noteH = std::max(iconSize(), textH) + 18;
        const QRectF note(x0, y0, width, noteH);
        QColor stroke = Theme::color(ThemeColor::accent);
        stroke.setAlphaF(0.25f);
        drawShape(p, note, Theme::color(ThemeColor::accentSoft), focused ? Theme::color(ThemeColor::accent) : stroke);
        drawSymbol(p, u"bolt.horizontal"_s, QRectF(x0 + 12, y0 + (noteH - iconSize()) / 2, iconSize(), iconSize()),
                   Theme::color(ThemeColor::accent));
        // Text and symbol are each centred in the note, so one line of text stays level with the
        // symbol whichever of the two is taller.
        drawText({x0 + 12 + iconSize() + 8, y0 + (noteH - textH) / 2}, Theme::color(ThemeColor::inkSecondary));
        drawCaption(note.bottom() + kCaptionGap, false, createdAt);
        break;
    }
    case ChatTurn::Role::error: {
        const double textH = size.height();
        // The text and the button share the column beside the symbol. The symbol counts 4 more
        // than its size because it is drawn 4 lower than the top of the text.
        const double cardH = 12 + std::max(iconSize() + 4, textH + 6 + retryHeight()) + 12;
        const QRectF card(x0, y0, width, cardH);
        drawShape(p, card, Theme::color(ThemeColor::surface), Theme::color(ThemeColor::hairlineStrong));
        drawSymbol(p, u"exclamationmark.triangle"_s, QRectF(x0 + 12, y0 + 12 + 4, iconSize(), iconSize()),
                   Theme::color(ThemeColor::ink));
        drawText({x0 + 12 + iconSize() + 8, y0 + 12}, Theme::color(ThemeColor::ink));
        const QRectF retry = retryRect(row, index);
        drawShape(p, retry, Theme::color(ThemeColor::surface),
                  Theme::color(focused ? ThemeColor::accent : ThemeColor::hairlineStrong));
        p.setFont(retryFont());
        p.setPen(Theme::color(ThemeColor::ink));
        p.drawText(retry, Qt::AlignCenter, u"Retry"_s);
        drawCaption(card.bottom() + kCaptionGap, false, createdAt);
        break;
    }
    }
    p.restore();
}

// Acts on the release of the left button inside a painted button and reports it with a signal;
// what follows is up to the receiver. Returning true marks the event as handled, while other
// events return false.
bool ChatRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Kind kind = Kind(index.data(ChatTranscriptModel::KindRole).toInt());
    // The state is checked as well as the place, because loadOlderRect gives a rectangle even
    // while the row shows a spinner or nothing.
    if (kind == Kind::loadOlder
        && ChatTranscriptModel::LoadOlder(index.data(ChatTranscriptModel::LoadOlderRole).toInt())
               == ChatTranscriptModel::LoadOlder::button
        && loadOlderRect(option.rect).contains(mouse->position())) {
        Q_EMIT loadOlderClicked();
        return true;
    }
    if (kind == Kind::turn && turnRole(index) == ChatTurn::Role::error
        && retryRect(option.rect, index).contains(mouse->position())) {
        Q_EMIT retryClicked();
        return true;
    }
    return false;
}

} // namespace quorvanta

#include "moc_ChatRowDelegate.cpp"
