/*
 * Draws one gateway channel as a header button over a body that folds away, generating an input
 * for each field of the channel's spec. User edits leave as signals carrying the entry's key,
 * while stored values come in through setValues and the live state through setStatus. The header
 * button's checked state is the single record of whether the card is open. The symbol, the body's
 * visibility and the accessible texts are brought in line with it by setOpen.
 */
#include "pages/settings/connections/GatewayChannelCard.h"

#include <app/kit/FocusPlace.h>
#include "pages/settings/connections/ConnectionsWidgets.h"

#include <app/kit/ActionButton.h>
#include <app/kit/CardFrame.h>
#include <app/kit/QuietSet.h>
#include <app/kit/ThemedWidgets.h>
#include <state/UiScale.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

// Grey leaves the switch by break and shares the final return, which also gives any value outside
// the enum the muted colour.
ThemeColor colorOf(GatewayRules::Tone tone)
{
    switch (tone) {
    case GatewayRules::Tone::green:
        return ThemeColor::ok;
    case GatewayRules::Tone::amber:
        return ThemeColor::warn;
    case GatewayRules::Tone::grey:
        break;
    }
    return ThemeColor::inkMuted;
}

// Child labels of the header button pass the mouse through to it.
QLabel *passive(QLabel *label)
{
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// The spec is copied into the card, so the signal handlers and setValues can go on using it
// whatever becomes of the caller's object.
GatewayChannelCard::GatewayChannelCard(const GatewayChannelSpec &channel, QWidget *parent)
    : QWidget(parent)
    , m_channel(channel)
{
    setObjectName(QStringLiteral("channelCard.") + channel.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(8));

    // The label row, as one flat button that opens and closes the card.
    m_header = new QPushButton(this);
    m_header->setObjectName(QStringLiteral("channelHeader"));
    m_header->setCheckable(true);
    m_header->setFlat(true);
    m_header->setCursor(Qt::PointingHandCursor);
    Themed::setStyleSheet(m_header, [] {
        return QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; padding: 0; }"
                              "QPushButton:focus { border: 1px solid %1; border-radius: 4px; }")
            .arg(Themed::css(Theme::color(ThemeColor::accent)));
    });
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(UiScale::scaled(2), UiScale::scaled(3), UiScale::scaled(2), UiScale::scaled(3));
    row->setSpacing(UiScale::scaled(8));
    m_chevron = passive(new QLabel(m_header));
    Themed::setSymbol(m_chevron, QStringLiteral("chevron.right"), UiScale::scaled(10), ThemeColor::inkMuted);
    row->addWidget(m_chevron);
    auto *icon = passive(new QLabel(m_header));
    icon->setFixedWidth(UiScale::scaled(18));
    Themed::setSymbol(icon, channel.icon, UiScale::scaled(14), ThemeColor::inkSecondary);
    row->addWidget(icon);
    auto *title = passive(paneLabel(channel.title, 13, ThemeColor::ink, m_header));
    title->setFont(Theme::body(13));
    title->setObjectName(QStringLiteral("channelTitle"));
    row->addWidget(title);
    row->addStretch(1);
    m_dot = new ToneDot(UiScale::scaledF(7), ThemeColor::inkMuted, m_header);
    m_dot->setObjectName(QStringLiteral("channelDot"));
    row->addWidget(m_dot);
    m_status = passive(paneLabel(QStringLiteral("off"), 11, ThemeColor::inkSecondary, m_header));
    m_status->setObjectName(QStringLiteral("channelStatus"));
    row->addWidget(m_status);
    // A button sizes itself by its own text; this one is as tall as the row it holds.
    m_header->setMinimumHeight(row->sizeHint().height());
    column->addWidget(m_header);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("channelBody"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(UiScale::scaled(20), 0, 0, UiScale::scaled(6));
    body->setSpacing(UiScale::scaled(8));

    m_enabled = new QCheckBox(QStringLiteral("Enabled"), m_body);
    m_enabled->setObjectName(QStringLiteral("enabledSwitch"));
    m_enabled->setAccessibleName(channel.title + QStringLiteral(" enabled"));
    // Reports only switch changes made by the user: setValues blocks the checkbox's signals while
    // it applies a stored state.
    connect(m_enabled, &QCheckBox::toggled, this,
            [this](bool on) { Q_EMIT flagChanged(m_channel.enabledKey, on); });
    body->addWidget(m_enabled);

    // One caption and input per field, in the order of the spec. The input is filed under the
    // field's key, which is how setValues and the input accessor find it later.
    for (const GatewayFieldSpec &f : channel.fields) {
        auto *caption = paneLabel(f.label, 11, ThemeColor::inkSecondary, m_body);
        body->addWidget(caption);
        auto *input = new QLineEdit(m_body);
        input->setObjectName(f.key);
        input->setPlaceholderText(f.placeholder);
        input->setAccessibleName(channel.title + u' ' + f.label);
        input->setEchoMode(f.isSecret ? QLineEdit::Password : QLineEdit::Normal);
        if (f.isSecret)
            input->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        // Ties the caption to its input, so assistive technology can relate the two.
        caption->setBuddy(input);
        // The handler needs its own copy of the key, because the loop's reference is gone by the
        // time the text changes.
        const QString key = f.key;
        // Whatever put the text there (typing, a paste, an assistive tool, the stored values): what is shown is kept.
        connect(input, &QLineEdit::textChanged, this, [this, key](const QString &text) { Q_EMIT fieldEdited(key, text); });
        m_inputs.insert(f.key, input);
        body->addWidget(input);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(UiScale::scaled(8));
    m_save = new ActionButton(QStringLiteral("Save channel"), QString(), ActionButton::Look::bordered, m_body);
    m_save->setObjectName(QStringLiteral("saveChannel"));
    m_save->setAttribute(Qt::WA_MacSmallSize);
    m_save->setAccessibleName(QStringLiteral("Save channel ") + channel.title);
    connect(m_save, &QPushButton::clicked, this, &GatewayChannelCard::saveRequested);
    buttons->addWidget(m_save);
    m_delete = new ActionButton(QStringLiteral("Delete channel"), QString(), ActionButton::Look::bordered, m_body);
    m_delete->setObjectName(QStringLiteral("deleteChannel"));
    m_delete->setAttribute(Qt::WA_MacSmallSize);
    m_delete->setAccessibleName(QStringLiteral("Delete channel ") + channel.title);
    m_delete->setToolTip(QStringLiteral("Disables the channel and removes its keys from .env and the live scope"));
    connect(m_delete, &QPushButton::clicked, this, &GatewayChannelCard::deleteRequested);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    body->addLayout(buttons);

    if (channel.footnote) {
        auto *foot = paneLabel(*channel.footnote, 11, ThemeColor::inkSecondary, m_body, true);
        foot->setObjectName(QStringLiteral("channelFootnote"));
        body->addWidget(foot);
    }
    column->addWidget(m_body);

    connect(m_header, &QPushButton::toggled, this, [this](bool open) { setOpen(open); });
    // The button is already unchecked here, but the call is still needed: it hides the body and
    // sets the header's first accessible name and description.
    setOpen(false);
}

// Brings the widgets in line with the entries. A key absent from them reads as an empty text, so
// its input is cleared, just as a secret blanked by editableValues is.
void GatewayChannelCard::setValues(const GatewayRules::Values &values)
{
    const bool on = GatewayRules::isOn(m_channel, values);
    if (m_enabled->isChecked() != on) {
        // Without the blocker, showing a stored state would go out as flagChanged, as if the user
        // had flipped the switch.
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(on);
    }
    for (const GatewayFieldSpec &f : m_channel.fields) {
        // Never null: the constructor made an input for every field of this same spec.
        QLineEdit *input = m_inputs.value(f.key);
        const QString text = values.value(f.key);
        // The stored text is the input's trimmed: an input whose text trims to it is left as the user typed it.
        if (GatewayRules::trimmedInput(input->text()) != text)
            input->setText(text);
    }
}

// The status text is part of the header's accessible name, so the name is rebuilt after the label
// has its new text.
void GatewayChannelCard::setStatus(GatewayRules::Tone tone, const QString &status)
{
    m_dot->setColor(colorOf(tone));
    m_status->setText(status);
    updateHeaderName();
}

void GatewayChannelCard::setActionsEnabled(bool enabled)
{
    FocusPlace::setEnabled(m_save, enabled);
    FocusPlace::setEnabled(m_delete, enabled);
}

bool GatewayChannelCard::isOpen() const
{
    return m_header->isChecked();
}

// Serves both the header's toggled signal and direct calls. On a click the button already has the
// new state; on a direct call it is set with signals blocked, which keeps toggled from calling
// back in here.
void GatewayChannelCard::setOpen(bool open)
{
    if (m_header->isChecked() != open) {
        const QSignalBlocker quiet(m_header);
        m_header->setChecked(open);
    }
    m_body->setVisible(open);
    Themed::setSymbol(m_chevron, open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                      UiScale::scaled(10), ThemeColor::inkMuted);
    updateHeaderName();
}

// Reads the status label and the button's checked state, so both must be up to date before the
// call. Open or closed goes into the description, leaving the name as title and status, such as
// "Slack, off".
void GatewayChannelCard::updateHeaderName()
{
    QuietSet::accessibleName(m_header, m_channel.title + QStringLiteral(", ") + m_status->text());
    QuietSet::accessibleDescription(m_header, isOpen() ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
}

} // namespace quorvanta

#include "moc_GatewayChannelCard.cpp"
