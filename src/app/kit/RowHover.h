#pragma once

#include <QColor>
#include <QObject>

class QWidget;

namespace quorvanta {

class EasedState;

// The hover highlight of a row: while the pointer is over the row the raised colour lies behind it, fading
// in and out with the quick animation where motion is allowed and switching at once otherwise. Attached to
// the row widget, which it paints through the row's background; owned by the row.
class RowHover final : public QObject
{
    Q_OBJECT

public:
    explicit RowHover(QWidget *row);

    bool hovering() const;
    // 0 (no highlight) … 1 (full highlight).
    double progress() const;
    void setHovering(bool hovering);

    // The highlight colour at a progress, for views that paint rows themselves.
    static QColor fill(double progress);

Q_SIGNALS:
    void progressChanged(double progress);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QWidget *m_row;
    EasedState *m_state;
};

} // namespace quorvanta
