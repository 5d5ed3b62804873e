#pragma once

// The composer area under the transcript: the busy banner, the context-meter row with the clear-history
// button, and the input row (the draft field, its clear button and the send or stop button).

#include "model/SupervisorSnapshot.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace quorvanta {

class AppState;

// The draft field: Return and Ctrl+Return send, Shift+Return starts a new line; it grows from one to four
// lines and scrolls beyond that. Text pasted in stays plain. While empty it is as tall as its placeholder
// needs, wrapped at its width (up to the same four lines), so the hint is read whole at any zoom.
class DraftField final : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DraftField(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    int linesShown() const;
    // The lines the wrapped placeholder takes at the field's width; 0 while the field holds text.
    int placeholderLines() const;
    int heightFor(int lines) const;
};

// The bar of the context meter: the track and the fill, coloured by the tone.
class ContextMeterBar final : public QWidget
{
    Q_OBJECT
public:
    explicit ContextMeterBar(QWidget *parent = nullptr);
    void setFill(std::optional<double> fill, int tone);
    double fillWidth() const;
    QSize sizeHint() const override { return {120, 5}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> m_fill;
    int m_tone = 0;
};

class ChatComposer final : public QWidget
{
    Q_OBJECT
public:
    ChatComposer(AppState &app, QWidget *parent = nullptr);

    DraftField *field() const { return m_field; }
    // Puts text into the draft and focuses the field (the suggestion chips).
    void setDraft(const QString &text);
    // The send action: trims the draft, empties the field and hands the text to the state.
    void send();

Q_SIGNALS:
    void clearHistoryRequested();

private:
    void syncBusy();
    void syncMeter();
    void syncAction();

    AppState &m_app;
    QWidget *m_banner;
    bool m_bannerDismissed = false;
    ContextMeterBar *m_bar;
    QLabel *m_tokens;
    QLabel *m_tag;
    DraftField *m_field;
    QToolButton *m_clearDraft;
    QToolButton *m_send;
    QToolButton *m_stop;
};

} // namespace quorvanta
