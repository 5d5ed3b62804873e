#pragma once

#include <model/ResearchStage.h>

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace quorvanta {

class Spinner;
class DossierDetailView;
class FindingsView;

// One stage of the list: status glyph, name, coverage and redo; it opens to show the stage's findings.
class StageRow final : public QWidget
{
    Q_OBJECT
public:
    StageRow(DossierDetailView &page, const QString &key, const QString &name, QWidget *parent);

    struct Input
    {
        std::optional<ResearchStage> stage;
        bool expanded = false;
        std::optional<QString> redoing;
        bool runActive = false;
        bool frozen = false;
    };
    // Updates the row in place; the findings view is rebuilt only when the stage's findings text changed.
    void update(const Input &input);

    const QString &key() const { return m_key; }
    // The findings view shown, when the row is open on findings.
    FindingsView *findingsView() const { return m_findings; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DossierDetailView &m_page;
    QString m_key;
    QString m_name;
    bool m_expanded = false;
    QLabel *m_glyph;
    QToolButton *m_toggle;
    QLabel *m_coverage;
    QPushButton *m_redo;
    Spinner *m_redoBusy;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    FindingsView *m_findings = nullptr;
    QLabel *m_noFindings = nullptr;
    QString m_glyphSymbol;
};

// "Stages": the nine rows in stage order, each followed by a divider.
class StageList final : public QWidget
{
    Q_OBJECT
public:
    StageList(DossierDetailView &page, QWidget *parent);
    void refresh();
    StageRow *row(const QString &key) const;

private:
    DossierDetailView &m_page;
    QList<StageRow *> m_rows;
};

} // namespace quorvanta
