"""Demo behaviour behind the settings page's Connections pane: the messaging gateway as the .env file of the data
directory configures it, RSS feeds that stay switched the way the user switched them, and the accounts and holdings
of the portfolio's book (its manual ones counted in the Holdings row)."""
import json
import os

from . import fixture, route
from . import news as news_demo
from . import portfolio as portfolio_demo

# What each channel needs before the demo reports it connected: (key, what the setup line names).
_NEEDS = {
    "telegram": [("TELEGRAM_BOT_TOKEN", "bot token"), ("TELEGRAM_OPERATOR_ID", "operator id")],
    "discord": [("DISCORD_BOT_TOKEN", "bot token"), ("DISCORD_OPERATOR_ID", "operator id")],
    "slack": [("SLACK_BOT_TOKEN", "bot token"), ("SLACK_APP_TOKEN", "app token"), ("SLACK_OPERATOR_ID", "member id")],
    "signal": [("SIGNAL_HTTP_URL", "REST URL"), ("SIGNAL_ACCOUNT", "bot number"), ("SIGNAL_OPERATOR_NUMBER", "your number")],
    "matrix": [("MATRIX_HOMESERVER", "homeserver"), ("MATRIX_ACCESS_TOKEN", "access token"), ("MATRIX_OPERATOR_ID", "operator id")],
    "email": [("EMAIL_ADDRESS", "address"), ("EMAIL_PASSWORD", "app password"), ("EMAIL_IMAP_HOST", "IMAP host"),
              ("EMAIL_SMTP_HOST", "SMTP host"), ("EMAIL_OPERATOR_ADDRESS", "your address")],
    "irc": [("IRC_SERVER", "server"), ("IRC_NICK", "bot nick"), ("IRC_OPERATOR_NICK", "your nick")],
    "ntfy": [("NTFY_SERVER_URL", "server"), ("NTFY_TOPIC", "topic")],
}


def _env(demo):
    """The entries of the data directory's .env (KEY=value or KEY="value"), empty when there is none."""
    entries = {}
    try:
        with open(os.path.join(demo.data_dir, ".env"), encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("#") or "=" not in line:
                    continue
                key, value = line.split("=", 1)
                value = value.strip()
                if len(value) >= 2 and value[0] == value[-1] == '"':
                    value = value[1:-1].replace('\\"', '"').replace("\\\\", "\\")
                entries[key.strip()] = value
    except OSError:
        pass
    return entries


def _gateway(demo):
    env = _env(demo)
    channels = {}
    for platform, needs in _NEEDS.items():
        if env.get(platform.upper() + "_ENABLED") != "1":
            continue
        missing = [label for key, label in needs if not env.get(key)]
        if missing:
            channels[platform] = {"platform": platform, "configured": False, "connected": False, "ready": False,
                                  "setup_required": ", ".join(missing)}
        else:
            channels[platform] = {"platform": platform, "configured": True, "connected": True, "ready": True,
                                  "identity": "bot", "updates_received": 3, "messages_sent": 2}
    # A platform this core runs that the application has no card for.
    channels["whatsapp"] = {"platform": "whatsapp", "configured": False, "connected": False,
                            "setup_required": "not supported on this core"}
    running = any(c.get("connected") for c in channels.values())
    return {"ok": True, "enabled": running, "started": running, "channels": channels,
            "available_channels": sorted(_NEEDS), "notifier": {"running": running, "targets": [], "sent": 0}}


@route("GET", "/gateway/state")
def gateway_state(demo, query, body):
    return 200, _gateway(demo)


@route("POST", "/gateway/reload")
def gateway_reload(demo, query, body):
    return 200, {"ok": True, "gateway": _gateway(demo)}


@route("POST", "/news/feed")
def feed_switch(demo, query, body):
    try:
        data = json.loads(body) if isinstance(body, (str, bytes)) and body else (body or {})
    except ValueError:
        data = {}
    if not isinstance(data, dict):
        data = {}
    url = data.get("url")
    if not isinstance(url, str) or not isinstance(data.get("enabled"), bool):
        return 200, {"ok": False, "detail": "url and enabled are required"}
    with demo.lock:
        demo.store("settings_connections").setdefault("feeds", {})[url] = data["enabled"]
    return 200, {"ok": True}


@route("GET", "/news/state", first=True)
def news_state(demo, query, body):
    status, reply = news_demo.state(demo, query, body)
    with demo.lock:
        switched = dict(demo.store("settings_connections").get("feeds", {}))
    for feed in reply.get("feeds", []):
        if feed.get("url") in switched:
            feed["enabled"] = switched[feed["url"]]
    reply["providers"] = [
        {"provider": "newsapi", "enabled": True, "key_required": True, "key_set": True,
         "quota_cap": 100, "quota_used": 37, "quota_remaining": 63},
        {"provider": "gnews", "enabled": True, "key_required": True, "key_set": False,
         "quota_cap": 100, "quota_used": 0, "quota_remaining": 100},
    ] + reply.get("providers", [])
    return status, reply


@route("GET", "/portfolio/state")
def portfolio_state(demo, query, body):
    """The accounts and holdings behind the overview's book: the Kite account only while the broker is connected,
    and the manual account with the CSV holdings (the ones the overview tags "manual")."""
    reply = fixture("portfolio.state")
    book = portfolio_demo.Book(demo)
    broker = any(h.get("venue") == "kite" for h in book.holdings)
    reply["accounts"] = [a for a in reply.get("accounts", []) if broker or a.get("venue") != "kite"]
    account = {a.get("venue"): a for a in reply["accounts"]}
    holdings = []
    for h in book.holdings:
        venue = h.get("venue", "manual")
        row = {"id": h["id"], "account_id": account.get(venue, {}).get("id"), "symbol": h["symbol"],
               "exchange": h.get("exchange"), "qty": h["qty"], "avg_cost": h.get("avg_cost"),
               "currency": h.get("currency"), "market_value": h.get("market_value"),
               "as_of": h.get("price_as_of", book.traded), "source": h.get("source", "csv"), "venue": venue,
               "label": account.get(venue, {}).get("label", venue)}
        holdings.append({k: v for k, v in row.items() if v is not None})
    reply["holdings"] = holdings
    reply["holdings_count"] = len(holdings)
    reply["venues"] = sorted({h["venue"] for h in holdings})
    return 200, reply
