#pragma once

#include <QWidget>

class QLabel;

namespace quorvanta {

class AppState;

class ActionButton;
class Spinner;
class StatusDot;

// The Holdings section's one row: how many manual holdings the core keeps (or that it is loading or offline),
// and the button that opens the CSV import sheet.
class HoldingsSourceRow final : public QWidget
{
    Q_OBJECT
public:
    explicit HoldingsSourceRow(AppState &app, QWidget *parent = nullptr);

    QLabel *statusLabel() const { return m_status; }
    ActionButton *importButton() const { return m_button; }
    StatusDot *dot() const { return m_dot; }
    Spinner *spinner() const { return m_spinner; }

Q_SIGNALS:
    void importRequested();

private:
    void refresh();

    AppState &m_app;
    Spinner *m_spinner;
    StatusDot *m_dot;
    QLabel *m_status;
    ActionButton *m_button;
};

} // namespace quorvanta
