#!/usr/bin/env bash
# A second launch of the application on a data folder that a running one holds: on the same session bus it hands
# itself to the running one, which shows its window (and notes it in its event log), and ends with status 0; on
# another session bus it says so and ends without starting a core; a launch on another data folder runs beside
# them; two launched at the same moment leave one running. Each run is signed in (a session in its keyring), so a launch that went on would start its core.
# The application runs offscreen with the demo core, each bus a private one with its own keyring.
# Usage: check-second-launch.sh QUORVANTA_BINARY
set -uo pipefail
exe=$(realpath "${1:?the application binary}")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d)
wrappers=()
apps=()
cleanup() {
    local pid
    for pid in "${apps[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${wrappers[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/runtime/.venv/bin"
ln -s "$(command -v python3)" "$work/runtime/.venv/bin/python"
ln -s "$root/tests/fake_core/quorvanta" "$work/runtime/quorvanta"
export QUORVANTA_REPO="$work/runtime" QT_QPA_PLATFORM=offscreen

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# wait_for SECONDS COMMAND...: whether the command succeeds within the bound, asked every tenth of a second.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
# How long a sanitized application may take to come up, or a second launch to end, on a loaded machine.
bound=90

# launch NAME DATA_DIR: starts the application signed in, on a private bus of its own unless SHARED_BUS names the
# launch whose bus it joins; sets launched_pid to the application's process. Its output goes to $work/NAME.out and
# its exit status, once it has ended, to $work/NAME.status.
launch() {
    local name=$1 data=$2
    local runner="$work/$name.run" inner="$work/$name.sh"
    cat >"$runner" <<EOF
export QUORVANTA_DATA_DIR="$data"
"$exe" >"$work/$name.out" 2>&1 &
echo \$! >"$work/$name.pid.part" && mv "$work/$name.pid.part" "$work/$name.pid"
wait \$!
echo \$? >"$work/$name.status"
EOF
    if [[ -n "${SHARED_BUS:-}" ]]; then
        # The same bus as that launch, whose keyring already holds the session.
        DBUS_SESSION_BUS_ADDRESS="$(cat "$work/$SHARED_BUS.bus")" bash "$runner" &
    else
        cat >"$inner" <<EOF
printf 'launch-session-token' | secret-tool store --label='Quorvanta: auth.session' \\
    xdg:schema in.quorvanta.core.vault service in.quorvanta.core.vault account auth.session
echo "\$DBUS_SESSION_BUS_ADDRESS" >"$work/$name.bus"
bash "$runner"
EOF
        env -u QUORVANTA_IN_TEST_SESSION bash "$root/scripts/with-test-session" bash "$inner" >/dev/null 2>&1 &
    fi
    wrappers+=($!)
    launched_pid=0
    wait_for "$bound" test -s "$work/$name.pid" || { fail "$name: the application was not started"; return; }
    launched_pid=$(cat "$work/$name.pid")
    apps+=("$launched_pid")
}
# status NAME: the exit status of that launch once it has ended.
status() { wait_for "$bound" test -s "$work/$1.status" && cat "$work/$1.status"; }
# Whether the process has a child (the core).
has_child() { pgrep -P "$1" >/dev/null; }
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }
log_has() { grep -q "$2" "$1/logs/app-events.log" 2>/dev/null; }

# The first launch, whose core starts, then a second on the same bus.
data=$work/same-bus
launch first "$data"
first=$launched_pid
wait_for "$bound" has_child "$first" || fail "same bus: the first launch started no core"
SHARED_BUS=first launch second "$data"
second=$launched_pid
if wait_for "$bound" ended "$second"; then
    [[ $(status second) == 0 ]] || fail "same bus: the second launch ended with status $(status second)"
else
    fail "same bus: the second launch is still running (it started a window of its own)"
    has_child "$second" && fail "same bus: the second launch started a second core"
fi
wait_for "$bound" log_has "$data" 'action app.activated' || fail "same bus: the first launch was not asked to show its window"
running "$first" || fail "same bus: the first launch ended"
kill -TERM "$first"

# A second launch on another bus (another session of the same user) cannot ask the first one: it says so and ends
# without starting a core.
data=$work/other-bus
launch third "$data"
third=$launched_pid
wait_for "$bound" has_child "$third" || fail "other bus: the first launch started no core"
launch fourth "$data"
fourth=$launched_pid
message="another Quorvanta holds the data folder $data"
if wait_for "$bound" grep -qF "$message" "$work/fourth.out"; then
    has_child "$fourth" && fail "other bus: the refused launch started a core"
    running "$fourth" || fail "other bus: the refused launch ended before its message was read"
else
    fail "other bus: the second launch never said that another holds the data folder"
    has_child "$fourth" && fail "other bus: the second launch started a second core"
fi
kill -TERM "$fourth" "$third" 2>/dev/null

# Another data folder on the same bus is another application's: a launch on it runs beside the one owning the
# bus name, and a second launch on that folder is not handed to the owner, whose window is not its own.
owner=$work/owner
beside=$work/beside
launch seventh "$owner"
seventh=$launched_pid
wait_for "$bound" has_child "$seventh" || fail "other folder: the first launch started no core"
SHARED_BUS=seventh launch eighth "$beside"
eighth=$launched_pid
wait_for "$bound" has_child "$eighth" || fail "other folder: the launch on another folder started no core"
SHARED_BUS=seventh launch ninth "$beside"
ninth=$launched_pid
if wait_for "$bound" grep -qF "another Quorvanta holds the data folder $beside" "$work/ninth.out"; then
    has_child "$ninth" && fail "other folder: the refused launch started a core"
else
    fail "other folder: the second launch on the other folder never said that another holds it"
fi
log_has "$owner" 'action app.activated' && fail "other folder: the owner of the bus name showed its window"
running "$eighth" || fail "other folder: the launch on the other folder ended"
kill -TERM "$ninth" "$eighth" "$seventh" 2>/dev/null

# Two launched at the same moment on one bus: one of them hands itself to the other, which may not be on the bus
# yet when it asks, and ends; the other runs on.
data=$work/together
launch fifth "$data"
fifth=$launched_pid
SHARED_BUS=fifth launch sixth "$data"
sixth=$launched_pid
one_ended() { ended "$fifth" || ended "$sixth"; }
if wait_for "$bound" one_ended; then
    if ended "$sixth"; then gone=sixth stays=$fifth; else gone=fifth stays=$sixth; fi
    [[ $(status $gone) == 0 ]] || fail "together: the one that ended has status $(status $gone)"
    wait_for "$bound" log_has "$data" 'action app.activated' || fail "together: the one left was not asked to show its window"
    running "$stays" || fail "together: neither runs on"
else
    fail "together: both launches run"
fi

((failures == 0)) || exit 1
echo "second launch: all checks passed"
