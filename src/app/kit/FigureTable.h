#pragma once

#include <QMargins>
#include <QWidget>

#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace quorvanta {

// A table of lines, each a name and its figures in columns, under a header line of the columns' titles. It is
// arranged by the width it gets, the same way for every line so that the columns line up:
//  - one line each: the name, then the figures, every column as wide as its widest text;
//  - the name above: where one line is too wide, each name stands on a line of its own with its figures under it,
//    in the same columns (the header's titles above them);
//  - under one another: where the figures' columns are too wide as well (the smallest window at a large zoom), each
//    figure stands on a line of its own after its column's title, under the name, and the header line hides;
//  - titles above: where a title and a figure are too wide side by side, each title stands above its figure.
// A figure is never cut or broken: the table is never narrower than its widest name, title or figure.
//
// A screen reader meets a group (named by the table's accessible name) of lines, each read in the order shown: its
// name, then each figure named with its column's title ("Period: FY24"; the title's accessible name where it has
// one, else its text), in every arrangement. The titles themselves (the header line, the titles figures stand
// after) are not read apart from their figures. A figure the caller named keeps its name.
class FigureTable final : public QWidget
{
    Q_OBJECT
public:
    enum class Arrangement { oneLine, nameAbove, underOneAnother, titlesAbove };

    struct Look
    {
        int columnSpacing = 0;
        // Between a name and its figures, and between figures under one another.
        int innerSpacing = 0;
        // Between lines.
        int lineSpacing = 0;
        // Around each line but the header.
        QMargins lineMargins;
        // The least width of a figure column on one line.
        int leastFigureWidth = 0;
        // The figures at the trailing end of a line, their columns sharing what the names leave; else the columns at
        // the leading edge, as wide as their texts.
        bool figuresAtEnd = false;
        Qt::Alignment figureAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    FigureTable(const Look &look, QWidget *parent);

    // The header line: the names' title and one title per figure column.
    void setHeader(QWidget *nameTitle, const QList<QWidget *> &titles);
    // A line laid out in `line` (a new plain widget when null): its name, its figures, and for each figure the
    // title it stands after where the figures are under one another (shown only then).
    // A figure's accessible name is set as it is added, from the texts of the figure and its title then.
    void addLine(QWidget *line, QWidget *name, const QList<QWidget *> &figures, const QList<QWidget *> &captions);
    // A widget between lines (a divider, say), after those added so far.
    void addRule(QWidget *rule);

    Arrangement arrangement() const { return m_arranged.value_or(Arrangement::oneLine); }
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class FigureLineAccessible;

    struct Line
    {
        QWidget *widget;
        QGridLayout *grid;
        QWidget *name;
        QList<QWidget *> figures;
        QList<QWidget *> captions;
        bool header;
    };

    void add(QWidget *line, QWidget *name, const QList<QWidget *> &figures, const QList<QWidget *> &captions,
             bool header);
    QWidget *headerTitle(qsizetype column) const;
    int figureCount() const;
    int nameWidth() const;
    int captionWidth() const;
    QList<int> figureWidths() const;
    Arrangement fitting() const;
    void arrange();
    // What a reader is given of the line laid out in `widget`, in reading order.
    QList<QWidget *> readOrder(const QWidget *widget) const;

    Look m_look;
    QVBoxLayout *m_column;
    QList<Line> m_lines;
    std::optional<Arrangement> m_arranged;
};

} // namespace quorvanta
