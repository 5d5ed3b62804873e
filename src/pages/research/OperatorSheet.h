#pragma once

#include "pages/research/ResearchWidgets.h"

class QHBoxLayout;
class QVBoxLayout;

namespace quorvanta {

// The frame both operator sheets share: a fixed 620 × 700 sheet with a title and paragraph, a scrolling
// column of sections, an error line, a result card, and a footer with the primary action, a progress
// indicator while busy and "Done" (Escape), which is never disabled. Inputs are never reset by the sheet.
class OperatorSheet : public research::Sheet
{
    Q_OBJECT
public:
    OperatorSheet(QWidget *parent, const QString &objectName, const QString &title, const QString &explanation);
    QLabel *errorLine() const { return m_error; }
    QWidget *resultCard() const { return m_result; }

protected:
    QVBoxLayout *sections() const { return m_sections; }
    QHBoxLayout *footer() const { return m_footer; }
    QVBoxLayout *resultLayout() const { return m_resultLayout; }
    // Closes the column with the error line and result card, and lays out the footer: the actions, the
    // progress indicator, a flexible space and "Done".
    void finish(const QList<QPushButton *> &actions);
    void setBusy(bool busy);
    void showError(const std::optional<QString> &message);
    // A label inside the result card.
    QLabel *resultLine(const QString &text, const QFont &font, ThemeColor color);
    QPushButton *doneButton() const { return m_done; }
    QWidget *busyIndicator() const { return m_spinner; }
    bool m_busy = false;

private:
    QVBoxLayout *m_sections = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_result = nullptr;
    QVBoxLayout *m_resultLayout = nullptr;
    QHBoxLayout *m_footer = nullptr;
    QWidget *m_spinner = nullptr;
    QPushButton *m_done = nullptr;
};

} // namespace quorvanta
