#pragma once

#include "pages/settings/SettingsBlocks.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class AuthManager;

// The Account pane: who is signed in and since when, a display name kept on this computer, copying the e-mail
// address, signing out (the core stops first) and the deletion request by mail; signed out, the sign-in
// button. Below, what this computer holds (the privacy card).
class AccountPane final : public SettingsSurface
{
    Q_OBJECT
public:
    AccountPane(AppState &app, AuthManager &auth, QWidget *parent = nullptr);

    bool editingName() const { return m_editingName; }
    QString nameDraft() const { return m_nameDraft; }
    const std::optional<QString> &copied() const { return m_copied; }

    // The pane's actions, as its buttons run them.
    void startEditingName();
    void saveName();
    void cancelEditingName();
    void copyToPasteboard(const QString &value, const QString &key);
    void signOut();
    void requestDeletion();
    // Builds the cards again from the account session and this computer's facts.
    void rebuild();
    // `fromNameLine`: the name line closed, a focus on its controls goes to the pencil.
    void remake(bool fromNameLine);

    // The deletion request mail's body.
    static QString deletionBody(const std::optional<QString> &email);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *accountCard();
    QWidget *signedInContent(QWidget *parent);
    QWidget *signedOutContent(QWidget *parent);
    QWidget *leavingCard();
    QWidget *privacyCard();
    void refreshSessionControls();
    // Builds the cards again as the name line closes.
    void rebuildFromNameLine();

    AppState &m_app;
    AuthManager &m_auth;
    bool m_editingName = false;
    QString m_nameDraft;
    std::optional<QString> m_copied;
    quint64 m_copies = 0;

    QLineEdit *m_nameField = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_signOut = nullptr;
    QPushButton *m_google = nullptr;
    QLabel *m_notice = nullptr;
};

} // namespace quorvanta
