#!/usr/bin/env bash
# GET /state against one fake core, in interleaved rounds: curl (one process, one reused connection), the
# control client (BridgeClient::state(), bench_control's BM_StateCall) and a plain QNetworkAccessManager loop
# (BM_PlainNetworkState). Prints the per-call medians and the medians of the per-round ratios, so that the
# client's own overhead shows beside what Qt's network stack and curl take.
# Usage: control_vs_curl.sh <build dir> [rounds]
set -euo pipefail
build=${1:?build directory}
rounds=${2:-${QUORVANTA_CURL_ROUNDS:-5}}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/lib/stats.bash"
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

calls=300
url="http://127.0.0.1:$port/state"
urls=()
for _ in $(seq $calls); do urls+=(-o /dev/null "$url"); done

# Per-call milliseconds of one curl batch. The token goes to curl on its standard input, never on a command line.
curl_round() {
    printf 'header = "Authorization: Bearer %s"\n' "$token" |
        curl -s --noproxy '*' -K - -w '%{time_total}\n' "${urls[@]}" |
        awk '{ sum += $1 } END { printf "%.4f\n", 1000 * sum / NR }'
}
# Per-call milliseconds of one benchmark of bench_control.
bench_round() {
    # Google Benchmark names a benchmark with a minimum time "<name>/min_time:<seconds>".
    QUORVANTA_BENCH_PORT="$port" QUORVANTA_BENCH_TOKEN="$token" "$bench" --benchmark_filter="^$1(/|\$)" \
        --benchmark_format=json 2>/dev/null |
        python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("%.4f" % (b["real_time"] / 1000.0))'
}

: >"$work/rounds"
for _ in $(seq "$rounds"); do
    c=$(curl_round)
    q=$(bench_round BM_PlainNetworkState)
    b=$(bench_round BM_StateCall)
    echo "$c $q $b" >>"$work/rounds"
done

printf 'GET /state per call (median of %d interleaved rounds): curl %s ms, plain QNetworkAccessManager %s ms, BridgeClient::state() %s ms\n' \
    "$rounds" "$(column_median "$work/rounds" '$1')" "$(column_median "$work/rounds" '$2')" \
    "$(column_median "$work/rounds" '$3')"
printf 'median per-round ratio: client/curl %.2f, client/plain Qt %.2f\n' \
    "$(column_median "$work/rounds" '$3 / $1')" "$(column_median "$work/rounds" '$3 / $2')"
