/*
 * Draws a list of findings as text on one widget, with its own layout, mouse selection and
 * accessibility, instead of giving each line a child widget. The constructor flattens the items
 * into texts, blocks that group texts into rows, and elements for assistive technology, all linked
 * by index, so entries may be appended but not reordered. place() stacks the blocks for one width
 * and geometry() remembers the result, which painting, hit testing, selection and the accessible
 * rectangles then read. Measurements and text layouts are filled in lazily, even from const
 * methods, and must be thrown away together through dropLayouts() when a font changes.
 */
#include "pages/dossier/FindingsCanvas.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"

#include <state/UiScale.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

// How many widths the canvas remembers its layout for: a layout pass asks at one or two.
constexpr std::size_t kRememberedWidths = 3;

// Section titles take this font; addItem() upper-cases their text, and the added letter spacing is
// an absolute 0.4 pixels rather than a percentage of each glyph.
QFont headerFont()
{
    QFont font = Theme::ui(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

// One paragraph, line or cell of the canvas, as assistive technology sees it.
class FindingsElementAccessible final : public QAccessibleInterface
{
public:
    FindingsElementAccessible(FindingsCanvas *canvas, int index) : m_canvas(canvas), m_index(index) {}
    // An interface may outlive its canvas, because a client can still hold its id. The guarded
    // pointer then reads null and the element reports itself invalid; other methods test this
    // before they touch the canvas.
    bool isValid() const override { return m_canvas && m_index < m_canvas->elementCount(); }
    // An element has no QObject behind it, so it is registered and found by its accessible id
    // instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_canvas ? m_canvas->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_canvas.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_canvas->elementText(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // element() works out the rectangle for the canvas's present width, so nothing stored here
        // goes stale on a resize. It is in canvas coordinates, while accessibility wants screen
        // ones.
        const QRect r = m_canvas->element(m_index).rect;
        return QRect(m_canvas->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // Offscreen covers a hidden canvas as well as an element scrolled or clipped out of view,
        // since visibleRegion() leaves out what the parents cut off.
        if (!isValid() || !m_canvas->isVisible() || !m_canvas->visibleRegion().intersects(m_canvas->element(m_index).rect))
            s.offscreen = true;
        return s;
    }
    const FindingsCanvas *canvas() const { return m_canvas; }
    int index() const { return m_index; }

private:
    QPointer<FindingsCanvas> m_canvas;
    int m_index;
};

// The canvas as an accessible group. Its children are created when first asked for and kept by id,
// so a long list costs nothing until assistive technology walks it.
class FindingsCanvasAccessible final : public QAccessibleWidget
{
public:
    explicit FindingsCanvasAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    ~FindingsCanvasAccessible() override
    {
        // The children were registered with QAccessible's cache, which would keep them after this
        // interface is gone. An id of 0 marks a child that was never asked for, and the lookup
        // skips one already deleted.
        for (const QAccessible::Id id : m_children) {
            if (id && QAccessible::accessibleInterface(id))
                QAccessible::deleteAccessibleInterface(id);
        }
    }
    FindingsCanvas *canvas() const { return static_cast<FindingsCanvas *>(widget()); }
    int childCount() const override { return int(canvas()->elementCount()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Growing the list fills the new slots with 0, meaning not created yet. The list is
        // mutable because this const query creates children on demand.
        if (m_children.size() < std::size_t(childCount()))
            m_children.resize(std::size_t(childCount()), 0);
        QAccessible::Id &id = m_children[std::size_t(index)];
        // A registered id whose interface has been deleted meanwhile is treated like an empty
        // slot, and a new interface takes its place.
        if (!id || !QAccessible::accessibleInterface(id))
            id = QAccessible::registerAccessibleInterface(new FindingsElementAccessible(canvas(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An interface of another type, or an element of a different canvas, is not a child of
        // this one and gives -1.
        auto *element = dynamic_cast<const FindingsElementAccessible *>(child);
        return element && element->canvas() == canvas() ? element->index() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point comes in screen coordinates. Elements are tried in order and the first that
        // contains it wins; a point in a gap between them gives null.
        const QPoint local = canvas()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (canvas()->element(i).rect.contains(local))
                return child(i);
        }
        return nullptr;
    }

private:
    mutable std::vector<QAccessible::Id> m_children;
};

QAccessibleInterface *findingsCanvasFactory(const QString &, QObject *object)
{
    // Null tells Qt that this factory does not handle the object, so other factories get their
    // turn.
    if (auto *canvas = qobject_cast<FindingsCanvas *>(object))
        return new FindingsCanvasAccessible(canvas);
    return nullptr;
}

} // namespace

FindingsCanvas::FindingsCanvas(const QList<FindingsItem> &items, int itemSpacing, QWidget *parent) : QWidget(parent)
{
    QAccessible::installFactory(findingsCanvasFactory); // a factory installed again is kept once
    setObjectName(u"dossier.findingsCanvas"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on how the text wraps, so the layout above has to ask heightForWidth()
    // instead of relying on the size hint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus); // as a selectable label: no Tab stop in running text
    // Without tracking, move events arrive only while a button is held, and the text cursor would
    // not appear on plain hovering.
    setMouseTracking(true);
    m_texts.reserve(std::size_t(items.size()) * 2);
    int index = 0;
    for (const FindingsItem &item : items) {
        // The position of a key in m_keys is the item number its blocks carry, and findingRect()
        // depends on the two staying in step.
        m_keys << item.key;
        // The gap goes above an item, so the first one gets none and the canvas starts flush at
        // its top.
        addItem(item, index, index ? itemSpacing : 0);
        ++index;
    }
    // Colours are kept as theme roles and looked up in paintEvent(), so a repaint is enough to
    // pick up new ones; no text has to be laid out again.
    Appearance::follow(this, [this] { update(); }, u"findingsCanvas"_s);
}

FindingsCanvas::~FindingsCanvas() = default;

// Returns the index of the new text, which blocks keep instead of a pointer: a later push_back may
// move the texts in memory, while their indexes stay the same.
int FindingsCanvas::addText(const QString &text, const QFont &font, ThemeColor colour, bool wrap, bool selectable)
{
    Text t;
    t.text = text;
    t.font = font;
    t.colour = colour;
    t.wrap = wrap;
    t.selectable = selectable;
    m_texts.push_back(std::move(t));
    return int(m_texts.size()) - 1;
}

// Appends a block covering textCount consecutive texts from firstText, with gap as the space above
// it. Spacing, inner distance and card number are not parameters; callers set them on
// m_blocks.back() straight afterwards, before another block is added.
void FindingsCanvas::addBlock(Block::Kind kind, int firstText, int textCount, int gap, int item, int inset)
{
    Block b;
    b.kind = kind;
    b.firstText = firstText;
    b.textCount = textCount;
    b.gap = gap;
    b.item = item;
    b.inset = inset;
    m_blocks.push_back(b);
}

// Turns one finding into texts, blocks and elements according to its shape. The texts of a block
// must be added one after another with nothing between them, because the block records just the
// first index and a count.
void FindingsCanvas::addItem(const FindingsItem &item, int index, int gap)
{
    using Shape = FindingsItem::Shape;
    // The element ends at the newest block, so this has to be called after the addBlock() it
    // describes.
    const auto element = [this](const QString &text, int first) {
        m_elements.push_back(ElementSpec{text, first, int(m_blocks.size()) - 1});
    };
    switch (item.shape) {
    case Shape::narrative: {
        addBlock(Block::Kind::paragraph, addText(item.text, Theme::body(13), ThemeColor::ink, true, true), 1, gap, index);
        element(item.text, int(m_blocks.size()) - 1);
        break;
    }
    case Shape::metrics: {
        // Labels and values alternate, and place() walks them in steps of two: three pairs make
        // six texts in a single block, with the labels at even offsets and the values at odd ones.
        const int first = int(m_texts.size());
        for (const auto &[label, value] : item.pairs) {
            addText(label, Theme::ui(10, QFont::DemiBold), ThemeColor::inkMuted, false, false);
            addText(value, Theme::mono(13, QFont::DemiBold), ThemeColor::ink, false, true);
        }
        addBlock(Block::Kind::cells, first, int(item.pairs.size()) * 2, gap, index);
        m_blocks.back().spacing = UiScale::scaled(24);
        m_blocks.back().inner = UiScale::scaled(2);
        for (const auto &[label, value] : item.pairs)
            element(label + u' ' + value, int(m_blocks.size()) - 1);
        break;
    }
    case Shape::bullets: {
        // The first bullet takes the distance to the item before it; those after it use the
        // smaller distance between bullets.
        int rowGap = gap;
        for (const QString &text : item.bullets) {
            // The glyph uses the widget's own font, unlike the themed texts, which is why
            // changeEvent() has to renew it.
            const int glyph = addText(u"•"_s, font(), ThemeColor::inkSecondary, false, false);
            addText(text, Theme::body(13), ThemeColor::ink, true, true);
            addBlock(Block::Kind::bullet, glyph, 2, rowGap, index);
            m_blocks.back().spacing = UiScale::scaled(4);
            element(text, int(m_blocks.size()) - 1);
            rowGap = UiScale::scaled(4);
        }
        break;
    }
    case Shape::kv: {
        // Reads the first pair without a check, so an item of this shape must come with at least
        // one.
        const auto &[label, value] = item.pairs.constFirst();
        const int first = addText(label, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, false, false);
        addText(value, Theme::body(13), ThemeColor::ink, true, true);
        // Has to be set before the text is first laid out, since layText() fixes the alignment
        // when it creates the layout.
        m_texts.back().trailing = true;
        addBlock(Block::Kind::pair, first, 2, gap, index);
        m_blocks.back().spacing = UiScale::scaled(8);
        element(label + u' ' + value, int(m_blocks.size()) - 1);
        break;
    }
    case Shape::structRows: {
        addBlock(Block::Kind::header, addText(item.title.toUpper(), headerFont(), ThemeColor::inkMuted, false, false), 1,
                 gap, index);
        element(item.title.toUpper(), int(m_blocks.size()) - 1);
        for (const QJsonObject &row : item.rows)
            addStructRow(row, index, UiScale::scaled(8));
        break;
    }
    case Shape::forces:
    case Shape::fairValue: // drawn by widgets of their own, never handed to a canvas
        break;
    }
}

// Adds one row as a card: an opening block, the row's title, figures, short fields and long fields
// as far as they exist, then a closing block. The whole card becomes a single accessible element,
// its parts joined by commas.
void FindingsCanvas::addStructRow(const QJsonObject &row, int index, int gap)
{
    const int pad = UiScale::scaled(12);
    const int partGap = UiScale::scaled(4);
    const int firstBlock = int(m_blocks.size());
    // The opening and closing blocks have no texts; their inset serves as the card's top and
    // bottom padding, while the parts between them use the same inset at the sides.
    addBlock(Block::Kind::cardStart, 0, 0, gap, index, pad);
    m_blocks.back().card = m_cards;
    QStringList accessible;
    int next = 0; // the first part sits right under the card's padding
    if (const std::optional<QString> title = structRowTitle(row)) {
        addBlock(Block::Kind::paragraph, addText(*title, Theme::body(13, QFont::DemiBold), ThemeColor::ink, true, false),
                 1, next, index, pad);
        next = partGap;
        accessible << *title;
    }
    const QList<LabelPair> figures = structRowFigures(row);
    if (!figures.isEmpty()) {
        const int first = int(m_texts.size());
        for (const auto &[label, text] : figures) {
            addText(label, Theme::ui(10, QFont::DemiBold), ThemeColor::inkMuted, false, false);
            addText(text, Theme::mono(12, QFont::Medium), ThemeColor::inkSecondary, false, true);
            accessible << label + u' ' + text;
        }
        addBlock(Block::Kind::cells, first, int(figures.size()) * 2, next, index, pad);
        m_blocks.back().spacing = UiScale::scaled(16);
        m_blocks.back().inner = 1;
        next = partGap;
    }
    for (const auto &[label, value] : structRowShortFields(row)) {
        const int first = addText(label, Theme::ui(11, QFont::Medium), ThemeColor::inkMuted, false, false);
        addText(value, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, true, true);
        addBlock(Block::Kind::field, first, 2, next, index, pad);
        m_blocks.back().spacing = UiScale::scaled(8);
        next = partGap;
        accessible << label + u' ' + value;
    }
    for (const auto &field : structRowLongFields(row)) {
        addBlock(Block::Kind::paragraph, addText(field.second, Theme::body(13), ThemeColor::inkSecondary, true, true), 1,
                 next, index, pad);
        next = partGap;
        accessible << field.second;
    }
    addBlock(Block::Kind::cardEnd, 0, 0, 0, index, pad);
    // The number moves on only here, so that the opening and the closing block carry the same card
    // index. place() needs this to match a card's top with its bottom.
    m_blocks.back().card = m_cards++;
    m_elements.push_back(ElementSpec{accessible.join(u", "_s), firstBlock, int(m_blocks.size()) - 1});
}

// The width of the text on one unbroken line, rounded up so that a fraction of a pixel cannot cut
// it. The result is kept; -1 means not measured yet. A wrapping text of 200 characters at an
// average of 6.5 pixels is taken as 1300 without being measured.
int FindingsCanvas::naturalWidth(Text &text) const
{
    if (text.natural < 0) {
        // Measured exactly up to a paragraph's length and estimated beyond: it only shapes the hints of wrapping
        // text, never the height it gets.
        measureFont(text);
        // The metrics are looked up by index because adding a font may move the list in memory.
        const QFontMetricsF &metrics = m_fontMetrics[std::size_t(text.metrics)].metrics;
        text.natural = !text.wrap || text.text.size() <= 160
                           ? int(std::ceil(metrics.horizontalAdvance(text.text)))
                           : int(std::ceil(metrics.averageCharWidth() * qreal(text.text.size())));
    }
    return text.natural;
}

void FindingsCanvas::measureFont(Text &text) const
{
    if (text.metrics >= 0)
        return;
    // Texts of one font share its metrics.
    for (std::size_t i = 0; i < m_fontMetrics.size(); ++i) {
        if (m_fontMetrics[i].font == text.font) {
            text.metrics = int(i);
            break;
        }
    }
    if (text.metrics < 0) {
        // The metrics are taken for this widget as the paint device, so they fit the resolution
        // the text is drawn at.
        auto *device = const_cast<FindingsCanvas *>(this);
        const QFontMetrics whole(text.font, device);
        const QFontMetricsF exact(text.font, device);
        // An average width of at least 1 keeps the widths and line estimates derived from it above
        // zero, and a negative leading counts as none so that lines are not pulled into each
        // other.
        m_fontMetrics.push_back(FontFigures{text.font, exact, whole.lineSpacing(), std::max(1, whole.averageCharWidth()),
                                            std::max<qreal>(0, exact.leading())});
        text.metrics = int(m_fontMetrics.size()) - 1;
    }
    const FontFigures &figures = m_fontMetrics[std::size_t(text.metrics)];
    text.lineSpacing = figures.lineSpacing;
    text.averageWidth = figures.averageWidth;
    text.leading = figures.leading;
}

// About a short word wide, as a wrapping label's least width.
int FindingsCanvas::wrapMinimum(Text &text) const
{
    // The arguments of std::min are evaluated in no fixed order, so averageWidth must be filled in
    // beforehand. At an average width of 7 the least width is 84, while a text that needs just 50
    // keeps 50.
    measureFont(text);
    return std::min(naturalWidth(text), text.averageWidth * 12);
}

// A line of at most about 80 characters, as a wrapping label prefers.
int FindingsCanvas::wrapPreferred(Text &text) const
{
    // Measured first for the same reason as in wrapMinimum(). At an average width of 7 a long text
    // prefers 560; an empty one still gets 1.
    measureFont(text);
    return std::max(1, std::min(naturalWidth(text), text.averageWidth * 80));
}

// Breaks the text into lines for a width and returns its height. Each text owns one layout, so
// laying it out for a second width replaces the lines of the first; whoever needs the lines
// themselves must call this again with the right width.
int FindingsCanvas::layText(Text &text, int width) const
{
    // A text that does not wrap gets at least its natural width, whatever room was offered.
    if (!text.wrap)
        width = std::max(width, naturalWidth(text));
    if (text.layout && text.laidWidth == width)
        return text.laidHeight;
    if (!text.layout) {
        // A line break in the text breaks the line, as in a label.
        QString shown = text.text;
        // One character replaces one character, so positions in the layout stay valid in the
        // original text. Selecting and copying rely on that.
        shown.replace(u'\n', QChar::LineSeparator);
        text.layout = std::make_unique<QTextLayout>(shown, text.font, const_cast<FindingsCanvas *>(this));
        QTextOption option(text.trailing ? Qt::AlignRight : Qt::AlignLeft);
        option.setWrapMode(text.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        text.layout->setTextOption(option);
        // Keeps the shaped glyphs, so that another width costs only the line breaking.
        text.layout->setCacheEnabled(true);
    }
    measureFont(text);
    const qreal leading = text.leading;
    QTextLayout &layout = *text.layout;
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    // createLine() returns an invalid line once the text is used up. A line's height leaves out
    // the leading, so it is added by hand between lines, not before the first or after the last:
    // three lines of 16 with a leading of 2 give 16, 34, then 52.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (!first)
            y += leading;
        first = false;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    text.laidWidth = width;
    text.laidHeight = int(std::ceil(y));
    return text.laidHeight;
}

// How far each of two texts must move down for their first baselines to meet; at least one of the
// two is 0. With ascents of 9 and 12 the result is 3 and 0, so the smaller text drops by 3.
std::pair<int, int> FindingsCanvas::baselineDrops(Text &first, Text &second) const
{
    const qreal a = ascent(first);
    const qreal b = ascent(second);
    return {int(std::lround(std::max<qreal>(0, b - a))), int(std::lround(std::max<qreal>(0, a - b)))};
}

qreal FindingsCanvas::ascent(Text &text) const
{
    measureFont(text);
    return m_fontMetrics[std::size_t(text.metrics)].metrics.ascent();
}

// Looks for the first text that equals the string exactly as stored, which for a header means in
// upper case. Nothing is returned if there is no such text.
std::optional<int> FindingsCanvas::firstBaseline(const QString &shown) const
{
    const Geometry &g = geometry(width());
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        if (m_texts[i].text == shown)
            return g.texts[i].top() + int(std::lround(ascent(const_cast<Text &>(m_texts[i]))));
    }
    return std::nullopt;
}

// Fills the rectangles and the height for g.width by stacking the blocks from top to bottom. With
// estimate set, no text is laid out and heights come from estimateText(), while the positions
// follow the same rules.
void FindingsCanvas::place(Geometry &g, bool estimate) const
{
    const int width = g.width;
    g.texts.assign(m_texts.size(), QRect());
    g.cards.assign(std::size_t(m_cards), QRect());
    g.items.assign(std::size_t(m_keys.size()), QRect());
    std::vector<int> cardTops(std::size_t(m_cards), 0);
    int y = 0;
    for (const Block &b : m_blocks) {
        y += b.gap;
        // For a card's own blocks the inset is vertical padding, so they span the full width; for
        // the others it narrows the room on both sides.
        const int left = b.kind == Block::Kind::cardStart || b.kind == Block::Kind::cardEnd ? 0 : b.inset;
        const int room = std::max(1, width - 2 * left);
        int height = 0;
        // Places one text and returns its height. A wrapping text occupies the width it is given;
        // one that does not wrap keeps its natural width, which keeps clicks beside it from
        // hitting it.
        const auto put = [&](int index, int x, int top, int w) {
            Text &t = const_cast<Text &>(m_texts[std::size_t(index)]);
            const int h = estimate ? estimateText(t, w) : layText(t, w);
            g.texts[std::size_t(index)] = QRect(x, top, t.wrap ? w : naturalWidth(t), h);
            return h;
        };
        switch (b.kind) {
        case Block::Kind::cardStart:
            cardTops[std::size_t(b.card)] = y;
            height = b.inset;
            break;
        case Block::Kind::cardEnd:
            height = b.inset;
            // The card's height is known only at its closing block: it runs from the remembered
            // top to the end of the bottom padding.
            g.cards[std::size_t(b.card)] = QRect(0, cardTops[std::size_t(b.card)], width, y + height - cardTops[std::size_t(b.card)]);
            break;
        case Block::Kind::paragraph:
        case Block::Kind::header:
            height = put(b.firstText, left, y, room);
            break;
        case Block::Kind::bullet:
        case Block::Kind::field: {
            // A bullet sits at the top of its item; a short field's label and value share their first baseline.
            Text &lead = const_cast<Text &>(m_texts[std::size_t(b.firstText)]);
            Text &rest = const_cast<Text &>(m_texts[std::size_t(b.firstText) + 1]);
            const auto [leadDrop, restDrop] = b.kind == Block::Kind::field ? baselineDrops(lead, rest) : std::pair{0, 0};
            const int leadWidth = naturalWidth(lead);
            height = leadDrop + put(b.firstText, left, y + leadDrop, leadWidth);
            const int room2 = std::max(1, room - leadWidth - b.spacing);
            // The row is as tall as the lower of the two ends, each counted with its own drop.
            height = std::max(height, restDrop + put(b.firstText + 1, left + leadWidth + b.spacing, y + restDrop, room2));
            break;
        }
        case Block::Kind::pair: {
            // The label, then a flexible space and the value sharing what is left evenly (the value's lines
            // aligned trailing), as a row of label, stretch and value of equal stretch lays them out; the two
            // share their first baseline.
            Text &label = const_cast<Text &>(m_texts[std::size_t(b.firstText)]);
            Text &value = const_cast<Text &>(m_texts[std::size_t(b.firstText) + 1]);
            const auto [labelDrop, valueDrop] = baselineDrops(label, value);
            const int labelWidth = naturalWidth(label);
            height = labelDrop + put(b.firstText, left, y + labelDrop, labelWidth);
            const int rest = std::max(1, room - labelWidth - b.spacing);
            // The value gets half of what is left, but no less than its minimum and no more than
            // there is. With 312 left and a minimum of 84 it takes 156; with 100 left it takes 84
            // instead of 50. It is then placed against the right edge.
            const int valueWidth = std::min(rest, std::max(wrapMinimum(value), rest / 2));
            height = std::max(height, valueDrop + put(b.firstText + 1, left + room - valueWidth, y + valueDrop, valueWidth));
            break;
        }
        case Block::Kind::cells: {
            int x = left;
            for (int i = 0; i < b.textCount; i += 2) {
                Text &caption = const_cast<Text &>(m_texts[std::size_t(b.firstText + i)]);
                Text &value = const_cast<Text &>(m_texts[std::size_t(b.firstText + i + 1)]);
                // Caption and value stand in one column as wide as the wider of them. Columns do
                // not wrap onto another row; widths() therefore counts their full sum as the
                // minimum.
                const int cell = std::max(naturalWidth(caption), naturalWidth(value));
                const int top = put(b.firstText + i, x, y, cell);
                height = std::max(height, top + b.inner + put(b.firstText + i + 1, x, y + top + b.inner, cell));
                x += cell + b.spacing;
            }
            break;
        }
        }
        QRect &item = g.items[std::size_t(b.item)];
        // Uniting the blocks of an item takes in the gaps between them, but not the gap above the
        // first. A block without height counts as 1 so that its rectangle is not empty.
        item = item.united(QRect(0, y, width, std::max(1, height)));
        y += height;
    }
    g.height = y;
}

// Returns the layout for a width, computing it when it is not remembered. The list runs from the
// least to the most recently used: after 300, 400 and 500, asking for 300 gives 400, 500, 300, and
// a new width then pushes out 400. The returned reference holds only until the next call with
// another width, which may move or erase entries.
const FindingsCanvas::Geometry &FindingsCanvas::geometry(int width) const
{
    width = std::max(width, 1);
    for (std::size_t i = 0; i < m_geometries.size(); ++i) {
        if (m_geometries[i].width == width) {
            if (i + 1 != m_geometries.size())
                std::rotate(m_geometries.begin() + qsizetype(i), m_geometries.begin() + qsizetype(i) + 1, m_geometries.end());
            return m_geometries.back();
        }
    }
    if (m_geometries.size() >= kRememberedWidths)
        m_geometries.erase(m_geometries.begin());
    Geometry g;
    g.width = width;
    place(g, false);
    m_geometries.push_back(std::move(g));
    return m_geometries.back();
}

// Computes the least and the preferred width once and keeps them until dropLayouts(). Each is the
// largest demand of any block, side insets included. Either pointer may be null if that value is
// not wanted.
void FindingsCanvas::widths(int *minimum, int *preferred) const
{
    if (m_minimum < 0) {
        int least = 0, wanted = 0;
        for (const Block &b : m_blocks) {
            auto text = [&](int i) -> Text & { return const_cast<Text &>(m_texts[std::size_t(b.firstText + i)]); };
            int lo = 0, hi = 0;
            switch (b.kind) {
            case Block::Kind::cardStart:
            case Block::Kind::cardEnd:
                break;
            case Block::Kind::paragraph:
                lo = text(0).wrap ? wrapMinimum(text(0)) : naturalWidth(text(0));
                hi = text(0).wrap ? wrapPreferred(text(0)) : naturalWidth(text(0));
                break;
            case Block::Kind::header:
                lo = hi = naturalWidth(text(0));
                break;
            case Block::Kind::bullet:
            case Block::Kind::field:
            case Block::Kind::pair:
                lo = naturalWidth(text(0)) + b.spacing + wrapMinimum(text(1));
                hi = naturalWidth(text(0)) + b.spacing + wrapPreferred(text(1));
                break;
            case Block::Kind::cells:
                // The spacing is counted before each column except the first: columns of 60 and 80
                // with a spacing of 24 need 164. Since columns cannot shrink, the least and the
                // preferred width are the same.
                for (int i = 0; i < b.textCount; i += 2)
                    lo += std::max(naturalWidth(text(i)), naturalWidth(text(i + 1))) + (i ? b.spacing : 0);
                hi = lo;
                break;
            }
            least = std::max(least, lo + 2 * b.inset);
            wanted = std::max(wanted, hi + 2 * b.inset);
        }
        m_minimum = least;
        // The preferred width is never below the minimum, so the two hints cannot contradict each
        // other.
        m_preferred = std::max(least, wanted);
    }
    if (minimum)
        *minimum = m_minimum;
    if (preferred)
        *preferred = m_preferred;
}

QSize FindingsCanvas::sizeHint() const
{
    // The height at the preferred width is estimated: the layouts above ask the height for the width they give.
    int preferred = 0;
    widths(nullptr, &preferred);
    // An exact height is used if this width has been laid out already. The list is searched
    // directly, because geometry() would do the full layout on a miss.
    for (const Geometry &g : m_geometries) {
        if (g.width == preferred)
            return QSize(preferred, g.height);
    }
    return QSize(preferred, estimatedHeight(preferred));
}

QSize FindingsCanvas::minimumSizeHint() const
{
    int minimum = 0;
    widths(&minimum, nullptr);
    // Only the width is binding here; the height that goes with it comes from heightForWidth().
    return QSize(minimum, 0);
}

int FindingsCanvas::heightForWidth(int width) const
{
    // Hidden, the canvas may be asked at a width it never takes (a parent being shown lays itself out at its size
    // before the layout above gives it one): it answers with an estimate and asks again once shown.
    if (!isVisible() && std::none_of(m_geometries.begin(), m_geometries.end(),
                                     [width](const Geometry &g) { return g.width == width; })) {
        // Remembers that an estimate was given out, so that showEvent() knows the layout above has
        // to ask again.
        m_estimated = true;
        return estimatedHeight(width);
    }
    return geometry(width).height;
}

int FindingsCanvas::estimatedHeight(int width) const
{
    // A local geometry that is not stored, so the remembered ones are always exact.
    Geometry g;
    g.width = std::max(width, 1);
    place(g, true);
    return g.height;
}

// A text's height from its length: the lines it would take at its average character width.
int FindingsCanvas::estimateText(Text &text, int width) const
{
    measureFont(text);
    // Lines already laid out for this very width give the exact height at no cost.
    if (text.layout && text.laidWidth == width)
        return text.laidHeight;
    if (!text.wrap)
        return text.lineSpacing;
    // Rounds up to whole lines: 100 characters at 7 pixels make 700, and at a width of 300 that is
    // (700 + 299) / 300 = 3 lines. The 64-bit product keeps a very long text from overflowing.
    const qint64 natural = qint64(text.averageWidth) * text.text.size();
    const qint64 lines = std::max<qint64>(1, (natural + width - 1) / std::max(width, 1));
    return int(lines * text.lineSpacing);
}

void FindingsCanvas::showEvent(QShowEvent *event)
{
    // The canvas counts as visible by now, so the question that updateGeometry() triggers is
    // answered with a real layout instead of another estimate.
    if (m_estimated) {
        m_estimated = false;
        updateGeometry();
    }
    QWidget::showEvent(event);
}

std::optional<QRect> FindingsCanvas::findingRect(const QString &key) const
{
    // An unknown key gives nothing; if a key occurs twice, the first item is used. An item that
    // produced no blocks has a null rectangle.
    const qsizetype index = m_keys.indexOf(key);
    if (index < 0)
        return std::nullopt;
    return geometry(width()).items[std::size_t(index)];
}

// Unites the rectangles of the blocks an element spans, and the card's own where there is one. The
// index is not checked, so callers must keep it below elementCount().
FindingsCanvas::Element FindingsCanvas::element(qsizetype index) const
{
    const ElementSpec &spec = m_elements[std::size_t(index)];
    const Geometry &g = geometry(width());
    QRect rect;
    for (int b = spec.firstBlock; b <= spec.lastBlock; ++b) {
        const Block &block = m_blocks[std::size_t(b)];
        if (block.kind == Block::Kind::cardStart)
            rect = rect.united(g.cards[std::size_t(block.card)]);
        for (int i = 0; i < block.textCount; ++i)
            rect = rect.united(g.texts[std::size_t(block.firstText + i)]);
    }
    return Element{spec.text, rect};
}

// Describes each text that reaches beyond the canvas, with the size it needs and the size there
// is. A hidden canvas reports nothing, since it may not have received its final size.
QStringList FindingsCanvas::cutTexts() const
{
    QStringList cut;
    if (!isVisible())
        return cut;
    const Geometry &g = geometry(width());
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const QRect &r = g.texts[i];
        const Text &t = m_texts[i];
        if (r.isNull() || t.text.isEmpty())
            continue;
        // right() and bottom() name the last pixel inside a rectangle, hence the 1: a text from 0
        // with a width of 300 ends at 299 and needs 300.
        if (!rect().contains(r))
            cut << t.text + u" (needs "_s + QString::number(r.right() + 1) + u" x "_s + QString::number(r.bottom() + 1)
                       + u", has "_s + QString::number(width()) + u" x "_s + QString::number(height()) + u')';
    }
    return cut;
}

// Forgets everything derived from fonts. A text's metrics value is an index into m_fontMetrics, so
// it must be reset whenever that list is cleared, or it would point at another font's figures or
// past the end.
void FindingsCanvas::dropLayouts()
{
    m_geometries.clear();
    m_minimum = m_preferred = -1;
    for (Text &t : m_texts) {
        t.layout.reset();
        t.natural = -1;
        t.laidWidth = -1;
        t.lineSpacing = t.averageWidth = t.metrics = -1;
    }
    m_fontMetrics.clear();
}

void FindingsCanvas::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // The bullets are in the canvas's own font.
        for (const Block &b : m_blocks) {
            // A bullet block's first text is its glyph. The other texts carry fonts of their own
            // and are left as they are.
            if (b.kind == Block::Kind::bullet)
                m_texts[std::size_t(b.firstText)].font = font();
        }
        // The old layouts hold the previous font, so they have to go before the layout above asks
        // for sizes again.
        dropLayouts();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void FindingsCanvas::paintEvent(QPaintEvent *event)
{
    const Geometry &g = geometry(width());
    const QRect exposed = event->rect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor sunken = Theme::color(ThemeColor::sunken);
    const int radius = UiScale::scaled(6);
    // Cards are painted before any text, since the texts lie on top of them.
    for (const QRect &card : g.cards) {
        if (card.intersects(exposed))
            p.fillPath(CardStyle::shape(QRectF(card), radius), sunken);
    }
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const QRect &r = g.texts[i];
        if (!r.intersects(exposed))
            continue;
        Text &t = m_texts[i];
        // The remembered rectangles may be for this width while the text's single layout was last
        // broken for another one. This brings the lines back in step, and returns at once if they
        // already match.
        layText(t, r.width());
        QList<QTextLayout::FormatRange> selections;
        if (int(i) == m_selText && m_selAnchor != m_selCursor) {
            QTextLayout::FormatRange range;
            // The cursor lies before the anchor when the user drags backwards, so the range starts
            // at the smaller of the two.
            range.start = std::min(m_selAnchor, m_selCursor);
            range.length = std::abs(m_selCursor - m_selAnchor);
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selections << range;
        }
        p.setPen(Theme::color(t.colour));
        t.layout->draw(&p, r.topLeft(), selections);
    }
}

// The index of the selectable text under the point, or -1. Captions, headers, glyphs and card
// titles are skipped because they were added as not selectable.
int FindingsCanvas::textAt(QPoint point) const
{
    const Geometry &g = geometry(width());
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        if (m_texts[i].selectable && g.texts[i].contains(point))
            return int(i);
    }
    return -1;
}

// The character position nearest to a point, which may lie outside the text: above it gives 0,
// below it the end, and beside a line a position on that line. Dragging relies on this to extend a
// selection past the text's edges.
int FindingsCanvas::positionIn(int text, QPoint point) const
{
    const QRect r = geometry(width()).texts[std::size_t(text)];
    Text &t = const_cast<Text &>(m_texts[std::size_t(text)]);
    layText(t, r.width());
    const QPointF local = QPointF(point - r.topLeft());
    const QTextLayout &layout = *t.layout;
    if (layout.lineCount() == 0)
        return 0;
    if (local.y() < 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (local.y() < line.rect().bottom())
            return line.xToCursor(local.x());
    }
    return int(t.text.size());
}

// Makes a range of one text the selection; a text of -1 clears it. Equal anchor and cursor select
// no characters but still record the text, which is enough for Select All to know its target.
void FindingsCanvas::select(int text, int anchor, int cursor)
{
    if (text == m_selText && anchor == m_selAnchor && cursor == m_selCursor)
        return;
    // Only the texts whose selection changed are drawn again.
    const Geometry &g = geometry(width());
    if (m_selText >= 0)
        update(g.texts[std::size_t(m_selText)]);
    if (text >= 0)
        update(g.texts[std::size_t(text)]);
    m_selText = text;
    m_selAnchor = anchor;
    m_selCursor = cursor;
}

QString FindingsCanvas::selectedText() const
{
    if (m_selText < 0 || m_selAnchor == m_selCursor)
        return {};
    // The positions come from the layout but fit the stored text, so a copy contains the original
    // line breaks.
    return m_texts[std::size_t(m_selText)].text.mid(std::min(m_selAnchor, m_selCursor), std::abs(m_selCursor - m_selAnchor));
}

void FindingsCanvas::copySelection() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void FindingsCanvas::selectAllOf(int text)
{
    if (text >= 0)
        select(text, 0, int(m_texts[std::size_t(text)].text.size()));
}

void FindingsCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int text = textAt(event->position().toPoint());
    // A press beside the selectable texts clears the selection and leaves no drag running.
    if (text < 0) {
        select(-1, 0, 0);
        m_selecting = false;
        return;
    }
    const int at = positionIn(text, event->position().toPoint());
    select(text, at, at);
    m_selecting = true;
}

void FindingsCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (m_selecting && (event->buttons() & Qt::LeftButton) && m_selText >= 0) {
        // A drag stays in the text where it began; the anchor is fixed and only the cursor follows
        // the pointer.
        select(m_selText, m_selAnchor, positionIn(m_selText, point));
        return;
    }
    if (textAt(point) >= 0)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
}

void FindingsCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        QClipboard *clipboard = QGuiApplication::clipboard();
        // On platforms with a separate mouse selection, such as X11, the selected text is offered
        // for middle-click pasting. An empty one is skipped so that a plain click does not wipe
        // what was there.
        if (clipboard->supportsSelection() && !selectedText().isEmpty())
            clipboard->setText(selectedText(), QClipboard::Selection);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FindingsCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int text = textAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || text < 0) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer.
    const QString &s = m_texts[std::size_t(text)].text;
    const int at = std::clamp(positionIn(text, event->position().toPoint()), 0, int(s.size()));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, s);
    words.setPosition(at);
    int start = at, end = at;
    // In "net margin", position 0 starts a word and runs on to 3, position 3 ends one and runs
    // back to 0, and position 6 lies inside and gives 4 to 10. Where one word ends and the next
    // starts at the same place, the later one is taken.
    if (words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        end = int(words.toNextBoundary());
    } else if (words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::EndOfItem)) {
        start = int(words.toPreviousBoundary());
    } else if (!words.isAtBoundary()) {
        start = int(words.toPreviousBoundary());
        // Looking back has moved the finder to the start of the word, so it is put back before
        // looking for the end.
        words.setPosition(at);
        end = int(words.toNextBoundary());
    }
    // Between characters that belong to no word, start and end stay equal, and the selection
    // remains as it was. The test also rejects the -1 a finder returns when there is no further
    // boundary.
    if (start >= 0 && end > start)
        select(text, start, end);
}

void FindingsCanvas::keyPressEvent(QKeyEvent *event)
{
    // Copy without a selection is passed on, so a parent can still handle the key.
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        copySelection();
        event->accept();
        return;
    }
    // Select All covers the text last clicked, not the whole canvas, because a selection cannot
    // span several texts.
    if (event->matches(QKeySequence::SelectAll) && m_selText >= 0) {
        selectAllOf(m_selText);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindingsCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    const int text = textAt(event->pos());
    if (text < 0) {
        event->ignore();
        return;
    }
    // Opening the menu on another text moves the selection there with nothing selected, so Copy is
    // disabled. On the text that already holds the selection it is kept and can be copied.
    if (text != m_selText)
        select(text, 0, 0);
    // Shown without waiting for it: the menu deletes itself when it closes.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(u"&Copy"_s, this, [this] { copySelection(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selectedText().isEmpty());
    menu->addSeparator();
    // The text's index is captured by value, so the action still means the text under the menu if
    // the selection changes while it is open.
    QAction *all = menu->addAction(u"Select All"_s, this, [this, text] { selectAllOf(text); });
    all->setShortcut(QKeySequence::SelectAll);
    menu->popup(event->globalPos());
}

} // namespace quorvanta

#include "moc_FindingsCanvas.cpp"
