#!/usr/bin/env bash
# A sign-in as a user waits for it: the real application on a virtual X display with a window manager, signed out,
# against the demo account server (tests/fake_core/account_server.py), whose stand-in for Google's page sends the
# browser straight back to the application; the browser is a double that follows the loopback page (curl). Times
# the click on "Continue with Google" to the setup screen standing whole (bench/lib/sign_in.py, from the window's
# pixels), quiet and with a busy loop on each processor the application runs on (taskset), runs interleaved.
# Usage: bench_sign_in.sh [--runs N] [--cpus LIST] [--source DIR] [--shots DIR] <build dir> [<build dir>...]
#   --runs    runs of each build, quiet and busy (default 5)
#   --cpus    the processors the application and the busy loops are given (default 0,1)
#   --source  the source tree whose demo core and account server to run (default: the one this script is in)
#   --shots   pictures of the display before the click and after it, for placing the click and the probe
# Skips (exit 0) when Xvfb, openbox, xdotool, curl or python3-xlib is missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_root=$(cd "$here/.." && pwd)
runs=5 cpus=0,1 shots="" builds=()
passed=("$@")
while (($#)); do
    case $1 in
        --runs) runs=${2:?}; shift ;;
        --cpus) cpus=${2:?}; shift ;;
        --source) source_root=$(cd "${2:?}" && pwd); shift ;;
        --shots) shots=$(realpath "${2:?}"); shift ;;
        -h | --help) sed -n '2,13p' "${BASH_SOURCE[0]}"; exit 0 ;;
        *) builds+=("$(cd "$1" && pwd)") ;;
    esac
    shift
done
((${#builds[@]})) || { echo "usage: bench_sign_in.sh [--runs N] [--cpus LIST] <build dir>..." >&2; exit 2; }

python=/usr/bin/python3
missing=()
for tool in Xvfb openbox xdotool curl; do command -v "$tool" >/dev/null || missing+=("$tool"); done
"$python" -c 'import Xlib' 2>/dev/null || missing+=(python3-xlib)
if ((${#missing[@]})); then
    echo "bench_sign_in: ${missing[*]} missing (scripts/setup-deps installs them); skipped"
    exit 0
fi

# A private session bus and keyring (scripts/with-test-session also points the XDG folders at a scratch place).
if [[ -z "${QUORVANTA_IN_TEST_SESSION:-}" ]]; then
    exec bash "$source_root/scripts/with-test-session" bash "${BASH_SOURCE[0]}" "${passed[@]}" \
        2> >(grep --line-buffered -v '^dbus-daemon' >&2)
fi

bench_name=bench_sign_in
source "$here/lib/desktop.bash"

# The demo account server.
"$python" "$source_root/tests/fake_core/account_server.py" >"$work/accounts" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/accounts" ]] && break; sleep 0.05; done
export QUORVANTA_DEMO_ACCOUNT_SERVER="http://127.0.0.1:$(head -n 1 "$work/accounts")"

# The browser: follows the authorization page's redirect back to the application's loopback listener, nothing else.
mkdir -p "$work/browser"
cat >"$work/browser/xdg-open" <<'BROWSER'
#!/bin/sh
case $1 in http://127.0.0.1:*) exec curl -s -o /dev/null -L --max-redirs 3 --proto =http "$1" ;; esac
exit 1
BROWSER
chmod +x "$work/browser/xdg-open"
export PATH="$work/browser:$PATH"

# Where the click lands and the part of the window read for the next screen, in pixels of the window as the
# application first opens it on this display (1600x1000, openbox): the Google button, and the screen's heading.
click=${QUORVANTA_SIGN_IN_CLICK:-660,502} probe=${QUORVANTA_SIGN_IN_PROBE:-430,380,300,50}

# One sign-in: <build> <quiet|busy> <label>; prints the seconds.
sign_in() {
    local build=$1 load=$2 label=$3 loops=() app c
    rm -rf "$XDG_CONFIG_HOME/Quorvanta" "$work/data"
    mkdir -p "$work/data"
    secret-tool clear service in.quorvanta.core.vault account auth.session 2>/dev/null || true
    if [[ $load == busy ]]; then
        for c in ${cpus//,/ }; do
            taskset -c "$c" sh -c 'while :; do :; done' &
            loops+=($!)
        done
    fi
    QUORVANTA_DATA_DIR="$work/data" taskset -c "$cpus" "$build/bin/quorvanta" >"$work/stdout" 2>"$work/stderr" &
    app=$!
    pids+=("$app")
    local seconds
    if seconds=$("$python" "$here/lib/sign_in.py" --pid "$app" --click "$click" --probe "$probe" \
        ${shots:+--shots "$shots"}); then
        echo "$label $load $seconds" >>"$work/results"
    else
        echo "bench_sign_in: the $label $load run failed" >&2
        tail -n 5 "$work/stderr" >&2 || true
    fi
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    unset 'pids[-1]'
    for c in "${loops[@]}"; do kill "$c" 2>/dev/null || true; wait "$c" 2>/dev/null || true; done
}

: >"$work/results"
for ((r = 1; r <= runs; r++)); do
    for load in quiet busy; do
        for i in "${!builds[@]}"; do
            sign_in "${builds[i]}" "$load" "build$((i + 1))"
        done
    done
done
for i in "${!builds[@]}"; do
    for load in quiet busy; do
        printf 'build%d (%s) %s: ' "$((i + 1))" "${builds[i]}" "$load"
        awk -v b="build$((i + 1))" -v l="$load" '$1 == b && $2 == l { printf "%s ", $3 }' "$work/results"
        echo
    done
done
