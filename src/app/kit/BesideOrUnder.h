#pragma once

#include <QWidget>

class QBoxLayout;
class QLayout;

namespace quorvanta {

// Parts on one row where they fit side by side at the width they ask, else one under another (a narrow page: the
// smallest window at a large zoom), so the row never widens the page. A divider between two parts shows only
// while they are side by side.
class BesideOrUnder final : public QWidget
{
    Q_OBJECT
public:
    BesideOrUnder(int spacing, QWidget *parent);

    // Side by side, the part takes `stretch` of the room the row has over what its parts ask.
    void addPart(QLayout *part, int stretch = 0);
    // Side by side, the part takes `beside` in the row; under the others it takes `under`: the leading edge unless
    // told otherwise (no alignment: the whole width).
    void addPart(QWidget *part, Qt::Alignment beside = {}, Qt::Alignment under = Qt::AlignLeft);
    void addDivider(QWidget *divider);
    // Room that goes to this place in the row while the parts are side by side.
    void addStretch();
    // Side by side, every part takes an equal share of the row (a row of tiles), and the parts stand side by side
    // only where each share holds the widest of them at the width it asks.
    void setEqualShares(bool equal);

    bool sideBySide() const;
    // As narrow as the widest part's least width.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Aligned
    {
        QWidget *part;
        Qt::Alignment beside;
        Qt::Alignment under;
    };

    void arrange();
    int besideWidth() const;

    QBoxLayout *m_row;
    QList<QWidget *> m_dividers;
    QList<Aligned> m_aligned;
    bool m_equalShares = false;
};

} // namespace quorvanta
