#pragma once

#include "model/ResearchInputsResponse.h"
#include "pages/research/ResearchWidgets.h"

#include <QHash>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace quorvanta {

class AppState;
class ResearchInputCard;

// The pending data requests of the core (all subjects, or one dossier's), one card each, kept by request id
// across reloads; reloaded after every accepted answer or skip. Loads are ordered: the reply of a load that a
// later one has superseded is dropped.
class ResearchInputsSheet final : public research::Sheet
{
    Q_OBJECT
public:
    ResearchInputsSheet(AppState &app, std::optional<QString> subject, QWidget *parent = nullptr);

    QCoro::Task<> load();
    const QList<ResearchInput> &inputs() const { return m_inputs; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    ResearchInputCard *cardFor(qint64 id) const { return m_cards.value(id); }
    QString bodyText() const;

    static QString titleFor(const std::optional<QString> &subject);

private:
    void sync();

    AppState &m_app;
    std::optional<QString> m_subject;
    QList<ResearchInput> m_inputs;
    bool m_loading = false;
    bool m_loaded = false;
    quint64 m_loadGeneration = 0;
    QWidget *m_loadingRow = nullptr;
    QWidget *m_scroll = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    QLabel *m_empty = nullptr;
    QHash<qint64, ResearchInputCard *> m_cards;
};

} // namespace quorvanta
