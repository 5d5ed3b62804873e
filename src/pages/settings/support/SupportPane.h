#pragma once

#include "core/Diagnostics.h"
#include "pages/settings/SettingsBlocks.h"

#include <QFileDialog>
#include <QPointer>
#include <QUrl>

#include <optional>

class QLabel;
class QPushButton;

namespace quorvanta {

class AppState;
class AuthManager;
class DiagnosticReviewSheet;
class FactRow;

// The Support pane: contact addresses and legal links, the diagnostic file (built, reviewed in full, saved
// owner-only and attached by hand to a mail draft), the build and core facts with Re-run Setup and Restart
// Core, and who bills the user.
class SupportPane final : public SettingsSurface
{
    Q_OBJECT
public:
    SupportPane(AppState &app, AuthManager &auth, QWidget *parent = nullptr);

    const std::optional<Diagnostics::Report> &report() const { return m_report; }
    const std::optional<QUrl> &savedURL() const { return m_savedURL; }
    const std::optional<QString> &note() const { return m_note; }
    bool copied() const { return m_copied; }
    DiagnosticReviewSheet *reviewSheet() const { return m_sheet; }
    QFileDialog *saveDialog() const { return m_saveDialog; }

    // The pane's actions, as its buttons run them.
    // Shows busy while the report's keyring facts are read, then opens the review sheet.
    QCoro::Task<> buildDiagnostics();
    void saveDiagnostics(bool thenMail);
    // Writes the report to `path` and reports the outcome (what a confirmed save panel leads to).
    void finishSave(const QString &path, bool thenMail);
    void copyToPasteboard(const QString &text);
    void writeMail(const QString &address);
    void rerunSetup();
    void restartCore();

private:
    QWidget *contactCard();
    QWidget *diagnosticsCard();
    QWidget *buildCard();
    QWidget *billingCard();
    QWidget *contactRow(const QString &address, const QString &description, QWidget *parent);
    void refreshBuildFacts();
    void setNote(std::optional<QString> note);
    void setCopied(bool copied);

    AppState &m_app;
    AuthManager &m_auth;
    std::optional<Diagnostics::Report> m_report;
    std::optional<QUrl> m_savedURL;
    std::optional<QString> m_note;
    bool m_copied = false;
    QPointer<DiagnosticReviewSheet> m_sheet;
    QPointer<QFileDialog> m_saveDialog;

    QPushButton *m_build = nullptr;
    QPushButton *m_revealLast = nullptr;
    QLabel *m_noteLabel = nullptr;
    FactRow *m_localCore = nullptr;
    FactRow *m_mode = nullptr;
    FactRow *m_caps = nullptr;
    FactRow *m_updateFeed = nullptr;
    FactRow *m_coreStatus = nullptr;
    QPushButton *m_checkUpdates = nullptr;
    QPushButton *m_restart = nullptr;
};

} // namespace quorvanta
