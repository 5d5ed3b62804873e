#pragma once

#include "pages/dossier/FindingsRules.h"

#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace quorvanta {

// One competitive-force badge per (force, rating) pair, in one row.
class FlowForceBadges final : public QWidget
{
    Q_OBJECT
public:
    FlowForceBadges(const QList<std::pair<QString, QString>> &pairs, QWidget *parent);
};

// One structured row of a finding: title, figures, short fields, long paragraphs.
class StructRowView final : public QWidget
{
    Q_OBJECT
public:
    StructRowView(const QJsonObject &row, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A stage's findings, read from its JSON text: the abstention panel, or one view per finding in order.
// The column is built a slice at a time, as the page's column is lazy: the first findings at once, the rest in
// later turns of the event loop, each slice kept short so that opening a long stage never holds up the window.
class FindingsView final : public QWidget
{
    Q_OBJECT
public:
    FindingsView(const QString &stageKey, const QString &findingsJson, QWidget *parent);
    const QString &stageKey() const { return m_stageKey; }
    const QString &findingsJson() const { return m_findingsJson; }
    // Every finding has its view.
    bool isComplete() const { return m_next >= m_items.size(); }

Q_SIGNALS:
    void completed();

private:
    // Builds the next findings for about `budgetMs` (at least `least` of them) into `into`.
    void buildSlice(QWidget *into, int budgetMs, int least);
    void buildLater();
    void buildNextSlice();

    QString m_stageKey;
    QString m_findingsJson;
    QList<FindingsItem> m_items;
    qsizetype m_next = 0;
    QTimer *m_slicer = nullptr;
};

} // namespace quorvanta
