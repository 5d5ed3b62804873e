#pragma once

#include "app/kit/SelectableList.h"
#include "model/ResearchStage.h"

#include <QFont>
#include <QWidget>

namespace quorvanta {

class StageRail;

// One dossier of the research list: subject, exchange, compact stage rail, the user-supplied marker and the
// status pill; one row of the research list (a click or Return opens it). Updated in place by setDossier.
// The list can hold hundreds of cards, so a card is one widget that paints its texts and capsules itself (with
// the theme's colours read at paint time); only the stage rail, which animates, is a widget of its own.
class DossierCard final : public SelectableRow
{
    Q_OBJECT
    // The painted texts that do not get the room they need: none once the card has its asked-for size.
    Q_PROPERTY(QStringList cutTexts READ cutTexts)
public:
    explicit DossierCard(const QString &id, QWidget *parent = nullptr);
    // Returns whether anything changed.
    bool setDossier(const ResearchDossier &dossier, bool running);
    const ResearchDossier &dossier() const { return m_dossier; }
    StageRail *rail() const { return m_rail; }
    // The texts the card shows (empty when not shown).
    QString subjectText() const { return m_subject; }
    QString exchangeText() const { return m_exchange; }
    QString markerText() const { return m_marker; }
    QString pillText() const { return m_pill; }
    // The subject as drawn at the card's width: elided when the card is narrower than the whole subject needs.
    QString shownSubject() const;
    // The marker as drawn at the card's width (empty without one).
    QString shownMarker() const { return shownMarker(geometry(width())); }
    QStringList cutTexts() const;
    // How often the card's contents were rebuilt (a benchmark counts this).
    int rebuilds() const { return m_rebuilds; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Hovering a card whose subject or marker is cut shows them whole.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Where each part sits, from the card's texts and the fonts; the same for painting and sizing.
    struct Geometry
    {
        QRect title;    // subject and exchange, side by side
        QRect subject;
        QRect exchange; // empty without an exchange
        QRect rail;
        QRect marker;   // the marker's capsule; empty without a marker
        QRect pill;     // the status capsule
        QRect dot;
        QRect pillText;
        QSize size;     // the card's size with every text whole
        QSize least;    // its size at its narrowest, the subject and marker elided
        bool stacked = false; // the capsule on the subject's row (a narrow card), not beside the column
    };
    Geometry geometry(int width) const;
    // Shapes the texts once per change of them: the list asks every card for its geometry on each placement.
    void measureTexts();
    void placeRail();
    QString shownMarker(const Geometry &g) const;
    static QRect markerTextRect(const Geometry &g);
    static QString elided(const QString &text, const QFont &font, int natural, int room);

    ResearchDossier m_dossier;
    bool m_running = false;
    bool m_initialised = false;
    bool m_complete = false;
    int m_rebuilds = 0;
    QString m_subject;
    QString m_exchange;
    QString m_marker;
    QString m_pill;
    QFont m_subjectFont;
    QFont m_exchangeFont;
    QFont m_markerFont;
    QFont m_pillFont;
    struct Measured
    {
        QSize subject;
        QSize exchange;
        QSize marker;
        QSize pill;
    } m_measured;
    // The least room an elided subject and marker take.
    struct Least
    {
        int subject = 0;
        int marker = 0;
    } m_leastText;
    StageRail *m_rail = nullptr;
};

} // namespace quorvanta
