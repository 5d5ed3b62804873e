/*
 * Builds one key row as a fixed set of widgets and rewrites it from a KeyRowInputs value each time
 * setInputs runs. The constructor leaves the texts empty, so the row means something only after
 * the first setInputs call. User actions leave through the callbacks held in m_inputs, and an
 * empty callback makes its control do nothing or hides it. The row stores no key itself: submit
 * hands the typed text to the caller and drops it from the field.
 */
#include "pages/settings/keys/KeyRowSlot.h"

#include "app/kit/Spinner.h"
#include "app/kit/ThemedWidgets.h"
#include "core/KeychainVault.h"
#include "state/UiScale.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvanta {

KeyRowSlot::KeyRowSlot(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, UiScale::scaled(8), 0, UiScale::scaled(8));
    column->setSpacing(UiScale::scaled(8));
    auto *line = new QHBoxLayout;
    line->setSpacing(UiScale::scaled(12));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = Themed::label(QString(), Theme::display(13), ThemeColor::ink, this);
    m_title->setObjectName(QStringLiteral("keyRow.title"));
    m_detail = Themed::label(QString(), Theme::mono(11, QFont::Medium), ThemeColor::inkSecondary, this, true);
    m_detail->setObjectName(QStringLiteral("keyRow.detail"));
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_subtitle = Themed::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::inkMuted, this, true);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    texts->addWidget(m_subtitle);
    line->addLayout(texts, 1);
    m_spinner = new Spinner(Spinner::Size::small, this);
    line->addWidget(m_spinner, 0, Qt::AlignVCenter);
    // Stays empty until setInputs puts an accessory in it, so the accessory sits between the
    // spinner and the switch.
    m_accessoryBox = new QVBoxLayout;
    line->addLayout(m_accessoryBox);
    m_enabled = new QCheckBox(this);
    m_enabled->setObjectName(QStringLiteral("keyRow.enabled"));
    // Listens to clicked and not to toggled: clicked comes only from the user, so the setChecked
    // call in setInputs cannot call onToggle and start an operation by itself.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) {
        if (m_inputs.onToggle)
            m_inputs.onToggle(on);
    });
    line->addWidget(m_enabled, 0, Qt::AlignVCenter);
    m_edit = new QPushButton(this);
    m_edit->setObjectName(QStringLiteral("keyRow.edit"));
    Themed::setBordered(m_edit);
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_inputs.onEdit)
            m_inputs.onEdit();
    });
    line->addWidget(m_edit, 0, Qt::AlignVCenter);
    m_remove = new QPushButton(QStringLiteral("Remove key"), this);
    m_remove->setObjectName(QStringLiteral("keyRow.remove"));
    Themed::setBordered(m_remove);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_inputs.onRemove)
            m_inputs.onRemove();
    });
    line->addWidget(m_remove, 0, Qt::AlignVCenter);
    column->addLayout(line);

    m_editor = new QWidget(this);
    auto *editor = new QHBoxLayout(m_editor);
    editor->setContentsMargins(UiScale::scaled(20), 0, 0, 0);
    m_field = new QLineEdit(m_editor);
    m_field->setObjectName(QStringLiteral("keyRow.field"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMaximumWidth(340);
    connect(m_field, &QLineEdit::returnPressed, this, &KeyRowSlot::submit);
    m_save = new QPushButton(QStringLiteral("Save"), m_editor);
    m_save->setObjectName(QStringLiteral("keyRow.save"));
    Themed::setBordered(m_save, true);
    connect(m_save, &QPushButton::clicked, this, &KeyRowSlot::submit);
    editor->addWidget(m_field, 1);
    editor->addWidget(m_save);
    editor->addStretch(0);
    column->addWidget(m_editor);
}

// Return in the field and the Save button both end here. Blank text is ignored and stays in the
// field: "  ab " is submitted as "ab", while "   " submits nothing.
void KeyRowSlot::submit()
{
    const QString key = m_field->text().trimmed();
    if (key.isEmpty() || !m_inputs.onSubmit)
        return;
    // The key is already copied out, so the field is emptied before the callback runs and the
    // secret does not stay in the widget.
    m_field->clear();
    m_inputs.onSubmit(key);
}

void KeyRowSlot::setInputs(KeyRowInputs inputs)
{
    m_inputs = std::move(inputs);
    const bool stored = m_inputs.fingerprint.has_value();
    // A pause counts only for a row that has an enablementID; without one the paused flag is
    // ignored. With the title "A", the badge "B", a fingerprint and a pause, the title line reads
    // "A  B  PAUSED".
    const bool paused = m_inputs.enablementID && m_inputs.paused;
    QString title = m_inputs.title;
    if (m_inputs.badge)
        title += QStringLiteral("  ") + *m_inputs.badge;
    if (stored && paused)
        title += QStringLiteral("  PAUSED");
    m_title->setText(title);
    m_detail->setText(stored ? *m_inputs.fingerprint + QStringLiteral(" \u00B7 ") + m_inputs.storage
                             : QStringLiteral("no key \u00B7 ") + m_inputs.storage);
    m_subtitle->setText(m_inputs.subtitle);
    m_subtitle->setVisible(!m_inputs.subtitle.isEmpty());
    m_spinner->setVisible(m_inputs.busy);
    // Touches the layout only when the accessory is another widget. The old one is hidden, not
    // deleted, and m_accessory is a QPointer, so it reads null if that widget has been destroyed
    // meanwhile.
    if (m_accessory != m_inputs.accessory) {
        if (m_accessory)
            m_accessory->hide();
        m_accessory = m_inputs.accessory;
        if (m_accessory) {
            m_accessoryBox->addWidget(m_accessory);
            m_accessory->show();
        }
    }
    // With no stored key there is nothing to pause, so the switch needs both an enablementID and a
    // fingerprint.
    m_enabled->setVisible(m_inputs.enablementID && stored);
    // Sets the switch from the inputs, whatever the last click left it at.
    m_enabled->setChecked(!paused);
    m_enabled->setEnabled(!m_inputs.busy && !m_inputs.disabled);
    m_enabled->setAccessibleName(m_inputs.title + QStringLiteral(" enabled"));
    m_edit->setVisible(bool(m_inputs.onEdit));
    m_edit->setText(stored ? QStringLiteral("Update keys\u2026") : QStringLiteral("Connect\u2026"));
    m_edit->setEnabled(!m_inputs.busy);
    m_remove->setVisible(bool(m_inputs.onRemove));
    m_remove->setEnabled(!m_inputs.busy);
    // The inline field is for a first key only; once a fingerprint is there the editor hides, and
    // a change goes through onEdit if the caller gave one.
    m_editor->setVisible(!stored && bool(m_inputs.onSubmit));
    m_field->setPlaceholderText(m_inputs.addPrompt);
    m_field->setAccessibleName(m_inputs.title + QStringLiteral(" API key"));
    m_field->setEnabled(!m_inputs.busy && !m_inputs.disabled);
    m_save->setEnabled(!m_inputs.busy && !m_inputs.disabled);
}

} // namespace quorvanta
