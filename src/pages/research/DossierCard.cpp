#include "pages/research/DossierCard.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/StageRail.h"
#include "app/kit/Theme.h"
#include "pages/research/DossierListRules.h"
#include "pages/research/ResearchWidgets.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvanta {

namespace {
// A capsule behind its content.
class Capsule final : public QWidget
{
public:
    Capsule(ThemeColor fill, qreal opacity, QWidget *parent)
        : QWidget(parent), m_fill(fill), m_opacity(opacity)
    {
        connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }
    ThemeColor m_fill;
    qreal m_opacity;
    bool m_round = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = Theme::color(m_fill);
        c.setAlphaF(c.alphaF() * m_opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const QRectF r = rect();
        p.drawRoundedRect(r, m_round ? r.height() / 2 : 0, m_round ? r.height() / 2 : 0);
    }
};
} // namespace

DossierCard::DossierCard(const QString &id, QWidget *parent)
    : SelectableRow(id, parent)
{
    setObjectName(QStringLiteral("research.card"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    const int pad = UiScale::scaled(16);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(UiScale::scaled(12));
    auto *column = new QVBoxLayout;
    column->setSpacing(UiScale::scaled(8));
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(UiScale::scaled(8));
    m_subject = research::label(QString(), Theme::display(15, QFont::DemiBold), ThemeColor::ink, this);
    m_subject->setObjectName(QStringLiteral("research.card.subject"));
    m_exchange = research::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::inkMuted, this);
    m_exchange->setObjectName(QStringLiteral("research.card.exchange"));
    titleRow->addWidget(m_subject);
    titleRow->addWidget(m_exchange);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    m_rail = new StageRail({{}, QString(), false, DossierListRules::stageLabels(), true}, this);
    m_rail->setFixedWidth(220);
    column->addWidget(m_rail);
    auto *markerBox = new Capsule(ThemeColor::caution, 0.12, this);
    auto *markerLayout = new QHBoxLayout(markerBox);
    markerLayout->setContentsMargins(UiScale::scaled(8), 2, UiScale::scaled(8), 2);
    m_marker = research::label(QString(), Theme::ui(10, QFont::Medium), ThemeColor::caution, markerBox);
    m_marker->setObjectName(QStringLiteral("research.card.marker"));
    markerLayout->addWidget(m_marker);
    markerBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(markerBox, 0, Qt::AlignLeft);
    row->addLayout(column);
    row->addStretch(1);

    auto *pill = new Capsule(ThemeColor::sunken, 1.0, this);
    m_pillBox = pill;
    auto *pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(UiScale::scaled(8), UiScale::scaled(4), UiScale::scaled(8), UiScale::scaled(4));
    pillLayout->setSpacing(UiScale::scaled(4));
    auto *dot = new Capsule(ThemeColor::caution, 1.0, pill);
    dot->setFixedSize(7, 7);
    m_pillDot = dot;
    m_pill = research::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, pill);
    m_pill->setObjectName(QStringLiteral("research.card.pill"));
    pillLayout->addWidget(dot, 0, Qt::AlignVCenter);
    pillLayout->addWidget(m_pill);
    row->addWidget(pill, 0, Qt::AlignVCenter);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

bool DossierCard::setDossier(const ResearchDossier &dossier, bool running)
{
    if (m_initialised && dossier == m_dossier && running == m_running)
        return false;
    m_initialised = true;
    m_dossier = dossier;
    m_running = running;
    ++m_rebuilds;
    m_subject->setText(dossier.subject);
    const QString exchange = dossier.exchange.value_or(QString());
    m_exchange->setText(exchange);
    m_exchange->setVisible(!exchange.isEmpty());
    const ResearchDossier copy = dossier;
    m_rail->setInputs({[copy](const QString &key) { return DossierListRules::cardStatus(copy, key); },
                       DossierListRules::cursorOf(dossier), running, DossierListRules::stageLabels(), true});
    const QString marker = dossier.user_supplied_marker.value_or(QString());
    m_marker->setText(marker);
    m_marker->parentWidget()->setVisible(!marker.isEmpty());
    const DossierListRules::Pill pill = DossierListRules::pillFor(dossier);
    m_pill->setText(pill.text);
    static_cast<Capsule *>(m_pillDot)->m_fill = pill.complete ? ThemeColor::up : ThemeColor::caution;
    m_pillDot->update();
    setAccessibleName(dossier.subject + (exchange.isEmpty() ? QString() : QStringLiteral(" on ") + exchange)
                      + QStringLiteral(", ") + pill.text + QStringLiteral(", ") + m_rail->summaryText());
    return true;
}

void DossierCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The list rings the card the keyboard is on.
    const CardStyle style{qreal(UiScale::scaled(8)), isHovered() ? ThemeColor::raised : ThemeColor::surface,
                          ThemeColor::hairline, 0};
    style.paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace quorvanta

#include "moc_DossierCard.cpp"
