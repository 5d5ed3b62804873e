#include "pages/research/ResearchHubView.h"

#include "app/kit/KeptPlace.h"
#include "app/kit/PageShell.h"
#include "app/kit/SegmentedControl.h"
#include "pages/research/DossierListView.h"
#include "pages/research/ResearchWidgets.h"
#include "pages/research/SystemAuditView.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QVBoxLayout>

#include <cmath>

namespace quorvanta {

namespace {

// The hub's body under its header, in the page's scroll area. A surface that scrolls its own list (the stocks,
// the IPOs) asks no more height than its least, so the page fits it to the window and never scrolls it as well;
// one as tall as its content (the system audit) asks its content's height, which the page scrolls.
class SurfaceBody final : public QWidget
{
public:
    void setScrollsItself(bool scrolls)
    {
        m_scrollsItself = scrolls;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        const QSize hint = QWidget::sizeHint();
        return m_scrollsItself ? QSize(hint.width(), minimumSizeHint().height()) : hint;
    }
    bool hasHeightForWidth() const override { return !m_scrollsItself && QWidget::hasHeightForWidth(); }

private:
    bool m_scrollsItself = true;
};

} // namespace

QString ResearchHubView::segmentLabel(ResearchMode mode)
{
    switch (mode) {
    case ResearchMode::stocks:
        return QStringLiteral("Stocks");
    case ResearchMode::ipos:
        return QStringLiteral("IPOs");
    case ResearchMode::system:
        return QStringLiteral("System audit");
    }
    return {};
}

ResearchHubView::ResearchHubView(AppState &app, ResearchPageHooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("research.hub"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_shell = new PageShell(QStringLiteral("Research"), std::nullopt, std::nullopt, capForZoom(), this);
    m_shell->setObjectName(QStringLiteral("research.hubShell"));
    research::markPageTitle(m_shell, QStringLiteral("Research"));
    // The title and the research type scroll away with a surface as tall as its content (the system audit), which
    // then has the page's whole height: held in place they would leave it a strip in a small window. A surface
    // that scrolls its own list keeps them in place (SurfaceBody).
    m_shell->setScrollsAsOne();
    layout->addWidget(m_shell);

    // Its label is hidden and names it for assistive technology; 320 points wide unless the text needs more.
    m_picker = new SegmentedControl(QStringLiteral("Research type"));
    m_picker->setObjectName(QStringLiteral("research.mode"));
    m_picker->setTrackWidth(320);
    for (ResearchMode mode : allResearchModes())
        m_picker->addSegment(int(mode), segmentLabel(mode), QStringLiteral("research.mode.") + rawValue(mode));
    m_shell->setActions(m_picker);
    connect(m_picker, &SegmentedControl::chosen, this, [this](int id) { m_app.setResearchMode(ResearchMode(id)); });

    auto *body = new SurfaceBody;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_shell->setContent(body);

    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::researchMode)
            showMode(m_app.research().researchMode);
        else if (field == AppState::Field::uiZoom)
            m_shell->setCap(capForZoom());
    });
    m_mode = m_app.research().researchMode;
    m_picker->select(int(m_mode));
    showMode(m_mode);
}

bool ResearchHubView::focusDossierRow(bool ipo, const QString &id)
{
    if (ipo)
        return m_mode == ResearchMode::ipos && m_hooks.focusIpoRow && m_hooks.focusIpoRow(m_surface, id);
    auto *list = qobject_cast<DossierListView *>(m_surface);
    return m_mode == ResearchMode::stocks && list && list->focusDossier(id);
}

int ResearchHubView::capForZoom()
{
    return int(std::lround(1440 * UiScale::uiScale()));
}

int ResearchHubView::cap() const
{
    return m_shell->cap();
}

void ResearchHubView::showMode(ResearchMode mode)
{
    if (m_surface && mode == m_mode)
        return;
    m_mode = mode;
    m_picker->select(int(mode), true);
    // The surface left goes the kit's way (the IPOs' is only put aside, to come back as it was): a focus in it (the
    // mode changed by a command, not from the picker) goes to the new surface's control in its place, not along
    // the Tab chain out of the page.
    QWidget *body = m_body->parentWidget();
    KeptPlace::Remaking remaking(body);
    remaking.empty(m_body, {m_ipoSurface});
    if (m_ipoSurface)
        m_ipoSurface->hide();
    switch (mode) {
    case ResearchMode::stocks:
        m_surface = new DossierListView(m_app, body);
        break;
    case ResearchMode::ipos:
        if (m_ipoSurface) {
            m_surface = m_ipoSurface;
        } else if (m_hooks.ipoSurface) {
            m_surface = m_hooks.ipoSurface(m_app, body);
        } else {
            auto *scaffold = new PageShell(QStringLiteral("IPOs"), std::nullopt, std::nullopt, PageShell::defaultCap(), body);
            scaffold->setContent(new QWidget(scaffold));
            m_surface = scaffold;
        }
        if (m_surface->objectName().isEmpty())
            m_surface->setObjectName(QStringLiteral("research.ipos"));
        m_ipoSurface = m_surface;
        break;
    case ResearchMode::system:
        m_surface = new SystemAuditView(m_app, body);
        break;
    }
    static_cast<SurfaceBody *>(body)->setScrollsItself(mode != ResearchMode::system);
    m_body->addWidget(m_surface);
    m_surface->show();
}

} // namespace quorvanta

#include "moc_ResearchHubView.cpp"
