"""The Models pane's demo: the LLM the core runs follows what the application hands over in runtime.config, so
switching provider or model in Settings shows up in the next polled state. Like the core, it starts from the .env
the application wrote in its data folder (the provider and model chosen at setup, whether a key is there). Only
whether a key came with it is kept, never the key."""
import json
import os

from . import route, state_part

NAME = "settings_models"
KEY = "LLM_API_KEY"


@route("POST", "/runtime/config", first=True)
def runtime_config(demo, query, body):
    try:
        value = json.loads(body or "{}")
    except ValueError:
        return None
    if not isinstance(value, dict):
        return None
    llm = demo.store(NAME)
    with demo.lock:
        for block in value.get("set") or []:
            if not isinstance(block, dict) or block.get("scope") != "llm" or not isinstance(block.get("values"), dict):
                continue
            values = block["values"]
            if isinstance(values.get("LLM_PROVIDER"), str):
                llm["provider"] = values["LLM_PROVIDER"]
            if isinstance(values.get("LLM_MODEL"), str):
                llm["model"] = values["LLM_MODEL"]
            if isinstance(values.get(KEY), str) and values[KEY]:
                llm["key_set"] = True
        drop = value.get("drop") or {}
        if isinstance(drop, dict) and KEY in (drop.get("llm") or []):
            llm["key_set"] = False
    return None  # the canned acknowledgement answers


def from_env_file(path):
    """The LLM settings of a .env file ({} when there is none): provider, model and whether a key is set."""
    values = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                name, sep, value = line.strip().partition("=")
                if sep and not name.startswith("#"):
                    value = value.strip()
                    if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
                        value = value[1:-1]
                    values[name.strip()] = value
    except (OSError, UnicodeDecodeError):
        return {}
    llm = {}
    if values.get("LLM_PROVIDER"):
        llm["provider"] = values["LLM_PROVIDER"]
    if values.get("LLM_MODEL"):
        llm["model"] = values["LLM_MODEL"]
    if KEY in values:
        llm["key_set"] = bool(values[KEY])
    return llm


@state_part
def llm_part(demo, state):
    llm = demo.store(NAME)
    with demo.lock:
        if not llm.get("read_env"):
            llm["read_env"] = True
            for field, value in from_env_file(os.path.join(demo.data_dir, ".env")).items():
                llm.setdefault(field, value)
        if not llm:
            return
        current = state.setdefault("llm", {})
        for field in ("provider", "model", "key_set"):
            if field in llm:
                current[field] = llm[field]
