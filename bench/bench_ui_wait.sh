#!/usr/bin/env bash
# What a user waits for: the real application on a virtual X display with a window manager, signed in against the
# demo core's large-data scenario, driven with real key presses, clicks and wheel turns (xdotool) and measured
# from outside the process (bench/lib/uiwait.py): the longest time the window left the window manager's ping
# (_NET_WM_PING) unanswered (block), the main thread's CPU time until the step settled (work, from
# /proc/<pid>/task/<pid>/schedstat every 10 ms), its longest busy run and the time until it settled. Steps: every
# page's first open and revisit, the price chart (its open, range changes, the benchmark toggle, its close and
# the rest after it), scrolling the holdings, then live prices on the portfolio (the clock moved into
# market hours with libfaketime, prices moving on every overview poll; a minute with the pings for the blocks, one
# without them for the work of each update), rest on every page (CPU of the whole process, resident memory), and a
# launch straight onto the portfolio whose first overview the core holds back until the page shows.
# Runs at 5,000 holdings and again at 20,000, then prints one table with the goals. Skips (exit 0) when Xvfb,
# openbox, xdotool, python3-xlib or libfaketime is missing, or no display starts.
# Usage: bench_ui_wait.sh [--quick] [--source DIR] [--holdings N[,N...]] [--rest SECONDS] [--live SECONDS]
#                         [--busy CPUS] <build dir>
#   --quick     5,000 holdings only, 5 s rest per page, 20 s of live prices (each way)
#   --source    the source tree whose demo core to run (default: the one this script is in)
#   --plan      a file of steps (see write_plans below) played instead of the usual ones; --live 0 skips live prices
#   --busy      the application runs on these CPUs (a comma-separated list) beside one busy loop on each, at its
#               own priority: a loaded machine (the core it starts runs there too)
# QUORVANTA_UI_PRELOAD names libraries the application is started with besides libfaketime (another allocator, to
# measure it against the one the build links).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_root=$(cd "$here/.." && pwd)
holdings=5000,20000
# A rest lasts one whole period of the slowest work a page repeats on its own (the news wire gathers every 30 s), so
# each window holds one round of it: a 15-s window read the same page at 0.4 % or 0.75 % of CPU depending on
# whether a gather fell inside.
rest_s=30
live_s=60
custom_plan=""
busy_cpus=""
build=""
passed=("$@")
while (($#)); do
    case $1 in
        --quick) holdings=5000 rest_s=5 live_s=20 ;;
        --source) source_root=$(cd "${2:?}" && pwd); shift ;;
        --holdings) holdings=${2:?}; shift ;;
        --rest) rest_s=${2:?}; shift ;;
        --live) live_s=${2:?}; shift ;;
        --plan) custom_plan=$(realpath "${2:?}"); shift ;;
        --busy) busy_cpus=${2:?}; shift ;;
        -h | --help) sed -n '2,21p' "${BASH_SOURCE[0]}"; exit 0 ;;
        *) build=$1 ;;
    esac
    shift
done
[[ -n "$build" ]] || { echo "usage: bench_ui_wait.sh [--quick] [--source DIR] <build dir>" >&2; exit 2; }
build=$(cd "$build" && pwd)
exe="$build/bin/quorvanta"
[[ -x "$exe" ]] || { echo "bench_ui_wait: $exe is missing; skipped"; exit 0; }

python=/usr/bin/python3
faketime_lib=""
for f in /usr/lib/*/faketime/libfaketime.so.1; do [[ -e "$f" ]] && faketime_lib=$f; done
missing=()
for tool in Xvfb openbox xdotool; do command -v "$tool" >/dev/null || missing+=("$tool"); done
"$python" -c 'import Xlib' 2>/dev/null || missing+=(python3-xlib)
[[ -n "$faketime_lib" ]] || missing+=(libfaketime)
if ((${#missing[@]})); then
    echo "bench_ui_wait: ${missing[*]} missing (scripts/setup-deps installs them); skipped"
    exit 0
fi

# A private session bus and keyring (scripts/with-test-session also points the XDG folders at a scratch place).
if [[ -z "${QUORVANTA_IN_TEST_SESSION:-}" ]]; then
    exec bash "$source_root/scripts/with-test-session" bash "${BASH_SOURCE[0]}" "${passed[@]}" \
        2> >(grep --line-buffered -v '^dbus-daemon' >&2)
fi

# Other work on the machine stretches every wall-clock figure; the display, the window manager, the application and
# the measurer run at a higher priority when allowed (QUORVANTA_UI_NICE, default -10; empty to leave it).
nice_level=${QUORVANTA_UI_NICE--10}
if [[ -n "$nice_level" ]]; then renice -n "$nice_level" -p $$ >/dev/null 2>&1 || true; fi

bench_name=bench_ui_wait
source "$here/lib/desktop.bash"

# Busy loops on the application's CPUs, at the priority the application runs at.
launcher=()
if [[ -n "$busy_cpus" ]]; then
    launcher=(taskset -c "$busy_cpus")
    IFS=, read -ra busy_list <<<"$busy_cpus"
    for cpu in "${busy_list[@]}"; do
        taskset -c "$cpu" bash -c 'while :; do :; done' &
        pids+=($!)
    done
fi

# Signed in with setup done.
printf 'bench-session-token' | secret-tool store --label='Quorvanta: auth.session' \
    xdg:schema in.quorvanta.core.vault service in.quorvanta.core.vault account auth.session

# Seconds to add to the clock so that it reads <hh:mm> India time on the last weekday.
clock_offset() {
    "$python" - "$1" <<'EOF'
import datetime, sys, time
ist = datetime.timezone(datetime.timedelta(hours=5, minutes=30))
hour, minute = map(int, sys.argv[1].split(":"))
day = datetime.datetime.now(ist).date()
while day.weekday() >= 5:
    day -= datetime.timedelta(days=1)
target = datetime.datetime(day.year, day.month, day.day, hour, minute, tzinfo=ist)
print("%+d" % int(target.timestamp() - time.time()))
EOF
}

results="$work/results"
: >"$results"

# One run of the application: <label> <scenario json> <India time> <plan file> [<page it opens on>].
run_app() {
    local label=$1 config=$2 at=$3 plan=$4 page=${5:-settings}
    local data="$work/data-$label" out="$work/out-$label"
    mkdir -p "$data" "$out"
    rm -rf "$XDG_CONFIG_HOME/Quorvanta"
    mkdir -p "$XDG_CONFIG_HOME/Quorvanta"
    # Opened on Settings unless told, so that every other page's first open is a step of its own.
    printf '[General]\nquorvanta.setupVersion=bench\nquorvanta.selection=%s\n' "$page" \
        >"$XDG_CONFIG_HOME/Quorvanta/Quorvanta.conf"
    printf '%s\n' "$config" >"$data/fake-core.json"
    # FAKETIME_FORCE_MONOTONIC_FIX=0: with libfaketime's fix a timed wait on the monotonic clock returns at once,
    # so Qt's thread pool lets its idle threads go at once and makes new ones for every parallel fill of a paint
    # (the main thread then spends most of a page's first paint starting threads, which no user sees).
    # NO_FAKE_STAT=1: file times stay true, or fontconfig would judge the machine's font cache stale, rewrite it
    # with moved times, and every other program on the machine would then read all its fonts again.
    LD_PRELOAD="${QUORVANTA_UI_PRELOAD:+$QUORVANTA_UI_PRELOAD }$faketime_lib" FAKETIME="$(clock_offset "$at")" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        FAKETIME_FORCE_MONOTONIC_FIX=0 NO_FAKE_STAT=1 \
        QUORVANTA_DATA_DIR="$data" "${launcher[@]}" "$exe" >"$out/stdout" 2>"$out/stderr" &
    local app=$!
    pids+=("$app")
    if ! "$python" "$here/lib/uiwait.py" drive --pid "$app" --plan "$plan" --work "$out" --results "$results" \
        --label "$label" --data "$data" --start-page "${page^}" \
        ${QUORVANTA_UI_SHOTS:+--shots "$QUORVANTA_UI_SHOTS"}; then
        echo "bench_ui_wait: the $label run failed" >&2
        tail -n 5 "$out/stderr" >&2 || true
    fi
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    unset 'pids[-1]'
}

# The steps of a run, one a line: key|name|keys|goal block ms|goal work ms, click|name|x|y|button|repeat|goal
# block|goal work (x, y: a fraction of the window up to 1, else pixels from its left or top edge, negative from its
# right or bottom edge), rest|name|seconds|goal MB, live|seconds|goal ms per update (may be empty)|name, portfolio|keys (opens the
# portfolio and waits until it polls, no figures), overview|name|seconds the core holds the first overview
# back|goal block|goal work (from the end of that wait until the page has settled with the holdings).
# Pages in the Navigate menu's order (Ctrl+1 ... Ctrl+5).
# Where the clicks land, in pixels of the window as the application first opens it on this display (1600x1000,
# openbox): the first holding's chart button, the chart sheet's 1Y and 1W range buttons, its benchmark toggle and
# its close button, the
# first dossier card, the dossier's first stage and its way back, the Research page's IPOs and Stocks switches.
chart_button='-81|546' chart_1y='602|304' chart_1w='434|304' chart_benchmark='672|304' chart_close='930|157'
first_dossier='666|294' first_stage='275|769' dossier_back='263|40' ipo_switch='-204|59' stocks_switch='-297|59'
pages=(Chat Portfolio Research News Settings)
# Resident memory after each page at rest, at 5,000 holdings.
rss_goal=150
write_plans() {
    local n=$1 portfolio_first_block=100 live_goal=16
    if ((n > 5000)); then portfolio_first_block=250 live_goal=50; fi
    local plan="$work/plan-$n" i
    {
        echo "rest|Settings|$rest_s|$rss_goal"
        for i in "${!pages[@]}"; do
            [[ ${pages[i]} == Settings ]] && continue # opened at start-up
            local block=100
            [[ ${pages[i]} == Portfolio ]] && block=$portfolio_first_block
            echo "key|${pages[i]} open|ctrl+$((i + 1))|$block|300"
            echo "rest|${pages[i]}|$rest_s|$rss_goal"
        done
        echo "key|Research|ctrl+3||"
        echo "click|Dossier open|$first_dossier|1|1|100|300"
        echo "rest|Dossier|$rest_s|$rss_goal"
        echo "click|Dossier stage expand|$first_stage|1|1|50|"
        echo "click|Dossier back to Research|$dossier_back|1|1|100|300"
        echo "click|Dossier revisit|$first_dossier|1|1|100|300"
        echo "click|Dossier back to Research|$dossier_back|1|1|100|300"
        echo "click|IPO list open|$ipo_switch|1|1|100|300"
        echo "rest|IPO list|$rest_s|$rss_goal"
        echo "click|Stocks list|$stocks_switch|1|1|100|300"
        echo "click|IPO list revisit|$ipo_switch|1|1|100|300"
        for i in "${!pages[@]}"; do
            echo "key|${pages[i]} revisit|ctrl+$((i + 1))|100|300"
            if [[ ${pages[i]} == Portfolio ]]; then
                echo "click|Chart open (100,000 points)|$chart_button|1|1||"
                echo "click|Chart range 1D to 1Y|$chart_1y|1|1|100|50"
                echo "click|Chart range 1Y to 1W|$chart_1w|1|1|100|50"
                echo "click|Chart benchmark on|$chart_benchmark|1|1|100|50"
                echo "click|Chart benchmark off|$chart_benchmark|1|1|100|50"
                echo "click|Chart close|$chart_close|1|1||"
                # What the chart leaves behind: the CPU and resident memory once it has closed.
                echo "rest|after the chart|$rest_s|$rss_goal"
                echo "click|Holdings scroll (30 notches)|0.55|0.75|5|30||"
            fi
        done
    } >"$plan"
    # Live prices on the holdings, then again with the first holding's chart open (its live tail moves too).
    # The chart's update has no goal of its own for its work; its blocks are held as the table's.
    printf 'portfolio|ctrl+2\nlive|%s|%s\nclick|Chart open (live)|%s|1|1||\nlive|%s||live prices, chart open\n' \
        "$live_s" "$live_goal" "$chart_button" "$live_s" >"$plan-live"
    # The launch onto the portfolio has the page's first-open goals.
    printf 'overview|Launch onto Portfolio: the overview arrives|%s|%s|300\n' "$overview_delay_s" \
        "$portfolio_first_block" >"$plan-launch"
}
# The launch run's core holds its first overview reply back this long: the window has appeared and settled on the
# page without it by then (the launch step settles after a second without work).
overview_delay_s=6
launch_scenario() {
    local held='{"GET /portfolio/overview": {"sequence": [{"delay": '"$overview_delay_s"'}, {}]}}'
    printf '{"demo": true, "large": true, "holdings": %s, "control": %s}' "$1" "$held"
}

IFS=, read -ra sizes <<<"$holdings"
for n in "${sizes[@]}"; do
    write_plans "$n"
    [[ -n "$custom_plan" ]] && cp "$custom_plan" "$work/plan-$n"
    echo "bench_ui_wait: $n holdings, pages (market closed)" >&2
    run_app "$n" "{\"demo\": true, \"large\": true, \"holdings\": $n}" 20:00 "$work/plan-$n"
    echo "bench_ui_wait: $n holdings, launch onto Portfolio (its overview after the page shows)" >&2
    run_app "$n-launch" "$(launch_scenario "$n")" 20:00 "$work/plan-$n-launch" portfolio
    ((live_s > 0)) || continue
    echo "bench_ui_wait: $n holdings, live prices (market open)" >&2
    run_app "$n-live" "{\"demo\": true, \"large\": true, \"holdings\": $n, \"live\": true}" 11:00 "$work/plan-$n-live"
done

"$python" "$here/lib/uiwait.py" table "$results"
