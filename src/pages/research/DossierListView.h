#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class DossierCard;
class DossierCardColumn;
class EmptySurface;
class ListErrorPanel;
class ListLoadingBars;

// The Stocks surface of the research hub: the tiles (New Research, Sizing, Inputs), the abstaining-provider
// banner and the dossiers as cards, updated in place by id. It presents the listing picker, the decision brief
// of a newly created dossier, the research inputs sheet and the position calculators.
class DossierListView final : public QWidget
{
    Q_OBJECT
public:
    explicit DossierListView(AppState &app, QWidget *parent = nullptr);

    enum class Area { loading, error, cards, empty };
    Area area() const { return m_area; }
    QList<DossierCard *> cards() const;
    // Puts the focus on the card of the subject's dossier, in view (coming back from the dossier); false when the
    // list shows none.
    bool focusDossier(const QString &subject);
    QPushButton *inputsTile() const { return m_inputs; }
    // Brings the list up to date with the state (also what a poll does).
    void sync();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void syncTiles();
    void syncBanner();
    void syncList();
    void syncBrief();
    void openInputs();
    void openPicker();
    void openPlanning();
    QCoro::Task<> loadOnAppear();

    AppState &m_app;
    QPushButton *m_newResearch = nullptr;
    QPushButton *m_sizing = nullptr;
    QPushButton *m_inputs = nullptr;
    QWidget *m_banner = nullptr;
    QVBoxLayout *m_bannerLines = nullptr;
    ListLoadingBars *m_loading = nullptr;
    ListErrorPanel *m_error = nullptr;
    DossierCardColumn *m_cards = nullptr;
    EmptySurface *m_empty = nullptr;
    Area m_area = Area::loading;
    QPointer<QWidget> m_briefSheet;
    quint64 m_appearTicket = 0;
};

} // namespace quorvanta
