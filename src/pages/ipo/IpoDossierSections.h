#pragma once

// The sections of the IPO dossier page, each a card built from one dossier state: the nine-stage grid, the
// offer terms, the official lifecycle, the restated financials, earnings quality, the valuation at the price
// band with the synthesis, official demand beside the grey market, the evidence receipts and the open gaps.
// They only read the state; their one action is following a link.

#include <ipo/IPOStateResponse.h>

#include <QList>

class QWidget;

namespace quorvanta {

class UrlOpener;

namespace ipo {

class IpoCard;

IpoCard *stageSection(const IPOStateResponse &state, QWidget *parent);
IpoCard *offerTermsSection(const IPOStateResponse &state, UrlOpener &opener, QWidget *parent);
// None while the timeline is empty.
IpoCard *timelineSection(const IPOStateResponse &state, QWidget *parent);
IpoCard *financialsSection(const IPOStateResponse &state, UrlOpener &opener, QWidget *parent);
IpoCard *earningsSection(const IPOStateResponse &state, QWidget *parent);
// None without a valuation and a synthesis.
IpoCard *valuationAndSynthesis(const IPOStateResponse &state, QWidget *parent);
IpoCard *demandAndGreyMarket(const IPOStateResponse &state, QWidget *parent);
// None while there is no evidence.
IpoCard *evidenceSection(const IPOStateResponse &state, UrlOpener &opener, QWidget *parent);
// None while there is no gap.
IpoCard *gapsSection(const IPOStateResponse &state, QWidget *parent);

// Every section that the state shows, in page order, from the stage grid on.
QList<QWidget *> dossierSections(const IPOStateResponse &state, UrlOpener &opener, QWidget *parent);

} // namespace ipo
} // namespace quorvanta
