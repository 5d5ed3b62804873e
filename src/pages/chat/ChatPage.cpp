#include "pages/chat/ChatPage.h"

#include "app/kit/AppStyle.h"
#include "app/kit/CardStyle.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/IndiaTime.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/OverviewErrorView.h"
#include "app/kit/PageColumn.h"
#include "app/kit/PageShell.h"
#include "app/kit/SheetDialog.h"
#include "app/kit/ThemedWidgets.h"
#include "app/kit/TickClock.h"
#include "pages/chat/ChatComposer.h"
#include "pages/chat/ChatRowDelegate.h"
#include "pages/chat/ChatRules.h"
#include "pages/chat/ChatTranscriptAccessible.h"
#include "pages/chat/ChatTranscriptModel.h"
#include "pages/chat/ChatView.h"
#include "state/AppState.h"
#include "state/NavItem.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// Three fading bars while the first history load runs.
class LoadingBars final : public QWidget
{
public:
    explicit LoadingBars(QWidget *parent) : QWidget(parent) { setObjectName(u"chat.loading"_s); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto [x, width] = ChatRowDelegate::column(this->width());
        for (int i = 0; i < 3; ++i) {
            const QRectF bar(x, 20 + i * (18 + 10), width, 18);
            QColor fill = Theme::color(ThemeColor::sunken);
            fill.setAlphaF(float((3 - i) * 0.3 * 0.8));
            p.fillPath(CardStyle::shape(bar, UiScale::scaled(6)), fill);
        }
    }
};

QPushButton *suggestionChip(const ChatRules::Suggestion &suggestion, int index, QWidget *parent)
{
    auto *chip = new QPushButton(suggestion.text, parent);
    chip->setObjectName(u"chat.suggestion."_s + QString::number(index));
    chip->setFont(Theme::ui(11));
    chip->setCursor(Qt::PointingHandCursor);
    Themed::setSymbol(chip, suggestion.symbol, UiScale::scaled(12), ThemeColor::inkSecondary);
    Themed::setStyleSheet(chip, [] {
        const int h = QFontMetrics(Theme::ui(11)).height() + 2 * UiScale::scaled(6);
        return u"QPushButton { background: %1; border: 1px solid %2; border-radius: %3px;%4 color: %5; }"
               "QPushButton:hover { background: %6; }"
               "QPushButton:focus { border-color: %7; }"_s
            .arg(Themed::css(Theme::color(ThemeColor::surface)), Themed::css(Theme::color(ThemeColor::hairline)))
            .arg(h / 2)
            .arg(AppStyle::buttonPadding(6, 10), Themed::css(Theme::color(ThemeColor::ink)),
                 Themed::css(Theme::color(ThemeColor::raised)), Themed::css(Theme::color(ThemeColor::accent)));
    });
    return chip;
}

} // namespace

// ---- ChatTranscriptView ---------------------------------------------------------------------------------

ChatTranscriptView::ChatTranscriptView(QWidget *parent)
    : QListView(parent)
{
    ChatTranscriptAccessible::install();
    setObjectName(u"chat.transcript"_s);
    setAccessibleName(u"Conversation"_s);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    // One pass: a batched layout would let the jump to the newest turn land short of the real bottom.
    setLayoutMode(QListView::SinglePass);
    setWordWrap(true);
    setSpacing(0);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(u"QListView { background: transparent; border: none; }"_s);
    verticalScrollBar()->setSingleStep(24);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { m_atBottom = value == verticalScrollBar()->maximum(); });
}

void ChatTranscriptView::updateGeometries()
{
    const bool pinned = m_atBottom;
    QListView::updateGeometries();
    QScrollBar *bar = verticalScrollBar();
    if (pinned && bar->value() != bar->maximum())
        bar->setValue(bar->maximum());
    m_atBottom = bar->value() == bar->maximum();
    Q_EMIT laidOut();
}

void ChatTranscriptView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QListView::scrollTo(index, hint);
    if (index.isValid() && hasFocus())
        PageShell::reveal(viewport(), visualRect(index));
}

std::pair<int, int> ChatTranscriptView::rowsInView() const
{
    if (!model())
        return {0, 0};
    const int rows = model()->rowCount();
    const int height = viewport()->height();
    // The rows stand one below the other: the first whose foot is below the view's top, then on while a row starts
    // above the view's foot.
    int first = 0;
    for (int last = rows; first < last;) {
        const int mid = first + (last - first) / 2;
        if (visualRect(model()->index(mid, 0)).bottom() < 0)
            first = mid + 1;
        else
            last = mid;
    }
    int end = first;
    while (end < rows && visualRect(model()->index(end, 0)).top() < height)
        ++end;
    return {first, end};
}

void ChatTranscriptView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    scheduleDelayedItemsLayout();
}

void ChatTranscriptView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Not the list's own report: it counts the empty place of the load-older row, which a reader never meets.
    QAbstractItemView::currentChanged(current, previous);
    const int item = ChatTranscriptAccessible::itemOf(*this, current);
    if (QAccessible::isActive() && hasFocus() && item >= 0) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(item);
        QAccessible::updateAccessibility(&event);
    }
}

void ChatTranscriptView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // A click makes its own row current.
    if (!model() || model()->rowCount() == 0 || event->reason() == Qt::MouseFocusReason)
        return;
    const QModelIndex current = currentIndex();
    const QRect shown = viewport()->rect();
    const bool emptyRow = current.row() == 0
                          && ChatTranscriptModel::LoadOlder(current.data(ChatTranscriptModel::LoadOlderRole).toInt())
                                 == ChatTranscriptModel::LoadOlder::none;
    if (current.isValid() && !emptyRow && visualRect(current).intersects(shown))
        return;
    // The lowest row wholly in view (so nothing scrolls), else the one at the bottom; never the empty first row.
    QModelIndex target = indexAt(QPoint(shown.center().x(), shown.bottom() - 1));
    while (target.isValid() && target.row() > 0 && !shown.contains(visualRect(target))) {
        const QModelIndex above = model()->index(target.row() - 1, 0);
        if (!visualRect(above).intersects(shown))
            break;
        target = above;
    }
    if (!target.isValid() || target.row() == 0)
        target = model()->index(model()->rowCount() - 1, 0);
    // Focus the window or a popup gives back scrolls nothing, as everywhere in the pages: the page stays where it is.
    const bool givenBack = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    const bool autoScroll = hasAutoScroll();
    if (givenBack)
        setAutoScroll(false);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    setAutoScroll(autoScroll);
    viewport()->update();
}

// ---- ChatView -------------------------------------------------------------------------------------------

ChatView::ChatView(AppState &app, QWidget *parent)
    : QWidget(parent), m_app(app)
{
    setObjectName(u"chat.view"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Transcript, empty state and loading placeholder share the area above the composer.
    m_stack = new QStackedWidget(this);
    m_model = new ChatTranscriptModel(m_app.clock(), this);
    m_list = new ChatTranscriptView(m_stack);
    m_delegate = new ChatRowDelegate(m_list, m_app.clock());
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    // Each turn's caption ("09:30:00 IST · 5m ago") is drawn again when its text changes: at the next whole minute,
    // hour or day of its age, or at India midnight for a turn sent today. The page's clock wakes only then, for the
    // captions in view: a turn scrolled into view is drawn with the time it is drawn at, and a long conversation
    // has one caption or another turning every few seconds.
    m_ticks = new TickClock(m_app.clock(), this);
    m_ticks->follow(m_list->viewport(), [this](const QDateTime &now) {
        std::optional<QDateTime> next;
        const auto [first, end] = m_list->rowsInView();
        for (int row = first; row < end; ++row) {
            const QDateTime sent = m_model->index(row, 0).data(ChatTranscriptModel::CreatedAtRole).toDateTime();
            if (!sent.isValid())
                continue; // the load-older and typing rows show no time
            const std::optional<QDateTime> at = IndiaTime::clockAndAgeChangesAt(sent, now);
            if (at && (!next || *at < *next))
                next = at;
        }
        return next;
    }, [this] { m_list->viewport()->update(); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, m_ticks, &TickClock::reaim);
    // Other turns come into view as the list scrolls or is laid out anew.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, m_ticks, &TickClock::reaim);
    connect(m_list, &ChatTranscriptView::laidOut, m_ticks, &TickClock::reaim);
    connect(m_model, &QAbstractItemModel::modelReset, m_ticks, &TickClock::reaim);
    connect(m_model, &QAbstractItemModel::dataChanged, m_ticks, [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
        if (roles.isEmpty() || roles.contains(ChatTranscriptModel::CreatedAtRole))
            m_ticks->reaim();
    });
    connect(m_model, &ChatTranscriptModel::typingRowResized, m_list, &ChatTranscriptView::relayout);
    m_stack->addWidget(m_list);

    // At a large zoom in a short window the empty state is taller than its room: it scrolls instead of being cut.
    auto *emptyScroll = new QScrollArea(m_stack);
    emptyScroll->setObjectName(u"chat.empty"_s);
    emptyScroll->setFrameShape(QFrame::NoFrame);
    emptyScroll->setFocusPolicy(Qt::NoFocus);
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_empty = emptyScroll;
    auto *emptyContent = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyContent);
    emptyColumn->setContentsMargins(0, 8, 0, 0);
    emptyColumn->setSpacing(16);
    auto *surface = new EmptySurface(ChatRules::emptyTitle(), ChatRules::emptyMessage(),
                                     u"bubble.left.and.bubble.right"_s, emptyContent);
    surface->setMinimumHeight(280);
    emptyColumn->addWidget(surface, 1);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch(1);
    const QList<ChatRules::Suggestion> suggestions = ChatRules::suggestions();
    for (int i = 0; i < suggestions.size(); ++i) {
        QPushButton *chip = suggestionChip(suggestions[i], i, emptyContent);
        const QString text = suggestions[i].text;
        // A chip only fills the composer; the user reads, edits and sends.
        connect(chip, &QPushButton::clicked, this, [this, text] { m_composer->setDraft(text); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    emptyColumn->addLayout(chips);
    emptyColumn->addStretch(1);
    emptyScroll->setWidget(emptyContent);
    m_stack->addWidget(m_empty);

    m_loading = new LoadingBars(m_stack);
    m_stack->addWidget(m_loading);

    // No core runs and none comes by itself: the conversation cannot be read. The stored one is read as soon as a
    // core runs again; Retry asks for it then too. It scrolls, as the empty state does, rather than making the page
    // taller than a short window.
    auto *errorScroll = new QScrollArea(m_stack);
    errorScroll->setObjectName(u"chat.error"_s);
    errorScroll->setFrameShape(QFrame::NoFrame);
    errorScroll->setFocusPolicy(Qt::NoFocus);
    errorScroll->setWidgetResizable(true);
    errorScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_error = new OverviewErrorView(QString());
    m_error->setTitle(u"Couldn't load the conversation"_s);
    connect(m_error, &OverviewErrorView::retryRequested, this, [this] {
        QCoro::Task<> task = m_app.hydrateChatHistory();
        Q_UNUSED(task);
    });
    errorScroll->setWidget(m_error);
    m_errorBody = errorScroll;
    m_stack->addWidget(m_errorBody);
    column->addWidget(m_stack, 1);

    // The foot: the warnings strip, the rule and the composer. It stays in place under the conversation, which the
    // page scrolls with its header (the page takes it; until then it stands under the conversation).
    m_footer = new QWidget(this);
    m_footer->setObjectName(u"chat.footer"_s);
    auto *foot = new QVBoxLayout(m_footer);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(0);
    auto *warnings = new QWidget;
    m_warningRows = new QVBoxLayout(warnings);
    m_warningRows->setContentsMargins(0, 0, 0, 6);
    m_warningRows->setSpacing(6);
    m_warnings = new PageColumn(warnings, UiScale::scaled(900), m_footer);
    m_warnings->setObjectName(u"chat.warnings"_s);
    foot->addWidget(m_warnings);

    auto *divider = new QWidget(m_footer);
    divider->setFixedHeight(1);
    Themed::fill(divider, ThemeColor::hairline);
    foot->addWidget(divider);

    m_composer = new ChatComposer(app);
    foot->addWidget(new PageColumn(m_composer, UiScale::scaled(900), m_footer));
    column->addWidget(m_footer);
    connect(m_composer, &ChatComposer::clearHistoryRequested, this, &ChatView::askClear);
    connect(m_list, &ChatTranscriptView::laidOut, this, [this] { keepNewestInPage(false); });

    m_spin = new QTimer(this);
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, this, [this] { m_list->viewport()->update(m_list->visualRect(m_model->index(0))); });

    connect(m_delegate, &ChatRowDelegate::retryClicked, this, &ChatView::retry);
    connect(m_delegate, &ChatRowDelegate::loadOlderClicked, this, [this] {
        QCoro::Task<> task = m_app.loadOlderHistory();
        Q_UNUSED(task);
    });
    // Return on a focused row does what its button does.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        const auto kind = ChatTranscriptModel::Kind(index.data(ChatTranscriptModel::KindRole).toInt());
        if (kind == ChatTranscriptModel::Kind::loadOlder && m_model->loadOlder() == ChatTranscriptModel::LoadOlder::button)
            Q_EMIT m_delegate->loadOlderClicked();
        else if (kind == ChatTranscriptModel::Kind::turn
                 && ChatTurn::Role(index.data(ChatTranscriptModel::TurnRoleRole).toInt()) == ChatTurn::Role::error)
            retry();
    });
    connect(&Appearance::instance(), &Appearance::changed, m_list->viewport(), qOverload<>(&QWidget::update));

    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::transcript: syncTranscript(); break;
        case AppState::Field::isThinking:
        case AppState::Field::researchConcern: syncThinking(); break;
        case AppState::Field::hydratingHistory:
        case AppState::Field::hasMoreHistory:
            syncLoadOlder();
            syncBody();
            break;
        case AppState::Field::historyRead: syncBody(); break;
        case AppState::Field::concernHistory: syncWarnings(); break;
        case AppState::Field::client:
        case AppState::Field::connection: syncBody(); break;
        default: break;
        }
    });

    m_model->setTranscript(m_app.chat().transcript);
    m_model->setThinking(m_app.chat().isThinking, m_app.conn().researchConcern);
    syncLoadOlder();
    syncBody();
    syncWarnings();
    // The view opens at the newest turn (the list's resting place is its bottom).
    scrollToNewest();
    m_shownOnce = true;
}

void ChatView::syncTranscript()
{
    const qsizetype before = m_model->turns().size();
    m_model->setTranscript(m_app.chat().transcript);
    syncLoadOlder();
    syncBody();
    if (m_model->turns().size() != before && !m_model->turns().isEmpty())
        scrollToNewest();
}

void ChatView::syncThinking()
{
    const bool before = m_model->thinking();
    const std::optional<QString> concernBefore = m_model->concern();
    m_model->setThinking(m_app.chat().isThinking, m_app.conn().researchConcern);
    // The rows are laid out again only when the typing row came, went or changed its words.
    if (before != m_model->thinking() || concernBefore != m_model->concern())
        m_list->relayout();
    syncWarnings();
    if (before != m_model->thinking())
        scrollToNewest();
}

void ChatView::syncLoadOlder()
{
    using LoadOlder = ChatTranscriptModel::LoadOlder;
    const auto &chat = m_app.chat();
    LoadOlder state = LoadOlder::none;
    if (!chat.transcript.isEmpty()) {
        if (chat.hydratingHistory)
            state = LoadOlder::spinner;
        else if (chat.hasMoreHistory)
            state = LoadOlder::button;
    }
    if (state != m_model->loadOlder()) {
        m_model->setLoadOlder(state);
        m_list->relayout();
    }
    if (state == LoadOlder::spinner)
        m_spin->start();
    else
        m_spin->stop();
}

void ChatView::syncBody()
{
    const auto &chat = m_app.chat();
    // Until the running core's stored conversation has been read (it is read once the core is ready) the
    // conversation is loading, not empty: the empty state only answers a history the core sent. Unless no core
    // will come up by itself, which the error says.
    const std::optional<QString> coreDown = m_app.coreDown();
    if (coreDown)
        m_error->setMessage(*coreDown);
    QWidget *body = !chat.transcript.isEmpty() ? static_cast<QWidget *>(m_list)
                    : chat.hydratingHistory    ? m_loading
                    : coreDown                 ? m_errorBody
                    : !chat.historyRead        ? m_loading
                                               : m_empty;
    // The typing row lives in the list, so a turn in flight shows the list even before its turn lands.
    if (chat.transcript.isEmpty() && chat.isThinking)
        body = m_list;
    m_stack->setCurrentWidget(body);
}

void ChatView::syncWarnings()
{
    const QStringList shown = m_app.chat().isThinking ? QStringList()
                                                      : ChatRules::shownConcerns(m_app.conn().concernHistory);
    if (m_warningsShown == shown)
        return; // the same warnings: the rows stay as they are
    m_warningsShown = shown;
    std::optional<KeptPlace::Remaking> remaking(std::in_place, m_warningRows->parentWidget());
    remaking->empty(m_warningRows);
    for (int i = 0; i < shown.size(); ++i) {
        auto *row = new QWidget;
        row->setObjectName(u"chat.warning."_s + QString::number(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *icon = new QLabel(row);
        Themed::setSymbol(icon, u"exclamationmark.triangle.fill"_s, UiScale::scaled(10), ThemeColor::warn);
        line->addWidget(icon, 0, Qt::AlignTop);
        auto *text = Themed::label(shown[i], Theme::ui(11), ThemeColor::inkSecondary, row, true);
        text->setObjectName(u"chat.warningText"_s);
        line->addWidget(text, 1);
        m_warningRows->addWidget(row);
    }
    remaking.reset();
    m_warnings->setVisible(!shown.isEmpty());
}

void ChatView::scrollToNewest()
{
    // After the list has laid out the new rows.
    QTimer::singleShot(0, m_list, [this] {
        m_list->scrollToBottom();
        keepNewestInPage(true);
    });
}

void ChatView::keepNewestInPage(bool always)
{
    if (!m_page) {
        for (QWidget *up = parentWidget(); up && !m_page; up = up->parentWidget())
            m_page = qobject_cast<QScrollArea *>(up);
        if (!m_page)
            return;
        // The page rests at the newest turn by its own rule below, not at the place the kit keeps.
        KeptPlace::keepsItsOwnPlace(m_page);
        // Scrolled away from where the newest turn rests (up by the wheel past the list's top, say, or down by the
        // keyboard's focus showing the whole conversation), the page stays where the user took it until the next
        // turn: rows laid out again (a warning more under the conversation, a new width) do not move it back.
        connect(m_page->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this](int value) { m_pageAtRest = value == m_pageRest; });
    }
    if (m_stack->currentWidget() != m_list || !(always || m_pageAtRest) || !m_page->widget())
        return;
    // The newest row's foot, within what the list shows, and where that lies in the page.
    const int rows = m_model->rowCount();
    const int foot = rows > 0 ? std::clamp(m_list->visualRect(m_model->index(rows - 1)).bottom() + 1, 0,
                                           m_list->viewport()->height())
                              : 0;
    const int inPage = m_list->viewport()->mapTo(m_page->widget(), QPoint(0, foot)).y();
    QScrollBar *bar = m_page->verticalScrollBar();
    m_pageRest = std::clamp(inPage - m_page->viewport()->height(), bar->minimum(), bar->maximum());
    m_pageAtRest = true;
    bar->setValue(m_pageRest);
}

void ChatView::retry()
{
    const QString text = ChatRules::retryText(m_app.chat().transcript);
    if (text.isEmpty())
        return;
    QCoro::Task<> task = m_app.sendChat(text);
    Q_UNUSED(task);
}

void ChatView::askClear()
{
    if (m_confirm)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, ChatRules::clearConfirmTitle(), ChatRules::clearConfirmTitle(),
                                QMessageBox::NoButton, this);
    box->setObjectName(u"chat.clearConfirm"_s);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(ChatRules::clearConfirmMessage());
    box->setWindowModality(Qt::WindowModal);
    QPushButton *clear = box->addButton(u"Clear history"_s, QMessageBox::DestructiveRole);
    clear->setObjectName(u"chat.clearConfirm.clear"_s);
    QPushButton *cancel = box->addButton(u"Cancel"_s, QMessageBox::RejectRole);
    cancel->setObjectName(u"chat.clearConfirm.cancel"_s);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton *button) {
        if (button != clear)
            return;
        QCoro::Task<> task = m_app.clearChat();
        Q_UNUSED(task);
    });
    m_confirm = box;
    openSheet(box, m_composer->findChild<QPushButton *>(u"chat.clearHistory"_s));
}

QWidget *makeChatPage(AppState &app, QWidget *parent)
{
    // The header stands where every page's does; the conversation keeps its narrower column (900).
    auto *page = new PageShell(ChatRules::pageTitle(), std::nullopt, ChatRules::pageSubtitle(), PageShell::defaultCap(),
                               parent);
    page->setObjectName(u"page."_s + NavItems::rawValue(NavItem::chat));
    // The title goes up with the conversation, which then has the page's whole height above the composer: held in
    // place it would leave the conversation a strip in a small window at a large zoom.
    page->setScrollsAsOne(PageShell::Content::fillsTheView);
    auto *view = new ChatView(app, page);
    page->setContent(view);
    page->setFooter(view->footer());
    return page;
}

} // namespace quorvanta

#include "moc_ChatView.cpp"
