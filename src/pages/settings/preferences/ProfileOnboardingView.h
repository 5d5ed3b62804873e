#pragma once

#include "pages/settings/preferences/ProfileAnswers.h"
#include "pages/settings/preferences/ProfileOptions.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class OptionRow;

// The research-profile questionnaire, the content of a sheet: thirteen optional questions, the consent, and the
// footer that skips, saves or deletes. With `editing` the stored profile is loaded each time the view is shown;
// otherwise the answers start empty. Closing asks the enclosing dialog to close.
class ProfileOnboardingView final : public QWidget
{
    Q_OBJECT

public:
    ProfileOnboardingView(AppState &app, bool editing, QWidget *parent = nullptr);

    bool isEditing() const { return m_editing; }
    const ProfileAnswers &answers() const { return m_answers; }

    // Where the outcome of a save or delete is posted once this view has closed (the presenter's note).
    void setOutcomeNote(QLabel *note) { m_outcomeNote = note; }

    // Parts a test drives.
    OptionRow *row(const QString &value) const { return m_rows.value(value); }
    QLineEdit *currencyField() const { return m_currency; }
    QLineEdit *exclusionsField() const { return m_exclusions; }
    QLineEdit *riskPhraseField() const { return m_riskPhrase; }
    QWidget *riskPhraseBlock() const { return m_riskBlock; }
    QCheckBox *consentBox() const { return m_consent; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *doneButton() const { return m_done; }
    QPushButton *deleteButton() const { return m_delete; }
    QLabel *statusNote() const { return m_note; }
    QLabel *titleLabel() const { return m_title; }

    // Posts an outcome: the note shows it and assistive technology is told of it.
    static void announceOn(QLabel *note, const QString &text);

    void save();
    void remove();
    void dismiss();

Q_SIGNALS:
    void dismissRequested();
    // An outcome was posted on this view's note.
    void announced(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Question
    {
        QString ProfileAnswers::*single = nullptr;
        QSet<QString> ProfileAnswers::*multiple = nullptr;
        QList<OptionRow *> rows;
    };

    QWidget *buildHeader();
    QVBoxLayout *addCard(QVBoxLayout *column);
    void addHeading(QVBoxLayout *card, const QString &title, const QString &help);
    // A question's rows under its heading; gives the question's index.
    int addQuestion(QVBoxLayout *card, QString ProfileAnswers::*single, QSet<QString> ProfileAnswers::*multiple,
                    const QList<ProfileOptions::Option> &table);
    OptionRow *addRow(QVBoxLayout *card, int question, const ProfileOptions::Option &option);
    void buildCurrencyCard(QVBoxLayout *column);
    void buildCapsCard(QVBoxLayout *column);
    void buildConsentCard(QVBoxLayout *column);
    QWidget *buildFooter();
    void tapped(int question, const QString &value);
    void ensureKeptRow();
    void sync();
    void syncFooter();
    void announce(const QString &text);
    void loadStoredProfile();

    static QCoro::Task<> saveTask(QPointer<ProfileOnboardingView> self, QPointer<AppState> app,
                                  QPointer<QLabel> outcome, FinancialProfile profile);
    static QCoro::Task<> deleteTask(QPointer<ProfileOnboardingView> self, QPointer<AppState> app,
                                    QPointer<QLabel> outcome);

    AppState &m_app;
    const bool m_editing;
    ProfileAnswers m_answers;
    QList<Question> m_questions;
    QHash<QString, OptionRow *> m_rows;
    QVBoxLayout *m_mixRows = nullptr;
    int m_mixQuestion = -1;
    QLabel *m_title = nullptr;
    QLineEdit *m_currency = nullptr;
    QLineEdit *m_exclusions = nullptr;
    QWidget *m_riskBlock = nullptr;
    QLineEdit *m_riskPhrase = nullptr;
    QCheckBox *m_consent = nullptr;
    QLabel *m_consentText = nullptr; // the box's words, wrapping beside it; a click on them ticks the box
    QPushButton *m_save = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_delete = nullptr;
    QLabel *m_note = nullptr;
    QPointer<QLabel> m_outcomeNote;
};

} // namespace quorvanta
