#pragma once

#include "app/kit/PickedUpload.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <expected>
#include <functional>
#include <optional>

class QFileDialog;
class QLabel;
class QPushButton;
class QToolButton;

namespace quorvanta {

class ElidedLabel;

// A choose button that opens a file dialog, reads the chosen file off the main thread, checks it with
// UploadValidation and either holds the accepted file (name, Base64, size) or shows why it was refused.
// The file's size is checked before anything is read, so an oversized file is never loaded.
class ValidatedFilePicker final : public QWidget
{
    Q_OBJECT
public:
    // Reads at most `maxBytes` bytes of the file; an error carries the system's description.
    using Reader = std::function<std::expected<QByteArray, QString>(const QString &path, qint64 maxBytes)>;
    // The file's size in bytes; an error carries the system's description.
    using SizeProbe = std::function<std::expected<qint64, QString>(const QString &path)>;

    explicit ValidatedFilePicker(const QString &title, QWidget *parent = nullptr);

    const std::optional<PickedUpload> &picked() const { return m_picked; }
    void setPicked(const std::optional<PickedUpload> &picked);
    const std::optional<QString> &errorText() const { return m_errorText; }

    // The file dialog's filter: PDF and the text extensions, each matching its name in any letter case
    // (GTK and portal dialogs compare the patterns case-sensitively).
    static QString nameFilter();

    // Tests replace how the file is measured and read.
    void setReader(Reader reader);
    void setSizeProbe(SizeProbe probe);

public Q_SLOTS:
    // Opens the file dialog.
    void openImporter();
    // The dialog chose `path`: measure it, then read and check it.
    void chooseFile(const QString &path);
    // The dialog could not open the file.
    void importerFailed(const QString &description);

Q_SIGNALS:
    void pickedChanged();
    void errorTextChanged();
    // A choice has been fully handled (accepted, refused or failed).
    void choiceSettled();

private:
    void setErrorText(const std::optional<QString> &text);
    void finishRead(quint64 generation, const QString &path, const QString &name,
                    const std::expected<QByteArray, QString> &data);
    // A read came back longer than the limit: refuse with the file's present size.
    void refuseGrownFile(const QString &path);
    void refreshRow();
    void applyTheme();

    std::optional<PickedUpload> m_picked;
    std::optional<QString> m_errorText;
    Reader m_reader;
    SizeProbe m_sizeProbe;
    quint64 m_generation = 0;

    QPushButton *m_choose = nullptr;
    ElidedLabel *m_fileLabel = nullptr;
    QToolButton *m_remove = nullptr;
    QLabel *m_error = nullptr;
    QPointer<QFileDialog> m_dialog;
};

} // namespace quorvanta
