#pragma once

#include <QToolButton>

class QShortcut;

namespace quorvanta {

class AppState;

// The microphone toggle of the sidebar's footer: opens voice mode, or closes it while it is open, also with
// Ctrl+Shift+V anywhere in its window. Enabled, shortcut included, only while the core is connected. Inside an
// editable text field Ctrl+Shift+V keeps its meaning there, paste as plain text, and never toggles voice mode.
class VoiceButton final : public QToolButton
{
    Q_OBJECT
public:
    // The symbol's side in layout points at 100 %.
    static constexpr int symbolSize = 13;

    explicit VoiceButton(AppState &app, QWidget *parent = nullptr);

    QShortcut *shortcut() const { return m_shortcut; }
    // Opens voice mode, or closes it while it is open (the click and the shortcut).
    void toggle();

    static QKeySequence keySequence();

private:
    void sync();

    AppState &m_app;
    QShortcut *m_shortcut;
};

// Keeps Ctrl+Shift+V for the text field that has the focus: the application's shortcut does not take the key
// there, and the field pastes the clipboard's text as plain text. Watches the whole application while it lives.
class PlainTextPasteKey final : public QObject
{
    Q_OBJECT
public:
    explicit PlainTextPasteKey(QObject *parent = nullptr);
    ~PlainTextPasteKey() override;

    // The editable text field `widget` is, or holds as its editor; nullptr for any other widget.
    static QWidget *editableField(QWidget *widget);
    // Inserts the clipboard's text into the field as plain text; false when the field takes no text.
    static bool pastePlainText(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace quorvanta
