#pragma once

#include "app/kit/Theme.h"
#include "pages/dossier/FindingsRules.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextLayout;

namespace quorvanta {

// A run of findings drawn by one widget instead of a label per paragraph: paragraphs, labelled lines, bullets,
// metric cells, section headers and structured rows on their sunken cards. Each text is shaped once and laid out
// again only when its width changes; the height of the whole run is remembered for the last few widths it was asked
// about, and a paint draws only the texts in the exposed rectangle. Texts a label would let the user select can be
// selected with the mouse (one text at a time, as with labels) and copied with the usual shortcut.
// Assistive technology sees one static text per paragraph, line, cell or structured row.
class FindingsCanvas final : public QWidget
{
    Q_OBJECT
    // The texts that do not get the room they need: none unless the canvas is smaller than it asked.
    Q_PROPERTY(QStringList cutTexts READ cutTexts)
public:
    // Draws `items` (none of them a force or fair-value item) one under the other, `itemSpacing` apart.
    FindingsCanvas(const QList<FindingsItem> &items, int itemSpacing, QWidget *parent);
    ~FindingsCanvas() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Where the finding of `key` is drawn at the canvas's width; none when the canvas does not draw it.
    std::optional<QRect> findingRect(const QString &key) const;

    // One thing a reader meets: a paragraph, a labelled line, a cell or a structured row, with where it is.
    struct Element
    {
        QString text;
        QRect rect;
    };
    qsizetype elementCount() const { return qsizetype(m_elements.size()); }
    Element element(qsizetype index) const;
    // Its text alone: no layout is made for it.
    QString elementText(qsizetype index) const { return m_elements[std::size_t(index)].text; }

    // Where the first line of the drawn text `shown` has its baseline, at the canvas's width; none when no text
    // reads so.
    std::optional<int> firstBaseline(const QString &shown) const;

    // The selected text (empty when nothing is selected).
    QString selectedText() const;
    QStringList cutTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Text
    {
        QString text;
        QFont font;
        ThemeColor colour = ThemeColor::ink;
        bool wrap = false;
        bool selectable = false;
        bool trailing = false; // right-aligned lines
        int natural = -1;      // one-line width, measured on first need
        std::unique_ptr<QTextLayout> layout;
        int laidWidth = -1;
        int laidHeight = 0;
        int metrics = -1;     // its font's entry in the canvas's font metrics, made on first need
        int lineSpacing = -1;
        int averageWidth = -1;
        qreal leading = 0;
    };
    struct FontFigures
    {
        QFont font;
        QFontMetricsF metrics;
        int lineSpacing;
        int averageWidth;
        qreal leading;
    };
    // One line of the column: how its texts sit side by side.
    struct Block
    {
        enum class Kind { paragraph, header, bullet, field, pair, cells, cardStart, cardEnd };
        Kind kind = Kind::paragraph;
        int firstText = 0;
        int textCount = 0;
        int gap = 0;      // space above it
        int inset = 0;    // padding on both sides (inside a structured row's card)
        int spacing = 0;  // between the texts side by side (cells: between cells)
        int inner = 0;    // cells: between a caption and its value
        int item = 0;
        int card = -1;    // cardStart/cardEnd: the card's index
    };
    struct Geometry
    {
        int width = -1;
        int height = 0;
        std::vector<QRect> texts;
        std::vector<QRect> cards;
        std::vector<QRect> items;
    };
    struct ElementSpec
    {
        QString text;
        int firstBlock = 0;
        int lastBlock = 0; // inclusive
    };

    int addText(const QString &text, const QFont &font, ThemeColor colour, bool wrap, bool selectable);
    void addItem(const FindingsItem &item, int index, int gap);
    void addStructRow(const QJsonObject &row, int index, int gap);
    void addBlock(Block::Kind kind, int firstText, int textCount, int gap, int item, int inset = 0);

    void measureFont(Text &text) const;
    qreal ascent(Text &text) const;
    // How far down each of two texts side by side moves so that their first lines share a baseline.
    std::pair<int, int> baselineDrops(Text &first, Text &second) const;
    int naturalWidth(Text &text) const;
    int wrapMinimum(Text &text) const;
    int wrapPreferred(Text &text) const;
    // Lays a text out at `width` (a no-op when it already is) and gives its height.
    int layText(Text &text, int width) const;
    const Geometry &geometry(int width) const;
    // Places every text at the geometry's width, laid out exactly or with estimated heights.
    void place(Geometry &g, bool estimate) const;
    int estimatedHeight(int width) const;
    int estimateText(Text &text, int width) const;
    void widths(int *minimum, int *preferred) const;
    void dropLayouts();

    int textAt(QPoint point) const; // the selectable text under a point, or -1
    int positionIn(int text, QPoint point) const;
    void select(int text, int anchor, int cursor);
    void copySelection() const;
    void selectAllOf(int text);

    std::vector<Text> m_texts;
    std::vector<Block> m_blocks;
    std::vector<ElementSpec> m_elements;
    QStringList m_keys; // per item
    int m_cards = 0;
    mutable std::vector<Geometry> m_geometries; // the last few widths, the newest last
    mutable int m_minimum = -1, m_preferred = -1;
    mutable std::vector<FontFigures> m_fontMetrics;
    mutable bool m_estimated = false; // a height was estimated while hidden

    int m_selText = -1;
    int m_selAnchor = 0;
    int m_selCursor = 0;
    bool m_selecting = false;
};

} // namespace quorvanta
