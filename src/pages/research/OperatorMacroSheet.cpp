/*
 * Lets the operator enter macro drivers with their source and submits them as one sheet. The rows
 * live in m_rows beside their widgets, and addRow and removeRow keep the two in step. save() reads
 * the rows through MacroRules, stops at the first refusal, and otherwise marks the sheet busy and
 * hands a request to the coroutine submit(). When the reply comes, submit() shows the result or
 * the error and makes the sheet usable again.
 */
#include "pages/research/OperatorMacroSheet.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "pages/research/MacroRules.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quorvanta {

namespace {
QLabel *caption(const QString &text, QWidget *parent)
{
    return research::label(text, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, parent);
}
QLabel *hint(const QString &text, ThemeColor color, QWidget *parent)
{
    return research::label(text, Theme::ui(10, QFont::Medium), color, parent, true);
}
} // namespace

// The base class is initialised before the members, so the title reads subject while it is still
// whole; the move into m_subject comes after.
OperatorMacroSheet::OperatorMacroSheet(AppState &app, QString subject, QWidget *parent)
    : OperatorSheet(parent, QStringLiteral("sheet.macro"), QStringLiteral("Macro sheet — ") + subject,
                    QStringLiteral("Values are shared by every dossier, weighted as operator-supplied (0.7) and never as "
                                   "a filing. The host you declare is what lets a sector pack's required-source gate match."))
    , m_app(app)
    , m_subject(std::move(subject))
{
    QWidget *body = sections()->parentWidget();
    auto *drivers = new QVBoxLayout;
    drivers->setSpacing(UiScale::scaled(8));
    drivers->addWidget(caption(QStringLiteral("Drivers"), body));
    // The rows have a box of their own so that a new row lands below the earlier ones but still
    // above the Add button.
    m_rowsBox = new QWidget(body);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(UiScale::scaled(8));
    drivers->addWidget(m_rowsBox);
    QPushButton *add = research::button(QStringLiteral("Add driver"), body);
    add->setObjectName(QStringLiteral("macro.addDriver"));
    drivers->addWidget(add, 0, Qt::AlignLeft);
    drivers->addWidget(hint(QStringLiteral("Type each number exactly as it appears in your source — 6.5 and 6.50 are "
                                           "different strings, and the check is textual."),
                            ThemeColor::inkMuted, body));
    sections()->addLayout(drivers);

    auto *source = new QVBoxLayout;
    source->setSpacing(UiScale::scaled(8));
    auto *hostRow = new QHBoxLayout;
    hostRow->setSpacing(UiScale::scaled(12));
    auto *hostColumn = new QVBoxLayout;
    hostColumn->setSpacing(UiScale::scaled(4));
    QLabel *hostCaption = caption(QStringLiteral("Source host (required)"), body);
    m_host = research::lineEdit(QStringLiteral("rbi.org.in"), QStringLiteral("Source host"), Theme::mono(13, QFont::Medium), body);
    m_host->setObjectName(QStringLiteral("macro.host"));
    m_host->setFixedWidth(UiScale::scaled(200));
    hostCaption->setBuddy(m_host);
    hostColumn->addWidget(hostCaption);
    hostColumn->addWidget(m_host);
    auto *dateColumn = new QVBoxLayout;
    dateColumn->setSpacing(UiScale::scaled(4));
    QLabel *dateCaption = research::label(QStringLiteral("As of (required)"), Theme::body(13), ThemeColor::ink, body);
    m_asOf = research::dateEdit(QDate::currentDate(), body);
    m_asOf->setObjectName(QStringLiteral("macro.asOf"));
    // This format is for display; save() formats the date for the request itself.
    m_asOf->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_asOf->setCalendarPopup(true);
    m_asOf->setAccessibleName(QStringLiteral("As of date"));
    dateCaption->setBuddy(m_asOf);
    dateColumn->addWidget(dateCaption);
    dateColumn->addWidget(m_asOf);
    hostRow->addLayout(hostColumn);
    hostRow->addLayout(dateColumn);
    hostRow->addStretch(1);
    source->addLayout(hostRow);
    source->addWidget(hint(QStringLiteral("A bare hostname — where you read it. No https://, no path."), ThemeColor::inkMuted, body));
    QLabel *labelCaption = caption(QStringLiteral("Source label (required)"), body);
    m_label = research::lineEdit(QStringLiteral("e.g. RBI Monetary Policy Statement, 2026-08-06"), QStringLiteral("Source label"),
                                 Theme::body(13), body);
    m_label->setObjectName(QStringLiteral("macro.label"));
    labelCaption->setBuddy(m_label);
    source->addWidget(labelCaption);
    source->addWidget(m_label);
    QLabel *textCaption = caption(QStringLiteral("Paste the source text (required)"), body);
    m_source = research::textEditor(QStringLiteral("Pasted source text"), Theme::mono(12, QFont::Medium), 120, body);
    m_source->setObjectName(QStringLiteral("macro.source"));
    textCaption->setBuddy(m_source);
    source->addWidget(textCaption);
    source->addWidget(m_source);
    source->addWidget(hint(QStringLiteral("Not optional and not a note. Every value above is checked against this text, and "
                                          "a number that does not appear in it is refused — so paste the paragraph or "
                                          "table you actually read the figures in."),
                           ThemeColor::caution, body));
    sections()->addLayout(source);

    m_save = research::button(QStringLiteral("Save sheet"), this, true, false);
    m_save->setObjectName(QStringLiteral("macro.save"));
    finish({m_save});
    connect(add, &QPushButton::clicked, this, &OperatorMacroSheet::addRow);
    connect(m_save, &QPushButton::clicked, this, &OperatorMacroSheet::save);
    // The first row is added last, when the rest of the sheet exists, because addRow also sets the
    // tab order of the whole sheet.
    addRow();
}

// Adds a row at the end, records its widgets in m_rows and then updates what depends on the number
// of rows: the Remove buttons and the tab order.
void OperatorMacroSheet::addRow()
{
    auto *row = new QWidget(m_rowsBox);
    row->setObjectName(QStringLiteral("macro.row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UiScale::scaled(8));
    auto *driver = new QComboBox(row);
    driver->setObjectName(QStringLiteral("macro.driver"));
    // The driver and value share the row's room: as wide as their 100 % design allows at the zoom, narrower when
    // the sheet is (a fixed zoomed width ran past a sheet capped at the screen).
    driver->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    driver->setMinimumContentsLength(8);
    driver->setMaximumWidth(UiScale::scaled(240));
    driver->setAccessibleName(QStringLiteral("Driver"));
    // The item shows the label and carries the key as its data, which is what the change handler
    // and save() read.
    for (const QString &key : MacroRules::driverKeys())
        driver->addItem(MacroRules::driverLabel(key), key);
    // Adding the first item already selected it, before the handler below was connected, so the
    // starting texts are written by hand. They must name the first of MacroRules::driverKeys().
    auto *value = research::lineEdit(QStringLiteral("value"), QStringLiteral("Value for repo_rate"),
                                     Theme::mono(13, QFont::Medium), row);
    value->setObjectName(QStringLiteral("macro.value"));
    value->setMinimumWidth(UiScale::scaled(60));
    value->setMaximumWidth(UiScale::scaled(120));
    QLabel *key = research::label(QStringLiteral("repo_rate"), Theme::mono(10, QFont::Medium), ThemeColor::inkMuted, row);
    QPushButton *remove = research::button(QStringLiteral("Remove"), row);
    remove->setObjectName(QStringLiteral("macro.remove"));
    layout->addWidget(driver, 2);
    layout->addWidget(value, 1);
    layout->addWidget(key);
    layout->addStretch(1);
    layout->addWidget(remove);
    remove->setAccessibleName(QStringLiteral("Remove repo_rate"));
    // With the row as context the connection ends when the row is destroyed. The key label and
    // both accessible names change together, so that a screen reader can tell the rows apart.
    connect(driver, &QComboBox::currentIndexChanged, row, [driver, value, key, remove] {
        const QString k = driver->currentData().toString();
        key->setText(k);
        value->setAccessibleName(QStringLiteral("Value for ") + k);
        remove->setAccessibleName(QStringLiteral("Remove ") + k);
    });
    connect(remove, &QPushButton::clicked, this, [this, row] { removeRow(row); });
    m_rowsLayout->addWidget(row);
    m_rows.append({row, driver, value, remove});
    syncRemoveButtons();
    research::tabInLayoutOrder(this);
}

void OperatorMacroSheet::removeRow(QWidget *row)
{
    // At least one row has to remain, as save() reads its drivers from the rows.
    if (m_rows.size() < 2)
        return;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].row == row) {
            // The entry leaves m_rows before its widgets go, so the list does not keep pointers to
            // a removed row. Removing shifts the later indexes, which is why the loop ends right
            // after.
            m_rows.removeAt(i);
            // A focus on its Remove goes to the nearest row's.
            KeptPlace::Remaking(row->parentWidget()).put(row, nullptr);
            break;
        }
    }
    syncRemoveButtons();
}

// Works in both directions: with one row its Remove is hidden, and adding a second brings back the
// button on both.
void OperatorMacroSheet::syncRemoveButtons()
{
    // The last row's Remove goes; a focus on it stays in the row, on its value.
    for (const RowWidgets &row : m_rows)
        FocusPlace::setVisible(row.remove, m_rows.size() >= 2, row.value);
}

// Checks the drivers first and the source text second, and shows one refusal at a time. Nothing is
// sent and the sheet stays editable until both checks pass.
void OperatorMacroSheet::save()
{
    // A save that is still waiting for its reply must not be followed by a second one.
    if (m_busy)
        return;
    // The message of the previous attempt goes before the checks, so it cannot be taken for the
    // outcome of this one.
    showError(std::nullopt);
    KeptPlace::Remaking(resultCard()).fill(nullptr);
    QList<MacroRules::DriverRow> rows;
    for (const RowWidgets &row : m_rows)
        rows.append({row.driver->currentData().toString(), row.value->text()});
    auto drivers = MacroRules::readDrivers(rows);
    if (!drivers) {
        showError(drivers.error());
        return;
    }
    if (auto refusal = MacroRules::sourceTextRefusal(m_source->toPlainText())) {
        showError(*refusal);
        return;
    }
    MacroSheetRequest request;
    request.subject = m_subject;
    request.source_host = m_host->text().trimmed();
    request.source_label = m_label->text().trimmed();
    request.as_of = m_asOf->date().toString(QStringLiteral("yyyy-MM-dd"));
    request.drivers = *drivers;
    // The text is sent as pasted, without trimming, because the values are checked against it.
    request.text = m_source->toPlainText();
    // Busy has to be set before submit() is called, since the coroutine starts running at once. If
    // it finished without waiting, setting busy afterwards would undo its reset and leave the
    // sheet locked.
    setBusy(true);
    FocusPlace::setEnabled(m_save, false);
    QCoro::Task<> task = submit(request);
}

// The request is taken by value so that the coroutine owns a copy: save() returns at the first
// wait, and a reference to its local would dangle.
QCoro::Task<> OperatorMacroSheet::submit(MacroSheetRequest request)
{
    QPointer<OperatorMacroSheet> self(this);
    auto reply = co_await m_app.submitMacroSheet(request);
    // The sheet may be closed and destroyed during the wait; past this point members are used, so
    // the coroutine ends here.
    if (!self)
        co_return;
    // There are two kinds of failure. A reply that is not ok still has its result shown, since it
    // can list refused values, with the error added to it; a request that got no reply has only
    // its error message.
    if (reply) {
        showResult(*reply);
        if (!reply->ok)
            showError(MacroSheetResult::errorMessage(reply->errorCode, reply->detail));
    } else {
        showError(reply.error().message());
    }
    // Reached after success and after both kinds of failure, so the operator can correct the sheet
    // and save again.
    setBusy(false);
    FocusPlace::setEnabled(m_save, true);
}

// Empties the card and fills it again from the result, in the order set values, refused values,
// satisfied gates, unset drivers and note. A section without content adds neither a heading nor a
// line.
void OperatorMacroSheet::showResult(const MacroSheetResult &result)
{
    KeptPlace::Remaking remaking(resultLayout()->parentWidget());
    remaking.empty(resultLayout());
    const QString set = MacroRules::setLine(result.set);
    if (!set.isEmpty())
        resultLine(QStringLiteral("✓ ") + set, Theme::ui(11, QFont::Medium), ThemeColor::up)->setObjectName(QStringLiteral("macro.set"));
    const QStringList refused = MacroRules::refusedLines(result.failed);
    if (!refused.isEmpty()) {
        resultLine(QStringLiteral("Refused — these numbers were not found in the text you pasted"), Theme::ui(10, QFont::Medium),
                   ThemeColor::down);
        for (const QString &line : refused)
            resultLine(line, Theme::mono(11, QFont::Medium), ThemeColor::down);
    }
    const QString gates = MacroRules::gatesLine(result.satisfiesRequiredSourceFor);
    if (!gates.isEmpty())
        resultLine(gates, Theme::ui(10, QFont::Medium), ThemeColor::inkSecondary);
    const QStringList unset = MacroRules::stillUnsetLines(result.stillUnset);
    if (!unset.isEmpty()) {
        resultLine(QStringLiteral("Still unset, by sector"), Theme::ui(10, QFont::Medium), ThemeColor::inkSecondary);
        for (const QString &line : unset)
            resultLine(line, Theme::mono(11, QFont::Medium), ThemeColor::inkSecondary);
    }
    if (result.note && !result.note->isEmpty())
        resultLine(*result.note, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted)
            ->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The card is shown once its lines are in place, so it does not appear half filled.
    resultCard()->show();
}

} // namespace quorvanta

#include "moc_OperatorMacroSheet.cpp"
