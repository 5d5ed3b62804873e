#pragma once

// The small views the IPO pages are made of: styled labels that follow light and dark, tinted cards and
// banners, the labelled tile, links to outside pages and the busy indicator.

#include "app/kit/BesideOrUnder.h"
#include "app/kit/Spinner.h"
#include "app/kit/Theme.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLayout;
class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

namespace quorvanta {

class UrlOpener;

namespace ipo {

// The faces the IPO pages use, at a size in points before scaling.
enum class Face { displaySemiBold, displayBold, displayMedium, displayRegular, monoMedium, monoSemiBold };
QFont font(Face face, double size);

// A plain-text label in a face and a theme colour that follows the appearance.
QLabel *label(const QString &text, Face face, double size, ThemeColor color, QWidget *parent);
// A push button that shows a focus ring while the keyboard is on it, whatever its look (flat, icon-only).
QPushButton *ringedButton(QWidget *parent);
// A plain text that wraps only at its own spaces, never inside a figure or a word (as a label breaks "₹142.00–₹150.00"
// after its dash), and is never cut: its least width is that of its widest run without spaces, or where `mostLines`
// is above zero the least at which the text stands on that many lines; at any width it is as tall as all its lines.
class SpacedLinesLabel final : public QLabel
{
    Q_OBJECT
    // The lines as shown at the current width.
    Q_PROPERTY(QStringList shownLines READ shownLines)
public:
    SpacedLinesLabel(int mostLines, QWidget *parent);

    QStringList shownLines() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int advance(const QString &line) const;
    // The text's lines at `width`, broken at spaces only: as many words on each line as fit (a word wider than the
    // width stands alone on its line).
    QStringList lines(int width) const;

    int m_mostLines;
};

// A page or section title with the heading role for assistive technology; `wrapped` as wrappedLabel.
QLabel *headingLabel(const QString &text, Face face, double size, ThemeColor color, QWidget *parent,
                     bool wrapped = false);
// The same, wrapping at its spaces over as many lines as it needs (SpacedLinesLabel); selectable when asked (then
// wrapped by the label itself).
QLabel *wrappedLabel(const QString &text, Face face, double size, ThemeColor color, QWidget *parent,
                     bool selectable = false);
// Changes the colour a label follows.
void setLabelColor(QLabel *label, ThemeColor color);

// A label as label() makes it, coloured for the appearance of the moment only: for the many rows of a long list,
// whose view re-colours them all at once with recolourListItems() after a change of appearance (one follower for
// the list instead of one for every label).
QLabel *listLabel(const QString &text, Face face, double size, ThemeColor color, QWidget *parent);
// Gives every listLabel() under `root` the colours of the current appearance.
void recolourListItems(const QWidget *root);

// What a shared text size is the size of.
enum class TextSizeKind { label, labelMinimum, drawnLine };
// The size `measure` gives for a text in a font at a resolution, measured once for all the rows of the IPO lists: a
// long list repeats its facts lines and issue windows hundreds of times, and measuring a text shapes it. Forgotten
// when the application's fonts change.
QSize sharedTextSize(const QFont &font, const QString &text, int dpi, TextSizeKind kind,
                     const std::function<QSize()> &measure);

// A symbol drawn `size` points square in a theme colour that follows the appearance.
QLabel *symbol(const QString &name, double size, ThemeColor color, QWidget *parent);
// A symbol and a text side by side, both in one colour.
QWidget *symbolLabel(const QString &symbolName, const QString &text, Face face, double size, ThemeColor color,
                     QWidget *parent, bool wrap = false);

// A rounded card: fill and stroke are theme colours at an opacity; radius and padding are points before
// scaling. Its layout is a column with `spacing` points between children.
class IpoCard : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        ThemeColor fill = ThemeColor::surface;
        double fillOpacity = 1;
        ThemeColor stroke = ThemeColor::hairline;
        double strokeOpacity = 1;
        double radius = 8;
        double pad = 16;
        bool stroked = true;
    };
    IpoCard(const Look &look, double spacing, QWidget *parent);
    QVBoxLayout *column() const { return m_column; }
    // The standard card: surface fill, hairline stroke.
    static Look standard() { return {}; }
    static Look tinted(ThemeColor tint, double fillOpacity, double strokeOpacity);

    // Whether the card, when it grows or shrinks in height, repaints only the band its bottom edge leaves or
    // reaches and the area newly shown (Qt::WA_StaticContents): a card that grows below the screen (a long list
    // made in batches) then repaints nothing on screen. Off by default.
    void setGrowsInPlace(bool inPlace);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // How far a corner's curve (and the band painted for it) reaches in from the card's sides.
    int cornerReach() const;

    Look m_look;
    QVBoxLayout *m_column;
};

// A leading part and a trailing one on one row, the trailing one at the row's end and level with the top, where
// both fit side by side at the width they ask; else the trailing one goes under the leading one, across the row
// (a narrow page: the smallest window at a large zoom), so neither widens the page.
BesideOrUnder *leadAndTrail(QLayout *lead, QWidget *trail, QWidget *parent);
BesideOrUnder *leadAndTrail(QWidget *lead, QWidget *trail, QWidget *parent);

// A message banner: a symbol and selectable text in the tint, on a card of the tint at 7 % / 28 %.
IpoCard *banner(const QString &symbolName, const QString &text, ThemeColor tint, QWidget *parent);

// A thin line across the width in a theme colour.
QWidget *divider(ThemeColor color, QWidget *parent);

// Label over value, filling the width it is offered. The value breaks only at its own spaces and is never cut: the
// tile is never narrower than the value's two lines need.
QWidget *metricTile(const QString &label, const QString &value, QWidget *parent);

// The note of an empty section, shown verbatim and wrapped.
QLabel *sectionNote(const QString &text, QWidget *parent);

// A borderless link button: an optional symbol and a text in the accent colour; pressing it opens `url`
// through the opener.
QPushButton *linkButton(const QString &text, const std::optional<QString> &symbolName, const QUrl &url,
                        double size, UrlOpener &opener, QWidget *parent);

// Makes `area` a page: `content` in the page column, scrolling vertically only, on the page background.
void setPageContent(QScrollArea *area, QWidget *content);

// A row layout with no margins and `spacing` points between items.
QHBoxLayout *row(double spacing);
QVBoxLayout *column(double spacing);

// The kit's spinner, named for what it waits on.
QWidget *spinner(QWidget *parent, const QString &what, Spinner::Size size = Spinner::Size::small);

// A column that shows one content view at a time; hidden while it has none.
QWidget *contentHost(const QString &name, QWidget *parent);
// A spinner and a text, 8 apart.
QWidget *busyRow(const QString &text, QWidget *parent);

// Lets an operation of the state run to its end on its own, whatever happens to the view that started it.
template<class T>
void detach(QCoro::Task<T> task)
{
    Q_UNUSED(task);
}

// Puts a small spinner or the normal face on a button.
void setButtonBusy(QPushButton *button, bool busy, const QString &text, const std::optional<QString> &symbolName,
                   ThemeColor symbolColor);

} // namespace ipo
} // namespace quorvanta
