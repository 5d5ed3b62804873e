#pragma once

#include "model/ResearchStage.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quorvanta {

class DossierCard;

// The dossier cards of the research list, kept by dossier id: a new list updates the cards in place, adds
// and removes only the cards whose dossiers came or went, and reorders only when the order changed.
class DossierCardColumn final : public QWidget
{
    Q_OBJECT
public:
    explicit DossierCardColumn(QWidget *parent = nullptr);
    void apply(const QList<ResearchDossier> &dossiers, const std::optional<QString> &runSubject);
    QList<DossierCard *> cards() const;
    // How many card contents were (re)built so far.
    int rebuilds() const;

Q_SIGNALS:
    void activated(const QString &subject);

private:
    QVBoxLayout *m_layout;
    QHash<qint64, DossierCard *> m_cards;
    QList<qint64> m_order;
    int m_retiredRebuilds = 0;
};

} // namespace quorvanta
