#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class ElidedLabel;
class VoiceSessionController;
class VoiceIndicator;

// A caption of the panel: plain text on a raised rounded block, selectable and copyable; a long text scrolls
// inside at most `maxLines` lines.
class VoiceCaption final : public QWidget
{
    Q_OBJECT
public:
    VoiceCaption(int maxLines, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QTextEdit *editor() const { return m_edit; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    QTextEdit *m_edit;
    int m_maxLines;
};

// The floating card of a voice session: its state, what the user said, the answer, up to four figures the
// answer quotes, the action waiting for confirmation, the timeout notice, the session's error and the latest
// receipts, with Stop, Close, Confirm and Cancel. It keeps no state: everything is read again from the controller
// (and its router) whenever the controller reports a change. 340 × 300 at 100 %, growing with the zoom; its host
// caps it at the room it has (never below the 100 % size), and the part below the header scrolls when it must.
class VoicePanel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize unzoomedSize{340, 300};
    // The panel's size at the current zoom (its size hint and its largest size).
    static QSize zoomedSize();

    VoicePanel(AppState &app, VoiceSessionController &controller, QWidget *parent = nullptr);

    // Reads the controller again (the panel does this on every change it reports).
    void sync();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The focus given to the panel goes to its first control; Escape closes voice mode, like Close.
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct DataRow
    {
        QWidget *row;
        ElidedLabel *reading;
        QLabel *tag;
        QLabel *source;
    };
    struct ReceiptRow
    {
        QWidget *row;
        QLabel *mark;
        ElidedLabel *text;
        QString symbol;
        int color = -1;
    };

    QWidget *buildHeader();
    QWidget *buildDataBlock(QWidget *body);
    QWidget *buildCard(QWidget *body);
    QWidget *buildReceipts(QWidget *body);
    void syncCard();

    AppState &m_app;
    QPointer<VoiceSessionController> m_controller;
    VoiceIndicator *m_indicator = nullptr;
    QLabel *m_stateLabel = nullptr;
    QToolButton *m_stop = nullptr;
    QToolButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    VoiceCaption *m_userCaption = nullptr;
    VoiceCaption *m_agentCaption = nullptr;
    QWidget *m_dataBlock = nullptr;
    QList<DataRow> m_dataRows;
    QWidget *m_card = nullptr;
    QLabel *m_cardTitle = nullptr;
    QLabel *m_cardConsequences = nullptr;
    QVBoxLayout *m_cardArguments = nullptr;
    QString m_cardShown; // the call id of the card on screen
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_timeout = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_receipts = nullptr;
    QList<ReceiptRow> m_receiptRows;
};

} // namespace quorvanta
