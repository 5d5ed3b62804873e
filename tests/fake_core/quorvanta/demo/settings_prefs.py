"""Demo research profile: the core keeps one profile while it runs; a save stores what was sent (with the time
it was made and the time of this save) and a delete forgets it. It starts with a profile a long-term investor
might keep, its split one of their own rather than a preset."""
import copy
import json
import time

from . import route

_START = {
    "horizon": "long_term",
    "goals": ["income", "wealth_building"],
    "markets": ["indian_equity"],
    "experience": "intermediate",
    "interests": ["fundamentals", "valuation"],
    "consent": True,
    "update_frequency": "weekly",
    "risk_comfort": "moderate",
    "created_ts": 1760000000.0,
    "updated_ts": 1765500000.0,
    "standing_benchmark": "NIFTY 50",
    "core_pct": 70,
    "satellite_pct": 20,
    "cash_pct": 10,
    "single_name_cap_pct": 10,
    "sector_cap_pct": 30,
    "home_currency": "INR",
    "tax_regime": "india",
    "too_hard": ["pre_revenue", "promoter_pledged"],
    "exclusions": ["tobacco"],
}


def _memory(demo):
    memory = demo.store("settings_prefs")
    if "profile" not in memory:
        memory["profile"] = copy.deepcopy(_START)
    return memory


@route("GET", "/profile")
def get_profile(demo, query, body):
    with demo.lock:
        profile = _memory(demo)["profile"]
        if profile is None:
            return 200, {"ok": True}
        return 200, {"ok": True, "profile": copy.deepcopy(profile)}


@route("PUT", "/profile")
def save_profile(demo, query, body):
    try:
        body = json.loads(body or "{}")
    except ValueError:
        body = None
    if not isinstance(body, dict):
        return 400, {"ok": False, "error_code": "bad_request", "detail": "The profile must be a JSON object."}
    with demo.lock:
        memory = _memory(demo)
        stored = dict(body)
        previous = memory["profile"]
        now = time.time()
        stored["created_ts"] = (previous or {}).get("created_ts") or body.get("created_ts") or now
        stored["updated_ts"] = now
        memory["profile"] = stored
        return 200, {"ok": True, "profile": copy.deepcopy(stored)}


@route("DELETE", "/profile")
def delete_profile(demo, query, body):
    with demo.lock:
        _memory(demo)["profile"] = None
        return 200, {"ok": True}
