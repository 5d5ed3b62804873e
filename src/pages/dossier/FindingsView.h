#pragma once

#include <QJsonObject>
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
class FindingsView final : public QWidget
{
    Q_OBJECT
public:
    FindingsView(const QString &stageKey, const QString &findingsJson, QWidget *parent);
    const QString &stageKey() const { return m_stageKey; }
    const QString &findingsJson() const { return m_findingsJson; }

private:
    QString m_stageKey;
    QString m_findingsJson;
};

} // namespace quorvanta
