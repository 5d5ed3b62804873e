#pragma once

#include "app/kit/PickedUpload.h"
#include "model/ResearchInputsResponse.h"
#include "pages/research/ResearchWidgets.h"

#include <functional>

#include <qcoro/qcorotask.h>

class QButtonGroup;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace quorvanta {

class AppState;
class CardFrame;
class ValidatedFilePicker;

// One pending data request of the core with its three answers: a typed value, a document (pasted text or a
// chosen file) or a skip. A value or document carries a source label and an as-of time. Local checks and the
// core's refusals show in the card and keep everything entered; an accepted answer shows the receipt and runs
// onChanged (the sheet's reload).
class ResearchInputCard final : public QWidget
{
    Q_OBJECT
public:
    using OnChanged = std::function<QCoro::Task<>()>;
    ResearchInputCard(AppState &app, const ResearchInput &input, OnChanged onChanged, QWidget *parent = nullptr);

    const ResearchInput &input() const { return m_input; }
    void setInput(const ResearchInput &input);
    enum class State { collapsed, form, receipt };
    State state() const;
    bool busy() const { return m_busy; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // Chooses, reads and checks a file (hidden: the card shows the pick and the reason itself).
    ValidatedFilePicker *filePicker() const { return m_picker; }
    // The file that goes with a document answer; a refused later choice leaves it as it was.
    const std::optional<PickedUpload> &picked() const { return m_picked; }

    void expand();
    void collapse();
    void submitAnswer();
    void skip();

private:
    QCoro::Task<> send(ResearchInputSubmit body);
    void setError(std::optional<QString> message);
    void syncState();
    void syncHeader();
    void syncFileRow();
    void fileChoiceSettled();
    void removeFile();

    AppState &m_app;
    ResearchInput m_input;
    OnChanged m_onChanged;
    bool m_expanded = false;
    bool m_busy = false;
    std::optional<QString> m_errorMessage;
    std::optional<ResearchInputResolution> m_success;
    std::optional<PickedUpload> m_picked;
    QDateTime m_asOfDefault;

    QLabel *m_subject = nullptr;
    QLabel *m_prompt = nullptr;
    QLabel *m_field = nullptr;
    QLabel *m_kind = nullptr;
    QLabel *m_accepts = nullptr;
    QWidget *m_collapsed = nullptr;
    QPushButton *m_answer = nullptr;
    QLabel *m_collapsedError = nullptr;
    QPushButton *m_collapsedSkip = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_valueBox = nullptr;
    QLineEdit *m_value = nullptr;
    QWidget *m_documentBox = nullptr;
    QButtonGroup *m_mode = nullptr;
    QPlainTextEdit *m_paste = nullptr;
    QWidget *m_pasteBox = nullptr;
    ValidatedFilePicker *m_picker = nullptr;
    QWidget *m_fileRow = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *m_fileSize = nullptr;
    QPushButton *m_removeFile = nullptr;
    QPushButton *m_chooseFile = nullptr;
    QLabel *m_fileHint = nullptr;
    QLineEdit *m_sourceLabel = nullptr;
    QDateTimeEdit *m_asOf = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_formSkip = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *m_receipt = nullptr;
};

} // namespace quorvanta
