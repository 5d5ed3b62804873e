#pragma once

// The page of one IPO dossier: its header with the run controls, the banners, and the dossier's sections.
// It drives the nine-stage analysis through the application state's IPO run, reloads its offering every ten
// seconds while it is on screen, and never shows a dossier state that belongs to another offering.

#include <ipo/IPOStateResponse.h>
#include <state/StateField.h>

#include <QPointer>
#include <QMessageBox>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <initializer_list>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace quorvanta {

class AppState;

class IpoDossierView final : public QScrollArea
{
    Q_OBJECT
public:
    IpoDossierView(AppState &app, QString offeringID, QWidget *parent = nullptr,
                   std::chrono::milliseconds reloadPeriod = std::chrono::seconds(10));

    const QString &offeringID() const { return m_offeringID; }
    // The restart confirmation while it is open.
    QMessageBox *restartConfirmation() const { return m_confirm; }

    // The turn limit a run of this page asks for.
    static constexpr int kTurnLimit = 12;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class Shown { loading, unavailable, loaded };

    // The page's loading: the first read of a showing drops any held state and shows the busy state; each read
    // schedules the next quiet one.
    QCoro::Task<> load(quint64 showing, bool first);
    void onStateChanged(StateField field);
    void updateContent();
    void updateHeader();
    // How a run control stands: shown, and on.
    struct ControlState
    {
        QPushButton *button;
        bool shown;
        bool enabled;
    };
    // Sets the run controls' states; the focus stays among them.
    void setControls(std::initializer_list<ControlState> states);
    void updateBanners();
    // Makes the sections the state shows; each one on screen that shows the same stays, the others are swapped
    // keeping the user's place in them.
    void rebuildSections(const IPOStateResponse &state);
    void updateUnavailable();
    void stop();
    void run();
    void askRestart();
    const IPOStateResponse *held() const;
    bool runningHere() const;

    AppState &m_app;
    QString m_offeringID;
    std::chrono::milliseconds m_reloadPeriod;
    quint64 m_showing = 0;
    QTimer *m_reloadTimer = nullptr;

    QWidget *m_loading = nullptr;
    QWidget *m_unavailable = nullptr;
    QWidget *m_unavailableError = nullptr;
    QWidget *m_loaded = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_facts = nullptr;
    QLabel *m_cin = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_restart = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_run = nullptr;
    QWidget *m_blockedRow = nullptr;
    QLabel *m_blockedText = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_statusText = nullptr;
    QWidget *m_errorHost = nullptr;
    QWidget *m_warningsHost = nullptr;
    QWidget *m_sectionsHost = nullptr;
    QPointer<QMessageBox> m_confirm;

    std::optional<Shown> m_shown;
    std::optional<IPOStateResponse> m_builtFrom;
    // The sections on screen, in page order, with what each shows.
    struct ShownSection
    {
        QWidget *widget;
        QString shown;
    };
    QWidget *m_sections = nullptr;
    QList<ShownSection> m_shownSections;
    std::optional<QString> m_shownError;
    std::optional<QStringList> m_shownWarnings;
    std::optional<std::optional<QString>> m_shownUnavailableError;
};

} // namespace quorvanta
