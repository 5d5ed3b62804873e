#pragma once

#include "model/ResearchStage.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class QTimer;
class QVBoxLayout;

namespace quorvanta {

class DossierCard;
class SelectableList;

// The dossier cards of the research list, kept by dossier id: a new list updates the cards in place, adds
// and removes only the cards whose dossiers came or went, and reorders only when the order changed. The cards
// are the rows of one selectable list: one Tab stop, arrows move, Return or a click opens.
// New cards are built top first: the first screenful at once, the rest a batch per turn of the event loop.
class DossierCardColumn final : public QWidget
{
    Q_OBJECT
public:
    explicit DossierCardColumn(QWidget *parent = nullptr);
    void apply(const QList<ResearchDossier> &dossiers, const std::optional<QString> &runSubject);
    // Every card, in order (finishing any still to be built).
    QList<DossierCard *> cards() const;
    // How many card contents were (re)built so far.
    int rebuilds() const;
    SelectableList *list() const { return m_list; }
    // Cards still to be built: a long list builds the cards at its top at once and the rest in short turns of
    // the event loop, so the list shows without waiting for every card.
    int pendingCards() const;

Q_SIGNALS:
    void activated(const QString &subject);

private:
    // Shows the cards of the latest list, building at most `budget` new ones (top first); true when all are built.
    bool build(int budget);
    void finishBuilding();

    SelectableList *m_list;
    QTimer *m_more;
    QStringList m_order;
    QHash<QString, ResearchDossier> m_latest;
    std::optional<QString> m_runSubject;
    QSet<QString> m_unchecked; // ids of the latest list whose card has not been given its dossier yet
    qint64 m_cardNs = 0;       // what building one card took in the last batch
    int m_retiredRebuilds = 0;
};

} // namespace quorvanta
