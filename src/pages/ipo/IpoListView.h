#pragma once

// The IPO side of the Research page: finding an issuer ("Find an IPO"), the exchange's current public issues
// and the IPO dossiers saved earlier. Everything it shows lives in the application state; the page keeps only
// the search text. Opening a candidate or a saved dossier sets the state's open offering, which the Research
// page answers by pushing the IPO dossier page.

#include <ipo/IPODiscoveryResponse.h>
#include <ipo/IPOListResponse.h>
#include <state/StateField.h>

#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;

class RowsAhead;
class SelectableList;

class IpoListView final : public QScrollArea
{
    Q_OBJECT
public:
    explicit IpoListView(AppState &app, QWidget *parent = nullptr);

    QString query() const;
    // Puts the focus on the saved row of the offering, in view (coming back from its dossier); false when the list
    // has none.
    bool focusSaved(const QString &offeringID);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onStateChanged(StateField field);
    void startSearch();
    void clearSearch();
    void updateSearchControls();
    void updateError();
    void updateDiscovery();
    void updateCurrent();
    // Tab goes through the page as it reads: the search row, the discovery results, the current issues, the saved
    // list; each candidate's Open (on its first line) before its official record link (on its last).
    void restoreTabOrder();
    void updateSaved();
    // Shows the saved rows of the latest list, making at most `budget` new ones; `update` gives the rows kept
    // from before the list's new values too. True while rows are left to make.
    bool fillSaved(qsizetype budget, bool update);
    void updateOpenButtons();
    QCoro::Task<> loadOnAppearance(quint64 showing);
    QWidget *candidateRows(const QList<IPOCandidate> &candidates, QWidget *parent);
    // Makes the rows from `from` on, `count` at most, in a batch of their own; the end of the rows made.
    qsizetype addCandidateRows(QWidget *box, const QList<IPOCandidate> &candidates, qsizetype from, qsizetype count);
    // `ruled`: a hairline under the row, between it and the next.
    QWidget *candidateRow(const IPOCandidate &candidate, bool ruled, QWidget *parent);
    QWidget *warningRows(const QStringList &warnings, QWidget *parent);

    // Rows made at once, and then per turn of the event loop, for a long list. A saved row draws itself and costs
    // a fraction of a candidate row (labels, badge and button): a turn makes twice as many.
    static constexpr qsizetype kFirstRows = 24;
    static constexpr qsizetype kRowsPerTurn = 48;
    static constexpr qsizetype kSavedRowsPerTurn = 100;

    AppState &m_app;
    QLineEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QPushButton *m_discover = nullptr;
    QWidget *m_errorHost = nullptr;
    QWidget *m_discoveryHost = nullptr;
    QLabel *m_currentTime = nullptr;
    QPushButton *m_currentRefresh = nullptr;
    QWidget *m_currentBody = nullptr;
    QPushButton *m_savedRefresh = nullptr;
    QWidget *m_savedBusy = nullptr;
    SelectableList *m_savedList = nullptr;
    QWidget *m_savedEmpty = nullptr;
    QStringList m_savedKeys; // the rows of the latest list, by key, in the list's order
    RowsAhead *m_savedAhead = nullptr; // makes the saved rows near the view
    QList<QPointer<QPushButton>> m_openButtons;

    // What the views were last built from, so an equal reply rebuilds nothing.
    std::optional<QString> m_shownError;
    std::optional<std::optional<IPODiscoveryResponse>> m_shownDiscovery;
    bool m_shownSearchBusy = false;
    std::optional<std::optional<IPODiscoveryResponse>> m_shownCurrent;
    bool m_shownCurrentBusy = false;
    std::optional<std::optional<IPOListResponse>> m_shownSaved;
    bool m_shownSavedBusy = false;
    bool m_shownSavedDown = false;
    quint64 m_showing = 0;
};

} // namespace quorvanta
