#!/usr/bin/env bash
# GET /state against one fake core, timed with curl (one connection, reused) and with the control client's
# bench (BM_StateCall), in the same run; prints both per-call times and their ratio.
set -euo pipefail
build=${1:?build directory}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench="$build/bin/bench_control"
if ! command -v curl >/dev/null || [[ ! -x "$bench" ]]; then
    echo "control_vs_curl: needs curl and $bench; skipped"
    exit 0
fi

work=$(mktemp -d)
core_pid=
cleanup() {
    if [[ -n "$core_pid" ]]; then kill -- "-$core_pid" 2>/dev/null || kill "$core_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/runtime" "$work/data"
ln -s "$root/tests/fake_core/quorvanta" "$work/runtime/quorvanta"
(cd "$work/runtime" && QUORVANTA_DATA_DIR="$work/data" exec setsid python3 -m quorvanta --launch-id bench >"$work/out" 2>/dev/null) &
core_pid=$!
for _ in $(seq 100); do grep -q '^QUORVANTA_READY' "$work/out" 2>/dev/null && break; sleep 0.05; done
token=$(sed -n 's/^QUORVANTA_CONTROL_TOKEN=//p' "$work/out" | tr -d '\r')
port=$(sed -n 's/^QUORVANTA_PORT=//p' "$work/out" | tr -d '\r')
if [[ -z "$token" || -z "$port" ]]; then
    echo "control_vs_curl: the fake core did not start; skipped"
    exit 0
fi

calls=500
url="http://127.0.0.1:$port/state"
urls=()
for _ in $(seq $calls); do urls+=(-o /dev/null "$url"); done
# The token goes to curl on its standard input, never on a command line.
curl_ms=$(printf 'header = "Authorization: Bearer %s"\n' "$token" |
    curl -s --noproxy '*' -K - -w '%{time_total}\n' "${urls[@]}" |
    awk '{ sum += $1 } END { printf "%.4f", 1000 * sum / NR }')

client_ms=$(QUORVANTA_BENCH_PORT="$port" QUORVANTA_BENCH_TOKEN="$token" "$bench" \
    --benchmark_filter=BM_StateCall --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("%.4f" % (b["real_time"] / 1000.0))')

echo "GET /state per call: curl ${curl_ms} ms, BridgeClient::state() ${client_ms} ms"
awk -v c="$client_ms" -v k="$curl_ms" 'BEGIN { printf "ratio client/curl: %.2f\n", c / k }'
