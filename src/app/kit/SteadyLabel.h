#pragma once

#include <QLabel>

namespace quorvanta {

// A one-line label for a figure that changes often (a total, a gain, a clock). A plain label asks every layout
// above it, up to the page's, to be worked out again whenever its text changes; this one keeps the size its text
// needs and asks only when a new text (or font or style) needs another size. A new figure of the same width is
// repainted in place. Its text is set through its own setText.
class SteadyLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit SteadyLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    // The size its text needs in its font: a label's own size hint never falls below its least size, which
    // here is the size it is held at.
    QSize naturalSize() const;
    // For a label whose room beyond its text shows nothing (left-aligned, nothing after it but space): while the
    // text keeps its number of characters (a clock), it keeps the widest width it has needed, so that digits of
    // another width in a proportional face do not move the layout every second.
    void setKeepsWidestOfSameLength(bool keeps);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fit();

    bool m_keepsWidest = false;
    qsizetype m_widestLength = -1;
    int m_widest = 0;
};

} // namespace quorvanta
