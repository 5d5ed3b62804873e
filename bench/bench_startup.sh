#!/usr/bin/env bash
# Start-up time as the user waits for it: from process start to the first painted screen the user can act on,
# after the splash (the sign-in screen for a signed-out user; the root navigation with its page for a
# signed-in user whose setup is done). Runs inside a private session bus with a real, unlocked keyring and
# throw-away settings and data, offscreen. Each run of the application is paired with a run of a bare Qt
# Widgets window of the same size built the same way (bin/startup_baseline); prints, per scenario, the median
# times, the median of the per-pair ratios and the peak resident memory of both.
# Usage: bench_startup.sh <build dir> [pairs]
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
pairs=${2:-${QUORVANTA_STARTUP_PAIRS:-7}}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/lib/stats.bash"
exe="$build/bin/quorvanta"
bare="$build/bin/startup_baseline"
for f in "$exe" "$bare" /usr/bin/time; do
    [[ -x "$f" ]] || { echo "bench_startup: $f is missing; skipped"; exit 0; }
done

# A private session bus and keyring (scripts/with-test-session also points the XDG folders at a scratch place).
if [[ -z "${QUORVANTA_IN_TEST_SESSION:-}" ]]; then
    exec bash "$root/scripts/with-test-session" bash "${BASH_SOURCE[0]}" "$build" "$pairs" 2> >(grep -v '^dbus-daemon' >&2)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The demo core, as scripts/run uses it, for the signed-in scenario.
mkdir -p "$work/runtime/.venv/bin"
ln -s "$(command -v python3)" "$work/runtime/.venv/bin/python"
ln -s "$root/tests/fake_core/quorvanta" "$work/runtime/quorvanta"
export QUORVANTA_REPO="$work/runtime" QT_QPA_PLATFORM=offscreen

# One timed run: prints "<ms to the usable screen> <peak RSS in KiB> <screen>".
timed_run() {
    local out="$work/out" rss="$work/rss" start line
    start=$(date +%s%3N)
    /usr/bin/time -f '%M' -o "$rss" "$@" --startup-probe >"$out" 2>/dev/null || true
    line=$(grep '^usable-screen-epoch-ms ' "$out" || true)
    [[ -n "$line" ]] || { echo "bench_startup: $1 reported no usable screen" >&2; return 1; }
    read -r _ at screen <<<"$line"
    echo "$((at - start)) $(tail -n 1 "$rss") $screen"
}

scenario() {
    local name=$1 expected=$2
    : >"$work/pairs"
    for _ in $(seq "$pairs"); do
        read -r app_ms app_kb app_screen < <(timed_run "$exe")
        read -r bare_ms bare_kb _ < <(timed_run "$bare")
        if [[ "$app_screen" != "$expected" ]]; then
            echo "bench_startup: $name showed '$app_screen', not '$expected'" >&2
            return 1
        fi
        echo "$app_ms $bare_ms $app_kb $bare_kb" >>"$work/pairs"
    done
    printf 'startup %-11s pairs=%d  quorvanta=%sms  bare_window=%sms  median_ratio=%.2f  peak_rss quorvanta=%.1fMiB bare_window=%.1fMiB\n' \
        "$name" "$pairs" "$(column_median "$work/pairs" '$1')" "$(column_median "$work/pairs" '$2')" \
        "$(column_median "$work/pairs" '$1 / ($2 > 0 ? $2 : 1)')" \
        "$(column_median "$work/pairs" '$3 / 1024')" "$(column_median "$work/pairs" '$4 / 1024')"
}

# Signed out: nothing stored, so the sign-in screen follows the splash.
scenario signed_out signIn

# Signed in with setup done: a session in the keyring and the setup version in the settings.
printf 'bench-session-token' | secret-tool store --label='Quorvanta: auth.session' \
    xdg:schema in.quorvanta.core.vault service in.quorvanta.core.vault account auth.session
mkdir -p "$XDG_CONFIG_HOME/Quorvanta"
printf '[General]\nquorvanta.setupVersion=bench\n' >"$XDG_CONFIG_HOME/Quorvanta/Quorvanta.conf"
scenario signed_in root
