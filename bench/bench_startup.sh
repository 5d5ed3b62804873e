#!/usr/bin/env bash
# Start-up time as the user waits for it. Two moments from process start: the first frame (the splash's first
# paint), compared with a bare Qt Widgets window of the same size built the same way (bin/startup_baseline),
# goal at most 1.5 times its time; and the first painted screen the user can act on, after the splash (the
# sign-in screen for a signed-out user; the root navigation with its page for a signed-in user whose setup is
# done), compared with the splash's own minimum (shown 1.45 s, then a 0.42 s fade, by design), goal at most
# 100 ms over it. Runs inside a private session bus with a real, unlocked keyring and throw-away settings and
# data, offscreen. Each run of the application is paired with a run of the bare window; prints, per scenario,
# the median times, the median of the per-pair ratios and the peak resident memory of both.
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

# The splash's minimum: 1450 ms shown, then the 420 ms fade (SplashView::Timing).
splash_minimum_ms=1870

# One timed run: prints "<ms to the usable screen> <peak RSS in KiB> <screen> <ms to the first frame>".
timed_run() {
    local out="$work/out" rss="$work/rss" start line first
    start=$(date +%s%3N)
    /usr/bin/time -f '%M' -o "$rss" "$@" --startup-probe >"$out" 2>/dev/null || true
    line=$(grep '^usable-screen-epoch-ms ' "$out" || true)
    [[ -n "$line" ]] || { echo "bench_startup: $1 reported no usable screen" >&2; return 1; }
    read -r _ at screen <<<"$line"
    first=$(sed -n 's/^first-frame-epoch-ms //p' "$out" | head -n 1)
    echo "$((at - start)) $(tail -n 1 "$rss") $screen $((${first:-$at} - start))"
}

scenario() {
    local name=$1 expected=$2
    : >"$work/pairs"
    for _ in $(seq "$pairs"); do
        read -r app_ms app_kb app_screen app_first_ms < <(timed_run "$exe")
        read -r bare_ms bare_kb _ bare_first_ms < <(timed_run "$bare")
        if [[ "$app_screen" != "$expected" ]]; then
            echo "bench_startup: $name showed '$app_screen', not '$expected'" >&2
            return 1
        fi
        echo "$app_ms $bare_ms $app_kb $bare_kb $app_first_ms $bare_first_ms" >>"$work/pairs"
    done
    printf 'startup %-11s pairs=%d  first_frame quorvanta=%sms bare_window=%sms median_ratio=%.2f (goal <= 1.50)\n' \
        "$name" "$pairs" "$(column_median "$work/pairs" '$5')" "$(column_median "$work/pairs" '$6')" \
        "$(column_median "$work/pairs" '$5 / ($6 > 0 ? $6 : 1)')"
    printf 'startup %-11s pairs=%d  usable_screen quorvanta=%sms splash_minimum=%dms over_minimum=%sms (goal <= 100 ms)  bare_window=%sms\n' \
        "$name" "$pairs" "$(column_median "$work/pairs" '$1')" "$splash_minimum_ms" \
        "$(column_median "$work/pairs" "\$1 - $splash_minimum_ms")" "$(column_median "$work/pairs" '$2')"
    printf 'startup %-11s pairs=%d  peak_rss quorvanta=%.1fMiB bare_window=%.1fMiB\n' \
        "$name" "$pairs" "$(column_median "$work/pairs" '$3 / 1024')" "$(column_median "$work/pairs" '$4 / 1024')"
}

# Signed out: nothing stored, so the sign-in screen follows the splash.
scenario signed_out signIn

# Signed in with setup done: a session in the keyring and the setup version in the settings.
printf 'bench-session-token' | secret-tool store --label='Quorvanta: auth.session' \
    xdg:schema in.quorvanta.core.vault service in.quorvanta.core.vault account auth.session
mkdir -p "$XDG_CONFIG_HOME/Quorvanta"
printf '[General]\nquorvanta.setupVersion=bench\n' >"$XDG_CONFIG_HOME/Quorvanta/Quorvanta.conf"
scenario signed_in root
