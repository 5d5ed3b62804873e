/*
 * Shows up to three warning cards for a dossier and hides itself when none applies. refresh()
 * works out the three conditions from the page's detail(), joins them into one key and rebuilds
 * the column just when that key differs from the one shown. Cards are thus never edited: a change
 * in one condition remakes them all, in a fixed order with the kill text on top.
 */
#include "pages/dossier/DossierBanners.h"

#include "app/kit/KeptPlace.h"
#include "pages/dossier/DossierDetailView.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"

#include <state/UiScale.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <optional>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

const QString kBriefPrompt = u"No decision brief. Stage 1 will not start until you say what you know that the price "
                             "does not, and three things that would prove you wrong."_s;
const QString kLitePath =
    u"Lite Path — six of the nine stages were run; industry, management and catalysts were deliberately skipped. "
    "The required margin of safety is 10 points higher and confidence is capped at 60%. Run the full path before "
    "treating this as conviction."_s;

} // namespace

DossierBanners::DossierBanners(DossierDetailView &page, QWidget *parent)
    : QWidget(parent), m_page(page), m_column(new QVBoxLayout(this))
{
    setObjectName(u"dossier.banners"_s);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(UiScale::scaled(16));
    refresh();
}

void DossierBanners::refresh()
{
    const ResearchListResponse *detail = m_page.detail();
    const std::optional<QString> kill = detail ? fastKillText(*detail) : std::nullopt;
    const bool brief = detail && briefMissing(*detail);
    const bool lite = detail && litePath(*detail);
    // The key holds the kill text, a separator and two digits: text "X" with a missing brief and
    // no lite path gives "X", the separator, then "10". With nothing to show the separator and
    // "00" remain, which still differs from the initial empty key, so the first refresh gets
    // through and hides the widget.
    const QString key = kill.value_or(QString()) + QChar(0x1f) + QString::number(brief) + QString::number(lite);
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    // Made again in place; a column left with no banner hands a focus in it on before it hides.
    std::optional<KeptPlace::Remaking> remaking(std::in_place, m_column->parentWidget());
    remaking->empty(m_column);
    // Hands back the inner row so that the caller can put a button beside the text; the two cards
    // without a button ignore it.
    const auto callout = [this](ThemeColor tint, const QString &text, const QString &name) {
        auto *card = new TintedCard(tint, this);
        card->setObjectName(name);
        auto *row = new QHBoxLayout;
        row->setSpacing(UiScale::scaled(12));
        auto *label = makeText(text, Theme::ui(11, QFont::Medium), ThemeColor::ink, card, true, true);
        label->setObjectName(name + u".text"_s);
        row->addWidget(label, 1, Qt::AlignTop);
        card->body()->addLayout(row);
        m_column->addWidget(card);
        return row;
    };
    if (kill)
        callout(ThemeColor::danger, *kill, u"dossier.fastKill"_s);
    if (brief) {
        QHBoxLayout *row = callout(ThemeColor::warn, kBriefPrompt, u"dossier.briefPrompt"_s);
        auto *write = makeButton(u"Write it"_s, QString(), false, this);
        write->setObjectName(u"dossier.writeBrief"_s);
        connect(write, &QPushButton::clicked, this, [this, write] { m_page.openSheet(u"brief"_s, write); });
        row->addWidget(write, 0, Qt::AlignTop);
    }
    if (lite)
        callout(ThemeColor::warn, kLitePath, u"dossier.litePath"_s);
    // Ended by hand instead of at the end of the method, because the visibility change below must
    // come after it.
    remaking.reset();
    setVisible(kill || brief || lite);
}

} // namespace quorvanta

#include "moc_DossierBanners.cpp"
