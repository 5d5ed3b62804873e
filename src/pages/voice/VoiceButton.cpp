/*
 * Gives voice mode one switch with two triggers, a click and a window shortcut, both ending in the
 * same toggle. Icon, texts and enabled state are derived afresh from the app state whenever the
 * voice or connection field changes or the appearance does. An application-wide event filter sees
 * the same key combination first and, in an editable text field, turns it into a plain-text paste.
 * Button and filter read the combination from one function, so they can't drift apart.
 */
#include "pages/voice/VoiceButton.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/Icons.h"
#include "app/kit/Appearance.h"
#include "app/kit/QuietSet.h"
#include "pages/voice/VoicePanelRules.h"
#include "state/UiScale.h"
#include "state/AppState.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

namespace quorvanta {

namespace Rules = VoicePanelRules;

// ---- VoiceButton --------------------------------------------------------------------------------------------

VoiceButton::VoiceButton(AppState &app, QWidget *parent) : QToolButton(parent), m_app(app)
{
    setObjectName(QStringLiteral("voice.button"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(UiScale::scaled(symbolSize), UiScale::scaled(symbolSize)));
    setAccessibleDescription(Rules::buttonHint());
    connect(this, &QToolButton::clicked, this, &VoiceButton::toggle);

    // A window shortcut: it works wherever the focus is in this window, except in a text field (below).
    m_shortcut = new QShortcut(keySequence(), this);
    m_shortcut->setContext(Qt::WindowShortcut);
    m_shortcut->setObjectName(QStringLiteral("voice.shortcut"));
    connect(m_shortcut, &QShortcut::activated, this, &VoiceButton::toggle);
    // Owned by the button, so the application-wide filter is removed when the button goes.
    new PlainTextPasteKey(this);

    connect(&app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::voiceOpen || field == AppState::Field::connection)
            sync();
    });
    Appearance::follow(this, [this] { sync(); }, QStringLiteral("voice.button"));
}

QKeySequence VoiceButton::keySequence()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V);
}

void VoiceButton::toggle()
{
    // A disabled button sends no click, but this method is public and can be called directly, so
    // it checks for itself.
    if (!isEnabled())
        return;
    // Whether voice mode is open is read as the task starts, so a second press closes what the first opened.
    [[maybe_unused]] auto toggling = m_app.shell().voiceOpen ? m_app.closeVoicePanel() : m_app.openVoice();
}

void VoiceButton::sync()
{
    const bool open = m_app.shell().voiceOpen;
    const bool connected = m_app.conn().connection == AppState::Conn::connected;
    setIcon(Icons::get(Rules::buttonSymbol(open), Theme::color(Rules::buttonColor(open))));
    QuietSet::accessibleName(this, Rules::buttonLabel(open));
    QuietSet::toolTip(this, Rules::buttonTooltip(connected));
    // Button and shortcut follow the same flag, so neither can open voice mode while the other is
    // refused.
    FocusPlace::setEnabled(this, connected);
    m_shortcut->setEnabled(connected);
}

// ---- PlainTextPasteKey --------------------------------------------------------------------------------------

PlainTextPasteKey::PlainTextPasteKey(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

PlainTextPasteKey::~PlainTextPasteKey()
{
    qApp->removeEventFilter(this);
}

QWidget *PlainTextPasteKey::editableField(QWidget *widget)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->isReadOnly() ? nullptr : line;
    if (auto *text = qobject_cast<QTextEdit *>(widget))
        return text->isReadOnly() ? nullptr : text;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return plain->isReadOnly() ? nullptr : plain;
    // An editable combo box is the focus proxy of its line edit, so keys arrive at the combo; the
    // recursion then applies the line edit's own read-only check.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->isEditable() ? editableField(combo->lineEdit()) : nullptr;
    return nullptr;
}

bool PlainTextPasteKey::pastePlainText(QWidget *field)
{
    const QString text = QGuiApplication::clipboard()->text();
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->insert(text);
        return true;
    }
    // Inserting plain text drops the clipboard's formatting, which an ordinary paste into a rich
    // text field could keep. A selection is replaced.
    if (auto *rich = qobject_cast<QTextEdit *>(field)) {
        rich->insertPlainText(text);
        return true;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->insertPlainText(text);
        return true;
    }
    return false;
}

bool PlainTextPasteKey::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride before it looks for a matching shortcut, and KeyPress afterwards
    // if the override was accepted. Both have to be handled: the first keeps the key from the
    // shortcut, the second does the paste.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->keyCombination() != VoiceButton::keySequence()[0])
        return false;
    // The filter also sees objects that are not widgets; the cast makes them null, which no branch
    // of editableField() matches.
    QWidget *field = editableField(qobject_cast<QWidget *>(watched));
    if (!field)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted: no shortcut takes the key, which then reaches the field as a key press.
        event->accept();
        return true;
    }
    // True ends the key press here, so the field doesn't handle the same key a second time.
    return pastePlainText(field);
}

} // namespace quorvanta

#include "moc_VoiceButton.cpp"
