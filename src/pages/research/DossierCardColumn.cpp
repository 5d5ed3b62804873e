#include "pages/research/DossierCardColumn.h"

#include "app/kit/SelectableList.h"
#include "pages/research/DossierCard.h"
#include "state/UiScale.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvanta {

namespace {
// About a screenful of cards at the largest window, then batches of about `turnNs` of work each: every batch places
// the list and repaints what shows once, so a few batches cost less than many small ones.
constexpr int firstCards = 12;
constexpr int moreCards = 24;
constexpr qint64 turnNs = 25'000'000;
} // namespace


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
    // Cards added in batches lengthen the list at its bottom: only what that uncovers is painted, not the cards
    // already in view (the cards repaint themselves when they change, move or resize).
    setAttribute(Qt::WA_StaticContents);
    m_list->setAttribute(Qt::WA_StaticContents);
    // The list takes the height of its rows before it places them: placed in the height it had before a batch,
    // until the page above grows it, every card would be squeezed for a moment (and moved, resized and repainted).
    m_list->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(m_list);
    m_more = new QTimer(this);
    m_more->setInterval(0);
    connect(m_more, &QTimer::timeout, this, [this] {
        // As many cards as the last batches suggest fit in a turn (at least a batch's worth).
        const int budget = m_cardNs > 0 ? int(std::clamp<qint64>(turnNs / m_cardNs, moreCards, 10 * moreCards))
                                         : moreCards;
        const int before = m_list->count();
        QElapsedTimer clock;
        clock.start();
        const bool complete = build(budget);
        if (const int made = m_list->count() - before; made > 0)
            m_cardNs = std::max<qint64>(1, clock.nsecsElapsed() / made);
        if (complete)
            m_more->stop();
    });
    connect(m_list, &SelectableList::activated, this, [this](const QString &id) {
        if (DossierCard *card = m_list->rowAs<DossierCard>(id))
            Q_EMIT activated(card->dossier().subject);
    });
}

void DossierCardColumn::apply(const QList<ResearchDossier> &dossiers, const std::optional<QString> &runSubject)
{
    m_order.clear();
    m_order.reserve(dossiers.size());
    m_latest.clear();
    m_latest.reserve(dossiers.size());
    for (const ResearchDossier &dossier : dossiers) {
        const QString id = QString::number(dossier.id);
        if (m_latest.contains(id))
            continue;
        m_latest.insert(id, dossier);
        m_order.append(id);
    }
    m_runSubject = runSubject;
    m_unchecked = QSet<QString>(m_order.cbegin(), m_order.cend());
    if (build(firstCards))
        m_more->stop();
    else
        m_more->start();
}

bool DossierCardColumn::build(int budget)
{
    // The ids shown now: every id whose card exists, and new ones in list order while the budget lasts.
    const QStringList shown = m_list->ids();
    QStringList next;
    next.reserve(m_order.size());
    bool complete = true;
    for (const QString &id : std::as_const(m_order)) {
        if (m_list->row(id)) {
            next.append(id);
        } else if (budget > 0) {
            next.append(id);
            --budget;
        } else {
            complete = false;
        }
    }
    // Only a change of ids or order touches the list; the cards of kept dossiers update in place.
    if (next != shown) {
        for (const QString &id : shown) {
            if (!m_latest.contains(id))
                m_retiredRebuilds += m_list->rowAs<DossierCard>(id)->rebuilds();
        }
        m_list->setIds(next);
    }
    // Each card takes the latest list's dossier once: a later batch leaves the cards already set alone.
    for (const QString &id : std::as_const(next)) {
        if (!m_unchecked.remove(id))
            continue;
        const ResearchDossier &dossier = m_latest[id];
        m_list->rowAs<DossierCard>(id)->setDossier(dossier, m_runSubject == dossier.subject);
    }
    return complete;
}

void DossierCardColumn::finishBuilding()
{
    if (m_more->isActive()) {
        m_more->stop();
        build(int(m_order.size()));
    }
}

int DossierCardColumn::pendingCards() const
{
    return int(m_order.size()) - m_list->count();
}

QList<DossierCard *> DossierCardColumn::cards() const
{
    const_cast<DossierCardColumn *>(this)->finishBuilding();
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
