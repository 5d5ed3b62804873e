/*
 * Lets the user choose one file, checks it, and holds it as base64 with its name and size.
 * chooseFile() measures the file on the widget's thread, has it read on a one-thread pool and gets
 * the bytes back in finishRead(), which validates them and calls setPicked(). A generation number
 * drops the result of a choice that a later one replaced. A choice that runs to its end emits
 * choiceSettled() last, once the error text and the pick are in place; a replaced one does not
 * emit it.
 */
#include "app/kit/ValidatedFilePicker.h"

#include "app/kit/Appearance.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/Icons.h"
#include "app/kit/QuietSet.h"
#include "app/kit/Theme.h"
#include "app/kit/UploadValidation.h"
#include "core/OneThreadPool.h"
#include "state/UiScale.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

std::expected<QByteArray, QString> readFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    // At most `maxBytes` come back, and a shorter file comes back whole.
    QByteArray data = file.read(maxBytes);
    // read() gives an empty array for a failure as well as for an empty file; only error() tells
    // them apart.
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(file.errorString());
    return data;
}

// Reading a file may wait on its disk: it waits on a thread of its own, not on Qt's global pool, whose threads a
// paint waits for. The reads of every picker take their turns there.
QThreadPool &pickedFileReadPool()
{
    static QThreadPool &pool = newOneThreadPool(QStringLiteral("pickedFileRead"));
    return pool;
}

std::expected<qint64, QString> fileSize(const QString &path)
{
    // QFileInfo follows symbolic links: a link to a file passes with its target's size, and one
    // whose target is gone counts as missing.
    const QFileInfo info(path);
    if (!info.exists())
        return std::unexpected(QStringLiteral("No such file or directory"));
    // A folder exists too, and is turned away here before anything tries to open it.
    if (!info.isFile())
        return std::unexpected(QStringLiteral("Not a regular file"));
    return info.size();
}

// "*.[pP][dD][fF]" for "pdf": the glob for the extension in any letter case.
QString anyCaseGlob(const char *extension)
{
    QString glob = QStringLiteral("*.");
    for (const QChar c : QString::fromLatin1(extension)) {
        // A character with no second case goes in as it is: "7z" would give "*.7[zZ]".
        if (c.toLower() == c.toUpper()) {
            glob += c;
            continue;
        }
        glob += u'[';
        glob += c.toLower();
        glob += c.toUpper();
        glob += u']';
    }
    return glob;
}

void setColor(QWidget *widget, ThemeColor color)
{
    // Both text roles are set, so the colour holds whichever of them the widget draws with.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Theme::color(color));
    palette.setColor(QPalette::Text, Theme::color(color));
    widget->setPalette(palette);
}

} // namespace

// The reader and the size probe start as the plain disk functions above; setReader() and
// setSizeProbe() replace them.
ValidatedFilePicker::ValidatedFilePicker(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_reader(readFile)
    , m_sizeProbe(fileSize)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_choose = new QPushButton(title, this);
    m_choose->setObjectName(QStringLiteral("chooseButton"));
    m_choose->setAttribute(Qt::WA_MacSmallSize);
    connect(m_choose, &QPushButton::clicked, this, &ValidatedFilePicker::openImporter);
    row->addWidget(m_choose);

    m_fileLabel = new ElidedLabel(this);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    row->addWidget(m_fileLabel, 1);

    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_remove->setAutoRaise(true);
    m_remove->setToolTip(QStringLiteral("Remove selected file"));
    m_remove->setAccessibleName(QStringLiteral("Remove selected file"));
    // Only the pick is cleared; an error text on show stays.
    connect(m_remove, &QToolButton::clicked, this, [this] { setPicked(std::nullopt); });
    row->addWidget(m_remove);
    // Keeps the button at the left while the file label, which otherwise takes the spare width, is
    // hidden.
    row->addStretch();
    column->addLayout(row);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    connect(&Appearance::instance(), &Appearance::changed, this, &ValidatedFilePicker::applyTheme);
    // The labels and the remove button must exist by now: applyTheme() uses them all and calls
    // refreshRow() as well.
    applyTheme();
    refreshRow();
    // Hides the error label, which would otherwise take up an empty line under the row.
    setErrorText(std::nullopt);
}

QString ValidatedFilePicker::nameFilter()
{
    QStringList globs;
    for (const char *extension : {"pdf", "csv", "txt", "tsv", "json", "md"})
        globs << anyCaseGlob(extension);
    // The result starts "PDF and text files (*.[pP][dD][fF] *.[cC][sS][vV]"; Qt takes the patterns
    // from between the parentheses, separated by spaces.
    return QStringLiteral("PDF and text files (") + globs.join(u' ') + u')';
}

// Takes effect with the next chooseFile(), as a read already started holds its own copy. The
// reader is called on the pool's thread, so it must not touch widgets.
void ValidatedFilePicker::setReader(Reader reader)
{
    m_reader = std::move(reader);
}

// Unlike the reader, the probe is called on the widget's own thread, before the read and again in
// refuseGrownFile(), so a slow one holds up the interface.
void ValidatedFilePicker::setSizeProbe(SizeProbe probe)
{
    m_sizeProbe = std::move(probe);
}

// An equal pick ends here without a signal, so a listener that needs to hear of a repeated choice
// waits for choiceSettled() instead.
void ValidatedFilePicker::setPicked(const std::optional<PickedUpload> &picked)
{
    if (picked == m_picked)
        return;
    m_picked = picked;
    refreshRow();
    Q_EMIT pickedChanged();
}

void ValidatedFilePicker::setErrorText(const std::optional<QString> &text)
{
    // Compared before the member is overwritten. The label is set either way, but the signal goes
    // out only for a real change.
    const bool changed = text != m_errorText;
    m_errorText = text;
    m_error->setText(text.value_or(QString()));
    m_error->setVisible(text.has_value());
    if (changed)
        Q_EMIT errorTextChanged();
}

void ValidatedFilePicker::openImporter()
{
    // A dialog still open is brought to the front instead of opening a second.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto *dialog = new QFileDialog(this, m_choose->text());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter());
    connect(dialog, &QFileDialog::fileSelected, this, &ValidatedFilePicker::chooseFile);
    m_dialog = dialog;
    // open() returns at once; the choice arrives later through fileSelected, and a cancelled
    // dialog changes nothing.
    dialog->open();
}

void ValidatedFilePicker::importerFailed(const QString &description)
{
    setErrorText(QStringLiteral("Could not open the file: ") + description);
    Q_EMIT choiceSettled();
}

void ValidatedFilePicker::chooseFile(const QString &path)
{
    // Raised before any check, so that even a choice refused below outdates a read still under
    // way.
    const quint64 generation = ++m_generation;
    setErrorText(std::nullopt);
    const QString name = QFileInfo(path).fileName();

    // The size first: a file over the limit is refused without reading a byte of it.
    const auto size = m_sizeProbe(path);
    // A file that cannot be measured or read leaves the earlier pick in place, while one that is
    // refused clears it.
    if (!size) {
        setErrorText(QStringLiteral("Could not read the file: ") + size.error());
        Q_EMIT choiceSettled();
        return;
    }
    if (auto refusal = UploadValidation::sizeRefusal(*size)) {
        setErrorText(*refusal);
        setPicked(std::nullopt);
        Q_EMIT choiceSettled();
        return;
    }

    // Read off the main thread, one byte past the limit so a file that grew since is still caught.
    QPointer<ValidatedFilePicker> self(this);
    // The task works on copies, because the picker may be changed or deleted on the main thread
    // while the read runs. `self` is only carried through the pool's thread and not looked at
    // there.
    Reader reader = m_reader;
    pickedFileReadPool().start([self, reader, path, name, generation] {
        // A file of exactly 5,000,000 bytes comes back whole and passes; a result of 5,000,001
        // bytes shows that it is over the limit.
        auto data = reader(path, UploadValidation::sizeLimit + 1);
        // Posted to the application object, which does not go away with the picker. Whether the
        // picker still exists is asked only once the call runs on the main thread, where widgets
        // are deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, name, generation, data = std::move(data)] {
                if (self)
                    self->finishRead(generation, path, name, data);
            },
            Qt::QueuedConnection);
    });
}

void ValidatedFilePicker::finishRead(quint64 generation, const QString &path, const QString &name,
                                     const std::expected<QByteArray, QString> &data)
{
    if (generation != m_generation)
        return;   // a later choice replaced this one
    if (!data) {
        setErrorText(QStringLiteral("Could not read the file: ") + data.error());
        Q_EMIT choiceSettled();
        return;
    }
    // Checked ahead of validateUpload(), which would word its refusal with the cut-off length of
    // 5,000,001 bytes.
    if (data->size() > UploadValidation::sizeLimit) {
        // The read stops one byte past the limit, so its length only says that the file grew after it was
        // measured: the refusal gives the size the file has now.
        refuseGrownFile(path);
        Q_EMIT choiceSettled();
        return;
    }
    if (auto refusal = UploadValidation::validateUpload(*data, name)) {
        setErrorText(*refusal);
        setPicked(std::nullopt);
    } else {
        // Base64 is plain ASCII, so Latin-1 loses nothing. It turns 3 bytes into 4 characters,
        // 5,000,000 bytes into 6,666,668, so the file's own size is stored beside it.
        setPicked(PickedUpload{name, QString::fromLatin1(data->toBase64()), data->size()});
    }
    Q_EMIT choiceSettled();
}

// Sets the texts and the pick only; finishRead() emits choiceSettled() after it on each of its
// ways out.
void ValidatedFilePicker::refuseGrownFile(const QString &path)
{
    const auto size = m_sizeProbe(path);
    if (!size) {
        setErrorText(QStringLiteral("Could not read the file: ") + size.error());
        return;
    }
    if (auto refusal = UploadValidation::sizeRefusal(*size)) {
        setErrorText(*refusal);
        setPicked(std::nullopt);
        return;
    }
    // Back within the limit: the file is being rewritten while we look at it.
    setErrorText(QStringLiteral("Could not read the file: it changed while it was being read."));
}

void ValidatedFilePicker::refreshRow()
{
    const bool has = m_picked.has_value();
    m_fileLabel->setVisible(has);
    // Removed under the focus, the file leaves it to Choose.
    FocusPlace::setVisible(m_remove, has, m_choose);
    // With nothing picked the label is hidden, so its old text can stay. Otherwise it reads like
    // "report.pdf · 20480 bytes".
    if (has) {
        const QString text = m_picked->filename + QStringLiteral(" \u00B7 ") + QString::number(m_picked->bytes)
            + QStringLiteral(" bytes");
        QuietSet::toolTip(m_fileLabel, text);
        m_fileLabel->setText(text);   // cut in the middle to the label's width each time it is drawn
        m_fileLabel->setProperty("fullText", text);
    }
}

// The palettes and the icon hold colours already worked out for one appearance, so this has to run
// again at each change, not just at construction.
void ValidatedFilePicker::applyTheme()
{
    m_fileLabel->setFont(Theme::ui(11, QFont::Medium));
    setColor(m_fileLabel, ThemeColor::inkSecondary);
    m_error->setFont(Theme::ui(11, QFont::Medium));
    setColor(m_error, ThemeColor::danger);
    m_remove->setIcon(Icons::get(QStringLiteral("xmark.circle.fill"), Theme::color(ThemeColor::inkMuted)));
    m_remove->setIconSize(QSize(UiScale::scaled(13), UiScale::scaled(13)));
    refreshRow();
}

} // namespace quorvanta

#include "moc_ValidatedFilePicker.cpp"
