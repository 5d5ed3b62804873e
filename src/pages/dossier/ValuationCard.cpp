/*
 * Shows the valuation screens the page has fetched, or how the fetch stands. refresh() turns the
 * page's valuation state into a text key and rebuilds the body only when that key differs from the
 * last one; the header stays. The body takes one of three forms: an error with a Retry button, a
 * line saying the fetch is under way, or a row for each screen with a closing note. Nothing is
 * fetched here: Retry goes to the page, and its outcome shows at a later refresh().
 */
#include "pages/dossier/ValuationCard.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "pages/dossier/DossierDetailView.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"

#include <state/UiScale.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

ValuationCard::ValuationCard(DossierDetailView &page, QWidget *parent)
    : QWidget(parent), m_page(page), m_body(nullptr)
{
    setObjectName(u"dossier.valuation"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(8));
    auto *header = new QHBoxLayout;
    header->addWidget(makeHeading(u"Core valuation"_s, Theme::display(15, QFont::DemiBold), ThemeColor::ink, this));
    header->addStretch(1);
    header->addWidget(makeText(u"computed by the core"_s, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, this, false));
    column->addLayout(header);
    // The changing part has a widget of its own, so that emptying it leaves the header in place.
    m_contents = new QWidget(this);
    m_contents->setObjectName(u"dossier.valuationBody"_s);
    m_body = new QVBoxLayout(m_contents);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(UiScale::scaled(8));
    column->addWidget(m_contents);
    refresh();
}

void ValuationCard::refresh()
{
    using Phase = DossierDetailView::Valuation::Phase;
    const DossierDetailView::Valuation &valuation = m_page.pageState().valuation;
    // The key gathers what the body depends on: phase, error and, for each screen, its name,
    // figure text and missing inputs. It holds at least the phase number, so it never equals the
    // empty m_shownKey and the first refresh always builds.
    QString key = QString::number(int(valuation.phase)) + valuation.error;
    if (valuation.reply) {
        for (auto it = valuation.reply->screens.cbegin(); it != valuation.reply->screens.cend(); ++it) {
            const ScreenFigure f = screenFigure(*it);
            // The control character starts a new entry for each screen: phase 2 without an error
            // and a screen "a" showing "5" gives "2", the separator, then "a5".
            key += QChar(0x1f) + it.key() + f.text + it->missing.join(u',');
        }
    }
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    // The blocks come with no Retry among them: the place kept for Retry while they were fetched is let go, the
    // focus going to the control nearest the card, as from a part left with nothing to show.
    if (valuation.reply) {
        // Acts only when the kept place lies in this card and really has the focus; a place held
        // elsewhere on the page is left alone.
        if (QWidget *mark = FocusPlace::holder(); mark && mark->hasFocus() && m_contents->isAncestorOf(mark)) {
            KeptPlace::Remaking(m_contents).fill(nullptr);
            m_contents->show();
        }
    }
    // A focus on Retry stays with the card through the fetch and goes to Retry again if it fails again.
    KeptPlace::Remaking remaking(m_body->parentWidget());
    remaking.empty(m_body);

    // Tested before the reply, so a failed phase shows the error even if a reply is present.
    if (valuation.phase == Phase::failed) {
        auto *row = new QHBoxLayout;
        auto *error = makeText(u"The core's valuation blocks could not be fetched: "_s + valuation.error,
                               Theme::ui(11, QFont::Medium), ThemeColor::danger, this, true, true);
        error->setObjectName(u"dossier.valuationError"_s);
        row->addWidget(error, 1);
        auto *retry = makeButton(u"Retry"_s, QString(), false, this);
        retry->setAccessibleName(u"Retry the core valuation"_s);
        retry->setObjectName(u"dossier.valuationRetry"_s);
        connect(retry, &QPushButton::clicked, this, [this] { m_page.retryValuation(); });
        row->addWidget(retry);
        m_body->addLayout(row);
        return;
    }
    // Neither failed nor answered means still fetching; the phase only picks the wording.
    if (!valuation.reply) {
        const QString text = valuation.phase == Phase::waitingForCore
            ? u"Fetching the core's valuation blocks… (waiting for the core to start)"_s
            : u"Fetching the core's valuation blocks…"_s;
        auto *fetching = makeText(text, Theme::ui(11, QFont::Medium), ThemeColor::inkMuted, this);
        fetching->setObjectName(u"dossier.valuationFetching"_s);
        m_body->addWidget(fetching);
        return;
    }
    const QMap<QString, ValuationResponse::Screen> &screens = valuation.reply->screens;
    // An empty reply is an answer, not a failure. There is no return here: the loop below adds
    // nothing and the closing note still follows.
    if (screens.isEmpty()) {
        auto *empty = makeText(u"The core returned no valuation blocks for this subject."_s, Theme::ui(11, QFont::Medium),
                               ThemeColor::inkSecondary, this);
        empty->setObjectName(u"dossier.valuationEmpty"_s);
        m_body->addWidget(empty);
    }
    // QMap keeps its keys in ascending order.
    for (auto it = screens.cbegin(); it != screens.cend(); ++it) {
        auto *row = new QWidget(this);
        row->setObjectName(u"dossier.screen."_s + it.key());
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(UiScale::scaled(8));
        h->addWidget(makeText(screenTitle(it.key()), Theme::ui(11, QFont::DemiBold), ThemeColor::ink, row, false),
                     0, Qt::AlignTop);
        h->addStretch(1);
        const ScreenFigure figure = screenFigure(*it);
        QLabel *value = figure.abstained
            ? makeText(figure.text, Theme::ui(10, QFont::Medium), ThemeColor::warn, row, true)
            : makeText(figure.text, Theme::mono(12, QFont::Medium), ThemeColor::ink, row, false, true);
        value->setObjectName(u"figure"_s);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // An abstained figure is given a stretch of 1 and shares the spare width with the stretch
        // before it. A plain figure gets 0, keeps its own width and is pushed to the right edge.
        h->addWidget(value, figure.abstained ? 1 : 0);
        m_body->addWidget(row);
        // Missing inputs are listed whether or not the screen abstained, on a line of the body
        // below the row.
        if (!it->missing.isEmpty()) {
            auto *needs = makeText(u"needs: "_s + it->missing.join(u", "_s), Theme::ui(9, QFont::Medium),
                                   ThemeColor::inkMuted, this);
            needs->setObjectName(u"dossier.screenNeeds."_s + it.key());
            m_body->addWidget(needs);
        }
        m_body->addWidget(makeDivider(this));
    }
    m_body->addWidget(makeText(u"Arithmetic over stored statements and the inputs the core could resolve. "
                               "Informational assessment, not investment advice."_s,
                               Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, this));
}

} // namespace quorvanta

#include "moc_ValuationCard.cpp"
