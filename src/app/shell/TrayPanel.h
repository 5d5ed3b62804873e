#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quorvanta {

class AppState;

// The compact mirror of the state that opens from the tray icon: the core's connection until the first
// state reply of the process, then the day's move of the priced holdings per currency, the research run in
// progress and the first three market indices; "Open window" and "Quit Quorvanta".
class TrayPanel final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openWindow;
        std::function<void()> quit;
    };

    TrayPanel(AppState &app, Actions actions, QWidget *parent = nullptr);

    // Rebuilds the rows from the state (also done on every relevant change).
    void rebuild();

    // "%+.1f%%" with U+2212 for the minus, "—" when not finite.
    static QString indexChangeText(double pct);

private:
    void addRows(QWidget *host, QVBoxLayout *body);
    void refit();

    AppState &m_app;
    Actions m_actions;
    QVBoxLayout *m_body;
    QWidget *m_content = nullptr;
    bool m_showsState = false; // the form shown: rows from a state, or the connection before one
};

} // namespace quorvanta
