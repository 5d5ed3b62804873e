"""The dossier page's demo: one dossier per subject and its nine-stage run.

RELIANCE has a filed brief and no stage yet: Start runs it, and every research.advance files the next stage (after
a short pause, so the run takes a few seconds) until the final audit closes it with a verdict. TCS is paused at
the pre-mortem and blocked on two data requests. INFY is closed with a verdict and an audit. The one-dossier
routes answer for these subjects (research.state with a subject, advance, restart, redo, audit, valuation,
report); other subjects and the dossier list fall through to the next handler.
"""
import json
import time

from . import route

STAGES = ["mandate", "industry", "moat", "financials", "management", "valuation", "premortem", "catalysts",
          "synthesis"]
SUBJECTS = ("RELIANCE", "TCS", "INFY")
TURN_PAUSE = 0.45  # seconds one demo turn takes

LONG_TEXT = ("Reliance is three businesses under one balance sheet: an oil-to-chemicals complex whose margins follow "
             "the global refining cycle, a telecom operator with the largest subscriber base in India and pricing "
             "power it has only begun to use, and a retail chain that is still buying growth. The mandate is to "
             "judge whether the consumer businesses can carry the valuation once the refining margin normalises.")

FINDINGS = {
    "mandate": {
        "description": LONG_TEXT,
        "revenue_segments": [
            {"segment": "Oil to chemicals", "revenue_share_pct": 56.4, "growth_pct": 2.1, "note": "cyclical margins"},
            {"segment": "Digital services", "revenue_share_pct": 15.8, "growth_pct": 11.6, "note": "tariff hikes"},
            {"segment": "Retail", "revenue_share_pct": 27.8, "growth_pct": 8.9, "note": "store additions slowing"},
        ],
        "geography": {"region": "India", "revenue_share_pct": 71.0, "note": "exports are refining products"},
        "earnings_model": "Integrated margins plus subscriber ARPU",
        "key_products": ["Refined fuels", "Polymers", "Jio mobility and fibre", "Reliance Retail formats"],
        "source_url": "https://www.nseindia.com/get-quotes/equity?symbol=RELIANCE",
    },
    "industry": {
        "five_forces": {"rivalry": 3.5, "new_entrants": 1.5, "substitutes": "moderate", "buyer_power": "low",
                        "supplier_power": 4.2},
        "market_share_pct": 40.2,
        "industry_growth_pct": 9.5,
        "maturity": "growth",
        "tam": 125000,
        "competitors": ["Bharti Airtel", "Vodafone Idea", "Avenue Supermarts", "IOC"],
    },
    "moat": {
        "rating": "narrow",
        "trend": "stable",
        "durability_years": 8,
        "moat_sources": ["Scale in refining", "Spectrum holdings", "Distribution reach"],
        "counter_evidence": "Retail margins trail DMart by 300 basis points; scale has not yet become pricing power.",
    },
    "financials": {
        "revenue_cagr_3y_pct": 11.2,
        "operating_margin_pct": 16.8,
        "roic_pct": 9.4,
        "wacc_pct": 11.0,
        "roic_vs_wacc": "below",
        "debt_to_equity": 0.41,
        "interest_coverage": 6.3,
        "net_debt_inr_cr": 116000,
        "period_comparison": [
            {"metric": "EBITDA (₹ cr)", "fy24": 178677, "fy25": 183422, "change_pct": 2.7},
            {"metric": "Capex (₹ cr)", "fy24": 131769, "fy25": 139000, "change_pct": 5.5},
        ],
    },
    "management": {
        "status": "insufficient_data",
        "gaps": [
            {"field": "related_party_txn_pct", "reason": "The FY25 related-party note is not in any configured source."},
            {"field": "promoter_pledging_pct", "reason": "Shareholding pattern not yet filed for the quarter."},
        ],
    },
    "valuation": {
        "fair_value_range": {"bear": 1180, "base": 1460, "bull": 1720},
        "upside_pct": 4.6,
        "verdict": "fair",
        "current_pe": 24.1,
        "pe_5y_avg": 26.3,
        "ev_ebitda": 12.4,
        "scenarios": [
            {"name": "Bear", "probability_pct": 25, "value_inr": 1180,
             "driver": "Refining margins fall back to the 10-year low"},
            {"name": "Base", "probability_pct": 50, "value_inr": 1460, "driver": "Tariffs rise 10% a year"},
            {"name": "Bull", "probability_pct": 25, "value_inr": 1720, "driver": "Jio and Retail listed at a premium"},
        ],
        "key_assumptions": ["Refining GRM of $9/bbl", "Two tariff hikes by FY27"],
    },
    "premortem": {
        "premortem": "Three years out the thesis failed because capex kept rising while telecom tariffs stalled "
                     "under regulatory pressure, and the retail arm never earned its cost of capital; the holding "
                     "company discount widened instead of closing as the listings slipped.",
        "top_risks": [
            {"risk": "Capex overrun", "severity": "high", "note": "New energy spend is front-loaded"},
            {"risk": "Tariff regulation", "severity": "medium", "note": "TRAI floor pricing debate"},
        ],
        "price_invalidation": "Below ₹1,150 on a weekly close",
        "kill_criteria": ["ROIC below 8% for two years", "Net debt above ₹1.5 lakh crore"],
    },
    "catalysts": {
        "catalysts": [{"event": "Jio listing", "window": "FY27", "impact": "re-rating"}],
        "monitorables": [{"metric": "Jio ARPU", "frequency": "quarterly", "source": "results"}],
        "upgrade_triggers": ["Tariff hike above 15%"],
        "downgrade_triggers": ["New-energy capex guidance raised again"],
    },
    "synthesis": {
        "synthesis": "A fairly priced conglomerate whose consumer businesses carry the upside; the refining cycle "
                     "sets the floor. Conviction is moderate until the Jio listing fixes a value for the telecom arm.",
        "pros": [{"point": "Largest subscriber base with pricing power", "stage": "industry"}],
        "cons": [{"point": "Capex keeps free cash flow thin", "stage": "financials"}],
        "bear_base_bull": {"bear": "₹1,180 if margins mean-revert", "base": "₹1,460 on two tariff hikes",
                           "bull": "₹1,720 with listings at a premium"},
    },
}

COVERAGE = {"mandate": (9, 10), "industry": (7, 9), "moat": (6, 8), "financials": (11, 12), "management": (3, 11),
            "valuation": (12, 14), "premortem": (7, 8), "catalysts": (5, 6), "synthesis": (6, 6)}


def _verdict(subject, now):
    return {
        "id": 90, "dossier_id": _dossier_id(subject), "created_ts": now,
        "computed": {
            "quality_score": 7.4, "valuation_verdict": "fair", "moat_rating": "narrow", "confidence": 0.64,
            "required_mos_pct": 20.0, "mos_met": False, "expected_return_pct": 11.8,
            "quality_breakdown": {"financial": 6.9, "news": 0.5, "total": 7.4, "rows_counted": 14},
            "conviction": {"total": 62.5, "weight_available": 88.0, "weight_unknown": 12.0, "gates_passed": 4,
                           "gates_total": 5,
                           "hard_flags": [{"flag": "capex_above_cash_flow", "detail": "Capex exceeded operating cash "
                                                                                       "flow in two of three years"}]},
            "pros": [{"point": "Largest subscriber base with pricing power", "stage": "industry"},
                     {"point": "Refining integration cushions the cycle", "stage": "moat"}],
            "cons": [{"point": "Capex keeps free cash flow thin", "stage": "financials"}],
            "red_flags": [{"flag": "Related-party disclosures incomplete", "stage": "management"}],
            "bear_base_bull": {"bear": "Margins mean-revert and the discount widens",
                               "base": "Two tariff hikes and steady retail growth",
                               "bull": "Jio and Retail list at a premium"},
        },
    }


def _audit(subject, now):
    return {
        "ok": True, "subject": subject, "revision": 1, "model": "core-analyst-large", "independent": False,
        "created_ts": now,
        "analysis": [
            {"severity": "high", "category": "cross_stage", "paths": ["valuation.fair_value_range.base",
                                                                       "synthesis.bear_base_bull.base"],
             "note": "The synthesis base case quotes ₹1,460 but the valuation stage filed its base before the "
                     "tariff hike; the two agree only by coincidence."},
            {"severity": "medium", "category": "coverage_gap", "paths": ["management.related_party_txn_pct"],
             "note": "Management abstained on related-party transactions; the verdict leans on it anyway."},
        ],
        "findings": [],
        "dropped": 1,
    }


def _dossier_id(subject):
    return {"RELIANCE": 101, "TCS": 7, "INFY": 55}.get(subject, 1)


def _stage(subject, key, status, now):
    filled, required = COVERAGE[key]
    findings = dict(FINDINGS[key])
    return {"id": _dossier_id(subject) * 100 + STAGES.index(key), "dossier_id": _dossier_id(subject),
            "stage_key": key, "status": status, "findings_json": json.dumps(findings),
            "coverage": round(filled / required, 3), "coverage_filled": filled, "coverage_required": required,
            "completed_ts": now}


def _fresh(subject, now):
    """A dossier with a filed brief and no stage yet."""
    return {"status": "open", "cursor": "mandate", "filed": [], "updated": now, "verdict": None, "audit": None,
            "pending": []}


def _initial(subject, now):
    if subject == "TCS":
        filed = STAGES[:6]
        return {"status": "open", "cursor": "premortem", "filed": filed, "updated": now - 2 * 3600 - 7 * 60,
                "verdict": None, "audit": None,
                "pending": [
                    {"id": 41, "dossier_id": 7, "subject": "TCS", "kind": "value", "field": "order_book_inr_cr",
                     "prompt": "Total contract value of deals won in Q2 FY26 (₹ crore)", "accepts": ["value"],
                     "status": "pending", "note": "Not in any configured provider.", "created_ts": now - 3600},
                    {"id": 42, "dossier_id": 7, "subject": "TCS", "kind": "document", "field": "annual_report_fy25",
                     "prompt": "Upload the FY25 annual report", "accepts": ["document"], "status": "pending",
                     "created_ts": now - 3500},
                ]}
    if subject == "INFY":
        return {"status": "closed", "cursor": "synthesis", "filed": list(STAGES), "updated": now - 86400 * 2,
                "verdict": _verdict(subject, now - 86400 * 2), "audit": _audit(subject, now - 86400 * 2),
                "pending": []}
    return _fresh(subject, now)


def list_fields(demo):
    """For the research list: each played subject's status and stage as its run stands now."""
    with demo.lock:
        # The list calls a dossier whose run has ended with a verdict complete.
        return {subject: {"id": _dossier_id(subject),
                          "status": "complete" if d["status"] == "closed" else d["status"],
                          "stage_cursor": d["cursor"]}
                for subject, d in _dossiers(demo).items()}


def _dossiers(demo):
    store = demo.store("dossier")
    with demo.lock:
        if "subjects" not in store:
            now = time.time()
            store["subjects"] = {s: _initial(s, now) for s in SUBJECTS}
        return store["subjects"]


def _subject(query_or_body):
    value = query_or_body.get("subject") if isinstance(query_or_body, dict) else None
    return value.strip().upper() if isinstance(value, str) else None


def _body(body):
    try:
        value = json.loads(body or "{}")
    except ValueError:
        return {}
    return value if isinstance(value, dict) else {}


def _state_reply(subject, d):
    now = time.time()
    stages = []
    for key in STAGES:
        if key in d["filed"]:
            status = "partial" if key == "management" else "complete"
            stages.append(_stage(subject, key, status, d["updated"]))
        else:
            stages.append({"id": _dossier_id(subject) * 100 + STAGES.index(key), "dossier_id": _dossier_id(subject),
                           "stage_key": key, "status": "pending"})
    reply = {
        "ok": True, "subject": subject,
        "dossier": {"id": _dossier_id(subject), "subject": subject, "exchange": "NSE", "created_ts": now - 86400 * 9,
                    "updated_ts": d["updated"], "status": d["status"], "stage_cursor": d["cursor"], "mode": "full",
                    "user_supplied_marker": "[operator]" if subject == "TCS" else None},
        "stages": stages,
        "pending_inputs": d["pending"],
        "brief": {"edge_sentence": "The market prices the consumer arms at a conglomerate discount that the "
                                   "listings will close.",
                  "falsifiers": ["Tariffs flat for four quarters", "Retail margin below 7%", "Net debt rising"]},
    }
    if subject == "TCS":
        reply["user_supplied_marker"] = "[operator] 1 value supplied by you"
    if d["verdict"]:
        reply["verdict"] = d["verdict"]
    if d["audit"]:
        reply["audit"] = d["audit"]
    reply["dossier"] = {k: v for k, v in reply["dossier"].items() if v is not None}
    return reply


@route("GET", "/research/state")
def research_state(demo, query, body):
    subject = _subject(query)
    dossiers = _dossiers(demo)
    if subject not in dossiers:
        return None
    with demo.lock:
        return 200, _state_reply(subject, dossiers[subject])


@route("POST", "/research/advance")
def advance(demo, query, body):
    subject = _subject(_body(body))
    dossiers = _dossiers(demo)
    if subject not in dossiers:
        return None
    time.sleep(TURN_PAUSE)
    with demo.lock:
        d = dossiers[subject]
        now = time.time()
        base = {"ok": True, "dossier_id": _dossier_id(subject), "revision": 1}
        if d["pending"]:
            return 200, dict(base, action="stage", next_action="wait_for_input", stage=d["cursor"],
                             stage_status="blocked", pending_inputs=d["pending"])
        if d["status"] != "open":
            return 200, dict(base, action="none", next_action="done", status=d["status"])
        if len(d["filed"]) < len(STAGES):
            key = STAGES[len(d["filed"])]
            d["filed"].append(key)
            d["updated"] = now
            if len(d["filed"]) < len(STAGES):
                d["cursor"] = STAGES[len(d["filed"])]
                return 200, dict(base, action="stage", next_action="stage", stage=key, stage_status="complete",
                                 current_stage=d["cursor"])
            return 200, dict(base, action="stage", next_action="audit", stage=key, stage_status="complete",
                             current_stage="audit")
        # The final audit closes the dossier with its verdict.
        d["audit"] = _audit(subject, now)
        d["verdict"] = _verdict(subject, now)
        d["status"] = "closed"
        d["updated"] = now
        return 200, dict(base, action="audit", next_action="done", status="closed")


@route("POST", "/research/restart")
def restart(demo, query, body):
    subject = _subject(_body(body))
    dossiers = _dossiers(demo)
    if subject not in dossiers:
        return None
    with demo.lock:
        dossiers[subject] = _fresh(subject, time.time())
    return 200, {"ok": True, "subject": subject, "revision": 2, "prior_revision": 1}


@route("POST", "/research/redo_stage")
def redo_stage(demo, query, body):
    request = _body(body)
    subject = _subject(request)
    dossiers = _dossiers(demo)
    if subject not in dossiers:
        return None
    stage = request.get("stage") or request.get("stage_key")
    with demo.lock:
        d = dossiers[subject]
        if stage not in d["filed"]:
            return 200, {"ok": False, "subject": subject, "stage": stage,
                         "detail": "Only a filed stage can be run again."}
        d["updated"] = time.time()
    return 200, {"ok": True, "subject": subject, "stage": stage, "prior_status": "complete", "evidence_dropped": 3}


@route("POST", "/research/audit")
def audit(demo, query, body):
    subject = _subject(_body(body))
    dossiers = _dossiers(demo)
    if subject not in dossiers:
        return None
    time.sleep(TURN_PAUSE)
    with demo.lock:
        d = dossiers[subject]
        d["audit"] = _audit(subject, time.time())
        return 200, d["audit"]


VALUATION = {
    "pe_ratio": {"name": "Price to earnings", "value": 24.1, "missing": []},
    "ev_ebitda": {"name": "EV to EBITDA", "value": 12.4, "missing": [],
                  "detail": {"sensitivity": {"low": 10.8, "median": 12.4, "high": 14.1}}},
    "graham_number": {"name": "Graham number", "value": 1012.35, "missing": ["book_value_fy25"]},
    "dcf": {"name": "Discounted cash flow", "value": 1460.0, "missing": [],
            "detail": {"sensitivity": {"low": 1180.0, "median": 1460.0, "high": 1720.0}}},
    "epv": {"name": "Earnings power value", "reason": "Needs five years of EBIT; three are stored",
            "missing": ["ebit_fy21", "ebit_fy22"]},
}


@route("GET", "/research/valuation")
def valuation(demo, query, body):
    subject = _subject(query)
    if subject not in _dossiers(demo):
        return None
    return 200, {"ok": True, "subject": subject, "roic_hurdle_pct": 12.0,
                 "inputs_used": {"price": "1,395.60 INR (NSE close)", "shares_out": "1,353 cr"},
                 "screens": VALUATION}


@route("POST", "/research/report")
def report(demo, query, body):
    request = _body(body)
    subject = _subject(request)
    if subject not in _dossiers(demo):
        return None
    time.sleep(TURN_PAUSE)
    deliver = bool(request.get("deliver"))
    reply = {"ok": True, "subject": subject, "revision": 1, "path": "reports/%s-r1.pdf" % subject, "pages": 14,
             "bytes": 286720, "caption": "%s — research dossier, revision 1" % subject}
    if deliver:
        if subject == "TCS":
            reply["delivery"] = {"ok": False, "delivered": False, "channel": "telegram",
                                 "error": "the Telegram gateway has no chat linked"}
        else:
            reply["delivery"] = {"ok": True, "delivered": True, "channel": "telegram"}
    return 200, reply
