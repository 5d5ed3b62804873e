#pragma once

#include <QList>
#include <QWidget>

class QPainter;

#include <optional>

namespace quorvanta {

// A small price line: the series scaled into the widget's frame, coloured by its direction, with an optional
// reference level (such as the previous close) drawn as a dashed line.
//
// Two looks. The compact one (the tray panel's rows) keeps a neutral colour when the caller gives no
// direction and draws a faint level. The full one (tables and market cards) follows the portfolio's rules:
// the direction, when not given, is derived from the first and last points; the level is part of the vertical
// range and drawn dashed 3 on 3; the fill fades from the line's colour towards the far edge; and it can be
// drawn straight into a painter (paintFull) so a table paints one per row without a widget.
class Sparkline : public QWidget
{
    Q_OBJECT

public:
    // The compact look.
    Sparkline(QList<double> points, std::optional<bool> up, std::optional<double> baseline, bool filled,
              QWidget *parent = nullptr);

    // The full look, `width` fixed when given (else the width offered) and `height` fixed.
    struct Full
    {
        QList<double> points;
        std::optional<int> width;
        int height = 20;
        std::optional<bool> up;
        std::optional<double> baseline;
        bool filled = false;
    };
    explicit Sparkline(Full full, QWidget *parent = nullptr);

    bool isFull() const { return m_full; }
    std::optional<double> baseline() const { return m_baseline; }
    // Changes the series in place (a poll's new tick); repaints only when something changed.
    void setSeries(QList<double> points, std::optional<bool> up, std::optional<double> baseline);

    // The full look's drawing in a frame of `size`: the points (x = W·i/(k−1), y = h·(1−n)+0.7 with
    // h = max(H−1.4, 1)), the baseline's y when there is one, and whether the line counts as rising.
    // Fewer than two points give no line.
    struct Geometry
    {
        QList<QPointF> line;
        std::optional<double> baselineY;
        bool rising = true;
    };
    static Geometry geometry(const QList<double> &points, std::optional<bool> up, std::optional<double> baseline,
                             QSizeF size);
    // Paints the full look into `rect`.
    static void paintFull(QPainter &painter, const QRectF &rect, const QList<double> &points, std::optional<bool> up,
                          std::optional<double> baseline, bool filled);

    const QList<double> &points() const { return m_points; }
    std::optional<bool> up() const { return m_up; }

    // The points mapped into a frame of this size, oldest at the left; non-finite values are skipped.
    static QList<QPointF> scaled(const QList<double> &points, std::optional<double> baseline, QSizeF size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_points;
    std::optional<bool> m_up;
    std::optional<double> m_baseline;
    bool m_filled = false;
    bool m_full = false;
};

} // namespace quorvanta
