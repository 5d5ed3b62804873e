#pragma once

#include "pages/research/ResearchPage.h"

#include <QStackedWidget>

class QPushButton;

namespace quorvanta {

class AppState;
class ResearchHubView;

// The Research page's own navigation stack: the hub at the root, and on top of it the dossier page of
// AppState's open research subject (pushed from the Stocks surface) or the IPO dossier of its open offering
// (pushed from the IPO surface). A back control, Escape and Alt+Left pop the page and clear what opened it.
class ResearchNavigator final : public QStackedWidget
{
    Q_OBJECT
public:
    ResearchNavigator(AppState &app, ResearchPageHooks hooks, QWidget *parent = nullptr);
    ResearchHubView *hub() const { return m_hub; }
    // The pushed page, or none at the root.
    QWidget *pushedPage() const { return m_pushed; }
    QString pushedKey() const { return m_pushedKey; }
    void popToRoot();

private:
    void sync();
    void push(const QString &key, const QString &title, QWidget *page);

    AppState &m_app;
    ResearchPageHooks m_hooks;
    ResearchHubView *m_hub = nullptr;
    QWidget *m_pushed = nullptr;
    QString m_pushedKey; // "dossier:<subject>" or "ipo:<offering>"
};

} // namespace quorvanta
