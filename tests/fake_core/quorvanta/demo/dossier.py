"""The dossier page's demo: one dossier for every subject of the research list, with its nine-stage run.

Each dossier starts where the research list has it: RELIANCE (and any subject the user opens) with a filed brief
and no stage yet, TCS paused at the pre-mortem and blocked on its data requests, HDFCBANK, ASIANPAINT, ITC and MRF
part-way, INFY closed with a verdict and an audit. Start runs a dossier: every research.advance files the next
stage (after a short pause, so the run takes a few seconds) until the final audit closes it with a verdict; a
pending data request of the research list blocks it until answered. The findings are each subject's own
(dossier_subjects). Subjects the research list does not hold fall through to the next handler.
"""
import json
import time

from . import dossier_subjects, route
from .portfolio import plain

STAGES = ["mandate", "industry", "moat", "financials", "management", "valuation", "premortem", "catalysts",
          "synthesis"]
TURN_PAUSE = 0.45  # seconds one demo turn takes

COVERAGE = {"mandate": (9, 10), "industry": (7, 9), "moat": (6, 8), "financials": (11, 12), "management": (3, 11),
            "valuation": (12, 14), "premortem": (7, 8), "catalysts": (5, 6), "synthesis": (6, 6)}


def _verdict(subject, now, dossier_id):
    pros, cons, flags, cases = dossier_subjects.verdict_points(subject)
    numbers = dossier_subjects.valuation_numbers(subject)
    expected = round(numbers[4] + 7.2, 1) if numbers else None
    return {
        "id": 90, "dossier_id": dossier_id, "created_ts": now,
        "computed": {
            "quality_score": 7.4, "valuation_verdict": dossier_subjects.verdict_word(subject),
            "moat_rating": (dossier_subjects.profile(subject) or {}).get("moat", (None,))[0],
            "confidence": 0.64, "required_mos_pct": 20.0, "mos_met": bool(numbers and numbers[4] >= 20.0),
            "expected_return_pct": expected,
            "quality_breakdown": {"financial": 6.9, "news": 0.5, "total": 7.4, "rows_counted": 14},
            "conviction": {"total": 62.5, "weight_available": 88.0, "weight_unknown": 12.0, "gates_passed": 4,
                           "gates_total": 5,
                           "hard_flags": [{"flag": "thin_margin_of_safety",
                                           "detail": "The base case leaves less than the required 20% margin of "
                                                     "safety"}]},
            "pros": pros, "cons": cons, "red_flags": flags, "bear_base_bull": cases,
        },
    }


def _audit(subject, now):
    numbers = dossier_subjects.valuation_numbers(subject)
    first = ({"severity": "high", "category": "cross_stage",
              "paths": ["valuation.fair_value_range.base", "synthesis.bear_base_bull.base"],
              "note": "The synthesis base case quotes %s, the valuation stage's base; the stage filed it before the "
                      "last quarter's results, so the two agree only until they are run again."
                      % dossier_subjects.inr(numbers[2])} if numbers else
             {"severity": "high", "category": "coverage_gap", "paths": ["valuation.fair_value_range"],
              "note": "No stage has figures for %s; the verdict rests on nothing measured." % subject})
    return {
        "ok": True, "subject": subject, "revision": 1, "model": "core-analyst-large", "independent": False,
        "created_ts": now,
        "analysis": [
            first,
            {"severity": "medium", "category": "coverage_gap", "paths": ["management.related_party_txn_pct"],
             "note": "Management abstained on related-party transactions; the verdict leans on it anyway."},
        ],
        "findings": [],
        "dropped": 1,
    }


def _stage(subject, d, key, status, now):
    filled, required = COVERAGE[key]
    findings = d["findings"][key]
    return {"id": d["id"] * 100 + STAGES.index(key), "dossier_id": d["id"],
            "stage_key": key, "status": status, "findings_json": json.dumps(findings),
            "coverage": round(filled / required, 3), "coverage_filled": filled, "coverage_required": required,
            "completed_ts": now}


def _fresh(entry, now):
    """A dossier with a filed brief and no stage yet."""
    subject = entry["subject"]
    return {"id": entry["id"], "exchange": entry.get("exchange") or "NSE", "status": "open", "cursor": "mandate",
            "filed": [], "updated": now, "verdict": None, "audit": None,
            "findings": dossier_subjects.findings(subject, _listed_name(subject))}


def _initial(entry, now):
    """A dossier as the research list first shows it: the stages before its cursor filed."""
    d = _fresh(entry, now)
    cursor = entry.get("stage_cursor") or "mandate"
    if entry.get("status") == "complete":
        d.update(status="closed", cursor="synthesis", filed=list(STAGES), updated=now - 86400 * 2)
        d["verdict"] = _verdict(entry["subject"], d["updated"], d["id"])
        d["audit"] = _audit(entry["subject"], d["updated"])
    elif cursor in STAGES:
        d.update(cursor=cursor, filed=STAGES[:STAGES.index(cursor)])
        if d["filed"]:
            d["updated"] = now - 2 * 3600 - 7 * 60
    return d


def _listed_name(subject):
    from . import research
    for symbol, _, name, _ in research.LISTINGS:
        if symbol == subject:
            return name
    return subject


def _entries(demo):
    """The research list's own entries (subject, id, stage cursor, status, brief)."""
    from . import research
    return research._store(demo)["dossiers"]


def _pending(demo, subject):
    """The research list's data requests still open for this subject."""
    from . import research
    with demo.lock:
        return [dict(i) for i in research._store(demo)["inputs"] if i["subject"] == subject
                and i["status"] == "pending"]


def list_fields(demo):
    """For the research list: each dossier's status and stage as its run stands now."""
    with demo.lock:
        # The list calls a dossier whose run has ended with a verdict complete.
        return {subject: {"id": d["id"], "status": "complete" if d["status"] == "closed" else d["status"],
                          "stage_cursor": d["cursor"]}
                for subject, d in _dossiers(demo).items()}


def _dossiers(demo):
    """subject -> its run, for every subject of the research list (a newly opened one joins on first use)."""
    store = demo.store("dossier")
    with demo.lock:
        subjects = store.setdefault("subjects", {})
        now = time.time()
        for entry in _entries(demo):
            if entry["subject"] not in subjects:
                subjects[entry["subject"]] = _initial(entry, now)
        return subjects


def _subject(query_or_body):
    value = query_or_body.get("subject") if isinstance(query_or_body, dict) else None
    return value.strip().upper() if isinstance(value, str) else None


def _body(body):
    try:
        value = json.loads(body or "{}")
    except ValueError:
        return {}
    return value if isinstance(value, dict) else {}


def _state_reply(demo, subject, d):
    now = time.time()
    stages = []
    for key in STAGES:
        if key in d["filed"]:
            partial = d["findings"][key].get("status") in ("insufficient_data", "partial")
            stages.append(_stage(subject, d, key, "partial" if partial else "complete", d["updated"]))
        else:
            stages.append({"id": d["id"] * 100 + STAGES.index(key), "dossier_id": d["id"],
                           "stage_key": key, "status": "pending"})
    entry = next((e for e in _entries(demo) if e["subject"] == subject), {})
    brief = entry.get("brief") or dossier_subjects.brief(subject)
    reply = {
        "ok": True, "subject": subject,
        "dossier": {"id": d["id"], "subject": subject, "exchange": d["exchange"], "created_ts": now - 86400 * 9,
                    "updated_ts": d["updated"], "status": d["status"], "stage_cursor": d["cursor"], "mode": "full",
                    "user_supplied_marker": entry.get("user_supplied_marker")},
        "stages": stages,
        "pending_inputs": _pending(demo, subject),
    }
    if brief:
        reply["brief"] = {"edge_sentence": brief.get("edge_sentence", ""), "falsifiers": brief.get("falsifiers", [])}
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
        return 200, _state_reply(demo, subject, dossiers[subject])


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
        base = {"ok": True, "dossier_id": d["id"], "revision": 1}
        pending = _pending(demo, subject)
        if pending and d["status"] == "open":
            return 200, dict(base, action="stage", next_action="wait_for_input", stage=d["cursor"],
                             stage_status="blocked", pending_inputs=pending)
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
        d["verdict"] = _verdict(subject, now, d["id"])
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
        entry = next(e for e in _entries(demo) if e["subject"] == subject)
        dossiers[subject] = _fresh(entry, time.time())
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


def _screens(subject):
    numbers = dossier_subjects.valuation_numbers(subject)
    p = dossier_subjects.profile(subject)
    if not numbers:
        why = "No statements are stored for this subject"
        return {key: {"name": name, "reason": why, "missing": ["statements_fy25"]}
                for key, name in (("pe_ratio", "Price to earnings"), ("ev_ebitda", "EV to EBITDA"),
                                  ("dcf", "Discounted cash flow"))}
    price, bear, base, bull, _ = numbers
    pe, _, ev = p["multiples"]
    screens = {
        "pe_ratio": {"name": "Price to earnings", "value": pe, "missing": []},
        "graham_number": {"name": "Graham number", "value": round(price * 0.7254, 2), "missing": ["book_value_fy25"]},
        "dcf": {"name": "Discounted cash flow", "value": float(base), "missing": [],
                "detail": {"sensitivity": {"low": float(bear), "median": float(base), "high": float(bull)}}},
        "epv": {"name": "Earnings power value", "reason": "Needs five years of EBIT; three are stored",
                "missing": ["ebit_fy21", "ebit_fy22"]},
    }
    if ev is not None:
        screens["ev_ebitda"] = {"name": "EV to EBITDA", "value": ev, "missing": [],
                                "detail": {"sensitivity": {"low": round(ev * 0.87, 1), "median": ev,
                                                           "high": round(ev * 1.14, 1)}}}
    return screens


@route("GET", "/research/valuation")
def valuation(demo, query, body):
    subject = _subject(query)
    if subject not in _dossiers(demo):
        return None
    price = dossier_subjects.price_of(subject)
    inputs = {"price": "%s INR (last price when the valuation ran)" % plain(price)} if price else {}
    return 200, {"ok": True, "subject": subject, "roic_hurdle_pct": 12.0, "inputs_used": inputs,
                 "screens": _screens(subject)}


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
