#!/usr/bin/env bash
# A second launch of the application on a data folder that a running one holds: on the same session bus it hands
# itself to the running one, which shows its window (and notes it in its event log), and ends with status 0; on
# another session bus it says so and ends without starting a core; a launch on another data folder runs beside
# them; a launch through a link to the folder is handed over as well; a launch while the running one quits, early
# in the quit or late, runs once it has ended; two launched at the same moment leave one running. Each session is signed in (a session in its keyring), so a launch that went on would start its core.
# The application runs offscreen with the demo core, on private session buses with keyrings of their own.
# Usage: check-second-launch.sh QUORVANTA_BINARY
set -uo pipefail
exe=$(realpath "${1:?the application binary}")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d)
sessions=()
apps=()
cleanup() {
    local pid
    for pid in "${apps[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${apps[@]}"; do while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done; done
    for pid in "${sessions[@]}"; do kill -TERM "$(cat "$work/$pid.holder" 2>/dev/null)" 2>/dev/null; done
    wait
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

# session NAME: a private session bus with an unlocked keyring of its own that holds a signed-in session, and
# scratch settings, kept until the script ends; its variables go to $work/NAME.env.
session() {
    local name=$1
    # The keyring is asked once its daemon is on the bus: a call before that has the bus start another daemon,
    # without the unlocked keyring.
    cat >"$work/$name.sh" <<EOF
for _ in \$(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets | grep -q 'boolean true' && break
    sleep 0.1
done
printf 'launch-session-token' | secret-tool store --label='Quorvanta: auth.session' \\
    xdg:schema in.quorvanta.core.vault service in.quorvanta.core.vault account auth.session
declare -p DBUS_SESSION_BUS_ADDRESS XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR >"$work/$name.env.part"
mv "$work/$name.env.part" "$work/$name.env"
echo \$\$ >"$work/$name.holder"
exec sleep infinity
EOF
    env -u QUORVANTA_IN_TEST_SESSION bash "$root/scripts/with-test-session" bash "$work/$name.sh" >/dev/null 2>&1 &
    sessions+=("$name")
    wait_for "$bound" test -s "$work/$name.env" || fail "$name: the session bus did not start"
}

# launch NAME SESSION DATA_DIR: starts the application in that session on that data folder and sets launched_pid
# to its process. Its output goes to $work/NAME.out and its exit status, once it has ended, to $work/NAME.status.
launch() {
    local name=$1 session=$2 data=$3
    cat >"$work/$name.run" <<EOF
source "$work/$session.env"
export DBUS_SESSION_BUS_ADDRESS XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR QUORVANTA_DATA_DIR="$data"
"$exe" >"$work/$name.out" 2>&1 &
echo \$! >"$work/$name.pid.part" && mv "$work/$name.pid.part" "$work/$name.pid"
wait \$!
echo \$? >"$work/$name.status"
EOF
    bash "$work/$name.run" &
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
# stop PID...: ends those launches and waits until they have.
stop() {
    local pid
    kill -TERM "$@" 2>/dev/null
    for pid in "$@"; do wait_for "$bound" ended "$pid" || fail "launch $pid did not end on SIGTERM"; done
}
ended() { ! running "$1"; }
log_has() { grep -q "$2" "$1/logs/app-events.log" 2>/dev/null; }

# The first launch, whose core starts, then a second on the same bus.
data=$work/same-bus
session one
session two
launch first one "$data"
first=$launched_pid
wait_for "$bound" has_child "$first" || fail "same bus: the first launch started no core"
launch second one "$data"
second=$launched_pid
if wait_for "$bound" ended "$second"; then
    [[ $(status second) == 0 ]] || fail "same bus: the second launch ended with status $(status second)"
else
    fail "same bus: the second launch is still running (it started a window of its own)"
    has_child "$second" && fail "same bus: the second launch started a second core"
fi
wait_for "$bound" log_has "$data" 'action app.activated' || fail "same bus: the first launch was not asked to show its window"
# The same folder by another name: a link to it.
ln -s "$data" "$work/same-bus-link"
launch by_link one "$work/same-bus-link"
by_link=$launched_pid
activations() { grep -c 'action app.activated' "$data/logs/app-events.log" 2>/dev/null; }
shown_twice() { (($(activations) >= 2)); }
if wait_for "$bound" ended "$by_link"; then
    [[ $(status by_link) == 0 ]] || fail "through a link: the launch ended with status $(status by_link)"
    grep -qF "another Quorvanta holds the data folder" "$work/by_link.out" &&
        fail "through a link: the launch was told that another holds the data folder"
else
    fail "through a link: the launch is still running"
fi
wait_for "$bound" shown_twice || fail "through a link: the first launch was not asked to show its window"
running "$first" || fail "same bus: the first launch ended"
stop "$first"

# A second launch on another bus (another session of the same user) cannot ask the first one: it says so and ends
# without starting a core.
data=$work/other-bus
launch third one "$data"
third=$launched_pid
wait_for "$bound" has_child "$third" || fail "other bus: the first launch started no core"
launch fourth two "$data"
fourth=$launched_pid
message="another Quorvanta holds the data folder $data"
if wait_for "$bound" grep -qF "$message" "$work/fourth.out"; then
    has_child "$fourth" && fail "other bus: the refused launch started a core"
    running "$fourth" || fail "other bus: the refused launch ended before its message was read"
else
    fail "other bus: the second launch never said that another holds the data folder"
    has_child "$fourth" && fail "other bus: the second launch started a second core"
fi
stop "$fourth" "$third"

# A launch while the running one is quitting (its core takes its time to stop: it answers the shutdown request late
# and then stays until it is killed, about 11 s in all) waits for it to end, then runs: its core starts once the
# other's has stopped, never beside it. Launched early in the quit, the second launch asks for longer than a holder
# that is starting is given to come onto the bus; launched late, once the other's core is gone, it meets the other's
# last moments (its object off the bus, or its call unanswered as it ends, or the lock already free).
# quit_and_launch CASE FIRST SECOND WHEN: quits a launch of its own and starts the second launch WHEN ("early": once
# the core has the shutdown request; "late": once the core has gone).
quit_and_launch() {
    local case=$1 first_name=$2 second_name=$3 when=$4
    local data=$work/$case
    mkdir -p "$data"
    echo '{"ignore_shutdown": true, "shutdown_reply_after": 3.5}' >"$data/fake-core.json"
    launch "$first_name" one "$data"
    local first=$launched_pid
    wait_for "$bound" has_child "$first" || fail "$case: the first launch started no core"
    local first_core
    first_core=$(pgrep -P "$first" | head -n 1)
    # Quit once the core is up and asked (a core still starting is stopped without the shutdown request).
    wait_for "$bound" test -s "$data/fake-core-requests.jsonl" || fail "$case: the first launch never asked its core"
    kill -TERM "$first"
    asked_to_stop() { grep -q '"/shutdown"' "$data/fake-core-requests.jsonl" 2>/dev/null; }
    wait_for "$bound" asked_to_stop || fail "$case: the first launch did not ask its core to stop"
    if [[ $when == late ]]; then
        wait_for "$bound" ended "$first_core" || fail "$case: the first launch's core was not stopped"
    else
        running "$first" || fail "$case: the first launch ended before the second began"
    fi
    launch "$second_name" one "$data"
    local second=$launched_pid
    if wait_for "$bound" has_child "$second"; then
        running "$first_core" && fail "$case: the second launch started its core while the first one's still ran"
        running "$second" || fail "$case: the second launch ended"
    else
        fail "$case: the second launch never started a core of its own (status $(cat "$work/$second_name.status" 2>/dev/null))"
    fi
    grep -qF "another Quorvanta holds the data folder" "$work/$second_name.out" &&
        fail "$case: the second launch was told that another holds the data folder"
    stop "$second"
}
quit_and_launch quitting-early tenth eleventh early
quit_and_launch quitting-late twelfth thirteenth late

# Another data folder on the same bus is another application's: a launch on it runs beside the one owning the
# bus name, and a second launch on that folder is not handed to the owner, whose window is not its own.
owner=$work/owner
beside=$work/beside
launch seventh one "$owner"
seventh=$launched_pid
wait_for "$bound" has_child "$seventh" || fail "other folder: the first launch started no core"
launch eighth one "$beside"
eighth=$launched_pid
wait_for "$bound" has_child "$eighth" || fail "other folder: the launch on another folder started no core"
launch ninth one "$beside"
ninth=$launched_pid
if wait_for "$bound" grep -qF "another Quorvanta holds the data folder $beside" "$work/ninth.out"; then
    has_child "$ninth" && fail "other folder: the refused launch started a core"
else
    fail "other folder: the second launch on the other folder never said that another holds it"
fi
log_has "$owner" 'action app.activated' && fail "other folder: the owner of the bus name showed its window"
running "$eighth" || fail "other folder: the launch on the other folder ended"
stop "$ninth" "$eighth" "$seventh"

# Two launched at the same moment on one bus: one of them hands itself to the other, which may not be on the bus
# yet when it asks, and ends; the other runs on.
data=$work/together
launch fifth one "$data"
fifth=$launched_pid
launch sixth one "$data"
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

if ((failures > 0)); then
    for out in "$work"/*.out; do
        echo "== $(basename "$out" .out)'s output:" >&2
        tail -n 20 "$out" >&2
    done
    exit 1
fi
echo "second launch: all checks passed"
