#pragma once

#include <QList>
#include <QWidget>

#include <optional>

namespace quorvanta {

// A small price line: the series scaled into the widget's frame, coloured by its direction (rising, falling,
// or neutral when the caller has no day change), with an optional reference level (such as the previous close)
// drawn as a faint dashed line when it falls inside the series' range.
class Sparkline : public QWidget
{
    Q_OBJECT

public:
    Sparkline(QList<double> points, std::optional<bool> up, std::optional<double> baseline, bool filled,
              QWidget *parent = nullptr);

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
};

} // namespace quorvanta
