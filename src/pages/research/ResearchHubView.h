#pragma once

#include "ipo/ResearchMode.h"
#include "pages/research/ResearchPage.h"

#include <QMap>
#include <QWidget>

class QVBoxLayout;

namespace quorvanta {

class AppState;
class PageShell;
class SegmentedControl;

// The Research page's root: the "Research" page frame with the research-type picker (Stocks, IPOs, System
// audit) bound to AppState's research mode, and the surface of the current mode, made afresh whenever the
// mode changes.
class ResearchHubView final : public QWidget
{
    Q_OBJECT
public:
    ResearchHubView(AppState &app, ResearchPageHooks hooks, QWidget *parent = nullptr);
    QWidget *surface() const { return m_surface; }
    ResearchMode shownMode() const { return m_mode; }
    SegmentedControl *modePicker() const { return m_picker; }

    // The page's width cap: 1440 points at the current zoom, followed as the zoom changes.
    int cap() const;
    static int capForZoom();

    static QString segmentLabel(ResearchMode mode);

    // Puts the focus on the list row of a stock dossier (`ipo` false: its subject) or of an IPO dossier (its
    // offering) in the surface showing, in view: where the user comes back to from that dossier. False when the
    // surface shows no such row.
    bool focusDossierRow(bool ipo, const QString &id);

private:
    void showMode(ResearchMode mode);

    AppState &m_app;
    ResearchPageHooks m_hooks;
    PageShell *m_shell = nullptr;
    SegmentedControl *m_picker = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_surface = nullptr;
    QWidget *m_ipoSurface = nullptr; // kept while another mode shows, so going back to it builds nothing
    ResearchMode m_mode = ResearchMode::stocks;
};

} // namespace quorvanta
