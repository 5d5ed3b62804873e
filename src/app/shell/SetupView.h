#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quorvanta {

class AppState;
class UrlOpener;

// "Connect a model": the signed-in user's first screen while set-up is needed. The user picks an LLM provider
// and model and either signs in with ChatGPT or types a key, then launches; the state stores the settings.
// A typed key belongs to the provider it was typed for: changing the provider empties the field, and the
// sign-in provider is launched without any key.
class SetupView final : public QWidget
{
    Q_OBJECT
public:
    // What "Launch Quorvanta" calls: provider id, model, key (none for the sign-in provider).
    using Launch = std::function<QCoro::Task<bool>(QString, QString, std::optional<QString>)>;

    // An empty `launch` calls AppState::completeSetup.
    SetupView(AppState &app, UrlOpener *opener, Launch launch = {}, QWidget *parent = nullptr);

    QString providerID() const { return m_providerID; }
    QString model() const { return m_model; }
    // Where the keyboard starts on this screen: the key field, or the provider picker while there is no key.
    QWidget *firstControl() const;

private:
    void setProvider(const QString &id);
    void syncProvider();
    void syncLaunch();
    void syncError();
    void syncSaving();
    void launch();

    AppState &m_app;
    UrlOpener *m_opener;
    Launch m_launchCall;
    QString m_providerID;
    QString m_model;
    bool m_revealKey = false;

    QLabel *m_subtitle;
    QWidget *m_notSavedRow;
    QLabel *m_notSaved;
    QComboBox *m_provider;
    QComboBox *m_modelPicker;
    QWidget *m_keyRow;
    QLineEdit *m_key;
    QToolButton *m_reveal;
    QPushButton *m_keyLink;
    QWidget *m_codex;
    QPushButton *m_launchButton;
    QWidget *m_errorRow;
    QLabel *m_error;
};

} // namespace quorvanta
