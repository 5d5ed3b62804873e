#pragma once

// The place of one key row in the Keys pane. It takes the row's inputs as the kit's key row names them and
// shows them plainly: the stand-in until the kit's row takes this place.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvanta {

class Spinner;

struct KeyRowInputs
{
    QString title;
    QString subtitle;
    QString storage;
    std::optional<QString> fingerprint;
    std::optional<QString> badge;
    std::optional<QString> portalURL;
    QList<std::pair<QString, QString>> facts;
    QList<std::pair<QString, bool>> capability;
    std::optional<QString> enablementID;
    bool busy = false;
    bool disabled = false;
    QString addPrompt;
    std::function<std::optional<QString>()> reveal;
    std::function<void(bool)> onToggle;
    std::function<void(QString)> onSubmit;
    std::function<void()> onRemove;
    std::function<void()> onEdit;
    QWidget *accessory = nullptr;
    bool paused = false; // the kit's row reads this from the paused-key list itself
};

class KeyRowSlot final : public QWidget
{
    Q_OBJECT
public:
    explicit KeyRowSlot(QWidget *parent = nullptr);
    // Shows the inputs in place.
    void setInputs(KeyRowInputs inputs);
    const KeyRowInputs &inputs() const { return m_inputs; }

private:
    void submit();

    KeyRowInputs m_inputs;
    QLabel *m_title;
    QLabel *m_detail;
    QLabel *m_subtitle;
    Spinner *m_spinner;
    QVBoxLayout *m_accessoryBox;
    QPointer<QWidget> m_accessory;
    QCheckBox *m_enabled;
    QPushButton *m_edit;
    QPushButton *m_remove;
    QWidget *m_editor;
    QLineEdit *m_field;
    QPushButton *m_save;
};

} // namespace quorvanta
