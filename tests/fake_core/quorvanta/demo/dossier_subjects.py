"""What the dossier demo says about each subject: the findings of the nine stages, the brief, the verdict's
points and the valuation figures. Each subject's figures sit around its price (the portfolio demo's, for a
held stock), so every sentence agrees with the numbers beside it. A subject without a profile of its own (one
the user opened) gets findings that name it and report the figures the demo does not have as gaps."""

from .portfolio import EQUITIES, plain

# subject -> the price the valuation works from (INR): a held stock's is the portfolio demo's opening price.
_HELD = {symbol: price for symbol, _, _, _, price in EQUITIES}
REFERENCE_PRICE = dict({s: _HELD[s] for s in ("RELIANCE", "TCS", "HDFCBANK", "ASIANPAINT", "ITC", "INFY")},
                       MRF=138450.0)


def _inr(value):
    """₹ and Indian digit grouping, whole rupees: ₹1,38,450."""
    return "₹" + plain(round(value))[:-3]


PROFILES = {
    "RELIANCE": {
        "name": "Reliance Industries",
        "description": ("Reliance is three businesses under one balance sheet: an oil-to-chemicals complex whose "
                        "margins follow the global refining cycle, a telecom operator with the largest subscriber "
                        "base in India and pricing power it has only begun to use, and a retail chain that is still "
                        "buying growth. The mandate is to judge whether the consumer businesses can carry the "
                        "valuation once the refining margin normalises."),
        "segments": [("Oil to chemicals", 56.4, 2.1, "cyclical margins"), ("Digital services", 15.8, 11.6, "tariff hikes"),
                     ("Retail", 27.8, 8.9, "store additions slowing")],
        "home_share": 71.0, "home_note": "exports are refining products",
        "earnings_model": "Integrated margins plus subscriber ARPU",
        "key_products": ["Refined fuels", "Polymers", "Jio mobility and fibre", "Reliance Retail formats"],
        "industry": {"market_share_pct": 40.2, "industry_growth_pct": 9.5, "maturity": "growth", "tam": 125000,
                     "competitors": ["Bharti Airtel", "Vodafone Idea", "Avenue Supermarts", "IOC"]},
        "moat": ("narrow", "stable", 8, ["Scale in refining", "Spectrum holdings", "Distribution reach"],
                 "Retail margins trail DMart by 300 basis points; scale has not yet become pricing power."),
        "financials": {"revenue_cagr_3y_pct": 11.2, "operating_margin_pct": 16.8, "roic_pct": 9.4, "wacc_pct": 11.0,
                       "roic_vs_wacc": "below", "debt_to_equity": 0.41, "interest_coverage": 6.3,
                       "net_debt_inr_cr": 116000,
                       "period_comparison": [
                           {"metric": "EBITDA (₹ cr)", "fy24": 178677, "fy25": 183422, "change_pct": 2.7},
                           {"metric": "Capex (₹ cr)", "fy24": 131769, "fy25": 139000, "change_pct": 5.5}]},
        "management_gaps": [("related_party_txn_pct", "The FY25 related-party note is not in any configured source."),
                            ("promoter_pledging_pct", "Shareholding pattern not yet filed for the quarter.")],
        "values": (1180, 1460, 1720), "multiples": (24.1, 26.3, 12.4),
        "drivers": ("Refining margins fall back to the 10-year low", "Tariffs rise 10% a year",
                    "Jio and Retail listed at a premium"),
        "assumptions": ["Refining GRM of $9/bbl", "Two tariff hikes by FY27"],
        "premortem": ("Three years out the thesis failed because capex kept rising while telecom tariffs stalled "
                      "under regulatory pressure, and the retail arm never earned its cost of capital; the holding "
                      "company discount widened instead of closing as the listings slipped."),
        "risks": [("Capex overrun", "high", "New energy spend is front-loaded"),
                  ("Tariff regulation", "medium", "TRAI floor pricing debate")],
        "kill": ["ROIC below 8% for two years", "Net debt above ₹1.5 lakh crore"],
        "catalyst": ("Jio listing", "FY27", "re-rating"), "monitor": ("Jio ARPU", "quarterly", "results"),
        "upgrade": "Tariff hike above 15%", "downgrade": "New-energy capex guidance raised again",
        "synthesis": ("A fairly priced conglomerate whose consumer businesses carry the upside; the refining cycle "
                      "sets the floor. Conviction is moderate until the Jio listing fixes a value for the telecom arm."),
        "pros": [("Largest subscriber base with pricing power", "industry"),
                 ("Refining integration cushions the cycle", "moat")],
        "cons": [("Capex keeps free cash flow thin", "financials")],
        "red_flag": ("Related-party disclosures incomplete", "management"),
        "cases": ("if margins mean-revert", "on two tariff hikes", "with listings at a premium"),
        "edge": "The market prices the consumer arms at a conglomerate discount that the listings will close.",
        "falsifiers": ["Tariffs flat for four quarters", "Retail margin below 7%", "Net debt rising"],
    },
    "TCS": {
        "name": "Tata Consultancy Services",
        "description": ("TCS is India's largest IT services exporter: banking and financial services clients give a "
                        "third of revenue, North America half of it, and the business converts nearly all of its "
                        "profit into cash. The mandate is to judge whether deal wins in AI-led transformation can "
                        "restart growth before the premium multiple erodes."),
        "segments": [("Banking, financial services and insurance", 31.2, 3.1, "discretionary spend recovering"),
                     ("Consumer business", 15.6, 1.8, "retail clients cautious"),
                     ("Other verticals", 53.2, 5.2, "manufacturing and life sciences lead")],
        "home_share": 5.4, "home_note": "North America gives half of revenue",
        "earnings_model": "Time-and-materials and fixed-price contracts billed in dollars",
        "key_products": ["Application services", "Cloud migration", "TCS BaNCS", "Cognitive business operations"],
        "industry": {"market_share_pct": 6.1, "industry_growth_pct": 4.5, "maturity": "mature", "tam": 2450000,
                     "competitors": ["Infosys", "HCLTech", "Wipro", "Accenture"]},
        "moat": ("wide", "stable", 12, ["Client relationships of decades", "Delivery scale", "Switching costs"],
                 "Pricing on renewals fell in FY25; vendor consolidation deals went to the lowest bidder."),
        "financials": {"revenue_cagr_3y_pct": 8.9, "operating_margin_pct": 24.3, "roic_pct": 48.5, "wacc_pct": 11.5,
                       "roic_vs_wacc": "above", "debt_to_equity": 0.0, "interest_coverage": 78.0,
                       "net_debt_inr_cr": -46000,
                       "period_comparison": [
                           {"metric": "Revenue (₹ cr)", "fy24": 240893, "fy25": 255324, "change_pct": 6.0},
                           {"metric": "Net profit (₹ cr)", "fy24": 45908, "fy25": 48553, "change_pct": 5.8}]},
        "management_gaps": [("order_book_inr_cr", "Deal value for Q2 FY26 is not in any configured source.")],
        "values": (3250, 3800, 4450), "multiples": (29.8, 28.4, 21.6),
        "drivers": ("Deal wins stall and margins fall to 22%", "Revenue grows 8% a year at a 24% margin",
                    "AI transformation deals lift growth to 12%"),
        "assumptions": ["Dollar revenue growth of 8% a year", "Operating margin held at 24%"],
        "premortem": ("Three years out the thesis failed because clients spent their AI budgets with hyperscalers "
                      "and boutiques, renewals were repriced lower, and the premium multiple contracted towards "
                      "the sector's while earnings grew in single digits."),
        "risks": [("Pricing pressure on renewals", "high", "Vendor consolidation favours the lowest bid"),
                  ("US visa costs", "medium", "Fee increases land on onsite margins")],
        "kill": ["Operating margin below 22% for two quarters", "Deal value under $8 billion for two quarters"],
        "catalyst": ("Large AI deal announcements", "H2 FY26", "growth visibility"),
        "monitor": ("Total contract value", "quarterly", "results"),
        "upgrade": "Deal value above $12 billion in a quarter", "downgrade": "Attrition above 15%",
        "synthesis": ("A wide-moat cash machine priced for more growth than the order book shows: the base case "
                      "sits below today's price, so the stock needs the bull case to earn its multiple."),
        "pros": [("Best-in-class margins and cash conversion", "financials"), ("Decades-long client relationships", "moat")],
        "cons": [("Growth in single digits for three years", "financials")],
        "red_flag": ("Renewal pricing down year on year", "industry"),
        "cases": ("if deal wins stall", "at 8% growth and a 24% margin", "if AI deals lift growth to 12%"),
        "edge": "The market prices TCS as ex-growth while deal wins point to re-acceleration in FY27.",
        "falsifiers": ["Operating margin below 22% for two quarters", "Deal value under $8 billion for two quarters",
                       "Attrition above 15%"],
    },
    "HDFCBANK": {
        "name": "HDFC Bank",
        "description": ("HDFC Bank is India's largest private lender, now carrying the mortgage book of the parent "
                        "it absorbed in 2023. The merger left the loan-to-deposit ratio high and margins thinner; "
                        "the mandate is to judge how fast deposits can catch up without giving up asset quality."),
        "segments": [("Retail banking", 54.0, 11.2, "mortgages and personal loans"),
                     ("Wholesale banking", 29.5, 6.4, "corporate credit repriced"),
                     ("Treasury", 16.5, 3.0, "bond portfolio")],
        "home_share": 98.0, "home_note": "a domestic lender",
        "earnings_model": "Net interest margin on deposits lent out, plus fees",
        "key_products": ["Home loans", "Credit cards", "Current and savings accounts", "Corporate credit"],
        "industry": {"market_share_pct": 13.8, "industry_growth_pct": 12.0, "maturity": "growth", "tam": 1850000,
                     "competitors": ["ICICI Bank", "State Bank of India", "Axis Bank", "Kotak Mahindra Bank"]},
        "moat": ("wide", "narrowing", 10, ["Low-cost deposit franchise", "Branch distribution", "Underwriting record"],
                 "The loan-to-deposit ratio above 100% after the merger means new deposits cost more than before."),
        "financials": {"revenue_cagr_3y_pct": 18.4, "operating_margin_pct": 38.6, "roic_pct": 16.9, "wacc_pct": 12.0,
                       "roic_vs_wacc": "above", "debt_to_equity": 1.6, "interest_coverage": None,
                       "net_debt_inr_cr": None,
                       "period_comparison": [
                           {"metric": "Net interest income (₹ cr)", "fy24": 108532, "fy25": 122670, "change_pct": 13.0},
                           {"metric": "Gross NPA (%)", "fy24": 1.24, "fy25": 1.33, "change_pct": 7.3}]},
        "management_gaps": [("last_price_inr", "The last traded price on NSE was not in any configured source.")],
        "values": (1450, 1880, 2150), "multiples": (19.6, 22.1, None),
        "drivers": ("Margins stay at 3.4% and credit costs rise", "Deposits catch up and margins recover to 3.7%",
                    "Loan growth of 16% with stable asset quality"),
        "assumptions": ["Deposit growth of 15% a year", "Credit cost of 0.5%"],
        "premortem": ("Three years out the thesis failed because deposits had to be bought at rates that kept the "
                      "margin near 3.4%, unsecured loans soured, and the bank grew slower than its peers while "
                      "it repaired the loan-to-deposit ratio."),
        "risks": [("Deposit cost", "high", "Term deposit rates stay elevated"),
                  ("Unsecured credit", "medium", "Card and personal loan delinquencies rising")],
        "kill": ["Net interest margin below 3.3% for two quarters", "Gross NPA above 2%"],
        "catalyst": ("Loan-to-deposit ratio below 90%", "FY27", "growth restart"),
        "monitor": ("Deposit growth", "quarterly", "results"),
        "upgrade": "Margin above 3.7%", "downgrade": "Gross NPA above 1.6%",
        "synthesis": ("A franchise bank priced below its own history while it digests the merger; the base case "
                      "needs deposits to catch up, which is a matter of time rather than of doubt."),
        "pros": [("Lowest-cost deposit franchise among private banks", "moat")],
        "cons": [("Margins thinner since the merger", "financials")],
        "red_flag": ("Unsecured loan delinquencies rising", "financials"),
        "cases": ("if margins stay at 3.4%", "as deposits catch up", "on 16% loan growth"),
        "edge": "The market prices the merger's drag as permanent; deposits will close the gap within two years.",
        "falsifiers": ["Margin below 3.3% for two quarters", "Deposit growth under 12%", "Gross NPA above 2%"],
    },
    "ASIANPAINT": {
        "name": "Asian Paints",
        "description": ("Asian Paints leads Indian decorative paints with a dealer network no rival matches. "
                        "New entrants with deep pockets have started a price war; the mandate is to judge whether "
                        "the distribution moat holds margins while volume growth slows."),
        "segments": [("Decorative paints, India", 82.0, 1.5, "volume up, value down"),
                     ("International", 11.0, 4.0, "Asia and Middle East"),
                     ("Industrial coatings", 7.0, 6.2, "auto and protective")],
        "home_share": 89.0, "home_note": "international units in 15 countries",
        "earnings_model": "Branded paint sold through dealers on short credit",
        "key_products": ["Royale", "Apcolite", "Tractor Emulsion", "Waterproofing"],
        "industry": {"market_share_pct": 52.0, "industry_growth_pct": 7.0, "maturity": "mature", "tam": 75000,
                     "competitors": ["Berger Paints", "Birla Opus", "Kansai Nerolac", "JSW Paints"]},
        "moat": ("wide", "narrowing", 10, ["Dealer network of 160,000 outlets", "Tinting machines at dealers", "Brand"],
                 "Birla Opus took share within a year of launch by paying dealers higher margins."),
        "financials": {}, "management_gaps": [],
        "values": (2300, 2650, 3150), "multiples": (58.2, 62.0, 38.4),
        "drivers": ("The price war cuts margins to 16%", "Margins settle at 19% on 6% volume growth",
                    "Rivals retreat and margins return to 21%"),
        "assumptions": ["Volume growth of 6% a year", "Operating margin of 19%"],
        "premortem": ("Three years out the thesis failed because the new entrants kept paying dealers more, "
                      "prices fell twice, and the premium multiple compressed as margins did."),
        "risks": [("Price war", "high", "New entrants subsidise dealers"),
                  ("Crude-linked input costs", "medium", "Monomers follow oil")],
        "kill": ["Market share below 45%", "Operating margin below 16%"],
        "catalyst": ("Competitor capacity pause", "FY27", "pricing relief"),
        "monitor": ("Decorative volume growth", "quarterly", "results"),
        "upgrade": "Price increase that sticks", "downgrade": "Another price cut",
        "synthesis": ("A wide moat under attack: the base case sits below the price, so the stock pays for a "
                      "moat that holds completely."),
        "pros": [("Unmatched dealer reach", "moat")], "cons": [("Value growth below volume growth", "mandate")],
        "red_flag": ("Share loss to a new entrant", "industry"),
        "cases": ("if the price war cuts margins", "at a 19% margin", "if rivals retreat"),
        "edge": "The market fears a lasting price war; dealer economics will make the entrants retreat.",
        "falsifiers": ["Market share below 45%", "Operating margin below 16%", "Another price cut"],
    },
    "ITC": {
        "name": "ITC",
        "description": ("ITC earns most of its profit from cigarettes, where it holds three quarters of the legal "
                        "market, and reinvests it in packaged foods, paperboard and agri-business. The mandate is to "
                        "judge whether the cigarette cash flow is safe from tax increases and whether FMCG earns its "
                        "capital."),
        "segments": [("Cigarettes", 40.0, 7.0, "volumes steady"), ("FMCG – others", 28.0, 9.5, "margins thin"),
                     ("Agri-business and paperboard", 32.0, 4.0, "commodity cycles")],
        "home_share": 92.0, "home_note": "leaf tobacco exports",
        "earnings_model": "Cigarette cash flow funding FMCG growth",
        "key_products": ["Gold Flake", "Aashirvaad", "Sunfeast", "Bingo!"],
        "industry": {"market_share_pct": 77.0, "industry_growth_pct": 5.0, "maturity": "mature", "tam": 110000,
                     "competitors": ["Godfrey Phillips", "VST Industries", "Hindustan Unilever", "Britannia"]},
        "moat": ("wide", "stable", 15, ["Distribution reach", "Cigarette market share", "Brands"],
                 "FMCG other than cigarettes earns a margin under 10%, far below its listed peers."),
        "financials": {}, "management_gaps": [],
        "values": (390, 495, 560), "multiples": (26.4, 25.1, 18.9),
        "drivers": ("A steep excise increase cuts cigarette volumes by 8%", "Cigarette volumes grow 3% and FMCG "
                    "margins reach 12%", "FMCG margins reach 15% and the hotel demerger unlocks value"),
        "assumptions": ["Cigarette volume growth of 3%", "No steep tax increase"],
        "premortem": ("Three years out the thesis failed because a steep tax increase cut cigarette volumes and "
                      "illicit trade took the share the legal market lost, while FMCG margins stayed low."),
        "risks": [("Tax increase", "high", "Budget-dependent excise"), ("FMCG margins", "medium", "Competition in staples")],
        "kill": ["Cigarette volumes down two quarters in a row", "FMCG margin below 8%"],
        "catalyst": ("Budget without a tax increase", "February", "volume visibility"),
        "monitor": ("Cigarette volume growth", "quarterly", "management commentary"),
        "upgrade": "FMCG margin above 12%", "downgrade": "Excise increase above 10%",
        "synthesis": ("A cash machine priced modestly: the base case is above the price, and the dividend pays "
                      "while FMCG margins build."),
        "pros": [("Three quarters of the legal cigarette market", "industry")],
        "cons": [("FMCG margins far below peers", "moat")],
        "red_flag": ("Tax risk concentrated in one budget", "premortem"),
        "cases": ("if taxes cut volumes", "at 3% volume growth", "if FMCG margins reach 15%"),
        "edge": "The market prices ITC as a tobacco stock; FMCG margins will make it a consumer company.",
        "falsifiers": ["Cigarette volumes down two quarters", "FMCG margin below 8%", "Excise increase above 10%"],
    },
    "MRF": {
        "name": "MRF",
        "description": ("MRF is India's largest tyre maker by revenue, strongest in truck and two-wheeler tyres, "
                        "and has never split its shares. The mandate is to judge whether its replacement-market "
                        "brand keeps margins through a rubber price cycle."),
        "segments": [("Truck and bus tyres", 45.0, 5.0, "replacement demand"), ("Two-wheeler tyres", 25.0, 9.0, "OEM and replacement"),
                     ("Passenger car tyres", 30.0, 7.0, "premium mix rising")],
        "home_share": 88.0, "home_note": "exports to 75 countries",
        "earnings_model": "Branded replacement tyres priced over natural rubber cost",
        "key_products": ["Truck radials", "Zapper", "ZLX", "Wanderer"],
        "industry": {"market_share_pct": 20.0, "industry_growth_pct": 7.5, "maturity": "mature", "tam": 95000,
                     "competitors": ["Apollo Tyres", "CEAT", "JK Tyre", "Bridgestone"]},
        "moat": ("narrow", "stable", 8, ["Replacement brand", "Dealer network"],
                 "Margins swing with natural rubber prices; pricing power lags cost increases by two quarters."),
        "financials": {}, "management_gaps": [],
        "values": (112000, 141000, 162000), "multiples": (30.5, 27.0, 13.2),
        "drivers": ("Rubber prices rise 20% and margins fall to 11%", "Margins of 14% on 7% volume growth",
                    "Premium radials lift margins to 16%"),
        "assumptions": ["Natural rubber at ₹190 a kilogram", "Volume growth of 7%"],
        "premortem": ("Three years out the thesis failed because rubber prices doubled, price increases came late "
                      "and Chinese radials took truck replacement share."),
        "risks": [("Rubber prices", "high", "Half of material cost"), ("Cheap imports", "medium", "Truck radials")],
        "kill": ["Operating margin below 10%", "Truck replacement share loss"],
        "catalyst": ("Anti-dumping duty renewal", "FY27", "import relief"),
        "monitor": ("Natural rubber price", "monthly", "Rubber Board"),
        "upgrade": "Radial share gains", "downgrade": "Rubber above ₹230 a kilogram",
        "synthesis": ("A strong replacement brand priced near its base case: the return follows earnings, and "
                      "earnings follow rubber."),
        "pros": [("Leading replacement brand", "moat")], "cons": [("Margins hostage to rubber", "financials")],
        "red_flag": ("No share split: thin free float", "mandate"),
        "cases": ("if rubber rises 20%", "at a 14% margin", "on premium radials"),
        "edge": "The market treats MRF as a rubber trade; the replacement brand earns through the cycle.",
        "falsifiers": ["Operating margin below 10%", "Truck replacement share loss", "Rubber above ₹230 a kilogram"],
    },
    "INFY": {
        "name": "Infosys",
        "description": ("Infosys is India's second-largest IT services exporter, with a large digital and cloud "
                        "practice and a history of steady margins. The mandate is to judge whether large-deal wins "
                        "offset the slowdown in discretionary spending."),
        "segments": [("Financial services", 27.8, 4.4, "recovering"), ("Retail", 13.4, 0.5, "weak"),
                     ("Other verticals", 58.8, 5.5, "manufacturing strong")],
        "home_share": 3.0, "home_note": "North America gives 58% of revenue",
        "earnings_model": "Dollar-billed services contracts",
        "key_products": ["Infosys Cobalt", "Finacle", "Application services", "Topaz"],
        "industry": {"market_share_pct": 4.3, "industry_growth_pct": 4.5, "maturity": "mature", "tam": 2450000,
                     "competitors": ["TCS", "HCLTech", "Wipro", "Accenture"]},
        "moat": ("narrow", "stable", 10, ["Client relationships", "Delivery scale", "Finacle banking software"],
                 "Large deals in FY25 came at lower margins than the book they replaced."),
        "financials": {"revenue_cagr_3y_pct": 9.6, "operating_margin_pct": 21.1, "roic_pct": 37.0, "wacc_pct": 11.5,
                       "roic_vs_wacc": "above", "debt_to_equity": 0.0, "interest_coverage": 120.0,
                       "net_debt_inr_cr": -31000,
                       "period_comparison": [
                           {"metric": "Revenue (₹ cr)", "fy24": 153670, "fy25": 162990, "change_pct": 6.1},
                           {"metric": "Net profit (₹ cr)", "fy24": 26233, "fy25": 26713, "change_pct": 1.8}]},
        "management_gaps": [],
        "values": (1320, 1780, 2050), "multiples": (24.8, 26.0, 16.9),
        "drivers": ("Growth stays at 3% and margins slip to 20%", "Revenue grows 7% a year at a 21% margin",
                    "Large deals lift growth to 10%"),
        "assumptions": ["Dollar revenue growth of 7%", "Operating margin of 21%"],
        "premortem": ("Three years out the thesis failed because large deals were won at thin margins and "
                      "discretionary spending never came back."),
        "risks": [("Margin dilution from large deals", "high", "Vendor consolidation pricing"),
                  ("Client concentration in financial services", "medium", "US banks")],
        "kill": ["Operating margin below 20%", "Revenue guidance cut twice in a year"],
        "catalyst": ("Discretionary spending recovery", "FY27", "growth"),
        "monitor": ("Large deal value", "quarterly", "results"),
        "upgrade": "Guidance raised", "downgrade": "Margin guidance cut",
        "synthesis": ("A steady compounder priced below its base case: the expected return of about 12% a year "
                      "comes without heroic growth assumptions."),
        "pros": [("Cash-rich balance sheet", "financials"), ("Large-deal momentum", "industry")],
        "cons": [("Margins diluted by large deals", "moat")],
        "red_flag": ("Guidance cut twice in FY25", "management"),
        "cases": ("if growth stays at 3%", "at 7% growth", "if large deals lift growth to 10%"),
        "edge": "The market doubts large-deal margins; the cash returned makes up for them.",
        "falsifiers": ["Operating margin below 20%", "Two guidance cuts in a year", "Large-deal value falling"],
    },
}


def profile(subject):
    return PROFILES.get(subject)


def price_of(subject):
    return REFERENCE_PRICE.get(subject)


def _verdict_word(upside_pct):
    if upside_pct >= 15:
        return "undervalued"
    if upside_pct >= -5:
        return "fair"
    return "expensive"


def valuation_numbers(subject):
    """(price, bear, base, bull, upside %) of a profiled subject, else None."""
    p = PROFILES.get(subject)
    price = REFERENCE_PRICE.get(subject)
    if not p or not price:
        return None
    bear, base, bull = p["values"]
    return price, bear, base, bull, round((base / price - 1) * 100, 1)


def verdict_word(subject):
    numbers = valuation_numbers(subject)
    return _verdict_word(numbers[4]) if numbers else "insufficient_data"


def _generic(subject, name):
    gap = "The demo has no figures for %s; a real run gathers them from the configured sources." % name
    return {
        "mandate": {"description": "%s (%s): the mandate is to learn what the business earns from, and whether "
                                   "that is within the circle of competence." % (name, subject),
                    "status": "partial", "gaps": [{"field": "revenue_segments", "reason": gap}]},
        "industry": {"status": "insufficient_data", "gaps": [{"field": "market_share_pct", "reason": gap}]},
        "moat": {"status": "insufficient_data", "gaps": [{"field": "moat_sources", "reason": gap}]},
        "financials": {"status": "insufficient_data", "gaps": [{"field": "revenue_cagr_3y_pct", "reason": gap}]},
        "management": {"status": "insufficient_data", "gaps": [{"field": "promoter_pledging_pct", "reason": gap}]},
        "valuation": {"status": "insufficient_data", "gaps": [{"field": "fair_value_range", "reason": gap}]},
        "premortem": {"premortem": "Without figures for %s the pre-mortem names only the generic risks: a thesis "
                                   "that cannot be checked against numbers has already failed." % name,
                      "top_risks": [{"risk": "Thesis unverified", "severity": "high", "note": gap}]},
        "catalysts": {"catalysts": [], "monitorables": [], "upgrade_triggers": [], "downgrade_triggers": []},
        "synthesis": {"synthesis": "No verdict for %s: the stages filed without the figures a verdict needs." % name,
                      "pros": [], "cons": [], "bear_base_bull": {}},
    }


def findings(subject, name=None):
    """stage key -> findings object of one subject."""
    p = PROFILES.get(subject)
    if not p:
        return _generic(subject, name or subject)
    bear, base, bull = p["values"]
    _, _, _, _, upside = valuation_numbers(subject)
    pe, pe5, ev = p["multiples"]
    f = {
        "mandate": {
            "description": p["description"],
            "revenue_segments": [{"segment": s, "revenue_share_pct": share, "growth_pct": growth, "note": note}
                                 for s, share, growth, note in p["segments"]],
            "geography": {"region": "India", "revenue_share_pct": p["home_share"], "note": p["home_note"]},
            "earnings_model": p["earnings_model"],
            "key_products": p["key_products"],
            "source_url": "https://www.nseindia.com/get-quotes/equity?symbol=" + subject,
        },
        "industry": dict({"five_forces": {"rivalry": 3.5, "new_entrants": 1.5, "substitutes": "moderate",
                                          "buyer_power": "low"}}, **p["industry"]),
        "moat": {"rating": p["moat"][0], "trend": p["moat"][1], "durability_years": p["moat"][2],
                 "moat_sources": p["moat"][3], "counter_evidence": p["moat"][4]},
        "financials": {k: v for k, v in p["financials"].items() if v is not None} if p["financials"] else {
            "status": "insufficient_data",
            "gaps": [{"field": "statements_fy25", "reason": "The FY25 statements are not in any configured source."}]},
        "management": ({"status": "insufficient_data",
                        "gaps": [{"field": field, "reason": reason} for field, reason in p["management_gaps"]]}
                       if p["management_gaps"] else
                       {"promoter_holding_pct": 52.0, "promoter_pledging_pct": 0.0,
                        "capital_allocation": "Dividends and buybacks return most of the free cash flow."}),
        "valuation": {
            "fair_value_range": {"bear": bear, "base": base, "bull": bull},
            "upside_pct": upside,
            "verdict": _verdict_word(upside),
            "scenarios": [
                {"name": "Bear", "probability_pct": 25, "value_inr": bear, "driver": p["drivers"][0]},
                {"name": "Base", "probability_pct": 50, "value_inr": base, "driver": p["drivers"][1]},
                {"name": "Bull", "probability_pct": 25, "value_inr": bull, "driver": p["drivers"][2]},
            ],
            "key_assumptions": p["assumptions"],
        },
        "premortem": {
            "premortem": p["premortem"],
            "top_risks": [{"risk": r, "severity": s, "note": n} for r, s, n in p["risks"]],
            "price_invalidation": "Below %s on a weekly close" % _inr(bear * 0.975),
            "kill_criteria": p["kill"],
        },
        "catalysts": {
            "catalysts": [{"event": p["catalyst"][0], "window": p["catalyst"][1], "impact": p["catalyst"][2]}],
            "monitorables": [{"metric": p["monitor"][0], "frequency": p["monitor"][1], "source": p["monitor"][2]}],
            "upgrade_triggers": [p["upgrade"]],
            "downgrade_triggers": [p["downgrade"]],
        },
        "synthesis": {
            "synthesis": p["synthesis"],
            "pros": [{"point": t, "stage": s} for t, s in p["pros"]],
            "cons": [{"point": t, "stage": s} for t, s in p["cons"]],
            "bear_base_bull": bear_base_bull(subject),
        },
    }
    for key, value in (("current_pe", pe), ("pe_5y_avg", pe5), ("ev_ebitda", ev)):
        if value is not None:
            f["valuation"][key] = value
    return f


def bear_base_bull(subject):
    p = PROFILES[subject]
    return {case: "%s %s" % (_inr(value), words)
            for case, value, words in zip(("bear", "base", "bull"), p["values"], p["cases"])}


def brief(subject):
    p = PROFILES.get(subject)
    if not p:
        return None
    return {"edge_sentence": p["edge"], "falsifiers": list(p["falsifiers"])}


def verdict_points(subject):
    """pros, cons, red flags and the three cases for a verdict."""
    p = PROFILES.get(subject)
    if not p:
        return [], [], [], {}
    return ([{"point": t, "stage": s} for t, s in p["pros"]], [{"point": t, "stage": s} for t, s in p["cons"]],
            [{"flag": p["red_flag"][0], "stage": p["red_flag"][1]}], bear_base_bull(subject))


def inr(value):
    return _inr(value)
