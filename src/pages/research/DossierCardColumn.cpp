#include "pages/research/DossierCardColumn.h"

#include "pages/research/DossierCard.h"
#include "state/UiScale.h"

#include <QSet>
#include <QVBoxLayout>

namespace quorvanta {

DossierCardColumn::DossierCardColumn(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("research.cards"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(UiScale::scaled(16));
}

void DossierCardColumn::apply(const QList<ResearchDossier> &dossiers, const std::optional<QString> &runSubject)
{
    QList<qint64> order;
    order.reserve(dossiers.size());
    QSet<qint64> seen;
    for (const ResearchDossier &dossier : dossiers) {
        if (seen.contains(dossier.id))
            continue;
        seen.insert(dossier.id);
        order.append(dossier.id);
        DossierCard *card = m_cards.value(dossier.id);
        if (!card) {
            card = new DossierCard(this);
            connect(card, &DossierCard::activated, this, &DossierCardColumn::activated);
            m_cards.insert(dossier.id, card);
        }
        card->setDossier(dossier, runSubject == dossier.subject);
    }
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!seen.contains(it.key())) {
            m_retiredRebuilds += it.value()->rebuilds();
            delete it.value();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    if (order != m_order) {
        for (qint64 id : order)
            m_layout->removeWidget(m_cards.value(id));
        for (qint64 id : order)
            m_layout->addWidget(m_cards.value(id));
        m_order = order;
    }
}

QList<DossierCard *> DossierCardColumn::cards() const
{
    QList<DossierCard *> out;
    out.reserve(m_order.size());
    for (qint64 id : m_order)
        out.append(m_cards.value(id));
    return out;
}

int DossierCardColumn::rebuilds() const
{
    int total = m_retiredRebuilds;
    for (const DossierCard *card : m_cards)
        total += card->rebuilds();
    return total;
}

} // namespace quorvanta
