#pragma once

#include "model/ResearchAdvanceResponse.h"
#include "pages/research/ResearchWidgets.h"

#include <QSet>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace quorvanta {

class AppState;

// The decision brief asked before a dossier's research starts: the edge sentence and at least three distinct
// falsifiers (the core's candidates ticked, or written), filed, or skipped to record the gap. It shows only
// the failure of its own last file or skip.
class BriefSheet final : public research::Sheet
{
    Q_OBJECT
public:
    BriefSheet(AppState &app, QString subject, QWidget *parent = nullptr);

    QStringList chosenFalsifiers() const;
    bool canFile() const;
    void togglePick(const QString &text);
    void addDraft();
    void removeWritten(const QString &text);
    void sendBrief(bool overrideBrief);
    bool loading() const { return m_loading; }
    bool filing() const { return m_filing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> loadCandidates();
    QCoro::Task<> file(bool overrideBrief);
    void rebuildFalsifiers();
    void syncFooter();

    AppState &m_app;
    QString m_subject;
    QPlainTextEdit *m_edge = nullptr;
    QLineEdit *m_draft = nullptr;
    QPushButton *m_add = nullptr;
    QLabel *m_counter = nullptr;
    QWidget *m_falsifiers = nullptr;
    QVBoxLayout *m_falsifierLayout = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_file = nullptr;
    QLabel *m_error = nullptr;
    QList<FalsifierCandidate> m_candidates;
    QSet<QString> m_picked;
    QStringList m_written;
    bool m_loading = true;
    bool m_filing = false;
    std::optional<QString> m_ownError;
};

} // namespace quorvanta
