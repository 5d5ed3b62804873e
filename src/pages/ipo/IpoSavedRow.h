#pragma once

// A saved IPO dossier in the list's "Saved IPO research" card: an inset row of the kit's choosable list showing the
// issuer's name, its facts line and its issue window. The row draws the three lines itself: a long list has
// hundreds of rows, and three labels each (with their palettes, fonts, layouts and accessible interfaces) cost more
// than the rows. It measures and places the lines as a row of plain labels in a column would.

#include "app/kit/SelectableList.h"

#include <ipo/IPOOffering.h>

#include <QFont>
#include <QSize>

namespace quorvanta::ipo {

class SavedIpoRow final : public SelectableRow
{
    Q_OBJECT
    // The lines the row has no room for at its present size (the cut-text checks read it).
    Q_PROPERTY(QStringList cutTexts READ cutTexts)

public:
    enum Line { name, facts, window };
    static constexpr int kLines = 3;

    SavedIpoRow(const QString &id, QWidget *parent);

    // Shows the offering: its name, facts line and issue window; the row's accessible name follows.
    void setOffering(const IPOOffering &offering);
    QString text(Line line) const { return m_text[line]; }
    // Where a line is drawn at the row's present size (a label's rectangle).
    QRect lineRect(Line line) const;
    QStringList cutTexts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void measure();

    QString m_text[kLines];
    QSize m_size[kLines];
    QSize m_hint;
};

} // namespace quorvanta::ipo
