"""IPO research: a registry of current, upcoming and listed Indian IPOs (mainboard and SME), a discovery search
over it, and dossiers. Sahyadri Tea Estates runs through its nine stages, one per analysis turn (a chat turn
whose message is the IPO run prompt), filling its sections as it goes; Nilgiri Precision Castings is a listed
issue with every section filled; Kaveri Agro Foods is an SME issue with sparse data."""
import datetime
import json
import re
import time

from . import route

_DATE = re.compile(r"(?<!\d)(20\d\d)-(\d\d)-(\d\d)(?!\d)")


def _moved(value, days):
    """The value with every date in it (YYYY-MM-DD, alone or leading a time) moved by `days`."""
    if isinstance(value, str):
        return _DATE.sub(lambda m: (datetime.date(*map(int, m.groups())) + datetime.timedelta(days=days)).isoformat(),
                         value)
    if isinstance(value, list):
        return [_moved(v, days) for v in value]
    if isinstance(value, dict):
        return {k: _moved(v, days) for k, v in value.items()}
    return value


def _dated(handler):
    """The records were written for the demo's reference day: a reply moves them to the demo's today, so an issue
    open on that day is open today, a listed one listed, an upcoming one still to open."""
    def moved(demo, query, body):
        days = demo.days_from_reference()
        global _shift_now
        _shift_now = days
        answer = handler(demo, query, body)
        if answer is None or not days:
            return answer
        status, value = answer
        return status, _moved(value, days)
    moved.__name__ = handler.__name__
    return moved


_shift_now = 0


STAGES = ["identity", "business", "offer", "financials", "earnings", "governance", "valuation", "demand", "synthesis"]

NSE_UPCOMING = "https://www.nseindia.com/market-data/all-upcoming-issues-ipo"

OFFERINGS = {
    "ipo_sahyadri": {
        "offering_id": "ipo_sahyadri", "offering_key": "INE0SAH01014", "name": "Sahyadri Tea Estates Limited",
        "legal_name": "Sahyadri Tea Estates Limited", "cin": "U01132KL2004PLC017654", "board": "mainboard",
        "exchanges": ["NSE", "BSE"], "status": "open", "open_date": "2026-12-10", "close_date": "2026-12-15",
        "listing_date": "2026-12-18",
        "official_source_url": "https://www.sebi.gov.in/filings/public-issues/dec-2026/sahyadri-tea-estates.html",
        "symbol": "SAHYADRI", "price_band": "₹142 – ₹150 per share", "issue_size": "₹1,240 Cr",
    },
    "ipo_nilgiri": {
        "offering_id": "ipo_nilgiri", "offering_key": "INE0NPC01012", "name": "Nilgiri Precision Castings Limited",
        "legal_name": "Nilgiri Precision Castings Limited", "cin": "U27100TZ2009PLC015523", "board": "mainboard",
        "exchanges": ["NSE", "BSE"], "status": "listed", "open_date": "2026-11-18", "close_date": "2026-11-20",
        "listing_date": "2026-11-25",
        "official_source_url": "http://www.bseindia.com/markets/PublicIssues/nilgiri-precision.html",
        "symbol": "NILGIRICST", "price_band": "₹312 – ₹328 per share", "issue_size": "₹860 Cr",
    },
    "ipo_kaveri": {
        "offering_id": "ipo_kaveri", "offering_key": "SME-KAVERI-2026", "name": "Kaveri Agro Foods Limited",
        "cin": "U15490KA2015PLC081234", "board": "sme", "exchanges": ["NSE Emerge"], "status": "upcoming",
        "open_date": "2026-12-18",
        "official_source_url": "https://www.nseindia.com/emerge/ipo/kaveri-agro-foods",
        "symbol": "KAVERIAGRO", "price_band": "₹54 – ₹57 per share",
    },
    "ipo_gangotri": {
        "offering_id": "ipo_gangotri", "offering_key": "INE0GSG01017", "name": "Gangotri Solar Glass Limited",
        "cin": "U26100UR2012PLC040311", "board": "mainboard", "exchanges": ["NSE", "BSE"], "status": "upcoming",
        "open_date": "2026-12-21", "close_date": "2026-12-23",
        "official_source_url": NSE_UPCOMING, "symbol": "GANGOTRI", "price_band": "₹205 – ₹216 per share",
    },
    "ipo_vindhya": {
        "offering_id": "ipo_vindhya", "offering_key": "DRHP-VINDHYA-2026", "name": "Vindhya Cold Chain Logistics Limited",
        "board": "sme", "exchanges": ["BSE SME"], "status": "drhp_filed",
        "official_source_url": "ftp://filings.example/vindhya-drhp.pdf",
    },
}

CURRENT = ["ipo_sahyadri", "ipo_gangotri", "ipo_kaveri"]
SAVED = ["ipo_sahyadri", "ipo_nilgiri", "ipo_kaveri"]


def _json(body):
    """The request's JSON object (the server hands the body over as text)."""
    if isinstance(body, dict):
        return body
    try:
        value = json.loads(body or "{}")
    except ValueError:
        return {}
    return value if isinstance(value, dict) else {}


def _now_iso():
    # Set back by the days a reply moves its dates (see _dated), so the reply reads the real time.
    now = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=_shift_now)
    return now.replace(microsecond=0).strftime("%Y-%m-%dT%H:%M:%SZ")


def _memory(demo):
    with demo.lock:
        store = demo.store("ipo")
        if not store:
            store["saved"] = list(SAVED)
            # Stages filed per offering, and the dossier revision.
            store["filed"] = {"ipo_sahyadri": 0, "ipo_nilgiri": 9, "ipo_kaveri": 2}
            store["revision"] = {"ipo_sahyadri": 3, "ipo_nilgiri": 7, "ipo_kaveri": 1}
        return store


def _offering_record(offering_id):
    record = dict(OFFERINGS[offering_id])
    for key in ("symbol", "price_band", "issue_size"):
        record.pop(key, None)
    record["updated_at"] = _now_iso()
    return record


def _candidate(offering_id, reasons=None):
    o = OFFERINGS[offering_id]
    candidate = {
        "offering_id": o["offering_id"], "offering_key": o.get("offering_key"), "canonical_name": o["name"],
        "cin": o.get("cin"), "board": o.get("board"), "exchanges": o.get("exchanges", []), "status": o.get("status"),
        "open_date": o.get("open_date"), "close_date": o.get("close_date"), "listing_date": o.get("listing_date"),
        "official_source_url": o.get("official_source_url"), "symbol": o.get("symbol"),
        "price_band": o.get("price_band"), "issue_size": o.get("issue_size"),
    }
    if reasons:
        candidate["match_reasons"] = reasons
    return {k: v for k, v in candidate.items() if v is not None}


def _full_sections(name, price_floor, price_cap, lot, currency_amounts, exchange_suffix):
    """Every section of a well-covered mainboard dossier."""
    issue, fresh, ofs = currency_amounts
    return {
        "terms": {"price_band": {"min": price_floor, "max": price_cap, "currency": "INR"}, "face_value": 2,
                  "lot_size": lot, "issue_amount": issue, "fresh_issue_amount": fresh, "ofs_amount": ofs,
                  "registrar": "KFin Technologies Limited"},
        "timeline": [
            {"event_type": "drhp_filed", "effective_at": "2026-06-14", "official": True},
            {"event_type": "sebi_observation", "effective_at": "2026-09-02", "label": "SEBI final observations",
             "official": True},
            {"event_type": "rhp_filed", "effective_at": "2026-11-12", "label": "RHP filed with RoC"},
            {"event_type": "anchor", "effective_at": "2026-11-17", "label": "Anchor allocation", "official": True},
            {"event_type": "basis_of_allotment", "label": "Basis of allotment (expected)", "official": False},
        ],
        "financials": [
            {"statement": "income", "metric_key": "revenue_from_operations", "fiscal_label": "FY24", "basis": "consolidated",
             "unit_normalized_value": 1184.6, "scale": "₹ Cr", "audited": True, "restated": True,
             "verification_status": "verified", "source_url": "https://www.sebi.gov.in/filings/rhp.pdf", "source_page": 214},
            {"statement": "income", "metric_key": "revenue_from_operations", "fiscal_label": "FY25", "basis": "consolidated",
             "unit_normalized_value": 1402.3, "scale": "₹ Cr", "audited": True, "restated": True,
             "verification_status": "verified", "source_url": "https://www.sebi.gov.in/filings/rhp.pdf", "source_page": 214},
            {"statement": "income", "metric_key": "ebitda", "fiscal_label": "FY25", "basis": "consolidated",
             "unit_normalized_value": 238.9, "scale": "₹ Cr", "restated": True, "verification_status": "reported",
             "source_url": "https://www.sebi.gov.in/filings/rhp.pdf", "source_page": 221},
            {"statement": "income", "raw_label": "Profit after tax", "metric_key": "pat", "fiscal_label": "FY25",
             "basis": "consolidated", "value": 1264000000, "currency": "INR", "restated": True,
             "verification_status": "verified", "source_url": "https://www.sebi.gov.in/filings/rhp.pdf", "source_page": 216},
            {"statement": "income", "metric_key": "pat", "fiscal_label": "H1 FY26", "basis": "consolidated",
             "value": 702000000, "currency": "INR", "audited": False, "verification_status": "conflict",
             "source_url": "http://www.nseindia.com/corporate/filings" + exchange_suffix},
            {"statement": "balance", "metric_key": "net_debt", "fiscal_label": "FY25", "basis": "standalone",
             "unit_normalized_value": -46.2, "scale": "₹ Cr"},
        ],
        "financial_comparisons": [
            {"comparison": "yoy", "metric": "revenue_from_operations", "previous_period": "FY24",
             "current_period": "FY25", "growth_pct": 18.38, "basis_comparable": True},
            {"comparison": "yoy", "metric": "pat", "previous_period": "FY24", "current_period": "FY25",
             "growth_pct": -3.456, "basis_comparable": True},
            {"comparison": "interim", "metric": "ebitda_margin", "current_period": "H1 FY26"},
        ],
        "quality_flags": [
            {"title": "Export incentive share of PAT", "severity": "medium",
             "detail": "RoDTEP and state export incentives were 11% of FY25 profit after tax.", "persistence": "temporary"},
            {"category": "related_party_sales", "severity": "low",
             "detail": "Sales to a promoter group distributor fell from 14% to 9% of revenue."},
        ],
        "earnings_drivers": [
            {"category": "operating", "metric": "revenue_from_operations", "durability": "structural",
             "narrative": "Capacity at the second plant reached 82% utilisation; volumes grew 15% with realisations flat.",
             "origin": "RHP MD&A", "cash_nature": "cash-backed", "confidence": 0.82},
            {"category": "one_time", "metric": "other_income", "durability": "non-recurring gain",
             "narrative": "Profit on sale of a warehouse in Coimbatore added ₹18 Cr to FY25 other income.",
             "origin": "Restated notes", "confidence": 0.9},
            {"category": "fx", "recurrence": "cyclical",
             "narrative": "Rupee depreciation lifted export realisations by about 2%.", "cash_nature": "cash-backed"},
            {"category": "policy_beneficiary", "metric": "pat",
             "narrative": "Export incentives under RoDTEP; the scheme is reviewed every year.", "origin": "RHP risk factors",
             "confidence": 0.64},
        ],
        "valuation": {"market_cap_at_band": {"low": price_floor * 2.9e7, "high": price_cap * 2.9e7, "currency": "INR"},
                      "eps": {"reported": 4.36, "normalised": 3.98},
                      "pe_at_band": {"low": price_floor / 3.98, "high": price_cap / 3.98},
                      "earnings_basis": "FY25 restated consolidated PAT, adjusted for the warehouse sale",
                      "valuation_assessment": "At the upper end of the band the issue asks for a premium to listed peers on normalised earnings; the discount on EV/EBITDA narrows once the fresh issue retires debt.",
                      "key_assumptions": ["Post-issue share count of 2.9 crore shares",
                                          "Normalised EPS excludes the one-time warehouse gain",
                                          "Peer set: three listed castings makers on NSE"],
                      "gmp_excluded": True},
        "synthesis": {"thesis": name + " combines a durable capacity-led revenue base with an earnings mix that still leans on export incentives.",
                      "positives": ["Debt-free after the issue"], "negatives": ["Incentive dependence"],
                      "durability_summary": "Roughly 85% of FY25 profit is structural; the rest is one-time or policy-driven.",
                      "valuation_summary": "Priced at a premium to peers on normalised P/E at the upper band.",
                      "governance_summary": "No open regulatory action; two tax disputes totalling ₹9 Cr are disclosed.",
                      "confidence_summary": "High on financials, medium on the policy outlook."},
        "subscriptions": [
            {"source": "NSE", "category": "total", "subscription_multiple": 3.2, "qib_x": 10.4, "nii_x": 2.87,
             "retail_x": 1.46, "provisional": True, "source_updated_at": "Day 2 · 17:00 IST"},
            {"source": "NSE", "category": "employee", "multiple": "1.12", "provisional": False,
             "fetched_at": "2026-11-20T12:30:00Z"},
        ],
        "gmp": [
            {"provider": "Grey market desk (Mumbai)", "quote_type": "gmp", "value": 42, "currency": "INR",
             "reference_price": price_cap, "as_of": "2026-11-19 20:00 IST", "verification_status": "reviewed"},
            {"quote_type": "subject_to_sauda", "value": 1800, "fetched_at": "2026-11-19T14:10:00Z"},
        ],
        "evidence": [
            {"claim": "Price band fixed at ₹%d–₹%d per equity share" % (price_floor, price_cap),
             "source_url": "https://www.sebi.gov.in/filings/rhp.pdf", "title": "Red Herring Prospectus",
             "source_tier": "regulator", "published_at": "2026-11-12", "verification": "Verified"},
            {"claim": "Anchor book of ₹258 Cr allotted to 14 investors",
             "source_url": "http://www.bseindia.com/anchor-allocation" + exchange_suffix, "title": "BSE notice",
             "source_tier": "exchange", "published_at": "2026-11-17", "verification": "verified"},
            {"claim": "Castings demand from two-wheeler makers grew 11% in FY25",
             "source_url": "https://www.crisil.com/en/home/our-analysis/reports/industry.html", "source": "CRISIL industry report",
             "source_tier": "industry", "verification": "unverified"},
            {"claim": "Promoter pledge released before the RHP", "url": "javascript:alert(1)", "verification": "official_verified"},
        ],
        "gaps": ["Order book by customer segment is not disclosed in the RHP",
                 "Working-capital cycle for H1 FY26 awaits the exchange's final subscription data"],
        "warnings": ["Subscription figures are provisional until the exchange publishes the basis of allotment."],
    }


def _state(demo, offering_id):
    memory = _memory(demo)
    with demo.lock:
        filed = memory["filed"].get(offering_id, 0)
        revision = memory["revision"].get(offering_id, 1)
    offering = _offering_record(offering_id)
    status = "complete" if filed >= len(STAGES) else "open"
    cursor = STAGES[min(filed, len(STAGES) - 1)]
    stages = []
    for index, key in enumerate(STAGES[:filed]):
        verdict = "partial" if key == "governance" else "complete"
        stages.append({"stage_key": key, "status": verdict, "confidence": 0.8,
                       "completed_at": "2026-12-13T0%d:%02d:00Z" % (4, 5 + index)})
    if filed < len(STAGES) and offering_id == "ipo_sahyadri":
        stages.append({"stage_key": cursor, "status": "pending"})
    state = {"ok": True, "offering": offering,
             "dossier": {"id": "dos_" + offering_id, "offering_id": offering_id, "status": status,
                         "stage_cursor": cursor, "revision": revision, "updated_at": _now_iso()},
             "stages": stages}
    if offering_id == "ipo_kaveri":
        # Sparse: an SME issue with little on record yet.
        state["terms"] = {"price_band": {"min": "54", "max": "n/a"}, "final_issue_price": "₹ 57", "lot_size": "2,000",
                          "registrar": None}
        state["timeline"] = [{"type": "drhp_filed", "date": "2026-10-02"}]
        state["earnings_drivers"] = []
        state["gaps"] = ["Restated financials are not yet extracted from the DRHP"]
        return state
    if offering_id not in ("ipo_sahyadri", "ipo_nilgiri"):
        return state
    if offering_id == "ipo_nilgiri":
        sections = _full_sections("Nilgiri Precision Castings", 312, 328, 45, (8.6e9, 5.2e9, 3.4e9), "/nilgiri")
    else:
        sections = _full_sections("Sahyadri Tea Estates", 142, 150, 100, (1.24e10, 8.0e9, 4.4e9), "/sahyadri")
    # Sections appear as the stages that file them are done.
    reveal = {"terms": 1, "timeline": 1, "financials": 4, "financial_comparisons": 4, "quality_flags": 5,
              "earnings_drivers": 5, "valuation": 7, "subscriptions": 8, "gmp": 8, "synthesis": 9, "gaps": 6,
              "warnings": 8}
    for key, value in sections.items():
        if key == "evidence":
            state[key] = value[:max(0, min(len(value), filed // 2))]
        elif filed >= reveal.get(key, 0):
            state[key] = value
    return state


@route("GET", "/ipo/list")
@_dated
def ipo_list(demo, query, body):
    memory = _memory(demo)
    with demo.lock:
        saved = list(memory["saved"])
    return 200, {"ok": True, "offerings": [_offering_record(i) for i in saved]}


@route("GET", "/ipo/current")
@_dated
def ipo_current(demo, query, body):
    time.sleep(0.4)
    return 200, {"ok": True, "query": "", "candidates": [_candidate(i) for i in CURRENT],
                 "registry_as_of": _now_iso(), "sources_checked": ["NSE", "BSE"], "sources_declined": [],
                 "warnings": ["BSE SME issues are read from the exchange's notices and may lag by a day."]}


@route("POST", "/ipo/discover")
@_dated
def ipo_discover(demo, query, body):
    time.sleep(0.6)
    text = str(_json(body).get("query", "")).strip().lower()
    words = [w for w in re.split(r"\W+", text) if len(w) > 2]
    matches = []
    for offering_id, o in OFFERINGS.items():
        name = o["name"].lower()
        if words and all(w in name or w in o.get("symbol", "").lower() for w in words):
            reasons = ["issuer name"]
            if o.get("status") in ("open", "upcoming"):
                reasons.append("exchange public issues")
            if offering_id in _memory(demo)["saved"]:
                reasons.append("saved record")
            matches.append(_candidate(offering_id, reasons))
    reply = {"ok": True, "query": text, "candidates": matches, "registry_as_of": "2026-12-13 09:30 IST",
             "sources_checked": ["NSE", "BSE", "SEBI"], "sources_declined": [], "warnings": []}
    if not matches:
        reply["sources_declined"] = ["SEBI offer documents (timed out)"]
        reply["warnings"] = ["Only exchange lists were searched; the regulator's filings did not answer."]
    return 200, reply


@route("POST", "/ipo/open")
@_dated
def ipo_open(demo, query, body):
    time.sleep(0.3)
    candidate = _json(body).get("candidate") or {}
    offering_id = candidate.get("offering_id") or candidate.get("offering_key")
    if offering_id not in OFFERINGS:
        name = str(_json(body).get("query", "")).lower()
        offering_id = next((i for i, o in OFFERINGS.items() if o["name"].lower() == name), None)
    if offering_id is None:
        return 200, {"ok": False, "detail": "No official record matches this issuer."}
    memory = _memory(demo)
    with demo.lock:
        if offering_id not in memory["saved"]:
            memory["saved"].insert(0, offering_id)
    return 200, _state(demo, offering_id)


@route("GET", "/ipo/state")
@_dated
def ipo_state(demo, query, body):
    offering_id = (query or {}).get("offering_id", "")
    if offering_id not in OFFERINGS:
        return 200, {"ok": False, "detail": "No IPO dossier is stored for " + offering_id + "."}
    return 200, _state(demo, offering_id)


@route("POST", "/ipo/refresh")
@_dated
def ipo_refresh(demo, query, body):
    time.sleep(0.8)
    return ipo_state(demo, {"offering_id": _json(body).get("offering_id", "")}, None)


@route("POST", "/ipo/restart")
@_dated
def ipo_restart(demo, query, body):
    offering_id = _json(body).get("offering_id", "")
    if offering_id not in OFFERINGS:
        return 200, {"ok": False, "detail": "No IPO dossier is stored for " + offering_id + "."}
    memory = _memory(demo)
    with demo.lock:
        memory["filed"][offering_id] = 0
        memory["revision"][offering_id] = memory["revision"].get(offering_id, 1) + 1
    return 200, _state(demo, offering_id)


_RUN_PROMPT = re.compile(r"Continue the IPO research dossier for .* \(offering_id ([^)]*)\)")


@route("POST", "/chat", first=True)
@_dated
def ipo_run_turn(demo, query, body):
    """One turn of an IPO run files the next stage; any other chat goes to the chat demo or the canned reply."""
    match = _RUN_PROMPT.match(str(_json(body).get("message", "")))
    if not match or match.group(1) not in OFFERINGS:
        return None
    offering_id = match.group(1)
    time.sleep(0.8)
    memory = _memory(demo)
    with demo.lock:
        filed = memory["filed"].get(offering_id, 0)
        memory["filed"][offering_id] = min(len(STAGES), filed + 1)
        stage = STAGES[min(filed, len(STAGES) - 1)]
    return 200, {"reply": "Filed the %s stage of the IPO dossier." % stage.replace("_", " "), "turns_used": 2,
                 "exit_reason": "final_answer"}
