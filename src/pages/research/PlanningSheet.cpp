/*
 * Builds the calculator form once, with the widgets of all fields made up front, and afterwards
 * shows and hides them to suit the chosen operation. The chosen id, catalogue, result and error
 * are members, and the sync methods redraw the widgets from them. Compute gathers the texts, lets
 * PlanningRules::buildBody() turn them into JSON or a set of bad fields, and hands the JSON to a
 * coroutine that stores the reply and redraws the result. A second coroutine loads the catalogue;
 * until it arrives the form works from the built-in table.
 */
#include "pages/research/PlanningSheet.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "pages/research/PlanningRules.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace quorvanta {

PlanningSheet::PlanningSheet(AppState &app, QWidget *parent)
    : research::Sheet(parent, QSize(560, 640), QStringLiteral("sheet.planning"))
    , m_app(app)
{
    setWindowTitle(QStringLiteral("Position calculators"));
    QVBoxLayout *layout = titledColumn(QStringLiteral("Position calculators"), QString(),
                                       QStringLiteral("You supply the numbers. The core returns arithmetic — not a "
                                                      "recommendation, and not an order. A share count computed here "
                                                      "never reaches a dossier."));
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("planning.op"));
    m_picker->setAccessibleName(QStringLiteral("Calculator"));
    layout->addWidget(m_picker, 0, Qt::AlignLeft);

    auto *scroll = research::scrollArea(this);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(12));
    m_note = research::label(QString(), Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, body, true);
    m_note->setObjectName(QStringLiteral("planning.note"));
    column->addWidget(m_note);
    const QMap<QString, QString> initial = PlanningRules::initialTexts();
    // Files the edit and its box under the field id. syncFields() dereferences the box of each
    // entry of fields() unchecked, so all of them must pass through here before the first sync.
    auto addField = [&](const PlanningRules::Field &field, QWidget *into, QVBoxLayout *intoLayout) {
        auto *box = new QWidget(into);
        auto *b = new QVBoxLayout(box);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(UiScale::scaled(4));
        QLabel *caption = research::label(field.caption, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, box);
        QLineEdit *edit = research::lineEdit(field.caption, field.caption, Theme::mono(12, QFont::Medium), box);
        edit->setObjectName(QStringLiteral("planning.field.") + field.id);
        edit->setText(initial.value(field.id));
        caption->setBuddy(edit);
        b->addWidget(caption);
        b->addWidget(edit);
        intoLayout->addWidget(box);
        m_fields.insert(field.id, edit);
        m_fieldBoxes.insert(field.id, box);
        // Typing clears the mark left by a failed compute(). The edit is also the context object,
        // so the connection ends with it.
        connect(edit, &QLineEdit::textChanged, edit, [edit] { research::setInvalid(edit, false); });
    };
    for (const PlanningRules::Field &field : PlanningRules::fields())
        addField(field, body, column);
    m_lite = new QCheckBox(body);
    m_lite->setObjectName(QStringLiteral("planning.lite"));
    column->addWidget(m_lite);
    m_liteBlock = new QWidget(body);
    auto *liteLayout = new QVBoxLayout(m_liteBlock);
    liteLayout->setContentsMargins(0, 0, 0, 0);
    liteLayout->setSpacing(UiScale::scaled(8));
    m_averaging = new QCheckBox(QStringLiteral("Averaging down"), m_liteBlock);
    m_averaging->setObjectName(QStringLiteral("planning.averaging"));
    liteLayout->addWidget(m_averaging);
    // Sits inside the lite block, so its visibility follows the block and syncFields() need not
    // name it.
    addField(PlanningRules::existingField(), m_liteBlock, liteLayout);
    column->addWidget(m_liteBlock);
    m_others = new QWidget(body);
    auto *others = new QVBoxLayout(m_others);
    others->setContentsMargins(0, 0, 0, 0);
    others->setSpacing(UiScale::scaled(4));
    QLabel *othersTitle = research::label(QStringLiteral("ALSO ON THE CORE — READ-ONLY HERE"), Theme::ui(9, QFont::Medium),
                                          ThemeColor::inkMuted, m_others);
    QFont tracked = othersTitle->font();
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    othersTitle->setFont(tracked);
    others->addWidget(othersTitle);
    m_othersList = research::label(QString(), Theme::mono(10, QFont::Medium), ThemeColor::inkMuted, m_others, true);
    m_othersList->setObjectName(QStringLiteral("planning.others"));
    others->addWidget(m_othersList);
    column->addWidget(m_others);
    m_error = research::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::down, body, true);
    m_error->setObjectName(QStringLiteral("planning.error"));
    column->addWidget(m_error);
    m_resultPanel = new QWidget(body);
    m_resultPanel->setObjectName(QStringLiteral("planning.result"));
    m_resultPanel->setAutoFillBackground(true);
    research::setColor(m_resultPanel, ThemeColor::sunken, QPalette::Window);
    m_resultLayout = new QVBoxLayout(m_resultPanel);
    const int rp = UiScale::scaled(12);
    m_resultLayout->setContentsMargins(rp, rp, rp, rp);
    m_resultLayout->setSpacing(UiScale::scaled(8));
    column->addWidget(m_resultPanel);
    column->addStretch(1);
    scroll->setWidget(body);
    // QScrollArea::setWidget() turns on the widget's background fill, so this has to come after
    // it.
    scroll->widget()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_compute = research::button(QStringLiteral("Compute"), this, true, false);
    m_compute->setObjectName(QStringLiteral("planning.compute"));
    QPushButton *done = research::button(QStringLiteral("Done"), this, false, false);
    done->setObjectName(QStringLiteral("planning.done"));
    research::setPlain(done);
    buttons->addWidget(m_compute);
    buttons->addStretch(1);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    setReturnButton(m_compute);

    connect(m_compute, &QPushButton::clicked, this, &PlanningSheet::compute);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // activated fires on the user's choice and not on setCurrentIndex(), so syncPicker() cannot
    // loop back here. The id is read before selectOp() runs, since that clears the picker's items.
    connect(m_picker, &QComboBox::activated, this, [this](int index) { selectOp(m_picker->itemData(index).toString()); });
    connect(m_lite, &QCheckBox::toggled, this, [this] { syncFields(); });
    syncPicker();
    syncFields();
    syncResult();
    // A QCoro task starts at once and runs on after its handle is destroyed, so letting this local
    // go does not cancel the load.
    QCoro::Task<> catalog = loadCatalog();
}

void PlanningSheet::selectOp(const QString &id)
{
    m_op = id;
    syncPicker();
    syncFields();
}

void PlanningSheet::syncPicker()
{
    // Clearing and refilling moves the current index; the blocker keeps those passing changes from
    // listeners.
    const QSignalBlocker block(m_picker);
    m_picker->clear();
    const auto rows = PlanningRules::opRows(m_catalog);
    for (const auto &[id, label] : rows)
        m_picker->addItem(label, id);
    // Found by id, as the rows may have moved with the catalogue. If m_op is not among them,
    // findData() gives -1 and the picker shows no choice, while m_op stays as it was.
    m_picker->setCurrentIndex(m_picker->findData(m_op));
    const bool haveNote = m_catalog && !m_catalog->note.isEmpty();
    m_note->setText(haveNote ? m_catalog->note : QString());
    m_note->setVisible(haveNote);
    const QStringList others = PlanningRules::otherOps(m_catalog);
    m_othersList->setText(others.join(QStringLiteral(" · ")));
    m_others->setVisible(!others.isEmpty());
    m_lite->setText(PlanningRules::liteLabel(m_catalog));
}

void PlanningSheet::syncFields()
{
    // Hidden boxes keep their text, so numbers typed for one operation are still there on return
    // to it.
    for (const PlanningRules::Field &field : PlanningRules::fields())
        m_fieldBoxes.value(field.id)->setVisible(PlanningRules::opUses(m_op, field.key));
    const bool liteOp = PlanningRules::isLiteOp(m_op);
    m_lite->setVisible(liteOp);
    m_liteBlock->setVisible(liteOp && m_lite->isChecked());
}

void PlanningSheet::syncResult()
{
    m_error->setText(m_errorMessage.value_or(QString()));
    m_error->setVisible(m_errorMessage.has_value());
    // The optional lets the empty case end the remaking by hand before the panel hides; otherwise
    // it lasts until return, when the new rows are in place.
    std::optional<KeptPlace::Remaking> remaking(std::in_place, m_resultLayout->parentWidget());
    remaking->empty(m_resultLayout);
    if (!m_result) {
        remaking.reset(); // a focus in the result goes beside the panel before it hides
        m_resultPanel->hide();
        return;
    }
    m_resultPanel->show();
    const QJsonObject &fields = m_result->object;
    const bool refused = PlanningRules::refused(m_result->status, fields);
    QLabel *title = research::label(refused ? QStringLiteral("Refused") : QStringLiteral("Result"),
                                    Theme::ui(11, QFont::Medium), refused ? ThemeColor::down : ThemeColor::ink, m_resultPanel);
    title->setObjectName(QStringLiteral("planning.resultTitle"));
    m_resultLayout->addWidget(title);
    // visibleKeys() leaves out detail and note, so they are printed here and after the rows. A
    // value that is not a string is skipped.
    if (fields.value(QStringLiteral("detail")).isString())
        m_resultLayout->addWidget(research::label(fields.value(QStringLiteral("detail")).toString(), Theme::ui(11, QFont::Medium),
                                                  ThemeColor::inkSecondary, m_resultPanel, true));
    for (const QString &key : PlanningRules::visibleKeys(fields)) {
        auto *row = new QHBoxLayout;
        row->addWidget(research::label(PlanningRules::keyCaption(key), Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary,
                                       m_resultPanel));
        row->addStretch(1);
        QLabel *value = research::label(PlanningRules::formatValue(fields.value(key)), Theme::mono(11, QFont::Medium),
                                        ThemeColor::ink, m_resultPanel);
        value->setObjectName(QStringLiteral("planning.value.") + key);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(value);
        m_resultLayout->addLayout(row);
    }
    if (fields.value(QStringLiteral("note")).isString())
        m_resultLayout->addWidget(research::label(fields.value(QStringLiteral("note")).toString(), Theme::ui(11, QFont::Medium),
                                                  ThemeColor::inkSecondary, m_resultPanel, true));
}

void PlanningSheet::compute()
{
    // The button is disabled while a request runs, but compute() is public and can be called
    // without it.
    if (m_busy)
        return;
    PlanningRules::Form form;
    form.op = m_op;
    // Hidden fields go in too; buildBody() picks those the operation takes.
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        form.texts.insert(it.key(), it.value()->text());
    form.lite = m_lite->isChecked();
    form.averagingDown = m_averaging->isChecked();
    for (QLineEdit *edit : m_fields)
        research::setInvalid(edit, false);
    auto body = PlanningRules::buildBody(form);
    if (!body) {
        for (const QString &id : body.error()) {
            if (QLineEdit *edit = m_fields.value(id))
                research::setInvalid(edit, true);
        }
        m_errorMessage = QStringLiteral("Enter a finite number in each marked field.");
        syncResult();
        return;
    }
    // Set before the coroutine starts: it runs inside this call up to its first suspension, and
    // should it finish there, setting the flag afterwards would leave the sheet busy for good.
    m_busy = true;
    FocusPlace::setEnabled(m_compute, false);
    m_errorMessage.reset();
    // m_result is not cleared, so an earlier reply stays on the panel until the new one arrives.
    syncResult();
    QCoro::Task<> task = runCompute(m_op, *body);
}

// The parameters are taken by value to live in the coroutine's frame; references into compute()
// would dangle, as it can return while the request is still out.
QCoro::Task<> PlanningSheet::runCompute(QString op, QJsonObject body)
{
    QPointer<PlanningSheet> self(this);
    auto reply = co_await m_app.computePlanning(op, body);
    // The sheet may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (reply) {
        m_result = *reply;
    } else {
        m_errorMessage = reply.error().message();
        // Keeps an older result from standing under the error of a later request.
        m_result.reset();
    }
    m_busy = false;
    FocusPlace::setEnabled(m_compute, true);
    syncResult();
}

QCoro::Task<> PlanningSheet::loadCatalog()
{
    if (m_catalog || !m_app.client())
        co_return;
    QPointer<PlanningSheet> self(this);
    // A copy in the coroutine's frame, so the call does not depend on m_app keeping the same
    // client during the wait.
    const BridgeClient client = *m_app.client();
    auto reply = co_await client.planningCatalog();
    // A failed load shows no error: m_catalog stays empty, and with it the built-in list and the
    // 5% cap.
    if (!self || !reply)
        co_return;
    m_catalog = *reply;
    // The fields follow m_op and not the catalogue, so syncFields() is not needed and what the
    // user has typed or ticked is left alone.
    syncPicker();
}

} // namespace quorvanta

#include "moc_PlanningSheet.cpp"
