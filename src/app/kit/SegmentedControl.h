#pragma once

#include <QList>
#include <QPushButton>
#include <QWidget>

namespace quorvanta {

class EasedState;
class SegmentedControl;

// One segment of a SegmentedControl: a push button (so a click, Space and an activation work as on any button)
// that draws the kit's segment look and sizes itself to its text at the current scale. A screen reader meets it
// as a radio button, checked while it is the chosen one.
class SegmentButton final : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QStringList cutTexts READ cutTexts)
public:
    SegmentButton(int id, const QString &text, const QString &symbol, SegmentedControl *control);

    int id() const { return m_id; }
    // The small figure after the text (a count); empty shows none.
    QString count() const { return m_count; }
    void setCount(const QString &count);
    // 0 … 1: how far the chosen look and the pointer's highlight have come.
    double chosenProgress() const;
    double hoverProgress() const;
    void showChosen(bool chosen, bool animate);

    // Where the text is drawn, in the segment's own coordinates: inside the segment's padding.
    QRect textRect() const;
    // Where the count is drawn (empty without one), in the segment's own coordinates.
    QRect countRect() const;
    // The text and the count where the segment is too narrow to show them whole inside its padding.
    QStringList cutTexts() const;
    // The room the segment needs: its padding around the icon, the text and the count at the current scale.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int contentStart() const;

    int m_id;
    QString m_symbol;
    QString m_count;
    SegmentedControl *m_control;
    EasedState *m_hover;
    EasedState *m_chosen;
};

// The application's one segmented picker: a row of segments on a sunken, hairline-stroked track, the chosen one
// washed with the soft accent and written in the accent. It never squeezes its segments: each keeps the room its
// text needs at every zoom, and where the row does not fit, the segments wrap onto further rows. The picker is one Tab stop (the chosen segment, with a focus ring); the arrow keys,
// Home and End move the choice, as in a group of radio buttons. A screen reader meets a group named by the
// picker's accessible name, holding one radio button per segment with the chosen one checked.
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedControl(const QString &accessibleName, QWidget *parent = nullptr);

    // Adds a segment at the end; `symbol` names an optional icon before the text.
    SegmentButton *addSegment(int id, const QString &text, const QString &objectName, const QString &symbol = {});
    SegmentButton *segment(int id) const;
    QList<SegmentButton *> segments() const { return m_segments; }

    // The chosen segment's id, or -1 while none is chosen.
    int selected() const { return m_selected; }
    // Shows `id` as chosen without reporting it (the program's own change); eased when `animate` and motion is
    // allowed.
    void select(int id, bool animate = false);
    // The user's choice: shows it eased and reports it through chosen() (also when it is already chosen).
    void choose(int id);

    // A width for the whole picker: the room its segments do not need is shared out equally among them; when
    // their text needs more, the picker grows.
    void setTrackWidth(int width);

    // One row of segments; narrower, as many rows as they need (never narrower than the widest segment).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The user chose a segment (by the pointer or the keyboard).
    void chosen(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SegmentButton;
    // Each row's segment places (in the picker) at a width.
    QList<QList<QRect>> rowsFor(int width) const;
    void placeSegments();
    // Places the segments at the current width and keeps the picker at least as tall as its rows.
    void placeRows();
    // A segment's text or count changed the room it needs: the picker asks its layout again and places its rows.
    void segmentResized();
    // The segment `step` places from `from` (wrapping), for the arrow keys.
    void step(SegmentButton *from, int step);
    void syncFocusPolicies();

    QList<SegmentButton *> m_segments;
    int m_selected = -1;
    int m_trackWidth = 0;
};

} // namespace quorvanta
