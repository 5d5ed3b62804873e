#pragma once

// The chat page's content: the transcript (a list that grows in place), its empty and loading states, the
// warnings strip, and the composer area. It reads everything from AppState and keeps only the draft.

#include <QListView>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QScrollArea;
#include <QMessageBox>
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class ChatComposer;
class ChatRowDelegate;
class ChatTranscriptModel;
class OverviewErrorView;
class TickClock;

// The transcript list: re-lays out rows whose height can change and repaints the spinner row while it turns.
class ChatTranscriptView final : public QListView
{
    Q_OBJECT
public:
    explicit ChatTranscriptView(QWidget *parent = nullptr);
    void relayout() { scheduleDelayedItemsLayout(); }
    // The rows that stand in the view, first and past-the-last (an empty range when none does).
    std::pair<int, int> rowsInView() const;
    // A row the keyboard moves to is shown in the page too, whose header may still hide the list's foot.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Focus from the keyboard lands on a row in view (the newest), which draws its focus outline.
    void focusInEvent(QFocusEvent *event) override;
    // A screen reader hears the new current row as the item it meets it as.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // A list resting at its newest turn stays there when its rows are laid out again (a new width, rows
    // measured as they are drawn).
    void updateGeometries() override;

Q_SIGNALS:
    // The rows have been laid out (after a change of rows, of their heights or of the list's size).
    void laidOut();

private:
    bool m_atBottom = true;
};

class ChatView final : public QWidget
{
    Q_OBJECT
public:
    explicit ChatView(AppState &app, QWidget *parent = nullptr);

    ChatTranscriptModel *model() const { return m_model; }
    ChatTranscriptView *transcript() const { return m_list; }
    // The page's one clock for what it shows that changes with the time alone: each turn's age.
    TickClock *ticks() const { return m_ticks; }
    ChatComposer *composer() const { return m_composer; }
    // What stays at the foot of the page while the conversation and the header above it scroll: the warnings,
    // the rule and the composer.
    QWidget *footer() const { return m_footer; }
    // The clear-history confirmation while it is open.
    QMessageBox *confirmation() const { return m_confirm; }
    // Retry: resends the newest user turn's text.
    void retry();

private:
    void syncTranscript();
    void syncThinking();
    void syncLoadOlder();
    void syncBody();
    void syncWarnings();
    void askClear();
    void scrollToNewest();
    // Scrolls the page as far as the newest turn needs to be seen, the header going up with the conversation;
    // only while the page rests there, unless `always`.
    void keepNewestInPage(bool always);

    AppState &m_app;
    ChatTranscriptModel *m_model;
    ChatRowDelegate *m_delegate;
    ChatTranscriptView *m_list;
    QStackedWidget *m_stack;
    QWidget *m_empty;
    QWidget *m_loading;
    QWidget *m_errorBody; // scrolls m_error
    OverviewErrorView *m_error;
    QWidget *m_warnings;
    QVBoxLayout *m_warningRows;
    std::optional<QStringList> m_warningsShown; // what the warning rows say now (none: not built yet)
    ChatComposer *m_composer;
    QWidget *m_footer;
    QPointer<QScrollArea> m_page; // the area the page scrolls in, once found
    int m_pageRest = 0;         // where the page was put to show the newest turn
    bool m_pageAtRest = true;   // and it has not been scrolled from there since
    QTimer *m_spin;
    TickClock *m_ticks;
    QPointer<QMessageBox> m_confirm;
    bool m_shownOnce = false;
};

} // namespace quorvanta
