#pragma once

#include "pages/dossier/FindingsRules.h"

#include <QJsonObject>
#include <QWidget>

#include <optional>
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

class FindingsCanvas;

// A stage's findings, read from its JSON text: the abstention panel, or every finding in order. The texts are
// drawn by canvases (one per run of findings between the force badges and the fair-value bar, which keep widgets
// of their own), so that a stage with hundreds of findings opens whole in one layout pass.
class FindingsView final : public QWidget
{
    Q_OBJECT
public:
    FindingsView(const QString &stageKey, const QString &findingsJson, QWidget *parent);
    const QString &stageKey() const { return m_stageKey; }
    const QString &findingsJson() const { return m_findingsJson; }
    // Where the finding of `key` is shown, in the view's coordinates; none when the view does not show it.
    std::optional<QRect> findingRect(const QString &key) const;

private:
    QString m_stageKey;
    QString m_findingsJson;
    QList<std::pair<QStringList, QWidget *>> m_parts; // the keys each canvas or widget shows
};

} // namespace quorvanta
