#pragma once

#include "pages/settings/SettingsBlocks.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvanta {

class AppState;
class KeyringReads;
class SecretRow;
class StatusDot;

// The Models pane: the model the core runs (with the model picker and the base URL), the connected providers
// with their keys, and connecting another provider by key or by ChatGPT sign-in.
class ModelsPane final : public SettingsSurface
{
    Q_OBJECT
public:
    explicit ModelsPane(AppState &app, QWidget *parent = nullptr);

    // The pane's note: the outcome the state holds for the Models pane.
    std::optional<QString> note() const;
    bool noteOK() const;
    // Whether an action of this provider's row runs; whether any does (the buttons that start one wait).
    bool busy(const QString &providerId) const { return m_busy.value(providerId) > 0; }
    bool anyBusy() const { return !m_busy.isEmpty(); }
    QString activeModel() const { return m_activeModel; }
    const QStringList &connected() const { return m_connected; }
    SecretRow *row(const QString &providerId) const { return m_rows.value(providerId); }

    // The pane's actions, as its buttons run them.
    QCoro::Task<> applyModel(std::optional<QString> baseUrl);
    QCoro::Task<> makeActive(QString providerId);
    QCoro::Task<> replaceKey(QString providerId, QString key);
    QCoro::Task<> removeProvider(QString providerId);
    QCoro::Task<> connectProvider();

    void setNote(const QString &text, bool ok);

Q_SIGNALS:
    // An action has ended and left its note.
    void actionFinished();

private:
    QWidget *researchCard();
    QWidget *connectedCard();
    QWidget *addProviderCard();
    void sync();
    void syncActiveModel();
    void syncSummary();
    void syncRows();
    void syncAddForm();
    SecretRow *makeRow(const QString &providerId);
    void updateRow(const QString &providerId);
    // An action of the provider's row starts (true) or ends (false); each row is busy while one of its runs.
    void setBusy(const QString &providerId, bool on);
    // An action of the provider's row has ended: its busy mark goes.
    void finish(const QString &providerId);
    QString activeId() const;

    AppState &m_app;
    KeyringReads *m_keyring = nullptr; // the stored keys shown, never waited for
    QHash<QString, int> m_busy; // provider id: its actions running
    QString m_activeModel;
    QString m_baseUrlFor; // the provider the base URL field was filled for
    QStringList m_connected;

    SettingsCard *m_research = nullptr;
    StatusDot *m_dot = nullptr;
    QLabel *m_summaryTitle = nullptr;
    QLabel *m_summaryDetail = nullptr;
    QWidget *m_modelRow = nullptr;
    QComboBox *m_modelPicker = nullptr;
    QLineEdit *m_customModel = nullptr;
    QPushButton *m_useCatalogModel = nullptr;
    QPushButton *m_switch = nullptr;
    QWidget *m_baseUrlRow = nullptr;
    QLineEdit *m_baseUrl = nullptr;
    QPushButton *m_useCatalogUrl = nullptr;
    QLabel *m_noteLabel = nullptr;

    SettingsCard *m_connectedCard = nullptr;
    QLabel *m_nothingConnected = nullptr;
    QWidget *m_rowsHost = nullptr;
    QMap<QString, SecretRow *> m_rows;
    QMap<QString, QPointer<QPushButton>> m_makeActive;

    SettingsCard *m_addCard = nullptr;
    QWidget *m_addForm = nullptr;
    QComboBox *m_providerPicker = nullptr;
    QWidget *m_keyEntry = nullptr;
    QLineEdit *m_addingKey = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_getKey = nullptr;
    QLabel *m_startingModel = nullptr;
    QWidget *m_codexControl = nullptr;
};

} // namespace quorvanta
