#pragma once

// Small building blocks the dossier page's sections share: themed labels, chips, tinted callout cards,
// section cards, buttons with symbols and a busy indicator.

#include "app/kit/CardFrame.h"
#include "app/kit/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

class QVBoxLayout;

namespace quorvanta {

// Plain text (never markup) in a font and a theme colour that follows light and dark. A wrapping one remembers
// its height at the widths it was last asked for (see WrapLabel).
QLabel *makeText(const QString &text, const QFont &font, ThemeColor colour, QWidget *parent, bool wrap = true,
                 bool selectable = false);
// A page or section title: a one-line text as makeText makes it, with the heading role for assistive technology.
QLabel *makeHeading(const QString &text, const QFont &font, ThemeColor colour, QWidget *parent, bool selectable = false);
// Gives a label a theme colour (again after each change of appearance).
void setTextColour(QLabel *label, ThemeColor colour);
// A button with a symbol; `prominent` fills it with the accent.
QPushButton *makeButton(const QString &text, const QString &symbol, bool prominent, QWidget *parent);

// A word-wrapped label that is cheap to lay out. A plain QLabel lays its text out three times for its size hints
// (once at no width at all, a line per word) and again for every width a layout asks its height for; nested box
// layouts ask at several widths, and an open stage holds hundreds of paragraphs. This one estimates its hints
// from the text's one-line width and remembers its height for the last few widths it was asked about. What it
// remembers is dropped when the text, the font or the margins change.
// A selectable one becomes selectable when the pointer first comes over it: until then Qt lays it out as plain
// text, which costs a fraction of the text document a selectable label keeps.
class WrapLabel final : public QLabel
{
public:
    explicit WrapLabel(QWidget *parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    // Makes the text selectable with the mouse once the pointer comes over it.
    void setSelectableOnHover() { m_selectableOnHover = true; }

protected:
    void enterEvent(QEnterEvent *event) override;

private:
    // Drops what was remembered when the text, the font or the margins changed.
    void checkCache() const;

    struct Entry
    {
        int width = -1;
        int height = 0;
    };
    mutable Entry m_heights[4];
    mutable int m_next = 0;
    mutable int m_naturalWidth = -1; // the text on one line
    mutable QString m_text;
    mutable QFont m_font;
    mutable QMargins m_margins;
    mutable bool m_selectable = false;
    bool m_selectableOnHover = false;
};

// A capsule with a text on a tinted fill.
class Chip final : public QLabel
{
    Q_OBJECT
public:
    Chip(const QString &text, const QFont &font, ThemeColor textColour, ThemeColor fill, double fillOpacity,
         QWidget *parent, int horizontalPad, int verticalPad, std::optional<ThemeColor> stroke = std::nullopt,
         double strokeOpacity = 0);

    // Lets the text wrap where the chip has less room than its one line asks (a narrow page: the smallest window
    // at a large zoom); with the room, it stays one line and as wide as that line.
    void wrapWhenNarrow();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_fill;
    double m_fillOpacity;
    std::optional<ThemeColor> m_stroke;
    double m_strokeOpacity;
    std::optional<QSize> m_oneLine; // while it may wrap: its size on one line
};

// A callout card: fill and stroke of one tint at low opacity (0.07 and 0.35).
class TintedCard final : public QWidget
{
    Q_OBJECT
public:
    TintedCard(ThemeColor tint, QWidget *parent);
    QVBoxLayout *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_tint;
    QVBoxLayout *m_body;
};

// The page's card of one section: surface fill, hairline stroke, radius 8 and padding 16 (scaled), its
// views in a leading column with the given spacing.
class SectionCard final : public CardFrame
{
    Q_OBJECT
public:
    SectionCard(int spacing, QWidget *parent);
    QVBoxLayout *body() const { return m_body; }

private:
    QVBoxLayout *m_body;
};

// A caption over a value: the metric cell of the position card and of a findings metric.
QWidget *makeMetricCell(const QString &caption, const QString &value, QWidget *parent);

// A horizontal rule in the hairline colour.
QWidget *makeDivider(QWidget *parent);

} // namespace quorvanta
