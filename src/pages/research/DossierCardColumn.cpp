#include "pages/research/DossierCardColumn.h"

#include "app/kit/SelectableList.h"
#include "pages/research/DossierCard.h"
#include "state/UiScale.h"

#include <QSet>
#include <QVBoxLayout>

namespace quorvanta {

DossierCardColumn::DossierCardColumn(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("research.cards"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new SelectableList([](const QString &id, QWidget *parent) { return new DossierCard(id, parent); }, this);
    m_list->setObjectName(QStringLiteral("research.cardList"));
    m_list->setAccessibleName(QStringLiteral("Dossiers"));
    m_list->setRowSpacing(UiScale::scaled(16));
    layout->addWidget(m_list);
    connect(m_list, &SelectableList::activated, this, [this](const QString &id) {
        if (DossierCard *card = m_list->rowAs<DossierCard>(id))
            Q_EMIT activated(card->dossier().subject);
    });
}

void DossierCardColumn::apply(const QList<ResearchDossier> &dossiers, const std::optional<QString> &runSubject)
{
    QStringList order;
    order.reserve(dossiers.size());
    QHash<QString, const ResearchDossier *> byId;
    for (const ResearchDossier &dossier : dossiers) {
        const QString id = QString::number(dossier.id);
        if (byId.contains(id))
            continue;
        byId.insert(id, &dossier);
        order.append(id);
    }
    // Only a change of ids or order touches the list; the cards of kept dossiers update in place.
    if (order != m_list->ids()) {
        for (const QString &id : m_list->ids()) {
            if (!byId.contains(id))
                m_retiredRebuilds += m_list->rowAs<DossierCard>(id)->rebuilds();
        }
        m_list->setIds(order);
    }
    for (const QString &id : std::as_const(order)) {
        const ResearchDossier &dossier = *byId.value(id);
        m_list->rowAs<DossierCard>(id)->setDossier(dossier, runSubject == dossier.subject);
    }
}

QList<DossierCard *> DossierCardColumn::cards() const
{
    QList<DossierCard *> out;
    out.reserve(m_list->count());
    for (const QString &id : m_list->ids())
        out.append(m_list->rowAs<DossierCard>(id));
    return out;
}

int DossierCardColumn::rebuilds() const
{
    int total = m_retiredRebuilds;
    for (const DossierCard *card : cards())
        total += card->rebuilds();
    return total;
}

} // namespace quorvanta

#include "moc_DossierCardColumn.cpp"
