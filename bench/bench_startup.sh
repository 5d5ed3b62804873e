#!/usr/bin/env bash
# Start-up time: from process start to the main window's first paint, offscreen, signed out, in a throw-away
# home (no keyring, no settings). Runs the executable with --startup-probe, which prints the wall-clock time
# of the first paint and quits. Usage: bench_startup.sh <build dir> [runs]
set -euo pipefail
build=${1:?build dir}
runs=${2:-10}
exe="$build/bin/quorvanta"
[[ -x "$exe" ]] || { echo "bench_startup: $exe not built" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
times=()
for _ in $(seq "$runs"); do
    start=$(date +%s%3N)
    line=$(env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: \
        "$exe" --startup-probe 2>/dev/null | grep '^first-paint-epoch-ms ' || true)
    [[ -n "$line" ]] || { echo "bench_startup: no first paint reported" >&2; exit 1; }
    times+=($(( ${line#first-paint-epoch-ms } - start )))
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | awk -v n="$runs" 'NR == int((n + 1) / 2)')
printf 'startup_to_first_paint_ms  runs=%d  min=%d  median=%d  max=%d\n' "$runs" \
    "$(echo "$sorted" | head -n 1)" "$median" "$(echo "$sorted" | tail -n 1)"
