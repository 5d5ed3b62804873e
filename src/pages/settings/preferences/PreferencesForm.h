#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;

// The interface zoom row: the zoom as a percentage between zoom-out and zoom-in buttons, and Reset. It changes
// the zoom only through the state, and follows it whoever changes it.
class ZoomControl final : public QWidget
{
    Q_OBJECT

public:
    explicit ZoomControl(AppState &app, QWidget *parent = nullptr);

    QPushButton *zoomOutButton() const { return m_out; }
    QPushButton *zoomInButton() const { return m_in; }
    QPushButton *resetButton() const { return m_reset; }
    QLabel *percentLabel() const { return m_percent; }

private:
    void sync();

    AppState &m_app;
    QPushButton *m_out;
    QPushButton *m_in;
    QPushButton *m_reset;
    QLabel *m_percent;
};

// The research-profile card: the stored profile's main answers, or "No research profile set."; its buttons open
// the questionnaire to edit the profile or to take it afresh.
class ProfileSummaryCard final : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileSummaryCard(AppState &app, QWidget *parent = nullptr);

    // The questionnaire sheet this card opened, while it is open.
    QDialog *openSheet() const { return m_sheet; }
    QLabel *outcomeNote() const { return m_outcome; }

    // Open the profile sheet from `opener`, which takes the focus back when it closes.
    void openEditor(QWidget *opener = nullptr);
    void openRetake(QWidget *opener = nullptr);

private:
    void rebuild();
    void open(bool editing, QWidget *opener);

    AppState &m_app;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_layout;
    QLabel *m_outcome;
    QPointer<QDialog> m_sheet;
};

// The Preferences pane: a Display section with the zoom row and a Research profile section with the card.
class PreferencesForm final : public QWidget
{
    Q_OBJECT

public:
    explicit PreferencesForm(AppState &app, QWidget *parent = nullptr);

    ZoomControl *zoomControl() const { return m_zoom; }
    ProfileSummaryCard *profileCard() const { return m_profile; }
    // The Display section's footer, and what it says while the settings cannot be saved.
    QLabel *zoomNote() const { return m_zoomNote; }
    QLabel *notSavedNote() const { return m_notSaved; }

private:
    void syncSaving(const AppState &app);

    QLabel *m_zoomNote = nullptr;
    QLabel *m_notSaved = nullptr;
    ZoomControl *m_zoom;
    ProfileSummaryCard *m_profile;
};

} // namespace quorvanta
