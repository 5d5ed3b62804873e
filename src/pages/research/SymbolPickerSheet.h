#pragma once

#include "pages/research/PickerRules.h"
#include "pages/research/ResearchWidgets.h"

#include <qcoro/qcorotask.h>

class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class SelectableList;

// The "New research" sheet: find a listing (the user's equity holdings while the query is short, the core's
// listing search once it has two characters, the query as typed when nothing matches) and open its dossier.
// The search waits 0.3 s after the last edit and sends one request per burst; the keyboard stays in the field
// (Up/Down move the selection, Return opens it).
class SymbolPickerSheet final : public research::Sheet
{
    Q_OBJECT
public:
    static constexpr int debounceMs = 300;

    SymbolPickerSheet(AppState &app, QWidget *parent = nullptr);
    QLineEdit *searchField() const { return m_field; }
    const QList<PickerRules::Row> &rows() const { return m_rows; }
    const std::optional<QString> &selection() const { return m_selection; }
    const std::optional<QString> &opening() const { return m_opening; }
    void openRow(const PickerRules::Row &row);
    // The rows as a list (driven from the search field).
    SelectableList *rowList() const { return m_rowList; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void queryEdited();
    void runSearch();
    void rebuildRows();
    void syncFooter();
    void syncTrailing();
    void openSelected();
    void moveSelection(int step);
    QString trimmedQuery() const;
    QCoro::Task<> runOpen(PickerRules::Row row);

    AppState &m_app;
    QLineEdit *m_field = nullptr;
    QWidget *m_spinner = nullptr;
    QPushButton *m_clear = nullptr;
    QWidget *m_list = nullptr;
    QLabel *m_holdingsTitle = nullptr;
    SelectableList *m_rowList = nullptr;
    QVBoxLayout *m_listLayout = nullptr;   // the empty and no-match blocks under the rows
    QLabel *m_footerError = nullptr;
    QLabel *m_hint = nullptr;
    QTimer *m_debounce = nullptr;
    QList<PickerRules::Row> m_rows;
    QList<SymbolMatch> m_results;   // the results of the current query's search
    QString m_resultsQuery;         // the trimmed text m_results answer
    std::optional<QString> m_selection;
    std::optional<QString> m_opening;
};

} // namespace quorvanta
