// The chat page against the fake core: sending and the typing row, replies and error rows with Retry, a
// late reply of an abandoned turn, the busy banner, the context meter, clearing the history, the empty state
// with its suggestions, and screenshots of the main states in light and dark.

#include "pages/PageTestSupport.h"
#include "support/Eventually.h"
#include "support/Contrast.h"
#include "support/KeyboardWalk.h"
#include "support/PaintCounter.h"
#include "support/TextFit.h"
#include "support/Settle.h"
#include "support/TestPaths.h"
#include "support/WheelTurn.h"
#include "state/StateFixture.h"

#include <app/kit/AppFonts.h>
#include <app/kit/AppStyle.h>
#include <app/kit/ActionButton.h>
#include <app/kit/OverviewErrorView.h>
#include <app/kit/Appearance.h>
#include <app/kit/HeadingRole.h>
#include <app/kit/IndiaTime.h>
#include <app/kit/PageShell.h>
#include <app/kit/TickClock.h>
#include <app/kit/ShareDir.h>
#include <pages/chat/ChatComposer.h>
#include <pages/chat/ChatPage.h>
#include <pages/chat/ChatRowDelegate.h>
#include <pages/chat/ChatTranscriptModel.h>
#include <platform/Clock.h>
#include <pages/chat/ChatView.h>
#include <state/UiScale.h>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <iostream>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

QStringList rowTexts(const ChatTranscriptModel &model)
{
    QStringList out;
    for (const ChatTurn &t : model.turns())
        out << ChatTurn::rawValue(t.role) + QStringLiteral(": ") + t.text;
    return out;
}

// The canned chat reply with another answer.
QJsonObject chatReply(const QString &text)
{
    QFile file(quorvanta::test::fixturesDir() + QStringLiteral("/wire/chat.send.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject body = QJsonDocument::fromJson(file.readAll()).object();
    body.insert(QStringLiteral("reply"), text);
    return body;
}

// Whatever would tell the user the conversation is empty: the empty state or anything in it shown (which is what
// puts it on the accessibility bus for a reader) or painted. Watches from when it is made, before the page is.
class EmptyStateWatch final : public QObject
{
public:
    EmptyStateWatch() { qApp->installEventFilter(this); }
    ~EmptyStateWatch() override { qApp->removeEventFilter(this); }

    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Paint)
            return false;
        for (const QObject *object = watched; object; object = object->parent()) {
            if (object->objectName() == QLatin1String("chat.empty")) {
                seen << (event->type() == QEvent::Show ? QStringLiteral("shown: ") : QStringLiteral("painted: "))
                            + QString::fromLatin1(watched->metaObject()->className());
                break;
            }
        }
        return false;
    }
};

void shot(QWidget &widget, const QString &name)
{
    const QString out = quorvanta::test::testOutputDir();
    QDir().mkpath(out);
    quorvanta::test::settle();
    EXPECT_TRUE(widget.grab().save(out + QStringLiteral("/chat-") + name + QStringLiteral(".png")));
}

} // namespace

class ChatPage : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        AppFonts::registerFrom(ShareDir::path() + QStringLiteral("/fonts"));
        UiScale::setForTesting(1.0);
        // The themed standard controls, as the application shows them, in both appearances.
        AppStyle::install();
        if (onManualClock)
            makeClockedState();
        else
            makeState();
        ASSERT_TRUE(handCoreClient());
        // As the ready sequence does before the page may call the conversation empty: the stored one is read (none).
        script({{"GET /chat/history", reply(QJsonObject{{"ok", true}, {"messages", QJsonArray()}})}});
        awaitTask(state->hydrateChatHistory());
        script({});
    }

    void TearDown() override
    {
        delete page;
        Appearance::instance().forceMode(std::nullopt);
        StateFixture::TearDown();
    }

    void openPage()
    {
        page = makeChatPage(*state, nullptr);
        page->resize(900, 720);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page, quorvanta::test::kHungAfterMs));
        view = page->findChild<ChatView *>();
        ASSERT_NE(view, nullptr);
    }

    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        return page->findChild<T *>(name);
    }

    void type(const QString &text)
    {
        DraftField *field = view->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    void pressReturn(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view->composer()->field(), Qt::Key_Return, modifiers);
    }

    QString draft() const { return view->composer()->field()->toPlainText(); }

    // The page open on a conversation whose one question the core failed (the error row); the core answers the
    // next send with "Second try worked.".
    bool askAndFail(const QString &question)
    {
        script({{"POST /chat", sequence({fault(500, QStringLiteral("model exploded")),
                                         reply(chatReply(QStringLiteral("Second try worked.")))})}});
        openPage();
        type(question);
        pressReturn();
        return QTest::qWaitFor([&] { return view->model()->turns().size() == 2 && !view->model()->thinking(); }, 5000);
    }

    QWidget *body() const { return page->findChild<QStackedWidget *>()->currentWidget(); }

    QPointer<QWidget> page;
    ChatView *view = nullptr;
    bool onManualClock = false;
};

// The page over a state on the fixture's manual clock.
class ChatPageOnClock : public ChatPage
{
protected:
    ChatPageOnClock() { onManualClock = true; }
};


TEST_F(ChatPage, SendingShowsTheTurnAndTheTypingRowThenTheReply)
{
    script({{"POST /chat", reply(chatReply(QStringLiteral("RBI held the repo rate.")), 200, 0.6)}});
    openPage();
    EXPECT_EQ(body()->objectName(), QStringLiteral("chat.empty"));

    type(QStringLiteral("  What did the RBI do?  "));
    pressReturn(Qt::ShiftModifier); // a new line, not a send
    EXPECT_EQ(countOf(QStringLiteral("POST /chat")), 0);
    EXPECT_EQ(draft(), QStringLiteral("  What did the RBI do?  \n"));
    pressReturn();

    // The field empties at once; the trimmed text is the turn; the typing row follows it.
    EXPECT_EQ(draft(), QString());
    ASSERT_TRUE(test::eventually([&] { return view->model()->thinking(); }));
    EXPECT_EQ(rowTexts(*view->model()), QStringList{QStringLiteral("user: What did the RBI do?")});
    EXPECT_EQ(body()->objectName(), QStringLiteral("chat.transcript"));
    EXPECT_EQ(view->model()->typingRow(), 2);
    EXPECT_EQ(view->model()->index(2).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Quorvanta is thinking"));
    EXPECT_TRUE(child<QToolButton>(QStringLiteral("chat.stop"))->isVisible());
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("chat.send"))->isVisible());

    ASSERT_TRUE(test::eventually([&] { return !view->model()->thinking(); }));
    EXPECT_EQ(rowTexts(*view->model()),
              (QStringList{QStringLiteral("user: What did the RBI do?"), QStringLiteral("assistant: RBI held the repo rate.")}));
    EXPECT_EQ(view->model()->typingRow(), -1);
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST /chat")).first()).value(QStringLiteral("message")).toString(),
              QStringLiteral("What did the RBI do?"));
    // The newest turn is in view.
    QScrollBar *bar = view->transcript()->verticalScrollBar();
    EXPECT_TRUE(test::eventually([&] { return bar->value() == bar->maximum(); }));
}

TEST_F(ChatPage, ABlankDraftSendsNothingAndKeepsItsText)
{
    openPage();
    type(QStringLiteral("   "));
    auto *send = child<QToolButton>(QStringLiteral("chat.send"));
    EXPECT_FALSE(send->isEnabled());
    pressReturn();
    QTest::keyClick(view->composer()->field(), Qt::Key_Return, Qt::ControlModifier);
    // Whatever the keys set off has been answered; then a window in which no turn may be sent.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    QTest::qWait(50);
    EXPECT_EQ(draft(), QStringLiteral("   "));
    EXPECT_EQ(countOf(QStringLiteral("POST /chat")), 0);
    // The clear button shows for a blank draft too and empties it.
    auto *clear = child<QToolButton>(QStringLiteral("chat.clearDraft"));
    ASSERT_TRUE(clear->isVisible());
    clear->click();
    EXPECT_EQ(draft(), QString());
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(ChatPage, AFailedTurnBecomesAnErrorRowWhoseRetryResendsTheNewestQuestion)
{
    ASSERT_TRUE(askAndFail(QStringLiteral("Explain <b>risk</b>")));
    const ChatTurn error = view->model()->turns().last();
    ASSERT_EQ(error.role, ChatTurn::Role::error);
    EXPECT_FALSE(error.text.isEmpty());

    // Click the painted Retry button of the error row.
    ChatTranscriptView *list = view->transcript();
    const QModelIndex errorRow = view->model()->index(2);
    list->scrollTo(errorRow);
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    auto *delegate = static_cast<ChatRowDelegate *>(list->itemDelegate());
    const QRectF retry = delegate->retryRect(list->visualRect(errorRow), errorRow);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, retry.center().toPoint());

    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 4 && !view->model()->thinking(); }));
    EXPECT_EQ(rowTexts(*view->model()).mid(2),
              (QStringList{QStringLiteral("user: Explain <b>risk</b>"), QStringLiteral("assistant: Second try worked.")}));
    // The error row stays; the text stayed verbatim.
    EXPECT_EQ(view->model()->turns().at(1).role, ChatTurn::Role::error);
    EXPECT_EQ(countOf(QStringLiteral("POST /chat")), 2);
}

TEST_F(ChatPage, ALateReplyOfAnOlderTurnIsDropped)
{
    script({{"POST /chat", sequence({reply(chatReply(QStringLiteral("late answer")), 200, 1.0),
                                     reply(chatReply(QStringLiteral("fresh answer")))})}});
    openPage();
    type(QStringLiteral("first"));
    pressReturn();
    ASSERT_TRUE(waitForRequests(QStringLiteral("POST /chat"), 1));
    // Return sends again while the first turn is in flight; the newer turn's reply is the one kept.
    type(QStringLiteral("second"));
    pressReturn();
    ASSERT_TRUE(test::eventually([&] { return !view->model()->thinking(); }));
    ASSERT_TRUE(controlCalls.awaitEnded(QStringLiteral("/chat"), 2)) << "the first turn's late reply never came";
    EXPECT_EQ(rowTexts(*view->model()),
              (QStringList{QStringLiteral("user: first"), QStringLiteral("user: second"),
                           QStringLiteral("assistant: fresh answer")}));
}

TEST_F(ChatPage, StopEndsTheTurnWithoutARow)
{
    script({{"POST /chat", reply(chatReply(QStringLiteral("too late")), 200, 0.8)}});
    openPage();
    type(QStringLiteral("long question"));
    pressReturn();
    ASSERT_TRUE(test::eventually([&] { return view->model()->thinking(); }));
    child<QToolButton>(QStringLiteral("chat.stop"))->click();
    EXPECT_FALSE(view->model()->thinking());
    // The stopped call has ended and its outcome been handled: nothing of it can reach the transcript after.
    ASSERT_TRUE(controlCalls.awaitEnded(QStringLiteral("/chat"), 1));
    EXPECT_EQ(rowTexts(*view->model()), QStringList{QStringLiteral("user: long question")});
}

TEST_F(ChatPage, ABusyCoreRaisesTheBannerUntilTheNextSend)
{
    script({{"POST /chat", sequence({status(503), reply(chatReply(QStringLiteral("ok now")), 200, 0.5)})}});
    openPage();
    auto *banner = child(QStringLiteral("chat.busyBanner"));
    EXPECT_FALSE(banner->isVisible());
    type(QStringLiteral("hello"));
    pressReturn();
    ASSERT_TRUE(test::eventually([&] { return banner->isVisible(); }));
    EXPECT_EQ(child<QLabel>(QStringLiteral("chat.busyText"))->text(),
              QStringLiteral("The core is still finishing the previous request — retry in a moment."));
    // No reply and no error row.
    EXPECT_EQ(rowTexts(*view->model()), QStringList{QStringLiteral("user: hello")});
    shot(*page, QStringLiteral("busy-light"));
    Appearance::instance().forceMode(Appearance::Mode::dark);
    shot(*page, QStringLiteral("busy-dark"));
    Appearance::instance().forceMode(Appearance::Mode::light);

    type(QStringLiteral("again"));
    pressReturn();
    EXPECT_TRUE(test::eventually([&] { return !banner->isVisible(); }));
}

TEST_F(ChatPage, DismissHidesTheBusyBannerUntilTheCoreIsBusyAgain)
{
    script({{"POST /chat", status(503)}});
    openPage();
    auto *banner = child(QStringLiteral("chat.busyBanner"));
    type(QStringLiteral("hello"));
    pressReturn();
    ASSERT_TRUE(test::eventually([&] { return banner->isVisible(); }));
    child<QPushButton>(QStringLiteral("chat.busyDismiss"))->click();
    EXPECT_FALSE(banner->isVisible());
    type(QStringLiteral("hello again"));
    pressReturn();
    EXPECT_TRUE(test::eventually([&] { return banner->isVisible(); }));
}

TEST_F(ChatPage, TheContextMeterShowsADashAndTheStubForAnUnusableEstimate)
{
    openPage();
    auto *bar = child<ContextMeterBar>(QStringLiteral("chat.meterBar"));
    auto *tokens = child<QLabel>(QStringLiteral("chat.tokenText"));
    auto *tag = child<QLabel>(QStringLiteral("chat.meterTag"));

    struct Case
    {
        double estimate;
        qint64 budget;
        bool compacted;
        bool hardCapped;
        QString text;
        QString tag;
        double fraction; // of the bar's width; 0 means the 4-point stub
    };
    const Case cases[] = {
        {6000.9, 8000, false, false, QStringLiteral("6000/8000 tok"), QString(), 0.7501125},
        {std::numeric_limits<double>::quiet_NaN(), 8000, false, false, QStringLiteral("—/8000 tok"), QString(), 0},
        {std::numeric_limits<double>::infinity(), 8000, true, false, QStringLiteral("—/8000 tok"),
         QStringLiteral("compacted"), 0},
        {1e300, 8000, true, true, QStringLiteral("—/8000 tok"), QStringLiteral("HARD CAP"), 1},
        {100, 0, false, false, QStringLiteral("100/0 tok"), QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        StatePayload s = state->conn().state.value_or(StatePayload());
        ContextHealth context;
        context.totalEstimate = c.estimate;
        context.softBudget = c.budget;
        context.compacted = c.compacted;
        context.hardCapped = c.hardCapped;
        s.context = context;
        state->applyStateReply(s);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(tokens->text(), c.text);
        EXPECT_EQ(tag->isVisible(), !c.tag.isEmpty());
        if (!c.tag.isEmpty()) {
            EXPECT_EQ(tag->text(), c.tag);
        }
        const double expected = c.fraction == 0 ? 4.0 : bar->width() * c.fraction;
        EXPECT_NEAR(bar->fillWidth(), expected, 0.01);
    }
}

TEST_F(ChatPage, ClearHistoryAsksFirstAndCancelChangesNothing)
{
    script({{"POST /chat", reply(chatReply(QStringLiteral("answer")))}});
    openPage();
    type(QStringLiteral("question"));
    pressReturn();
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 2 && !view->model()->thinking(); }));
    shot(*page, QStringLiteral("conversation-light"));
    Appearance::instance().forceMode(Appearance::Mode::dark);
    shot(*page, QStringLiteral("conversation-dark"));
    Appearance::instance().forceMode(Appearance::Mode::light);

    child<QPushButton>(QStringLiteral("chat.clearHistory"))->click();
    ASSERT_TRUE(test::eventually([&] { return view->confirmation() && view->confirmation()->isVisible(); }));
    EXPECT_EQ(view->confirmation()->text(), QStringLiteral("Clear chat history?"));
    view->confirmation()->findChild<QPushButton *>(QStringLiteral("chat.clearConfirm.cancel"))->click();
    // Whatever the cancel set off has been answered; then a window in which the history may not be cleared.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    QTest::qWait(100);
    EXPECT_EQ(countOf(QStringLiteral("DELETE /chat/history")), 0);
    EXPECT_EQ(view->model()->turns().size(), 2);

    child<QPushButton>(QStringLiteral("chat.clearHistory"))->click();
    ASSERT_TRUE(test::eventually([&] { return view->confirmation() && view->confirmation()->isVisible(); }));
    view->confirmation()->findChild<QPushButton *>(QStringLiteral("chat.clearConfirm.clear"))->click();
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().isEmpty(); }));
    EXPECT_EQ(countOf(QStringLiteral("DELETE /chat/history")), 1);
    EXPECT_EQ(body()->objectName(), QStringLiteral("chat.empty"));
}

// The window opens on the chat before the core has started: the conversation shows as loading (an empty chat would
// say there is none) and the stored one comes as soon as the core runs.
TEST_F(ChatPage, OpenedBeforeTheCoreRunsTheConversationLoadsOnceItDoes)
{
    awaitTask(state->shutdown());
    makeState(); // a state whose core has not started
    // From the first frame, for a reader too: the ready sequence hands the page the core before it reads the
    // stored conversation, and nothing may call the conversation empty meanwhile.
    EmptyStateWatch watch;
    openPage();
    EXPECT_EQ(body()->objectName(), QStringLiteral("chat.loading"));

    const QJsonArray messages{QJsonObject{{"role", "user"}, {"content", "Is INFY cheap?"}, {"ts", 1'700'000'000.0}},
                              QJsonObject{{"role", "assistant"}, {"content", "Not on earnings."}, {"ts", 1'700'000'060.0}}};
    script({{"GET /chat/history", reply(QJsonObject{{"ok", true}, {"messages", messages}})}});
    ASSERT_TRUE(connect()); // the application's way: the state starts the core and hears it is ready
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 2; }));
    EXPECT_EQ(body()->objectName(), QStringLiteral("chat.transcript"));
    EXPECT_TRUE(watch.seen.isEmpty()) << "the empty chat before the core answered: " << watch.seen.join(u", ").toStdString();
}

// A launch onto a conversation the core does not hold: the empty state comes once the core said so, and a
// stored conversation that cannot be read ends in the empty state too (nothing loads for ever).
TEST_F(ChatPage, TheEmptyStateAnswersTheCoresHistory)
{
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "no stored conversation" : "the history request fails");
        delete page;
        awaitTask(state->shutdown());
        makeState();
        openPage();
        script({{"GET /chat/history", readable ? reply(QJsonObject{{"ok", true}, {"messages", QJsonArray()}})
                                               : reply(QJsonObject{{"detail", "history store locked"}}, 500)}});
        ASSERT_TRUE(connect());
        EXPECT_TRUE(state->chat().historyRead);
        EXPECT_EQ(body()->objectName(), QStringLiteral("chat.empty"));
    }
}

// The window opens on the chat before the core, which then never comes up: the supervisor gives up. The loading
// placeholder gives way to the error (not the empty chat, which would say there is no conversation) and once the
// user restarts the core the stored conversation comes.
TEST_F(ChatPage, OpenedBeforeACoreThatNeverComesUpItSaysSoAndLoadsOnceACoreRuns)
{
    awaitTask(state->shutdown());
    makeState(); // a state whose core has not started
    openPage();
    EXPECT_EQ(body()->objectName(), QStringLiteral("chat.loading"));
    QStringList bodies{body()->objectName()};
    QObject::connect(state.get(), &AppState::changed, view, [&] {
        if (bodies.last() != body()->objectName())
            bodies << body()->objectName();
    });

    ASSERT_TRUE(startCoreThatGivesUp());
    ASSERT_EQ(body()->objectName(), QStringLiteral("chat.error"));
    auto *error = body()->findChild<OverviewErrorView *>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->messageLabel()->text(), QStringLiteral("The local core is not running."));
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("chat.loading"), QStringLiteral("chat.error")}))
        << "it went from loading straight to the error";
    error->retryButton()->click(); // nothing to ask: the error stays
    EXPECT_EQ(body()->objectName(), QStringLiteral("chat.error"));

    const QJsonArray messages{QJsonObject{{"role", "user"}, {"content", "Is INFY cheap?"}, {"ts", 1'700'000'000.0}},
                              QJsonObject{{"role", "assistant"}, {"content", "Not on earnings."}, {"ts", 1'700'000'060.0}}};
    script({{"GET /chat/history", reply(QJsonObject{{"ok", true}, {"messages", messages}})}});
    // Nothing calls the conversation empty before the restarted core answered, on the screen or to a reader.
    EmptyStateWatch watch;
    ASSERT_TRUE(restartCore());
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 2; }));
    EXPECT_EQ(body()->objectName(), QStringLiteral("chat.transcript"));
    EXPECT_TRUE(watch.seen.isEmpty()) << "the empty chat before the core answered: " << watch.seen.join(u", ").toStdString();
}

TEST_F(ChatPage, ASuggestionFillsTheComposerAndSendsNothing)
{
    openPage();
    shot(*page, QStringLiteral("empty-light"));
    Appearance::instance().forceMode(Appearance::Mode::dark);
    shot(*page, QStringLiteral("empty-dark"));
    Appearance::instance().forceMode(Appearance::Mode::light);
    child<QPushButton>(QStringLiteral("chat.suggestion.1"))->click();
    EXPECT_EQ(draft(), QStringLiteral("Explain the current risk indicators"));
    EXPECT_TRUE(view->composer()->field()->hasFocus());
    // Whatever the click set off has been answered; then a window in which no turn may be sent.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    QTest::qWait(50);
    EXPECT_EQ(countOf(QStringLiteral("POST /chat")), 0);
}

TEST_F(ChatPage, TheTranscriptKeepsItsRowsWhenTurnsAreAdded)
{
    openPage();
    // Rows are inserted, never rebuilt: a model reset would break the view's layout cache and selection.
    int resets = 0;
    int inserted = 0;
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, [&] { ++resets; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, view,
                     [&](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
    script({{"POST /chat", reply(chatReply(QStringLiteral("answer")))}});
    for (int i = 0; i < 3; ++i) {
        type(QStringLiteral("q%1").arg(i));
        pressReturn();
        ASSERT_TRUE(test::eventually(
            [&] { return view->model()->turns().size() == 2 * (i + 1) && !view->model()->thinking(); }));
    }
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted, 3 * 3); // each turn: the user's row, the typing row, the reply's row
}

TEST_F(ChatPage, TheTypingRowNamesTheConcernAndWarningsWaitForTheTurn)
{
    script({{"POST /chat", reply(chatReply(QStringLiteral("done")), 200, 0.8)}});
    openPage();
    type(QStringLiteral("check the book"));
    pressReturn();
    ASSERT_TRUE(test::eventually([&] { return view->model()->thinking(); }));

    StatePayload s = state->conn().state.value_or(StatePayload());
    SupervisorSnapshot supervisor;
    supervisor.active = true;
    supervisor.concerns = {{QStringLiteral("stale"), QStringLiteral("Prices are 20 minutes old")}};
    s.supervisor = supervisor;
    state->applyStateReply(s);
    const QModelIndex typing = view->model()->index(view->model()->typingRow());
    EXPECT_EQ(typing.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Prices are 20 minutes old"));
    // While the turn is in flight the warnings strip stays hidden.
    EXPECT_FALSE(child(QStringLiteral("chat.warnings"))->isVisible());
    shot(*page, QStringLiteral("thinking-light"));

    ASSERT_TRUE(test::eventually([&] { return !view->model()->thinking(); }));
    EXPECT_TRUE(child(QStringLiteral("chat.warnings"))->isVisible());
    const QList<QLabel *> warnings = page->findChildren<QLabel *>(QStringLiteral("chat.warningText"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.first()->text(), QStringLiteral("Prices are 20 minutes old"));
    EXPECT_EQ(warnings.first()->textFormat(), Qt::PlainText);
}

TEST_F(ChatPage, OlderMessagesLoadAboveAndThePlaceholderShowsDuringTheFirstLoad)
{
    // The newest `count` of 260 stored messages.
    auto conversation = [](int count) {
        QJsonArray messages;
        for (int i = 260 - count; i < 260; ++i)
            messages.append(QJsonObject{{"role", i % 2 ? "assistant" : "user"},
                                        {"content", QStringLiteral("message %1").arg(i)},
                                        {"ts", 1'700'000'000.0 + i}});
        return messages;
    };
    script({{"GET /chat/history",
             sequence({reply(QJsonObject{{"ok", true}, {"messages", conversation(200)}}, 200, 0.6),
                       reply(QJsonObject{{"ok", true}, {"messages", conversation(260)}}, 200, 0.6)})}});
    openPage();
    QCoro::Task<> hydrating = state->hydrateChatHistory();
    ASSERT_TRUE(test::eventually([&] { return state->chat().hydratingHistory; }));
    EXPECT_EQ(body()->objectName(), QStringLiteral("chat.loading"));
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 200; }));
    ASSERT_TRUE(test::eventually([&] { return view->model()->loadOlder() == ChatTranscriptModel::LoadOlder::button; }));

    // Click the painted button at the top of the list.
    ChatTranscriptView *list = view->transcript();
    // The jump to the newest turn has run.
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_TRUE(test::eventually([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    // (asked again while the jump the load asked for may still be on its way)
    ASSERT_TRUE(test::eventually([&] {
        list->scrollToTop();
        return bar->value() == 0 && list->visualRect(view->model()->index(0)).top() >= 0;
    }));
    auto *delegate = static_cast<ChatRowDelegate *>(list->itemDelegate());
    const QRectF button = delegate->loadOlderRect(list->visualRect(view->model()->index(0)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center().toPoint());
    ASSERT_TRUE(test::eventually([&] { return view->model()->loadOlder() == ChatTranscriptModel::LoadOlder::spinner; }))
        << list->visualRect(view->model()->index(0)).y() << " " << button.y() << " " << button.height() << " "
        << countOf(QStringLiteral("GET /chat/history"));
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 260; }));
    EXPECT_EQ(view->model()->turns().first().text, QStringLiteral("message 0"));
    // Back at the newest turn.
    EXPECT_TRUE(test::eventually([&] { return bar->value() == bar->maximum(); }));
}

// At 200 % in the smallest window (1,040 × 680, less the sidebar) the title goes up with the conversation, which
// then has all of the page above the composer; the composer stays at the foot. A short conversation stands under the
// title; a long one rests at its newest turn with the title scrolled away. A wheel turn past the list's oldest turn
// brings the title back, and the next turn takes the page back to the newest.
TEST_F(ChatPage, AtTwoHundredPercentTheConversationHasThePageAboveTheComposer)
{
    UiScale::setForTesting(2.0);
    const QSize size(1040 - std::max(210, UiScale::scaled(230)), 680);
    const auto conversation = [](int count) {
        QJsonArray messages;
        for (int i = 0; i < count; ++i)
            messages.append(QJsonObject{{"role", i % 2 ? "assistant" : "user"},
                                        {"content", QStringLiteral("Message %1 about the portfolio's banking weight.").arg(i)},
                                        {"ts", 1'700'000'000.0 + i}});
        return messages;
    };
    struct Case
    {
        const char *name;
        int turns;
        bool titleScrolledAway;
    };
    for (const Case &c : {Case{"a short conversation", 2, false}, Case{"a long conversation", 40, true}}) {
        SCOPED_TRACE(c.name);
        script({{"GET /chat/history", reply(QJsonObject{{"ok", true}, {"messages", conversation(c.turns)}})},
                {"POST /chat", reply(chatReply(QStringLiteral("Banking is 24% of equities.")))}});
        awaitTask(state->clearChat()); // the stored conversation is read into an empty one
        ASSERT_TRUE(state->chat().transcript.isEmpty());
        awaitTask(state->hydrateChatHistory());
        ASSERT_EQ(state->chat().transcript.size(), c.turns);
        page = makeChatPage(*state, nullptr);
        page->resize(size);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page, quorvanta::test::kHungAfterMs));
        view = page->findChild<ChatView *>();
        ChatTranscriptView *list = view->transcript();
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        ASSERT_TRUE(scroll);
        QScrollBar *pageBar = scroll->verticalScrollBar();
        QScrollBar *listBar = list->verticalScrollBar();
        auto *title = page->findChild<QLabel *>(QStringLiteral("pageTitle"));
        // Where something lies in the page's view, and what the user sees of the conversation.
        const auto inView = [&](QWidget *w, QRect r) {
            return QRect(w->mapTo(scroll->viewport(), r.topLeft()), r.size()).intersected(scroll->viewport()->rect());
        };
        const auto newestShown = [&] {
            const QRect newest = list->visualRect(view->model()->index(view->model()->rowCount() - 1));
            return inView(list->viewport(), newest).height() == newest.intersected(list->viewport()->rect()).height()
                   && newest.bottom() < list->viewport()->height();
        };
        const auto titleShown = [&] { return !inView(title, title->rect()).isEmpty(); };
        ASSERT_TRUE(test::eventually([&] { return body() == list && listBar->value() == listBar->maximum(); }));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_TRUE(test::eventually(newestShown)) << "the newest turn is out of view";
        EXPECT_EQ(!titleShown(), c.titleScrolledAway);

        const QWidget *footer = view->footer();
        EXPECT_EQ(footer->mapTo(page, QPoint()).y() + footer->height(), page->height()) << "the composer is not at the foot";
        const int room = inView(list->viewport(), list->viewport()->rect()).height();
        const int headerHeld = size.height() - page->findChild<QWidget *>(QStringLiteral("pageHeaderColumn"))->height() - 1
                               - footer->height();
        std::cout << "[ room ] " << c.name << ": the conversation shows " << room << " of " << size.height()
                  << " px (" << headerHeld << " under a title held in place)\n";
        if (c.titleScrolledAway) {
            EXPECT_EQ(room, size.height() - footer->height()) << "the conversation has less than the page above the composer";
            EXPECT_GT(room, headerHeld);
            // Up past the oldest turn, the wheel brings the title back; the next turn goes back to the newest.
            list->scrollToTop();
            ASSERT_TRUE(test::eventually([&] { return listBar->value() == 0; }));
            for (int i = 0; i < 20 && !titleShown(); ++i)
                turnWheel(list->viewport(), list->viewport()->rect().center(), 3);
            EXPECT_TRUE(titleShown()) << "the page stays at " << pageBar->value();
            type(QStringLiteral("And the risk?"));
            pressReturn();
            ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == c.turns + 2 && !view->model()->thinking(); }));
            EXPECT_TRUE(test::eventually([&] { return newestShown() && !titleShown(); }))
                << "the page stays at " << pageBar->value() << " of " << pageBar->maximum();
        }
        delete page;
    }
    UiScale::setForTesting(1.0);
}

// The supervisor's concerns come with the state polls while no turn runs, and each new one joins the warnings under
// the conversation, which then has less height. With the keyboard's focus in the conversation, wherever the user
// has the page (a short conversation under the title, the title scrolled away; a long one resting at its newest
// turn; a long one scrolled back to its oldest turn, the title shown), each such poll leaves the page and the focus
// where they are: only a conversation resting at its newest turn keeps that turn in view.
TEST_F(ChatPage, ANewWarningLeavesThePageAndTheFocusWhereTheUserHasThem)
{
    const auto conversation = [](int count) {
        QJsonArray messages;
        for (int i = 0; i < count; ++i)
            messages.append(QJsonObject{{"role", i % 2 ? "assistant" : "user"},
                                        {"content", QStringLiteral("Message %1 about the portfolio's banking weight.").arg(i)},
                                        {"ts", 1'700'000'000.0 + i}});
        return messages;
    };
    enum class Place { pageEnd, newest, oldest };
    struct Case
    {
        const char *name;
        int turns;
        Place place;
    };
    for (const Case &c : {Case{"a short conversation with the title scrolled away", 2, Place::pageEnd},
                          Case{"a long conversation at its newest turn", 40, Place::newest},
                          Case{"a long conversation at its oldest turn, under the title", 40, Place::oldest}}) {
        SCOPED_TRACE(c.name);
        script({{"GET /chat/history", reply(QJsonObject{{"ok", true}, {"messages", conversation(c.turns)}})}});
        awaitTask(state->clearChat());
        awaitTask(state->hydrateChatHistory());
        ASSERT_EQ(state->chat().transcript.size(), c.turns);
        openPage();
        ChatTranscriptView *list = view->transcript();
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        ASSERT_TRUE(scroll);
        QScrollBar *pageBar = scroll->verticalScrollBar();
        QScrollBar *listBar = list->verticalScrollBar();
        ASSERT_TRUE(test::eventually([&] { return body() == list; }));
        ASSERT_TRUE(layoutsSettled());
        ASSERT_GT(pageBar->maximum(), 0);
        ASSERT_TRUE(focusByKeyboard(list));
        ASSERT_TRUE(layoutsSettled());
        switch (c.place) {
        case Place::pageEnd: pageBar->setValue(pageBar->maximum()); break;
        case Place::newest: ASSERT_EQ(listBar->value(), listBar->maximum()); break;
        case Place::oldest:
            list->scrollToTop();
            pageBar->setValue(0);
            break;
        }
        ASSERT_TRUE(layoutsSettled());
        const int pageAt = pageBar->value();
        const int listAt = listBar->value();
        const QModelIndex current = list->currentIndex();

        StatePayload s = state->conn().state.value_or(StatePayload());
        SupervisorSnapshot supervisor;
        supervisor.active = true;
        for (int poll = 1; poll <= 3; ++poll) {
            const QString concern = QStringLiteral("Price data for INFY is %1 days old.").arg(poll);
            supervisor.concerns = {{QStringLiteral("stale_data"), concern}};
            s.supervisor = supervisor;
            state->applyStateReply(s);
            ASSERT_TRUE(layoutsSettled());
            const QList<QLabel *> warnings = page->findChildren<QLabel *>(QStringLiteral("chat.warningText"));
            ASSERT_EQ(warnings.size(), poll);
            EXPECT_EQ(warnings.last()->text(), concern);
            EXPECT_EQ(pageBar->value(), pageAt) << "poll " << poll << " scrolled the page";
            EXPECT_TRUE(list->hasFocus()) << "poll " << poll << " took the focus to " << focusName().toStdString();
            EXPECT_EQ(list->currentIndex(), current);
            if (c.place == Place::newest)
                EXPECT_EQ(listBar->value(), listBar->maximum()) << "poll " << poll << " left the newest turn";
            else
                EXPECT_EQ(listBar->value(), listAt) << "poll " << poll << " scrolled the conversation";
        }
        delete page;
    }
}

TEST_F(ChatPage, EveryControlHasAnAccessibleNameAndTurnsReadAsText)
{
    script({{"POST /chat", reply(chatReply(QStringLiteral("Banking is 24% of equities.")))}});
    openPage();
    EXPECT_EQ(unnamedButtons(page), QStringList());
    type(QStringLiteral("How concentrated am I?"));
    pressReturn();
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 2 && !view->model()->thinking(); }));
    EXPECT_EQ(unnamedButtons(page), QStringList());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view->transcript());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Conversation"));
    QStringList rows;
    for (int i = 0; i < list->childCount(); ++i) {
        if (QAccessibleInterface *row = list->child(i))
            rows << row->text(QAccessible::Name);
    }
    EXPECT_TRUE(rows.contains(QStringLiteral("You: How concentrated am I?"))) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Quorvanta: Banking is 24% of equities.")));
}

// A screen reader meets every item of the conversation by a name (the empty place the load-older row keeps while
// it offers nothing is no item); an error row holds a Retry button whose press resends, and the current row is
// the list's focused item.
TEST_F(ChatPage, EveryConversationItemIsNamedAndAnErrorRowHoldsItsRetryButton)
{
    ASSERT_TRUE(askAndFail(QStringLiteral("Explain risk")));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view->transcript());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    QStringList names;
    QAccessibleInterface *error = nullptr;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *row = list->child(i);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->role(), QAccessible::ListItem) << i;
        EXPECT_EQ(row->parent(), list) << i;
        EXPECT_EQ(list->indexOfChild(row), i);
        names << row->text(QAccessible::Name);
        if (row->text(QAccessible::Name).startsWith(QStringLiteral("Error: ")))
            error = row;
    }
    ASSERT_EQ(names.size(), 2) << names.join(u'|').toStdString();
    EXPECT_EQ(names.first(), QStringLiteral("You: Explain risk"));
    EXPECT_FALSE(names.contains(QString())) << "an item without a name";
    ASSERT_NE(error, nullptr) << names.join(u'|').toStdString();

    ASSERT_EQ(error->childCount(), 1);
    QAccessibleInterface *retry = error->child(0);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->role(), QAccessible::Button);
    EXPECT_EQ(retry->text(QAccessible::Name), QStringLiteral("Retry"));
    EXPECT_EQ(retry->parent(), error);
    EXPECT_EQ(error->indexOfChild(retry), 0);
    EXPECT_TRUE(error->rect().contains(retry->rect())) << "the button lies inside its row";
    EXPECT_EQ(error->childAt(retry->rect().center().x(), retry->rect().center().y()), retry);
    ASSERT_TRUE(retry->actionInterface());
    EXPECT_EQ(retry->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    ASSERT_TRUE(focusByKeyboard(view->transcript()));
    view->transcript()->setCurrentIndex(view->model()->index(view->model()->lastTurnRow()));
    ASSERT_NE(list->focusChild(), nullptr);
    EXPECT_EQ(list->focusChild(), error);
    EXPECT_TRUE(error->state().focused);

    retry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::eventually([&] { return countOf(QStringLiteral("POST /chat")) == 2; }));
    EXPECT_TRUE(test::eventually([&] { return view->model()->turns().size() == 4 && !view->model()->thinking(); }));
    EXPECT_EQ(list->childCount(), 4);
}

TEST_F(ChatPage, EveryRowsSentTimeReachesAScreenReader)
{
    script({{"POST /chat", reply(chatReply(QStringLiteral("Banking is 24% of equities.")))}});
    openPage();
    type(QStringLiteral("hi"));
    pressReturn();
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 2 && !view->model()->thinking(); }));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view->transcript());
    ASSERT_NE(list, nullptr);
    QHash<QString, QString> described; // name → description
    for (int i = 0; i < list->childCount(); ++i) {
        if (QAccessibleInterface *row = list->child(i))
            described.insert(row->text(QAccessible::Name), row->text(QAccessible::Description));
    }
    // The caption the row draws under itself, read as "Sent " and the caption.
    for (const ChatTurn &turn : view->model()->turns()) {
        const QString name = (turn.role == ChatTurn::Role::user ? QStringLiteral("You: ") : QStringLiteral("Quorvanta: "))
                             + turn.text;
        ASSERT_TRUE(described.contains(name)) << name.toStdString();
        const QString said = described.value(name);
        EXPECT_TRUE(said.startsWith(QStringLiteral("Sent "))) << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral(" IST · just now"))) << said.toStdString();
        EXPECT_EQ(said, QStringLiteral("Sent ") + IndiaTime::istClockAndAge(turn.createdAt, QDateTime::currentDateTime()));
    }
}

// Each turn's caption tells its age on the page's clock: the list is drawn again when the age passes a whole minute,
// and not before, with no repaint of its own while no caption's text changes.
TEST_F(ChatPageOnClock, ATurnsAgeIsDrawnAgainWhenItsCaptionChangesAndOnlyThen)
{
    script({{"POST /chat", reply(chatReply(QStringLiteral("Banking is 24% of equities.")))}});
    openPage();
    const QDateTime sent = clock.now();
    type(QStringLiteral("hi"));
    pressReturn();
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 2 && !view->model()->thinking(); }));
    QWidget *rows = view->transcript()->viewport();
    test::settle();
    EXPECT_EQ(view->ticks()->nextWake().value_or(QDateTime()), sent.addSecs(60));
    const QImage justNow = rows->grab().toImage();

    test::PaintCounter painted;
    rows->installEventFilter(&painted);
    clock.setNow(sent.addSecs(59));
    view->ticks()->catchUp();
    QApplication::processEvents();
    EXPECT_EQ(painted.paints, 0) << "nothing a caption says changed";
    EXPECT_EQ(view->ticks()->nextWake().value_or(QDateTime()), sent.addSecs(60));

    clock.setNow(sent.addSecs(60));
    view->ticks()->catchUp();
    EXPECT_TRUE(test::eventually([&] { return painted.paints > 0; })) << "the captions now read 1m ago";
    EXPECT_NE(rows->grab().toImage(), justNow) << "the captions are drawn with the page's clock";
    EXPECT_EQ(view->ticks()->nextWake().value_or(QDateTime()), sent.addSecs(120));
}

// In a long conversation some caption or other turns every second: the page's clock wakes for the captions in view
// only, and asks again when the list scrolls.
TEST_F(ChatPageOnClock, OnlyTheCaptionsInViewWakeThePage)
{
    // Older turns one second apart, out of view above; the newest 40, each 30 s old, fill the view. A caption
    // reads "just now" until its turn is a minute old.
    const qint64 now = clock.now().toSecsSinceEpoch();
    QJsonArray messages;
    for (int i = 0; i < 160; ++i) {
        const qint64 age = i < 120 ? 170 - i : 30;
        messages.append(QJsonObject{{"role", i % 2 ? "assistant" : "user"},
                                    {"content", QStringLiteral("Message %1 about the banking weight.").arg(i)},
                                    {"ts", double(now - age)}});
    }
    script({{"GET /chat/history", reply(QJsonObject{{"ok", true}, {"messages", messages}})}});
    openPage();
    QCoro::Task<> hydrating = state->hydrateChatHistory();
    ASSERT_TRUE(test::eventually([&] { return view->model()->turns().size() == 160; }));
    ChatTranscriptView *list = view->transcript();
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_TRUE(test::eventually([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    test::settle();
    const auto [first, end] = list->rowsInView();
    ASSERT_LT(first, end);
    ASSERT_GE(first, view->model()->rowCount() - 41) << "more than the newest 40 turns stand in view";
    EXPECT_EQ(view->ticks()->nextWake().value_or(QDateTime()), clock.now().addSecs(30))
        << "a caption out of view woke the page";

    // At the top, the oldest turns (170 s old and younger, a second apart) read "2m ago" until the first of them is
    // 3 minutes old.
    list->scrollToTop();
    ASSERT_TRUE(test::eventually([&] { return bar->value() == 0; }));
    const std::optional<QDateTime> top = view->ticks()->nextWake();
    ASSERT_TRUE(top.has_value());
    EXPECT_LT(*top, clock.now().addSecs(30)) << "the captions now in view were not asked";
}

// The age a screen reader hears is measured by the application's clock, so it follows that clock alone.
TEST(ChatTranscriptModelTime, TheSentAgeFollowsTheInjectedClock)
{
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(4, 0), Qt::UTC)); // 09:30 IST
    ChatTranscriptModel model(clock);
    ChatTurn turn;
    turn.role = ChatTurn::Role::user;
    turn.text = QStringLiteral("hi");
    turn.createdAt = clock.now();
    model.setTranscript({turn});
    const auto said = [&] { return model.data(model.index(model.lastTurnRow()), Qt::AccessibleDescriptionRole).toString(); };
    const std::pair<std::chrono::minutes, QString> steps[] = {
        {std::chrono::minutes(0), QStringLiteral("Sent 09:30:00 IST \u00b7 just now")},
        {std::chrono::minutes(5), QStringLiteral("Sent 09:30:00 IST \u00b7 5m ago")},
        {std::chrono::minutes(180), QStringLiteral("Sent 09:30:00 IST \u00b7 3h ago")},
        {std::chrono::minutes(24 * 60), QStringLiteral("Sent 04 Mar 09:30 IST \u00b7 1d ago")},
    };
    for (const auto &[by, expected] : steps) {
        clock.advance(by);
        EXPECT_EQ(said(), expected) << by.count();
    }
}

// The page as a new user meets it: light and dark, in the smallest window and at 200 %. Tab reaches every
// control (the transcript, whose error rows Retry on Return, and Clear History among them) in reading order
// with a visible focus; no text is cut; the title is a heading and sits where every page's title sits.
TEST_F(ChatPage, KeyboardTextAndTitleInTheSmallestWindowAndAt200Percent)
{
    script({{"POST /chat", sequence({reply(chatReply(QStringLiteral("Banking is 24% of equities."))),
                                     fault(500, QStringLiteral("model exploded"))})}});
    openPage();
    for (const QString &question : {QStringLiteral("How concentrated am I?"), QStringLiteral("And the risk?")}) {
        type(question);
        pressReturn();
        ASSERT_TRUE(test::eventually([&] { return !view->model()->thinking() && view->model()->turns().last().role != ChatTurn::Role::user; }));
    }
    ASSERT_EQ(view->model()->turns().last().role, ChatTurn::Role::error);
    delete page;

    const QString out = quorvanta::test::testOutputDir();
    for (const bool dark : {false, true}) {
        Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
        AppStyle::apply();
        for (const bool large : {false, true}) {
            UiScale::setForTesting(large ? 2.0 : 1.0);
            const QString where = QStringLiteral("chat-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")) + (large ? QStringLiteral("-200") : QStringLiteral("-smallest"));
            SCOPED_TRACE(where.toStdString());
            page = makeChatPage(*state, nullptr);
            // The smallest window less the sidebar; at 200 % the window a user of that zoom opens.
            page->resize(large ? QSize(1280, 960) : QSize(830, 640));
            page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page, quorvanta::test::kHungAfterMs));
            view = page->findChild<ChatView *>();
            ASSERT_TRUE(quorvanta::test::layoutsSettled());
            EXPECT_TRUE(noClippedText(page, where));
            EXPECT_TRUE(page->grab().save(out + QLatin1Char('/') + where + QStringLiteral(".png")));

            auto *title = page->findChild<QLabel *>(QStringLiteral("pageTitle"));
            ASSERT_NE(title, nullptr);
            EXPECT_TRUE(HeadingRole::isHeading(title));
            // The title stands where a page of the default column puts it.
            PageShell other(QStringLiteral("Chat"), std::nullopt, QStringLiteral("x"), PageShell::defaultCap());
            other.resize(page->size());
            other.show();
            QApplication::processEvents();
            EXPECT_EQ(title->mapTo(page, QPoint()).x(),
                      other.findChild<QLabel *>(QStringLiteral("pageTitle"))->mapTo(&other, QPoint()).x());

            ASSERT_TRUE(focusByKeyboard(view->composer()->field()));
            EXPECT_TRUE(tabsThroughInReadingOrder(page, where));
            delete page;
        }
    }
    UiScale::setForTesting(1.0);
}

// The empty field's placeholder is read whole: where it does not fit one line (at 200 %, or a narrow window) it
// wraps and the field is as tall as its lines; a typed word brings the field back to one line, and emptying the
// field makes room for the placeholder again. The empty state above it is never cut either: where it does not fit
// it scrolls, and the page still fits the window.
TEST_F(ChatPage, TheEmptyStateAndThePlaceholderShowWholeAtEveryZoom)
{
    struct Case
    {
        const char *name;
        double scale;
        QSize size;
    };
    const Case cases[] = {
        {"100-smallest", 1.0, QSize(830, 640)},
        {"100-narrow", 1.0, QSize(520, 640)},
        {"200", 2.0, QSize(1280, 960)},
        {"200-smallest", 2.0, QSize(830, 640)},
    };
    const QString out = quorvanta::test::testOutputDir();
    for (const bool dark : {false, true}) {
        Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
        AppStyle::apply();
        for (const Case &c : cases) {
            const QString where = QStringLiteral("placeholder-") + (dark ? QStringLiteral("dark-") : QStringLiteral("light-"))
                                  + QString::fromLatin1(c.name);
            SCOPED_TRACE(where.toStdString());
            UiScale::setForTesting(c.scale);
            page = makeChatPage(*state, nullptr);
            page->resize(c.size);
            page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page, quorvanta::test::kHungAfterMs));
            view = page->findChild<ChatView *>();
            DraftField *field = view->composer()->field();
            const auto placeholderFits = [&] {
                const QRect shown = field->viewport()->rect();
                const QRect needed = field->fontMetrics().boundingRect(
                    QRect(0, 0, shown.width(), 1 << 20), Qt::AlignTop | Qt::TextWordWrap, field->placeholderText());
                return needed.height() <= shown.height();
            };
            EXPECT_TRUE(test::eventually(placeholderFits)) << "the placeholder is cut";
            EXPECT_LE(page->minimumSizeHint().height(), c.size.height()) << "the page is taller than the window";
            const auto *message = page->findChild<QLabel *>(QStringLiteral("emptyMessage"));
            ASSERT_TRUE(message && message->isVisible());
            EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "the empty state is cut";
            for (const QPushButton *chip : body()->findChildren<QPushButton *>()) {
                EXPECT_TRUE(chip->parentWidget()->rect().contains(chip->geometry()))
                    << chip->text().toStdString() << " is cut";
            }
            EXPECT_TRUE(noClippedText(page, where));
            // The keyboard reaches the chips, scrolled into view, and the composer.
            ASSERT_TRUE(focusByKeyboard(field));
            EXPECT_TRUE(tabsThroughInReadingOrder(page, where));
            EXPECT_TRUE(page->grab().save(out + QStringLiteral("/chat-") + where + QStringLiteral(".png")));

            // Lines typed grow the field up to four, shown whole with no scroll bar and no room to spare beyond a
            // line; a fifth scrolls inside it.
            const qreal line = QFontMetricsF(field->font()).lineSpacing();
            for (int lines = 1; lines <= 5; ++lines) {
                SCOPED_TRACE(lines);
                if (lines > 1)
                    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
                type(QStringLiteral("hi"));
                const int shownLines = std::min(lines, 4);
                EXPECT_TRUE(test::eventually([&] {
                    return field->height() >= shownLines * line && field->height() < (shownLines + 1) * line
                           && test::layoutsSettled();
                })) << field->height() << " for lines of " << line;
                const QScrollBar *bar = field->verticalScrollBar();
                EXPECT_EQ(bar->maximum() > 0, lines > 4) << "scroll range " << bar->maximum();
                EXPECT_EQ(bar->value(), lines > 4 ? bar->maximum() : 0) << "the line typed is out of view";
            }
            field->clear();
            EXPECT_TRUE(test::eventually(placeholderFits)) << "the room is back once the field is empty";
            delete page;
        }
    }
    UiScale::setForTesting(1.0);
}

TEST_F(ChatPage, ReturnOnAFocusedErrorRowRetries)
{
    ASSERT_TRUE(askAndFail(QStringLiteral("Explain risk")));
    ChatTranscriptView *list = view->transcript();
    // From the composer, Shift+Tab goes back up to the transcript.
    ASSERT_TRUE(focusByKeyboard(view->composer()->field()));
    for (int i = 0; i < 12 && !list->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_TRUE(list->hasFocus()) << focusName().toStdString();
    list->setCurrentIndex(view->model()->index(2));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(test::eventually([&] { return countOf(QStringLiteral("POST /chat")) == 2; }));
}

namespace {

// `count` turns ten seconds apart, the user's and the assistant's in turn (the user's first), each turn's text
// `text(i)`.
QList<ChatTurn> alternatingTurns(int count, const std::function<QString(int)> &text)
{
    QList<ChatTurn> turns;
    for (int i = 0; i < count; ++i) {
        ChatTurn t;
        t.role = i % 2 ? ChatTurn::Role::assistant : ChatTurn::Role::user;
        t.text = text(i);
        t.createdAt = QDateTime::currentDateTime().addSecs(-6000 + i * 10);
        turns << t;
    }
    return turns;
}

} // namespace

// A transcript view with its delegate and an empty model, shown at `size`.
struct ShownTranscript
{
    explicit ShownTranscript(QSize size)
    {
        view.setItemDelegate(delegate);
        view.setModel(&model);
        view.resize(size);
        view.show();
    }
    ChatTranscriptModel model{Clock::system()};
    ChatTranscriptView view;
    ChatRowDelegate *delegate = new ChatRowDelegate(&view);
};

// A long history is not laid out in full when the list opens: the newest rows are measured, older ones are
// estimated until they are drawn; the list still opens exactly at its newest turn, and a row scrolled into
// view is measured then without moving what the user reads.
// The composer's box is the message field's edge: it stands 3:1 apart from the page around it, as every text
// field's does, and so does the ring it shows while the field has the focus, light and dark, at 100 % and 200 %.
// Read from the painted pixels.
TEST_F(ChatPage, TheComposersEdgeAndRingStandApartFromThePage)
{
    for (const bool dark : {false, true}) {
        Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
        for (const bool large : {false, true}) {
            UiScale::setForTesting(large ? 2.0 : 1.0);
            AppStyle::apply();
            const QString where = QStringLiteral("composer-") + (dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                  + (large ? QStringLiteral("-200") : QStringLiteral("-100"));
            SCOPED_TRACE(where.toStdString());
            openPage();
            auto *box = child(QStringLiteral("chat.fieldBox"));
            ASSERT_NE(box, nullptr);
            const auto edgeOf = [&](const QImage &image) {
                const qreal ratio = image.devicePixelRatio();
                return QRect(box->mapTo(page, QPoint(0, 0)) * ratio, box->size() * ratio);
            };
            view->composer()->field()->clearFocus();
            quorvanta::test::settle();
            const QImage plain = page->grab().toImage();
            EXPECT_GE(quorvanta::test::boundaryContrast(plain, edgeOf(plain)), 3.0) << "the box's edge";

            ASSERT_TRUE(focusByKeyboard(view->composer()->field()));
            quorvanta::test::settle();
            const QImage ringed = page->grab().toImage();
            EXPECT_GE(quorvanta::test::boundaryContrast(ringed, edgeOf(ringed)), 3.0) << "the focus ring";
            shot(*page, where);
            delete page;
        }
    }
    UiScale::setForTesting(1.0);
}

TEST(ChatTranscriptLayout, OnlyTheNewestRowsAreMeasuredUntilOlderOnesAreDrawn)
{
    const QString paragraph = QStringLiteral("Banking is 24% of equities, above the 20% limit; HDFCBANK is 11.8% of the book. ");
    const QList<ChatTurn> turns = alternatingTurns(600, [&paragraph](int i) {
        return i % 2 ? paragraph.repeated(14 + i % 5) + QStringLiteral("\n\nTurn %1.").arg(i) : QStringLiteral("Question %1?").arg(i);
    });
    ShownTranscript shown({900, 700});
    auto &[model, view, delegate] = shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, quorvanta::test::kHungAfterMs));
    model.setTranscript(turns);
    // As the page does: the jump to the newest turn once the list has laid the rows out.
    QTimer::singleShot(0, &view, [&view] { view.scrollToBottom(); });
    QScrollBar *bar = view.verticalScrollBar();
    ASSERT_TRUE(test::eventually([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
        << bar->value() << " of " << bar->maximum();
    ASSERT_TRUE(quorvanta::test::layoutsSettled()); // laid out and drawn
    const int width = view.viewport()->width();
    const int last = model.lastTurnRow();
    EXPECT_TRUE(delegate->measured(model.index(last), width));
    // Every row that could show in the window is measured, and no more.
    const int tail = delegate->exactTail();
    EXPECT_TRUE(delegate->measured(model.index(last - tail + 1), width));
    EXPECT_FALSE(delegate->measured(model.index(last - tail - 1), width));
    EXPECT_FALSE(delegate->measured(model.index(1), width));
    EXPECT_FALSE(delegate->measured(model.index(last / 2), width));
    // The newest turn's row ends where the list ends.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_LE(view.visualRect(model.index(last)).bottom(), view.viewport()->height());

    // Scrolled to the top, the rows drawn there are measured; the first row stays where it was.
    view.scrollToTop();
    ASSERT_TRUE(test::eventually([&] { return delegate->measured(model.index(1), width); }));
    ASSERT_TRUE(quorvanta::test::layoutsSettled()); // laid out and drawn
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view.visualRect(model.index(0)).top(), 0);
    EXPECT_FALSE(delegate->measured(model.index(last / 2), width));
}

// The kept row heights stay bounded: a window dragged through many widths keeps the heights of the latest few
// widths only, and histories replaced one after another (turns that left the model) do not pile up.
TEST(ChatTranscriptLayout, KeptRowHeightsStayBoundedThroughResizesAndNewHistories)
{
    const auto history = [](int generation) {
        return alternatingTurns(150, [generation](int i) {
            return QStringLiteral("Turn %1 of history %2: banking is 24% of equities.").arg(i).arg(generation);
        });
    };
    struct Case
    {
        const char *name;
        int widths;    // widths the window passes through
        int histories; // histories shown one after another
    };
    for (const Case &c : {Case{"a resize through 60 widths", 60, 1}, Case{"20 histories in turn", 1, 20},
                          Case{"both", 30, 10}}) {
        SCOPED_TRACE(c.name);
        ShownTranscript shown({500, 600});
        auto &[model, view, delegate] = shown;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, quorvanta::test::kHungAfterMs));
        for (int h = 0; h < c.histories; ++h) {
            model.setTranscript(history(h));
            for (int w = 0; w < c.widths; ++w) {
                view.resize(500 + 7 * w, 600);
                QCoreApplication::processEvents();
                QStyleOptionViewItem option;
                for (int row = 0; row < model.rowCount(); ++row)
                    delegate->sizeHint(option, model.index(row));
            }
        }
        QCoreApplication::processEvents();
        // Every turn of the model at the latest widths, and at most as many again of turns gone.
        EXPECT_GT(delegate->keptHeights(), 0);
        EXPECT_LE(delegate->keptHeights(), ChatRowDelegate::kKeptWidths * (2 * model.rowCount() + 64));
        // What the list shows now is still measured at its width.
        EXPECT_TRUE(delegate->measured(model.index(model.lastTurnRow()), view.viewport()->width()));
    }
}

// Fonts added to the application change what a family's name draws: the heights and measures kept so far are
// dropped, and the rows are measured again with the faces they are now drawn in.
TEST(ChatTranscriptLayout, AChangeOfTheApplicationsFontsDropsTheKeptHeights)
{
    const QList<ChatTurn> turns =
        alternatingTurns(30, [](int i) { return QStringLiteral("Turn %1: banking is 24% of equities.").arg(i); });
    ShownTranscript shown({500, 600});
    auto &[model, view, delegate] = shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, quorvanta::test::kHungAfterMs));
    model.setTranscript(turns);
    QStyleOptionViewItem option;
    const QSize before = delegate->sizeHint(option, model.index(model.lastTurnRow()));
    ASSERT_GT(delegate->keptHeights(), 0);

    Q_EMIT qGuiApp->fontDatabaseChanged();
    EXPECT_EQ(delegate->keptHeights(), 0);
    EXPECT_EQ(delegate->sizeHint(option, model.index(model.lastTurnRow())), before); // the same faces measure the same
    EXPECT_GT(delegate->keptHeights(), 0);
}

// The symbol in front of a system note and of an error card grows with the zoom as the text beside it does: painted
// at 100 % and at 200 %, the symbol's left half (which no text reaches at either zoom) is twice as tall at 200 %.
TEST(ChatTranscriptLayout, TheSymbolsOfNotesAndErrorsGrowWithTheZoom)
{
    const struct { const char *name; ChatTurn::Role role; } cases[] = {
        {"system note", ChatTurn::Role::system},
        {"error card", ChatTurn::Role::error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChatTurn turn;
        turn.role = c.role;
        turn.text = QStringLiteral("Context was compacted.");
        turn.createdAt = QDateTime::currentDateTime();
        ChatTranscriptModel model(Clock::system());
        ChatTranscriptView view;
        auto *delegate = new ChatRowDelegate(&view);
        view.setItemDelegate(delegate);
        view.setModel(&model);
        model.setTranscript({turn});
        const QModelIndex index = model.index(model.lastTurnRow());
        const QRgb paper = qRgb(255, 0, 255);
        double heights[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const double zoom = i == 0 ? 1.0 : 2.0;
            UiScale::setForTesting(zoom);
            delegate->clearCache();
            QStyleOptionViewItem option;
            option.initFrom(&view);
            option.rect = QRect(0, 0, 900, 1);
            option.rect.setHeight(delegate->sizeHint(option, index).height());
            QImage image(option.rect.size(), QImage::Format_RGB32);
            image.fill(paper);
            {
                QPainter painter(&image);
                delegate->paint(&painter, option, index);
            }
            // The card's edge, its fill inside, and its lower edge, down a line just inside its left edge.
            const int x0 = int(ChatRowDelegate::column(option.rect.width()).first);
            int top = 0;
            while (top < image.height() && image.pixel(x0 + 6, top) == paper)
                ++top;
            ASSERT_LT(top + 3, image.height());
            const QRgb fill = image.pixel(x0 + 6, top + 3);
            int bottom = top + 3;
            while (bottom < image.height() && image.pixel(x0 + 6, bottom) == fill)
                ++bottom;
            int first = image.height(), last = -1;
            // Clear of the rounded corners, which grow with the zoom too.
            for (int y = top + 3; y < bottom - 3; ++y)
                for (int x = x0 + 8; x < x0 + 12 + int(7 * zoom); ++x)
                    if (image.pixel(x, y) != fill) {
                        first = std::min(first, y);
                        last = std::max(last, y);
                    }
            ASSERT_GE(last, first) << "no symbol at zoom " << zoom;
            heights[i] = last + 1 - first;
        }
        UiScale::setForTesting(1.0);
        EXPECT_GE(heights[1], 1.7 * heights[0]) << "symbol height " << heights[0] << " at 100 %, " << heights[1] << " at 200 %";
    }
}

// The assistant's avatar painted on its own: the circle (the painted patch from the column's edge to the gap before
// the bubble) grows with the zoom, so the letter in it, which grows with the text, stays inside it.
TEST(ChatTranscriptLayout, TheAvatarCircleGrowsWithTheZoom)
{
    ChatTurn turn;
    turn.role = ChatTurn::Role::assistant;
    turn.text = QStringLiteral("Hi.");
    turn.createdAt = QDateTime::currentDateTime();
    ChatTranscriptModel model(Clock::system());
    ChatTranscriptView view;
    auto *delegate = new ChatRowDelegate(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    model.setTranscript({turn});
    const QModelIndex index = model.index(model.lastTurnRow());
    const QRgb paper = qRgb(255, 0, 255);

    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        UiScale::setForTesting(zoom);
        delegate->clearCache();
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = QRect(0, 0, 900, 1);
        option.rect.setHeight(delegate->sizeHint(option, index).height());
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(paper);
        {
            QPainter painter(&image);
            delegate->paint(&painter, option, index);
        }
        QDir().mkpath(quorvanta::test::testOutputDir());
        EXPECT_TRUE(image.save(quorvanta::test::testOutputDir()
                               + QStringLiteral("/chat-avatar-%1.png").arg(zoom > 1.5 ? "200" : "100")));
        const auto columnPainted = [&](int x) {
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != paper)
                    return true;
            return false;
        };
        int first = int(ChatRowDelegate::column(option.rect.width()).first) - 2;
        ASSERT_FALSE(columnPainted(first));
        while (first < image.width() && !columnPainted(first))
            ++first;
        int end = first;
        while (end < image.width() && columnPainted(end))
            ++end;
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = first; x < end; ++x)
                if (image.pixel(x, y) != paper) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        const int wanted = int(26 * zoom);
        EXPECT_NEAR(end - first, wanted, 2) << "avatar width";
        EXPECT_NEAR(bottom + 1 - top, wanted, 2) << "avatar height";
    }
    UiScale::setForTesting(1.0);
}
