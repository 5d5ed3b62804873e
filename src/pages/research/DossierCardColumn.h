#pragma once

#include "model/ResearchStage.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quorvanta {

class DossierCard;
class SelectableList;

// The dossier cards of the research list, kept by dossier id: a new list updates the cards in place, adds
// and removes only the cards whose dossiers came or went, and reorders only when the order changed. The cards
// are the rows of one selectable list: one Tab stop, arrows move, Return or a click opens.
class DossierCardColumn final : public QWidget
{
    Q_OBJECT
public:
    explicit DossierCardColumn(QWidget *parent = nullptr);
    void apply(const QList<ResearchDossier> &dossiers, const std::optional<QString> &runSubject);
    QList<DossierCard *> cards() const;
    // How many card contents were (re)built so far.
    int rebuilds() const;
    SelectableList *list() const { return m_list; }

Q_SIGNALS:
    void activated(const QString &subject);

private:
    SelectableList *m_list;
    int m_retiredRebuilds = 0;
};

} // namespace quorvanta
