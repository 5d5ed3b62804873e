"""Demo behaviour of the Research page: the research list, the listing search, opening a dossier, the
decision brief, the pending data requests and their answers, the operator statements and macro sheets, the
planning calculators (real arithmetic) and the system audit.

The research list (GET /research/state without a subject) is this module's. A subject's own state belongs to
the dossier module: a query with a subject goes to the handler registered before this one, if any. Other
modules move a dossier along with update_dossier(demo, subject, **fields), so the list and a dossier's page
agree.
"""
import base64
import csv
import io
import json
import math
import re
import time

from . import route

STAGES = ["mandate", "industry", "moat", "financials", "management", "valuation", "premortem", "catalysts",
          "synthesis"]

LISTINGS = [
    ("RELIANCE", "NSE", "Reliance Industries Ltd", "RELIANCE.NS"),
    ("RELIANCE", "BSE", "Reliance Industries Ltd", "RELIANCE.BO"),
    ("TCS", "NSE", "Tata Consultancy Services Ltd", "TCS.NS"),
    ("TATAMOTORS", "NSE", "Tata Motors Ltd", "TATAMOTORS.NS"),
    ("TATASTEEL", "NSE", "Tata Steel Ltd", "TATASTEEL.NS"),
    ("TATAPOWER", "NSE", "Tata Power Company Ltd", "TATAPOWER.NS"),
    ("TATACONSUM", "NSE", "Tata Consumer Products Ltd", "TATACONSUM.NS"),
    ("TITAN", "NSE", "Titan Company Ltd", "TITAN.NS"),
    ("HDFCBANK", "NSE", "HDFC Bank Ltd", "HDFCBANK.NS"),
    ("HDFCLIFE", "NSE", "HDFC Life Insurance Company Ltd", "HDFCLIFE.NS"),
    ("ICICIBANK", "NSE", "ICICI Bank Ltd", "ICICIBANK.NS"),
    ("SBIN", "NSE", "State Bank of India", "SBIN.NS"),
    ("KOTAKBANK", "NSE", "Kotak Mahindra Bank Ltd", "KOTAKBANK.NS"),
    ("AXISBANK", "NSE", "Axis Bank Ltd", "AXISBANK.NS"),
    ("INDUSINDBK", "NSE", "IndusInd Bank Ltd", "INDUSINDBK.NS"),
    ("BAJFINANCE", "NSE", "Bajaj Finance Ltd", "BAJFINANCE.NS"),
    ("BAJAJ-AUTO", "NSE", "Bajaj Auto Ltd", "BAJAJ-AUTO.NS"),
    ("INFY", "NSE", "Infosys Ltd", "INFY.NS"),
    ("INFY", "BSE", "Infosys Ltd", "INFY.BO"),
    ("WIPRO", "NSE", "Wipro Ltd", "WIPRO.NS"),
    ("HCLTECH", "NSE", "HCL Technologies Ltd", "HCLTECH.NS"),
    ("TECHM", "NSE", "Tech Mahindra Ltd", "TECHM.NS"),
    ("LTIM", "NSE", "LTIMindtree Ltd", "LTIM.NS"),
    ("ITC", "NSE", "ITC Ltd", "ITC.NS"),
    ("HINDUNILVR", "NSE", "Hindustan Unilever Ltd", "HINDUNILVR.NS"),
    ("NESTLEIND", "NSE", "Nestle India Ltd", "NESTLEIND.NS"),
    ("BRITANNIA", "NSE", "Britannia Industries Ltd", "BRITANNIA.NS"),
    ("ASIANPAINT", "NSE", "Asian Paints Ltd", "ASIANPAINT.NS"),
    ("PIDILITIND", "NSE", "Pidilite Industries Ltd", "PIDILITIND.NS"),
    ("MARUTI", "NSE", "Maruti Suzuki India Ltd", "MARUTI.NS"),
    ("M&M", "NSE", "Mahindra & Mahindra Ltd", "M&M.NS"),
    ("EICHERMOT", "NSE", "Eicher Motors Ltd", "EICHERMOT.NS"),
    ("LT", "NSE", "Larsen & Toubro Ltd", "LT.NS"),
    ("ULTRACEMCO", "NSE", "UltraTech Cement Ltd", "ULTRACEMCO.NS"),
    ("SUNPHARMA", "NSE", "Sun Pharmaceutical Industries Ltd", "SUNPHARMA.NS"),
    ("DRREDDY", "NSE", "Dr. Reddy's Laboratories Ltd", "DRREDDY.NS"),
    ("CIPLA", "NSE", "Cipla Ltd", "CIPLA.NS"),
    ("DIVISLAB", "NSE", "Divi's Laboratories Ltd", "DIVISLAB.NS"),
    ("BHARTIARTL", "NSE", "Bharti Airtel Ltd", "BHARTIARTL.NS"),
    ("ADANIPORTS", "NSE", "Adani Ports and Special Economic Zone Ltd", "ADANIPORTS.NS"),
    ("NTPC", "NSE", "NTPC Ltd", "NTPC.NS"),
    ("POWERGRID", "NSE", "Power Grid Corporation of India Ltd", "POWERGRID.NS"),
    ("ONGC", "NSE", "Oil and Natural Gas Corporation Ltd", "ONGC.NS"),
    ("COALINDIA", "NSE", "Coal India Ltd", "COALINDIA.NS"),
    ("JSWSTEEL", "NSE", "JSW Steel Ltd", "JSWSTEEL.NS"),
    ("HINDALCO", "NSE", "Hindalco Industries Ltd", "HINDALCO.NS"),
    ("DMART", "NSE", "Avenue Supermarts Ltd", "DMART.NS"),
    ("ZOMATO", "NSE", "Zomato Ltd", "ZOMATO.NS"),
    ("IRCTC", "NSE", "Indian Railway Catering and Tourism Corporation Ltd", "IRCTC.NS"),
    ("HAL", "NSE", "Hindustan Aeronautics Ltd", "HAL.NS"),
    ("BEL", "NSE", "Bharat Electronics Ltd", "BEL.NS"),
    ("SBICARD", "NSE", "SBI Cards and Payment Services Ltd", "SBICARD.NS"),
    ("MRF", "BSE", "MRF Ltd", "MRF.BO"),
    ("PAGEIND", "NSE", "Page Industries Ltd", "PAGEIND.NS"),
]

_FIRST_DOSSIERS = [
    {"id": 101, "subject": "RELIANCE", "exchange": "NSE", "status": "open", "stage_cursor": "mandate"},
    {"id": 7, "subject": "TCS", "exchange": "NSE", "status": "open", "stage_cursor": "premortem",
     "user_supplied_count": 1, "user_supplied_fields": ["order_book_inr_cr"], "user_supplied_marker": "[operator]"},
    {"id": 14, "subject": "HDFCBANK", "exchange": "NSE", "status": "open", "stage_cursor": "valuation"},
    {"id": 16, "subject": "ASIANPAINT", "exchange": "NSE", "status": "open", "stage_cursor": "moat"},
    {"id": 18, "subject": "ITC", "exchange": "NSE", "status": "open", "stage_cursor": "financials",
     "user_supplied_count": 2, "user_supplied_fields": ["cigarette_volume_growth", "fmcg_ebitda_margin"],
     "user_supplied_marker": "2 operator figures"},
    {"id": 21, "subject": "MRF", "exchange": "BSE", "status": "open", "stage_cursor": "industry"},
    {"id": 55, "subject": "INFY", "exchange": "NSE", "status": "complete", "stage_cursor": "synthesis"},
]

_FIRST_INPUTS = [
    {"id": 41, "dossier_id": 7, "subject": "TCS", "kind": "value", "field": "order_book_inr_cr",
     "prompt": "Total contract value of deals won in Q2 FY26 (₹ crore)", "accepts": ["value"]},
    {"id": 42, "dossier_id": 7, "subject": "TCS", "kind": "document", "field": "annual_report_fy25",
     "prompt": "Upload the FY25 annual report (PDF)", "accepts": ["upload", "skip"]},
    {"id": 43, "dossier_id": 14, "subject": "HDFCBANK", "kind": "value", "field": "last_price_inr",
     "prompt": "Last traded price of HDFCBANK on NSE (₹)", "accepts": ["value", "skip"]},
    {"id": 44, "dossier_id": 18, "subject": "ITC", "kind": "price_series", "field": "itc_daily_closes_1y",
     "prompt": "One year of daily closing prices for ITC (CSV: date,close)", "accepts": ["csv", "text"]},
    {"id": 45, "dossier_id": 18, "subject": "ITC", "kind": "transcript", "field": "q2fy26_call_transcript",
     "prompt": "Paste the management commentary on cigarette volumes from the Q2 FY26 earnings call",
     "accepts": ["text", "pdf"]},
    {"id": 46, "dossier_id": 16, "subject": "ASIANPAINT", "kind": "value", "field": "decorative_volume_growth_pct",
     "prompt": "Decorative paints volume growth, Q2 FY26 (%)", "accepts": ["value"]},
]

_CANDIDATES = [
    ("Operating margin falls below 18% for two consecutive quarters", "screen", "op_margin", False),
    ("Net debt rises above 1.5× EBITDA", "screen", "net_debt_ebitda", False),
    ("Promoter pledge exceeds 5% of holding", "filings", "pledge", False),
    ("Receivable days rise above 90 for a full year", "screen", "receivable_days", True),
    ("Return on capital employed below cost of capital (12%)", "screen", "roce", False),
]


def _store(demo):
    store = demo.store("research")
    with demo.lock:
        if "dossiers" not in store:
            store["dossiers"] = [dict(d) for d in _FIRST_DOSSIERS]
            store["inputs"] = [dict(i, status="pending", created_ts=time.time() - 3600 * (n + 1))
                               for n, i in enumerate(_FIRST_INPUTS)]
            store["next_id"] = 100
            store["next_fetch"] = 5600
    return store


def update_dossier(demo, subject, **fields):
    """Moves a dossier of the list (stage_cursor, status, …); adds it when missing."""
    store = _store(demo)
    with demo.lock:
        for dossier in store["dossiers"]:
            if dossier["subject"] == subject:
                dossier.update(fields)
                return dossier
        store["next_id"] += 1
        dossier = dict({"id": store["next_id"], "subject": subject, "status": "open"}, **fields)
        store["dossiers"].insert(0, dossier)
        return dossier


def list_dossiers(demo):
    """The list, with the subjects whose run the dossier demo plays (RELIANCE, TCS, INFY) as that run stands."""
    from . import dossier
    store = _store(demo)
    with demo.lock:
        played = dossier.list_fields(demo)
        return [dict(d, **played.get(d["subject"], {})) for d in store["dossiers"]]


def _body(body):
    try:
        value = json.loads(body) if body else {}
        return value if isinstance(value, dict) else {}
    except ValueError:
        return {}


# ---- the research list, the search, opening -------------------------------------------------------------

@route("GET", "/research/state")
def _research_list(demo, query, body):
    """The list form; a query naming a subject is one dossier's, served by the dossier demo."""
    if query.get("subject"):
        return None
    return 200, {"ok": True, "dossiers": list_dossiers(demo)}


@route("GET", "/market/search")
def market_search(demo, query, body):
    q = (query.get("q") or "").strip()
    needle = q.lower()
    results = [{"symbol": s, "exchange": e, "name": n, "yahoo_symbol": y} for s, e, n, y in LISTINGS
               if needle in s.lower() or needle in n.lower()]
    return 200, {"ok": True, "query": q, "results": results[:25]}


@route("POST", "/research/open")
def research_open(demo, query, body):
    request = _body(body)
    subject = (request.get("subject") or "").strip().upper()
    exchange = request.get("exchange") or ""
    if not subject:
        return 400, {"ok": False, "detail": "A subject is required."}
    existing = [d for d in list_dossiers(demo) if d["subject"] == subject]
    warning = None
    listed = {e for s, e, _, _ in LISTINGS if s == subject}
    if len(listed) > 1:
        warning = "Listed on " + " and ".join(sorted(listed)) + "; " + (exchange or "NSE") + " prices are used."
    elif not listed:
        warning = "No listing found for " + subject + "; price-dependent stages will report unknown."
    if existing:
        return 200, {"ok": True, "subject": subject, "created": False, "subject_warning": warning}
    update_dossier(demo, subject, exchange=exchange or None, stage_cursor="mandate")
    return 200, {"ok": True, "subject": subject, "created": True, "subject_warning": warning}


@route("POST", "/research/brief/suggest")
def brief_suggest(demo, query, body):
    subject = _body(body).get("subject") or ""
    if subject not in {d["subject"] for d in list_dossiers(demo)} or subject == "MRF":
        return 200, {"ok": True, "subject": subject, "candidates": [], "prescreen_verdict": "insufficient_data"}
    candidates = [{"text": t, "source": s, "check": c, "failing": f} for t, s, c, f in _CANDIDATES]
    return 200, {"ok": True, "subject": subject, "candidates": candidates, "prescreen_verdict": "pass"}


@route("POST", "/research/brief")
def brief_set(demo, query, body):
    request = _body(body)
    subject = request.get("subject") or ""
    brief = request.get("brief") or {}
    edge = (brief.get("edge_sentence") or "").strip()
    falsifiers = [f for f in brief.get("falsifiers") or [] if str(f).strip()]
    if subject not in {d["subject"] for d in list_dossiers(demo)}:
        return 400, {"ok": False, "detail": "No dossier for " + subject + " — open it first.",
                     "error_code": "dossier_not_found"}
    complete = bool(edge) and len(falsifiers) >= 3
    if not complete and not request.get("override_brief"):
        return 400, {"ok": False, "complete": False, "error_code": "brief_incomplete",
                     "detail": "An edge sentence and three falsifiers are needed, or skip to record the gap."}
    brief_out = {"research_question": "", "edge_sentence": edge, "falsifiers": falsifiers,
                 "overridden": bool(request.get("override_brief"))}
    update_dossier(demo, subject, brief=brief_out)
    return 200, {"ok": True, "complete": complete, "brief": brief_out}


# ---- research inputs -------------------------------------------------------------------------------------

@route("GET", "/research/inputs")
def research_inputs(demo, query, body):
    store = _store(demo)
    subject = query.get("subject")
    with demo.lock:
        inputs = [dict(i) for i in store["inputs"] if i["status"] == "pending"
                  and (not subject or i["subject"] == subject)]
    return 200, {"ok": True, "inputs": inputs}


def _refuse(code, detail=None):
    reply = {"ok": False, "error_code": code}
    if detail:
        reply["detail"] = detail
    return 400, reply


@route("POST", "/research/input")
def research_input(demo, query, body):
    store = _store(demo)
    request = _body(body)
    with demo.lock:
        found = [i for i in store["inputs"] if i["id"] == request.get("input_id")]
        if not found:
            return _refuse("input_not_found")
        item = found[0]
        if item["status"] != "pending":
            return _refuse("input_already_resolved")
        mode = request.get("mode")
        reply = {"ok": True, "input_id": item["id"], "mode": mode, "field": item["field"]}
        if mode == "skip":
            item["status"] = "skipped"
            reply["status"] = "skipped"
            return 200, reply
        if mode not in ("value", "upload"):
            return _refuse("invalid_input_mode")
        if not request.get("as_of"):
            return _refuse("as_of_required")
        if not (request.get("source_label") or "").strip():
            return _refuse("source_label_required")
        if mode == "value":
            value = request.get("value")
            if not isinstance(value, (int, float)) or isinstance(value, bool):
                return _refuse("value_must_be_numeric")
            if not math.isfinite(value):
                return _refuse("value_must_be_finite")
            if "price" in item["field"] and value <= 0:
                return _refuse("price_must_be_positive")
            reply.update({"value": value, "kind": "user_supplied"})
        else:
            text = request.get("text")
            content = request.get("content_base64")
            if not text and not content:
                return _refuse("upload_content_required")
            if content:
                try:
                    raw = base64.b64decode(content, validate=True)
                except ValueError:
                    return _refuse("invalid_base64")
                if not raw:
                    return _refuse("upload_empty")
                if raw.startswith(b"%PDF"):
                    reply["provenance_note"] = ("Text layer read from " + (request.get("filename") or "the PDF")
                                                + " — " + str(max(1, len(raw) // 1800)) + " page(s).")
                reply["text_chars"] = len(raw)
            else:
                if not text.strip():
                    return _refuse("upload_empty")
                reply["text_chars"] = len(text)
            reply["kind"] = "user_document"
        store["next_fetch"] += 1
        item["status"] = "resolved"
        reply.update({"status": "resolved", "fetch_id": store["next_fetch"], "as_of": request.get("as_of"),
                      "source_label": request.get("source_label")})
        if "price" in item["field"]:
            age = _age_hours(request.get("as_of"))
            reply["stale"] = age is not None and age > 24
            if age is not None:
                reply["age_hours"] = round(age, 1)
            reply["note"] = "Prices older than a day are flagged on every verdict that uses them."
        update_dossier(demo, item["subject"], user_supplied_marker="[operator]")
        return 200, reply


def _age_hours(stamp):
    match = re.match(r"(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)([+-])(\d\d):(\d\d)$", stamp or "")
    if not match:
        return None
    y, mo, d, h, mi, s, sign, oh, om = match.groups()
    offset = (int(oh) * 3600 + int(om) * 60) * (1 if sign == "+" else -1)
    import calendar
    epoch = calendar.timegm((int(y), int(mo), int(d), int(h), int(mi), int(s))) - offset
    return (time.time() - epoch) / 3600.0


# ---- operator sheets ---------------------------------------------------------------------------------------

_STORED = {("2024-03-31", "income", "totalRevenue"): (900000.0, "indianapi"),
           ("2024-03-31", "income", "netIncome"): (79500.0, "indianapi")}
_CANONICAL = {"totalrevenue": "totalRevenue", "revenue from operations": "totalRevenue", "netincome": "netIncome",
              "profit after tax": "netIncome", "trade receivables": "totalReceivables",
              "totalreceivables": "totalReceivables", "ebitda": "ebitda", "totaldebt": "totalDebt"}


def _period(text):
    text = text.strip()
    if re.match(r"^\d{4}-\d\d-\d\d$", text):
        return text
    match = re.match(r"^FY(\d\d)$", text, re.I)
    if match:
        return "20%s-03-31" % match.group(1)
    match = re.match(r"^Mar(?:ch)? (\d{4})$", text, re.I)
    if match:
        return match.group(1) + "-03-31"
    return None


@route("POST", "/fundamentals/statements")
def statements(demo, query, body):
    request = _body(body)
    rows = list(csv.reader(io.StringIO(request.get("csv") or "")))
    rows = [r for r in rows if any(cell.strip() for cell in r)]
    if not rows or [c.strip().lower() for c in rows[0][:2]] != ["period", "statement"]:
        return 400, {"ok": False, "error_code": "csv_header", "errors": [
            "The first row must start with period,statement followed by metric names."]}
    header = rows[0]
    periods, statements_seen, unmapped, conflicts, errors = [], [], [], [], []
    written = skipped = 0
    for number, row in enumerate(rows[1:], start=2):
        resolved = _period(row[0]) if row else None
        if not resolved:
            errors.append("Row %d: period %r is not a date, Mar 2024 or FY24." % (number, row[0] if row else ""))
            continue
        if {"typed": row[0].strip(), "resolved": resolved} not in periods:
            periods.append({"typed": row[0].strip(), "resolved": resolved})
        statement = row[1].strip() if len(row) > 1 else ""
        if statement and statement not in statements_seen:
            statements_seen.append(statement)
        for name, cell in zip(header[2:], row[2:]):
            metric = _CANONICAL.get(name.strip().lower())
            if metric is None:
                if name.strip() not in unmapped:
                    unmapped.append(name.strip())
                metric = name.strip()
            try:
                value = float(cell.replace(",", ""))
            except ValueError:
                errors.append("Row %d: %s is not a number (%r)." % (number, name.strip(), cell))
                continue
            stored = _STORED.get((resolved, statement, metric))
            if stored and abs(stored[0] - value) > 0.005:
                conflicts.append({"period": resolved, "statement": statement, "metric": metric, "yours": value,
                                  "stored": stored[0], "stored_provider": stored[1]})
                if not request.get("overwrite"):
                    skipped += 1
                    continue
            written += 1
    ok = not errors
    reply = {"ok": ok, "dry_run": bool(request.get("dry_run")), "source_label": request.get("source_label"),
             "periods": periods, "statements": statements_seen, "unmapped": unmapped, "conflicts": conflicts,
             "errors": errors, "warnings": [], "written": 0 if request.get("dry_run") else written,
             "skipped_conflicts": skipped}
    if not ok:
        reply["error_code"] = "csv_rows_invalid"
        return 400, reply
    if not request.get("dry_run"):
        reply["screens"] = {"computing": ["accruals_ratio", "cash_conversion"],
                            "still_missing": {"altman_z": ["totalAssets", "retainedEarnings"],
                                              "beneish_m": ["totalReceivables", "depreciation"]}}
    return 200, reply


_SECTORS = {"banking": ["repo_rate", "crr", "slr", "credit_deposit_ratio", "systemic_liquidity"],
            "it_services": ["usdinr", "us_gdp_growth_pct"],
            "fmcg": ["rural_wage_growth_pct", "food_inflation_pct"],
            "oil_gas": ["brent_crude_usd", "usdinr"]}


@route("POST", "/research/macro")
def macro(demo, query, body):
    request = _body(body)
    host = (request.get("source_host") or "").strip()
    if not request.get("subject"):
        return 400, {"ok": False, "error_code": "subject_required"}
    if request.get("subject") not in {d["subject"] for d in list_dossiers(demo)}:
        return 400, {"ok": False, "error_code": "no_dossier"}
    if not host or "/" in host or ":" in host or " " in host:
        return 400, {"ok": False, "error_code": "macro_source_host_invalid"}
    if not (request.get("source_label") or "").strip():
        return 400, {"ok": False, "error_code": "macro_source_label_required"}
    if not request.get("as_of"):
        return 400, {"ok": False, "error_code": "macro_as_of_required"}
    drivers = request.get("drivers") or {}
    if not drivers:
        return 400, {"ok": False, "error_code": "macro_drivers_required"}
    text = request.get("text") or ""
    if not text.strip():
        return 400, {"ok": False, "error_code": "macro_source_text_required"}
    store = _store(demo)
    with demo.lock:
        macro_set = store.setdefault("macro", {})
        accepted, failed = {}, {}
        for key, value in drivers.items():
            forms = {("%g" % value), ("%.2f" % value), ("%.1f" % value), str(value)}
            if any(re.search(r"(?<![\d.])" + re.escape(f) + r"(?![\d])", text) for f in forms):
                accepted[key] = value
            else:
                failed[key] = "%g was not found in the pasted text" % value
        macro_set.update(accepted)
        store["next_fetch"] += 1
        fetch_id = store["next_fetch"]
        unset = {sector: [k for k in keys if k not in macro_set] for sector, keys in _SECTORS.items()}
        unset = {sector: keys for sector, keys in unset.items() if keys}
    gates = ["banking"] if host.endswith("rbi.org.in") and accepted else []
    reply = {"ok": bool(accepted), "subject": request.get("subject"), "fetch_id": fetch_id, "source_host": host,
             "as_of": request.get("as_of"), "kind": "macro", "set": accepted, "failed": failed,
             "satisfies_required_source_for": gates, "still_unset": unset,
             "note": "Macro values are shared by every dossier."}
    if not accepted:
        reply["error_code"] = "macro_values_not_in_text"
        reply["detail"] = "None of the values appears in the pasted text."
        return 400, reply
    return 200, reply


# ---- planning --------------------------------------------------------------------------------------------

_OPS = ["reconcile_size", "stop_based_size", "max_loss_size", "kelly_fraction", "spread_cost_pct", "adv_headroom",
        "friction_adjusted_rr", "after_tax_comparison", "protective_put", "collar", "covered_call",
        "rebalance_drift"]


@route("GET", "/planning")
def planning_catalog(demo, query, body):
    return 200, {"ok": True, "ops": _OPS, "lite_position_cap_pct": 5.0,
                 "note": "Figures are arithmetic on the numbers you type; costs assume 0.1% brokerage and STT."}


def _num(request, key):
    value = request.get(key)
    return value if isinstance(value, (int, float)) and not isinstance(value, bool) else None


def _need(request, *keys):
    missing = [k for k in keys if _num(request, k) is None]
    if missing:
        return 400, {"ok": False, "error_code": "missing_inputs", "detail": "Missing: " + ", ".join(missing) + "."}
    return None


def _lite(request, reply):
    if request.get("mode") != "lite":
        return reply
    if request.get("averaging_down"):
        return 400, {"ok": False, "error_code": "lite_no_averaging_down",
                     "detail": "The lite path never adds to a losing position."}
    status, fields = reply
    cap_value = 0.05 * request["account"]
    existing = (_num(request, "existing_position_pct") or 0) / 100.0 * request["account"]
    room = max(0.0, cap_value - existing)
    if "position_value" in fields and fields["position_value"] > room:
        fields["shares"] = math.floor(room / request.get("entry", 1)) if request.get("entry") else fields.get("shares")
        fields["position_value"] = round(room, 2)
        fields["capped_by_lite"] = True
    return status, fields


@route("POST", "/planning")
def planning_compute(demo, query, body):
    r = _body(body)
    op = r.get("op")
    if op == "reconcile_size":
        missing = _need(r, "account", "risk_pct", "entry", "stop", "bear_loss_pct")
        if missing:
            return missing
        if r["stop"] >= r["entry"]:
            return 400, {"ok": False, "error_code": "stop_above_entry", "detail": "The stop must be below the entry."}
        risk = r["account"] * r["risk_pct"] / 100.0
        by_stop = math.floor(risk / (r["entry"] - r["stop"]))
        by_loss = math.floor(risk / (r["entry"] * r["bear_loss_pct"] / 100.0))
        shares = min(by_stop, by_loss)
        return _lite(r, (200, {"ok": True, "op": op, "risk_amount": risk, "stop_based": by_stop, "max_loss": by_loss,
                               "shares": shares, "position_value": round(shares * r["entry"], 2),
                               "binding_rule": "stop" if by_stop <= by_loss else "bear case",
                               "note": "The smaller of the stop-based and bear-case sizes."}))
    if op == "stop_based_size":
        missing = _need(r, "account", "risk_pct", "entry", "stop")
        if missing:
            return missing
        if r["stop"] >= r["entry"]:
            return 400, {"ok": False, "error_code": "stop_above_entry", "detail": "The stop must be below the entry."}
        risk = r["account"] * r["risk_pct"] / 100.0
        shares = math.floor(risk / (r["entry"] - r["stop"]))
        return _lite(r, (200, {"ok": True, "op": op, "risk_amount": risk, "risk_per_share": r["entry"] - r["stop"],
                               "shares": shares, "position_value": round(shares * r["entry"], 2)}))
    if op == "max_loss_size":
        missing = _need(r, "account", "risk_pct", "bear_loss_pct")
        if missing:
            return missing
        risk = r["account"] * r["risk_pct"] / 100.0
        value = risk / (r["bear_loss_pct"] / 100.0)
        return _lite(r, (200, {"ok": True, "op": op, "risk_amount": risk, "position_value": round(value, 2),
                               "position_pct": round(100.0 * value / r["account"], 2)}))
    if op == "kelly_fraction":
        missing = _need(r, "win_prob", "win_loss_ratio")
        if missing:
            return missing
        p, b = r["win_prob"], r["win_loss_ratio"]
        if not 0 <= p <= 1 or b <= 0:
            return 400, {"ok": False, "error_code": "out_of_range",
                         "detail": "Win probability must be 0–1 and the ratio above 0."}
        kelly = p - (1 - p) / b
        return 200, {"ok": True, "op": op, "kelly_fraction": round(kelly, 4), "half_kelly": round(kelly / 2, 4),
                     "edge_positive": kelly > 0}
    if op == "spread_cost_pct":
        missing = _need(r, "bid", "ask")
        if missing:
            return missing
        mid = (r["bid"] + r["ask"]) / 2.0
        return 200, {"ok": True, "op": op, "mid": mid, "spread_pct": round(100.0 * (r["ask"] - r["bid"]) / mid, 4),
                     "round_trip_cost_pct": round(100.0 * (r["ask"] - r["bid"]) / mid + 0.2, 4)}
    if op == "adv_headroom":
        missing = _need(r, "order_value", "avg_daily_value")
        if missing:
            return missing
        share = 100.0 * r["order_value"] / r["avg_daily_value"]
        return 200, {"ok": True, "op": op, "order_pct_of_adv": round(share, 3), "within_10pct_rule": share <= 10}
    if op == "friction_adjusted_rr":
        missing = _need(r, "entry", "stop", "target")
        if missing:
            return missing
        friction = r["entry"] * 0.002
        reward = r["target"] - r["entry"] - friction
        risk = r["entry"] - r["stop"] + friction
        if risk <= 0:
            return 400, {"ok": False, "error_code": "stop_above_entry", "detail": "The stop must be below the entry."}
        return 200, {"ok": True, "op": op, "reward": round(reward, 2), "risk": round(risk, 2),
                     "reward_to_risk": round(reward / risk, 3)}
    if op == "after_tax_comparison":
        g, years = r.get("gross_return_pct", 15), int(r.get("years", 5))
        short = (1 + g / 100.0 * (1 - r.get("short_term_rate_pct", 20) / 100.0)) ** years
        long_ = 1 + ((1 + g / 100.0) ** years - 1) * (1 - r.get("long_term_rate_pct", 12.5) / 100.0)
        return 200, {"ok": True, "op": op, "churned_multiple": round(short, 4), "held_multiple": round(long_, 4),
                     "holding_advantage_pct": round(100.0 * (long_ - short), 2)}
    if op in ("protective_put", "collar", "covered_call"):
        if _num(r, "entry") is None:
            return 400, {"ok": False, "error_code": "missing_inputs", "detail": "Missing: entry."}
        put, call = r.get("put"), r.get("call")
        if op in ("protective_put", "collar") and not isinstance(put, dict):
            return 400, {"ok": False, "error_code": "missing_inputs", "detail": "Missing: put strike and premium."}
        if op in ("collar", "covered_call") and not isinstance(call, dict):
            return 400, {"ok": False, "error_code": "missing_inputs", "detail": "Missing: call strike and premium."}
        net = (put["premium"] if put else 0) - (call["premium"] if call else 0)
        fields = {"ok": True, "op": op, "net_premium": net, "breakeven": r["entry"] + net}
        if put:
            fields["max_loss_per_share"] = round(r["entry"] + net - put["strike"], 2)
        if call:
            fields["max_gain_per_share"] = round(call["strike"] - r["entry"] - net, 2)
        return 200, fields
    return 400, {"ok": False, "error_code": "unknown_op", "detail": "Unknown operation " + str(op) + "."}


# ---- system audit ------------------------------------------------------------------------------------------

@route("GET", "/research/calibration")
def calibration(demo, query, body):
    band = lambda n, mean, median, worst, best: {"n": n, "mean_return_pct": mean, "median_return_pct": median,
                                                  "worst_pct": worst, "best_pct": best}
    return 200, {
        "ok": True, "status": "ok", "sample": 64, "min_sample": 30, "verdicts_seen": 71,
        "skipped": {"no_price_then": 3, "no_price_now": 2, "no_score": 2},
        "by_band": {"80-100": band(9, 18.4, 15.2, -6.1, 44.0), "60-80": band(17, 9.7, 8.1, -14.5, 31.2),
                    "40-60": band(21, 2.3, 1.1, -22.8, 19.6), "20-40": band(11, -0.04, -1.9, -31.0, 12.4),
                    "0-20": band(6, -8.6, -7.2, -41.3, 6.0)},
        "by_margin_of_safety": {"met": band(28, 11.2, 9.4, -12.0, 44.0), "not_met": band(36, 1.8, 0.6, -41.3, 22.5)},
        "top_band_separation_pct": 27.0,
        "separation_note": "The 80-100 band beat the 0-20 band by 27.0 points over 12 months.",
        "screen_health": {"n": 64, "kills": 13, "passes": 48, "other": 3, "kill_rate_pct": 20.3,
                          "finding": "Two kills later rallied over 30% — the receivables screen may be too strict."},
        "benchmark_note": "Returns are 12-month total returns against NIFTY 50 TRI.", "benchmark_ok": True,
        "age_days": {"newest": 3, "oldest": 402},
    }


_QUESTIONS = [
    ("mandate", "Is the business within the circle of competence?"),
    ("mandate", "Can the thesis be stated in one sentence?"),
    ("industry", "Is the industry growing faster than nominal GDP?"),
    ("industry", "Who sets prices in the industry?"),
    ("moat", "What protects returns on capital from competition?"),
    ("moat", "Has the moat widened over the last five years?"),
    ("financials", "Is operating cash flow at least 80% of net income?"),
    ("financials", "Is debt serviceable in a downturn?"),
    ("financials", "Are receivable days stable?"),
    ("management", "Is promoter holding stable and unpledged?"),
    ("management", "Are related-party transactions small and disclosed?"),
    ("management", "Has capital allocation earned above the cost of capital?"),
    ("valuation", "What does the price imply about growth?"),
    ("valuation", "Is there a margin of safety at today's price?"),
    ("valuation", "What is the bear-case value?"),
    ("premortem", "What is the most likely way this investment fails?"),
    ("premortem", "Which single number would prove the thesis wrong?"),
    ("catalysts", "What could close the value gap within two years?"),
    ("catalysts", "Which monitorables are tracked each quarter?"),
    ("synthesis", "Is the position size consistent with conviction?"),
    ("synthesis", "Would you buy more if it fell 30%?"),
    ("synthesis", "Is the verdict the same without the best-case scenario?"),
    ("synthesis", "Has the brief's edge survived the research?"),
    ("synthesis", "Are the falsifiers still unfired?"),
]


@route("GET", "/research/checklist")
def checklist(demo, query, body):
    subject = (query.get("subject") or "").strip()
    dossiers = {d["subject"]: d for d in list_dossiers(demo)}
    if subject not in dossiers:
        return 200, {"ok": False, "subject": subject, "detail": "No dossier for " + subject + " — open it in Research first."}
    dossier = dossiers[subject]
    cursor = STAGES.index(dossier.get("stage_cursor") or "mandate")
    done = 9 if dossier.get("status") == "complete" else cursor
    items = []
    for n, (phase, question) in enumerate(_QUESTIONS, start=1):
        answered = STAGES.index(phase) < done
        not_applicable = subject in ("TCS", "INFY") and n == 8
        item = {"n": n, "phase": phase, "question": question, "answered": answered,
                "not_applicable": not_applicable}
        if not answered and not not_applicable:
            item["unanswered_phase"] = phase
        items.append(item)
    answered = sum(1 for i in items if i["answered"] and not i["not_applicable"])
    applicable = sum(1 for i in items if not i["not_applicable"])
    return 200, {"ok": True, "subject": subject, "answered": answered, "total": len(items),
                 "applicable_total": applicable, "items": items,
                 "note": "Questions open until their stage is filed." if answered < applicable else None}
