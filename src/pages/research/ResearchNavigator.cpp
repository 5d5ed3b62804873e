#include "pages/research/ResearchNavigator.h"

#include "app/kit/PageShell.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/research/ResearchHubView.h"
#include "pages/research/ResearchWidgets.h"
#include "state/AppState.h"
#include "state/NavItem.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace quorvanta {

ResearchNavigator::ResearchNavigator(AppState &app, ResearchPageHooks hooks, QWidget *parent)
    : QStackedWidget(parent)
    , m_app(app)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::research));
    m_hub = new ResearchHubView(m_app, m_hooks, this);
    addWidget(m_hub);
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &ResearchNavigator::popToRoot);
    }
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::researchOpenSubject || field == AppState::Field::ipoOpenOfferingID
            || field == AppState::Field::researchMode)
            sync();
    });
    sync();
}

void ResearchNavigator::popToRoot()
{
    if (!m_pushed)
        return;
    // Navigating back writes none into what pushed the page; sync then pops it.
    if (m_pushedKey.startsWith(QLatin1String("ipo:")))
        m_app.setIpoOpenOfferingID(std::nullopt);
    else
        m_app.setResearchOpenSubject(std::nullopt);
    if (m_pushed)
        push(QString(), QString(), nullptr);
}

void ResearchNavigator::sync()
{
    const auto mode = m_app.research().researchMode;
    QString key;
    QString title;
    // The dossier route belongs to the Stocks surface, the IPO route to the IPO surface.
    if (mode == ResearchMode::stocks && m_app.research().researchOpenSubject) {
        title = *m_app.research().researchOpenSubject;
        key = QStringLiteral("dossier:") + title;
    } else if (mode == ResearchMode::ipos && m_app.ipo().ipoOpenOfferingID) {
        title = *m_app.ipo().ipoOpenOfferingID;
        key = QStringLiteral("ipo:") + title;
    }
    if (key == m_pushedKey)
        return;
    if (key.isEmpty()) {
        push(QString(), QString(), nullptr);
        return;
    }
    QWidget *page = nullptr;
    if (key.startsWith(QLatin1String("dossier:")) && m_hooks.dossierPage)
        page = m_hooks.dossierPage(m_app, title, nullptr);
    else if (key.startsWith(QLatin1String("ipo:")) && m_hooks.ipoDossierPage)
        page = m_hooks.ipoDossierPage(m_app, title, nullptr);
    if (!page) {
        auto *scaffold = new PageShell(title, std::nullopt, std::nullopt, PageShell::defaultCap());
        scaffold->setContent(new QWidget(scaffold));
        page = scaffold;
    }
    push(key, title, page);
}

void ResearchNavigator::push(const QString &key, const QString &title, QWidget *page)
{
    // The page left goes once the next one shows, so that a focus in it is not passed along the Tab chain first.
    QWidget *left = std::exchange(m_pushed, nullptr);
    const QString leftKey = std::exchange(m_pushedKey, key);
    const QWidget *focus = window()->focusWidget();
    const bool focusLeaves = left && focus && left->isAncestorOf(focus);
    const auto dropLeft = [this, left] {
        if (!left)
            return;
        removeWidget(left);
        left->hide();
        left->deleteLater();
    };
    if (!page) {
        setCurrentWidget(m_hub);
        // Back from a dossier lands on its row in the list it was opened from.
        if (focusLeaves) {
            const bool ipo = leftKey.startsWith(QLatin1String("ipo:"));
            (void)m_hub->focusDossierRow(ipo, leftKey.mid(leftKey.indexOf(QLatin1Char(':')) + 1));
        }
        dropLeft();
        return;
    }
    // The pushed page under a bar with the back control.
    auto *frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("research.pushed"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(frame);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(UiScale::scaled(16), UiScale::scaled(8), UiScale::scaled(16), 0);
    QPushButton *back = research::button(QStringLiteral("Research"), bar);
    back->setObjectName(QStringLiteral("research.back"));
    research::setPlain(back);
    // The chevron is a symbol as tall as the text's capitals, growing with the zoom as the text does.
    Themed::setSymbol(back, QStringLiteral("chevron.left"), UiScale::scaled(12), ThemeColor::ink);
    back->setAccessibleName(QStringLiteral("Back to Research"));
    back->setToolTip(QStringLiteral("Back (Escape or Alt+Left)"));
    barLayout->addWidget(back);
    barLayout->addStretch(1);
    layout->addWidget(bar);
    page->setParent(frame);
    layout->addWidget(page, 1);
    frame->setAccessibleName(title);
    connect(back, &QPushButton::clicked, this, &ResearchNavigator::popToRoot);
    m_pushed = frame;
    addWidget(frame);
    setCurrentWidget(frame);
    dropLeft();
}

} // namespace quorvanta

#include "moc_ResearchNavigator.cpp"
