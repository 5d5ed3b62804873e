#!/usr/bin/env bash
# Idle cost once the user has looked at everything: starts the application offscreen, signed in, against the
# demo core, lets it visit every page in turn (--idle-probe: the Navigate menu's Ctrl+1 and on, then Settings,
# a few seconds each), waits for it to settle, then samples its CPU time and resident memory (the application's process only,
# not the core's) for a while. Two scenarios: the demo's own data (goals: at most 0.5 % of one CPU, at most
# 80 MB resident) and large data (5,000 holdings, a 100,000-point chart with its benchmark, 5,000 chat turns,
# 500 dossiers of nine 50 KB stages, 1,000 news items, 300 IPOs; goals: 0.5 %, 120 MB). The application runs on
# the CPUs in QUORVANTA_IDLE_CPUS (default 0,1; empty for any).
# Usage: bench_idle.sh <build dir> [seconds sampled]
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
seconds=${2:-${QUORVANTA_IDLE_SECONDS:-30}}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
exe="$build/bin/quorvanta"
[[ -x "$exe" ]] || { echo "bench_idle: $exe is missing; skipped"; exit 0; }

if [[ -z "${QUORVANTA_IN_TEST_SESSION:-}" ]]; then
    exec bash "$root/scripts/with-test-session" bash "${BASH_SOURCE[0]}" "$build" "$seconds" 2> >(grep -v '^dbus-daemon' >&2)
fi

work=$(mktemp -d)
app_pid=""
cleanup() {
    if [[ -n "$app_pid" ]]; then kill "$app_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# The demo core as scripts/run uses it.
mkdir -p "$work/runtime/.venv/bin"
ln -s "$(command -v python3)" "$work/runtime/.venv/bin/python"
ln -s "$root/tests/fake_core/quorvanta" "$work/runtime/quorvanta"
touch "$work/runtime/demo-core.flag"
export QUORVANTA_REPO="$work/runtime" QT_QPA_PLATFORM=offscreen

# Signed in with setup done.
printf 'bench-session-token' | secret-tool store --label='Quorvanta: auth.session' \
    xdg:schema in.quorvanta.core.vault service in.quorvanta.core.vault account auth.session
mkdir -p "$XDG_CONFIG_HOME/Quorvanta"
printf '[General]\nquorvanta.setupVersion=bench\n' >"$XDG_CONFIG_HOME/Quorvanta/Quorvanta.conf"

cpus=${QUORVANTA_IDLE_CPUS-0,1}
launcher=()
if [[ -n "$cpus" ]] && command -v taskset >/dev/null; then launcher=(taskset -c "$cpus"); fi
ticks_per_second=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
cpu_ticks() {
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

rss_kib() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

scenario() {
    local name=$1 config=$2 rss_goal_mb=$3
    local data="$work/data-$name" out="$work/out-$name"
    mkdir -p "$data"
    printf '%s\n' "$config" >"$data/fake-core.json"
    QUORVANTA_DATA_DIR="$data" "${launcher[@]}" "$exe" --idle-probe >"$out" 2>"$work/err-$name" &
    app_pid=$!
    local waited=0
    until grep -q '^pages-visited-epoch-ms ' "$out" 2>/dev/null; do
        if ! kill -0 "$app_pid" 2>/dev/null || ((waited >= 300)); then
            echo "bench_idle: $name never finished visiting the pages" >&2
            tail -n 5 "$work/err-$name" >&2 || true
            kill "$app_pid" 2>/dev/null || true
            wait "$app_pid" 2>/dev/null || true
            app_pid=""
            return 1
        fi
        sleep 1
        waited=$((waited + 1))
    done
    local pages screen
    read -r _ _ pages screen < <(grep '^pages-visited-epoch-ms ' "$out")
    if [[ "$screen" != root ]]; then
        echo "bench_idle: $name showed '$screen', not the root navigation" >&2
    fi
    sleep 10 # the last page's loads and fades end
    local before after peak=0 rss
    before=$(cpu_ticks "$app_pid")
    for _ in $(seq "$seconds"); do
        sleep 1
        rss=$(rss_kib "$app_pid")
        ((rss > peak)) && peak=$rss
    done
    after=$(cpu_ticks "$app_pid")
    rss=$(rss_kib "$app_pid")
    printf 'idle %-5s pages=%s sampled=%ss  cpu=%.2f%% (goal <= 0.5 %%)  rss=%.1fMB peak=%.1fMB (goal <= %d MB)\n' \
        "$name" "$pages" "$seconds" "$(awk -v d=$((after - before)) -v t="$ticks_per_second" -v s="$seconds" \
        'BEGIN { print 100 * d / t / s }')" "$(awk -v k="$rss" 'BEGIN { print k * 1024 / 1e6 }')" \
        "$(awk -v k="$peak" 'BEGIN { print k * 1024 / 1e6 }')" "$rss_goal_mb"
    kill -TERM "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

scenario demo '{"demo": true}' 80
scenario large '{"demo": true, "large": true}' 120
